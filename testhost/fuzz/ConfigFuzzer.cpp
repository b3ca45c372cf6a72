// testhost.ini contents from the fuzzer through the host's configuration reader: it answers a
// valid configuration or throws, and never crashes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "testhost/host/HostConfig.h"

namespace {

// testhost.ini in a private directory, removed at exit.
const std::filesystem::path& File() {
  static const std::filesystem::path* file = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "dvodbc-hostconfig-fuzz-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    auto* path = new std::filesystem::path(std::filesystem::path(dir) / "testhost.ini");
    std::atexit([] { std::filesystem::remove_all(File().parent_path()); });
    return path;
  }();
  return *file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& file = File();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  ::chmod(file.c_str(), 0600);
  try {
    testhost::HostConfig c = testhost::LoadHostConfig(file);
    testhost::ValidateHostConfig(c);
    if (c.users.empty() || c.idleTimeout.count() < 0 || c.signOnTimeout.count() < 0) std::abort();
  } catch (const std::exception&) {
  }
  return 0;
}
