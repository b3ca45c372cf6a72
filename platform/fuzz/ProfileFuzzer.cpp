// Fuzzes the ini reader and writer with arbitrary file contents.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Profile.h"

namespace {

// The initializer runs once, on the first call. mkdtemp replaces the X's in tmpl in place, so the
// variable set afterwards and the returned path both carry the final name. LLVMFuzzerTestOneInput
// calls this before its first profile call, so the variable is already set by then.
std::filesystem::path Directory() {
  static std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dvodbc-fuzz-XXXXXX").string();
    ::mkdtemp(tmpl.data());
    ::setenv("DVODBC_WINDIR", tmpl.c_str(), 1);
    return std::filesystem::path(tmpl);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = Directory() / "FUZZ.INI";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the reader opens it. Opening truncates, so nothing of the previous input remains.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const char* name = "FUZZ.INI";
  char buf[64];
  for (const auto& section : platform::ReadProfileSections(name)) {
    for (const auto& key : platform::ReadProfileKeys(name, section)) {
      platform::GetPrivateProfileString(section.c_str(), key.c_str(), "", buf, sizeof buf, name);
      platform::GetPrivateProfileInt(section.c_str(), key.c_str(), 0, name);
    }
  }
  // The list forms with buffers of every small size: each answer stays inside its buffer.
  for (DWORD n : {DWORD{1}, DWORD{2}, DWORD{3}, DWORD{5}, DWORD{8}, DWORD{sizeof buf}}) {
    // An answer equal to n would leave no room for the closing NUL; with n = 1 the only answer
    // that passes is 0.
    if (platform::GetPrivateProfileString(nullptr, nullptr, "", buf, n, name) >= n) std::abort();
    for (const auto& section : platform::ReadProfileSections(name))
      if (platform::GetPrivateProfileString(section.c_str(), nullptr, "", buf, n, name) >= n) std::abort();
  }
  // Adds a section to the arbitrary text, then deletes it by a null key, so the writer has to
  // parse and rewrite the input both times.
  platform::WritePrivateProfileString("Fuzz Section", "Key", "value", name);
  platform::WritePrivateProfileString("Fuzz Section", nullptr, nullptr, name);
  return 0;
}
