// The host libraries that the driver loads by name on first use and frees when it unloads.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Library.h"

class CHostLibraries {
 public:
  // What a call through a library or entry point that is not there answers (0xFFFF as a
  // signed 16-bit number).
  static constexpr std::int16_t kNotAvailable = -1;

  // Loads the DRDA library unless it is loaded. A failure shows the load box and leaves the
  // library unloaded, so the next use tries again. True when the library is loaded.
  bool LoadDrdaLibrary();
  bool IsDrdaLibraryLoaded() const { return static_cast<bool>(drda_); }
  void FreeDrdaLibrary() { drda_.Free(); }

  void FreeAll();

 private:
  platform::CLibrary drda_;
};

// Loads a library by its Windows name from the driver's directory (or $DVODBC_LIBDIR); on
// failure shows "Tried unsuccessfully to load <name>" under the given caption.
platform::CLibrary LoadHostLibrary(std::string_view windowsName, std::string_view caption);
