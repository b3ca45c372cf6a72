// The private configuration of a fuzz target that runs the driver in its own process: unixODBC's
// files with the driver and one data source FUZZ, a Windows directory, and lock and exchange
// names of the process's own; no display. It is removed when the process exits.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzconfig {

inline std::filesystem::path& Directory() {
  static std::filesystem::path directory;
  return directory;
}

inline void RemoveConfiguration() {
  std::error_code ec;
  std::filesystem::remove_all(Directory(), ec);
}

// The configuration in a temporary folder named after the target.
inline void UsePrivateConfiguration(const std::string& target) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("dvodbc-" + target + "-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(dir / "windows");
  Directory() = dir;
  std::atexit(&RemoveConfiguration);
  std::ofstream(dir / "odbcinst.ini") << "[DV/ODBC R/O]\nDriver=libdvodbc32.so\n";
  std::ofstream(dir / "odbc.ini") << "[FUZZ]\nDriver=DV/ODBC R/O\nDatabase=QIWS\nServer=HOST\nSDK=0\n";
  ::setenv("ODBCSYSINI", dir.c_str(), 1);
  ::setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
  ::setenv("DVODBC_WINDIR", (dir / "windows").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "windows").c_str(), 1);
  ::setenv("DVODBC_IPC_SUFFIX", ("fuzz" + std::to_string(::getpid())).c_str(), 1);
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DVODBC_UI_SCRIPT"}) ::unsetenv(v);
}

}  // namespace fuzzconfig
