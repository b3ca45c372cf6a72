// A private unixODBC configuration for the setup tests: odbcinst.ini registers the driver with
// the built setup library as Setup=, odbc.ini files for user and system mode start empty, and the
// tests reach ConfigDSN the way an administrator does, through SQLConfigDataSource.
#pragma once

#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace setuptest {

// Points unixODBC at fresh ini files under the test directory and lets a test call the installer
// and read back what it wrote. SetUp writes the files and then the environment variables that name
// them, so it has to run before Config. Config hands a list built by Attributes to
// SQLConfigDataSource. Results are checked on disk: User and System parse the files anew on each
// call, so a test sees the state at that moment.
inline constexpr const char* kDriverName = "DV/ODBC R/O";

using Keys = std::map<std::string, std::string>;

// An ini file as the test reads it back: sections in order, keys in order.
struct IniText {
  // Pairs rather than maps, so that order and duplicate sections or keys survive reading.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections;

  // A file that cannot be opened reads like an empty one: no sections.
  static IniText Read(const std::filesystem::path& path) {
    IniText ini;
    std::ifstream in(path);
    std::string line;
    auto trim = [](std::string s) {
      // On an all-blank string find_first_not_of gives npos, so this empties it; npos + 1 then
      // wraps to 0 and the second erase has nothing left to remove.
      s.erase(0, s.find_first_not_of(" \t\r"));
      s.erase(s.find_last_not_of(" \t\r") + 1);
      return s;
    };
    while (std::getline(in, line)) {
      line = trim(line);
      // The empty test comes first because line[0], front() and back() below need a character.
      if (line.empty() || line[0] == '#' || line[0] == ';') continue;
      if (line.front() == '[' && line.back() == ']') {
        ini.sections.push_back({line.substr(1, line.size() - 2), {}});
      } else if (auto eq = line.find('='); eq != std::string::npos && !ini.sections.empty()) {
        // Splits at the first '=', so "Server=a=b" gives key "Server" and value "a=b". Keys ahead
        // of the first section are dropped.
        ini.sections.back().second.emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
      }
    }
    return ini;
  }
  bool Has(const std::string& section) const {
    for (const auto& s : sections)
      if (s.first == section) return true;
    return false;
  }
  // Sections of the same name are merged and the last duplicate key wins. An absent section and
  // one without keys both give an empty map; Has tells them apart.
  Keys KeysOf(const std::string& section) const {
    Keys keys;
    for (const auto& s : sections)
      if (s.first == section)
        for (const auto& [k, v] : s.second) keys[k] = v;
    return keys;
  }
};

// "DSN=A", "Server=S" -> "DSN=A\0Server=S\0\0"
inline std::string Attributes(std::initializer_list<std::string> entries) {
  std::string list;
  for (const auto& e : entries) {
    list += e;
    list += '\0';
  }
  // Ends the list after the last entry's own null. For an empty list this is the sole byte, and
  // c_str() in Config supplies the second null.
  list += '\0';
  return list;
}

class SetupTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto& dir = testsupport::TestDirectory();
    etc_ = dir / "etc";
    std::filesystem::create_directories(etc_);
    std::ofstream(etc_ / "odbcinst.ini") << "[" << kDriverName << "]\n"
                                          << "Driver=" << (testsupport::DistDirectory() / "libdvodbc32.so").string() << "\n"
                                          << "Setup=" << (testsupport::DistDirectory() / "libdvodbs32.so").string() << "\n";
    std::ofstream(etc_ / "odbc.ini", std::ios::trunc);
    std::ofstream(UserIni(), std::ios::trunc);
    ::setenv("ODBCSYSINI", etc_.c_str(), 1);
    ::setenv("ODBCINI", UserIni().c_str(), 1);
    ::setenv("HOME", dir.c_str(), 1);
    // Clears what the shell or an earlier test left behind; a fixture that wants one of these sets
    // it after this SetUp.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DVODBC_UI_SCRIPT"}) ::unsetenv(v);
  }

  std::filesystem::path UserIni() const { return testsupport::TestDirectory() / "user-odbc.ini"; }
  std::filesystem::path SystemIni() const { return etc_ / "odbc.ini"; }
  IniText User() const { return IniText::Read(UserIni()); }
  IniText System() const { return IniText::Read(SystemIni()); }
  static std::string FileText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteUserIni(const std::string& text) const { std::ofstream(UserIni(), std::ios::trunc) << text; }

  static BOOL Config(HWND window, WORD request, const std::string& attributes) {
    // The driver name has to equal the section name in odbcinst.ini, where the installer finds the
    // setup library.
    return SQLConfigDataSource(window, request, kDriverName, attributes.c_str());
  }

  // The first installer error after a failed call: its code and message.
  static std::pair<DWORD, std::string> InstallerError() {
    DWORD code = 0;
    char message[1024] = {};
    WORD length = 0;
    // Installer errors are numbered from 1; {0, ""} means that none was fetched.
    if (SQLInstallerError(1, &code, message, sizeof message, &length) != SQL_SUCCESS) return {0, ""};
    return {code, message};
  }

  std::filesystem::path etc_;
};

}  // namespace setuptest
