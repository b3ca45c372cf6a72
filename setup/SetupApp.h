// The setup library's application object: it holds the router library, loaded the first time the
// host-system list is dropped down and freed when the library is unloaded.
#pragma once

#include <cstdint>

#include "platform/Library.h"
#include "platform/WinTypes.h"

namespace setup {

// The router library's listing of host systems: up to 32 names of 10 bytes each (NUL-padded; a
// 10-character name has no NUL), starting at position first; 0 on success.
using QuerySystemsFunction = std::uint16_t(std::uint16_t first, std::uint16_t* count, char names[32][10]);
inline constexpr int kMaxSystems = 32;
inline constexpr int kSystemNameSize = 10;
// RouterQuerySystems' answer when the library or its entry point is missing.
inline constexpr std::uint16_t kRouterNotAvailable = 7;

class CSetupApp {
 public:
  CSetupApp() = default;  // InitInstance: no router library yet
  ~CSetupApp() { FreeRouterLibrary(); }  // ExitInstance
  CSetupApp(const CSetupApp&) = delete;
  CSetupApp& operator=(const CSetupApp&) = delete;

  static constexpr const char* kApplicationName = "dvodbs32.dll";

  // Adds the router's host systems to combo box 908 of the dialog.
  void FillSystemList(HWND dialog);
  bool LoadRouterLibrary();
  void FreeRouterLibrary();
  std::uint16_t RouterQuerySystems(std::uint16_t first, std::uint16_t* count, char names[32][10]);

 private:
  platform::CLibrary router_;
  QuerySystemsFunction* querySystems_ = nullptr;
};

// The one application object of the library.
CSetupApp& TheSetupApp();

}  // namespace setup
