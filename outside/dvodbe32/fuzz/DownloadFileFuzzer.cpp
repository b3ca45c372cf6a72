// DOWNLOAD request files from the fuzzer through DownloadFile, and the request text itself:
// the answer is a statement that fits its buffer, NUL-terminated, or an empty output and 0.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "outside/dvodbe32/DownloadFile.h"

namespace {

// A private directory for the request file, removed at exit.
const std::string& Directory() {
  static const std::string* dir = [] {
    auto* d = new std::string((std::filesystem::temp_directory_path() / "dvodbc-download-fuzz-XXXXXX").string());
    if (!::mkdtemp(d->data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(Directory()); });
    return d;
  }();
  return *dir;
}

void Check(const char* request, int outputSize) {
  std::string output(static_cast<std::size_t>(outputSize) + 16, '\x7f');
  int ok = DownloadFile(request, output.data(), outputSize);
  std::size_t length = ::strnlen(output.data(), static_cast<std::size_t>(outputSize));
  if (length >= static_cast<std::size_t>(outputSize)) std::abort();  // not terminated in the buffer
  if (!ok && length != 0) std::abort();
  if (ok && (length == 0 || output[0] == ' ' || output[length - 1] == ' ')) std::abort();
  for (std::size_t i = static_cast<std::size_t>(outputSize); i < output.size(); ++i)
    if (output[i] != '\x7f') std::abort();  // written past the buffer
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto file = std::filesystem::path(Directory()) / "orders.req";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // The input as the request file, named in a request as the driver passes it.
  std::string request = "DOWNLOAD  (  FILE  ( '" + file.string() + "' )  )";
  for (int outputSize : {1, 16, 4096}) Check(request.c_str(), outputSize);
  // The input as the request text.
  std::string text(reinterpret_cast<const char*>(data), size);
  Check(text.c_str(), 4096);
  return 0;
}
