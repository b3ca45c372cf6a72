// Buffers from the fuzzer through the DRDA trace's own walk, and row values through its column
// dump: nothing may crash, hang or read outside the buffer, however the lengths lie.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "drda/AppcConversation.h"
#include "drda/DrdaConnection.h"
#include "drda/TraceHooks.h"

namespace {

// Texts pass untranslated: no provider is loaded.
class CPlainConversation : public drda::CAppcConversation {
 public:
  CPlainConversation() : CAppcConversation(0) {}
  AppcWindow GetOwnerWindow() override { return nullptr; }
};

struct CFuzzTrace {
  std::string path;
  CPlainConversation conversation;
  CFuzzTrace() {
    char dir[] = "/tmp/dvodbc-tracefuzz-XXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    path = std::string(dir) + "/DRDA.TRC";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("trace file");
    std::fclose(f);
    drda::SetTraceWriters(std::make_unique<drda::CDrdaTrace>(path), nullptr);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CFuzzTrace f;
  std::error_code ec;
  std::filesystem::resize_file(f.path, 0, ec);
  drda::CDrdaTrace& trace = *drda::DrdaTrace();
  trace.TraceBlock(drda::kReceiveBlockLabel, f.conversation, {data, size});
  // The first byte also describes a column (nullable, varying, length) for the rest as its value.
  if (size >= 1) {
    drda::CDrdaColumn column;
    column.nullable = data[0] & 1;
    column.varying = (data[0] >> 1) & 1;
    column.length = data[0] >> 2;
    trace.TraceColumn(column, 1, {data + 1, size - 1});
  }
  return 0;
}
