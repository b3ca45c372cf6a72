// Loading libraries by their Windows names. "VQDRDA32.DLL" is the shared object
// "libvqdrda32.so", looked up in the directory of the module that loads it, then in
// $DVODBC_LIBDIR. A name with a '/' is a path and is loaded as it stands.
#pragma once

#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

// "VQDRDA32.DLL" -> "libvqdrda32.so"; a name without extension gets ".DLL" first, as on Windows;
// a name that already ends in ".so" is kept.
std::string LibraryFileName(std::string_view windowsName);

// An owned library handle; closes the library when destroyed.
class CLibrary {
 public:
  CLibrary() = default;
  // anchor: an address inside the loading module (its directory is searched first).
  static CLibrary Load(std::string_view windowsName, const void* anchor);
  ~CLibrary();
  CLibrary(CLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  CLibrary& operator=(CLibrary&& other) noexcept;
  CLibrary(const CLibrary&) = delete;
  CLibrary& operator=(const CLibrary&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }
  void* Symbol(const char* name) const;
  template <class Function>
  Function* Entry(const char* name) const {
    return reinterpret_cast<Function*>(Symbol(name));
  }
  void Free();
  // Gives up ownership of the handle.
  HMODULE Release();

 private:
  explicit CLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

// The Windows calls. A null handle means failure, so the Windows test "handle of 32 or less"
// still means failure. The loading module is the one this layer is linked into.
HMODULE LoadLibrary(const char* windowsName);
void* GetProcAddress(HMODULE module, const char* name);
void FreeLibrary(HMODULE module);
inline bool IsLoadFailure(HMODULE module) { return reinterpret_cast<std::uintptr_t>(module) <= 32; }

}  // namespace platform
