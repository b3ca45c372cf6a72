// Fuzzes the ini reader and writer with arbitrary file contents.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Profile.h"

namespace {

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
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const char* name = "FUZZ.INI";
  char buf[64];
  for (const auto& section : platform::ReadProfileSections(name)) {
    for (const auto& key : platform::ReadProfileKeys(name, section)) {
      platform::GetPrivateProfileString(section.c_str(), key.c_str(), "", buf, sizeof buf, name);
      platform::GetPrivateProfileInt(section.c_str(), key.c_str(), 0, name);
    }
  }
  platform::GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, name);
  platform::WritePrivateProfileString("Fuzz Section", "Key", "value", name);
  platform::WritePrivateProfileString("Fuzz Section", nullptr, nullptr, name);
  return 0;
}
