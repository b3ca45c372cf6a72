#include "driver/engine/HostLibraries.h"

#include <string>

#include "common/Names.h"
#include "driver/engine/MessageBox.h"

namespace {

constexpr std::string_view kDrdaLibraryCaption = "DRDA LIBRARY Error!";

// An address inside the driver, whose directory is searched first.
void DriverAnchor() {}

}  // namespace

platform::CLibrary LoadHostLibrary(std::string_view windowsName, std::string_view caption) {
  platform::CLibrary library = platform::CLibrary::Load(windowsName, reinterpret_cast<const void*>(&DriverAnchor));
  if (!library) {
    std::string text = "Tried unsuccessfully to load " + std::string(windowsName);
    ShowDriverMessageBox(nullptr, text, caption, 0);
  }
  return library;
}

bool CHostLibraries::LoadDrdaLibrary() {
  if (drda_) return true;
  drda_ = LoadHostLibrary(names::kDrdaLibrary, kDrdaLibraryCaption);
  return static_cast<bool>(drda_);
}

void CHostLibraries::FreeAll() { drda_.Free(); }
