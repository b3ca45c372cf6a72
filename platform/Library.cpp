/*
 * Turns a Windows library name into a file name, tries it in a fixed order of directories and
 * wraps the dlopen handle in an owner that closes it. The plain functions at the end run the same
 * search through a temporary owner that then gives its handle up.
 */
#include "platform/Library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "platform/AsciiText.h"
#include "platform/Directories.h"

namespace platform {
namespace {

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

void* OpenPath(const std::filesystem::path& path) {
  // The error_code overload keeps a failed lookup from throwing; a null result lets Load go on to
  // its next directory.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return nullptr;
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

std::string LibraryFileName(std::string_view windowsName) {
  if (EndsWithIgnoringCase(windowsName, ".so")) return std::string(windowsName);
  std::string_view base = windowsName;
  // Other extensions stay in the name: "Foo.drv" becomes "libfoo.drv.so".
  if (EndsWithIgnoringCase(base, ".dll")) base.remove_suffix(4);
  return "lib" + Lower(base) + ".so";
}

CLibrary CLibrary::Load(std::string_view windowsName, const void* anchor) {
  if (windowsName.empty()) return CLibrary();
  if (windowsName.find('/') != std::string_view::npos) {
    return CLibrary(::dlopen(std::string(windowsName).c_str(), RTLD_NOW | RTLD_LOCAL));
  }
  std::string file = LibraryFileName(windowsName);
  if (void* h = OpenPath(ModuleDirectory(anchor) / file)) return CLibrary(h);
  // An empty variable counts as unset, because an empty directory would make the path relative to
  // the current one.
  if (const char* dir = std::getenv("DVODBC_LIBDIR"); dir && *dir) {
    if (void* h = OpenPath(std::filesystem::path(dir) / file)) return CLibrary(h);
  }
  return CLibrary();
}

CLibrary::~CLibrary() { Free(); }

CLibrary& CLibrary::operator=(CLibrary&& other) noexcept {
  // Without this test a self-move would close the handle and then lose it.
  if (this != &other) {
    Free();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

void* CLibrary::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

void CLibrary::Free() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

HMODULE CLibrary::Release() {
  void* h = handle_;
  handle_ = nullptr;
  return h;
}

HMODULE LoadLibrary(const char* windowsName) {
  if (windowsName == nullptr) return nullptr;
  // Release empties the temporary, so its destructor does not close the library just loaded.
  return CLibrary::Load(windowsName, reinterpret_cast<const void*>(&LoadLibrary)).Release();
}

void* GetProcAddress(HMODULE module, const char* name) {
  return module && name ? ::dlsym(module, name) : nullptr;
}

void FreeLibrary(HMODULE module) {
  if (module) ::dlclose(module);
}

}  // namespace platform
