// Host replies from the fuzzer, through the in-process transport into the library loaded by
// name: a connect reply, or a prepare, open and continue replies of a query that is fetched to
// its end, with the DRDA trace on. Nothing may crash, hang or read outside what was received.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Names.h"
#include "platform/Profile.h"
#include "tests/support/ScriptedHost.h"

namespace {

using namespace drdatest;

struct CFuzzHost {
  CScriptedHost host;
  CHostModel model;
  std::vector<Bytes> replies;
  std::size_t next = 0;
  std::int32_t handle = -1;
  std::string traceFile;

  CFuzzHost() {
    char dir[] = "/tmp/dvodbc-fuzz-XXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    ::setenv("DVODBC_WINDIR", dir, 1);
    // The trace walks every reply on its own, apart from the parser.
    traceFile = std::string(dir) + "/DRDA.TRC";
    platform::WriteProfileString(names::kVq400Ini, names::kDrdaTraceSection, names::kKeyDrdaTrace, "1");
    InstallHost(&host, {{"ReceiveTimeoutMs", "100"}});
    host.script = [this](const CRequest&) {
      if (next < replies.size()) {
        CReply reply;
        reply.dss.push_back(replies[next++]);
        return reply;
      }
      // Out of fuzzed replies: the query ends.
      return Chain({{1, EndqryRm(4)}, {1, SqlCard(100, "02000")}});
    };
  }

  std::int32_t Connect(CDrdaBinding& d) {
    std::int32_t h = -1;
    d.Connect(1, "", "RDB1", "S1", "QPCSUPP", "QTDSQL400", "QIWS", "QELPACKG0", "USER1", "SECRET", &h, 37, 0, 512, 1);
    return h;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CFuzzHost f;
  // The trace of the previous input is of no further use; the file would only grow.
  std::error_code ec;
  std::filesystem::resize_file(f.traceFile, 0, ec);
  auto& d = CDrdaBinding::Get();
  if (size < 1) return 0;
  // The input: a mode byte, then replies each preceded by a 2-byte length.
  std::uint8_t mode = data[0];
  f.replies.clear();
  f.next = 0;
  std::size_t p = 1;
  while (p + 2 <= size && f.replies.size() < 16) {
    std::size_t n = static_cast<std::size_t>(data[p] << 8 | data[p + 1]);
    p += 2;
    n = std::min(n, size - p);
    f.replies.emplace_back(data + p, data + p + n);
    p += n;
  }
  char message[512];
  std::uint16_t length = sizeof(message);
  if (mode & 1) {
    std::int32_t h = f.Connect(d);
    d.ErrorMsg(message, &length);
    d.Disconnect(h);
    return 0;
  }
  if (f.handle == -1) {
    // The first input also opens the connection that every later one queries on.
    std::vector<Bytes> fuzzed = std::move(f.replies);
    Bytes connectReply;
    for (const auto& r : Chain({{1, Excsatrd()}, {2, Accrdbrm()}, {3, SqlDard({})}}).dss) connectReply = connectReply + r;
    f.replies = {connectReply};
    f.next = 0;
    f.handle = f.Connect(d);
    f.replies = std::move(fuzzed);
    f.next = 0;
    if (f.handle == -1) return 0;
  }
  std::int16_t section = 0, columns = 0;
  if (d.PrepareSelect(f.handle, "SELECT * FROM T", &section, &columns) == 0) {
    ColumnDescription desc;
    for (int k = 1; k <= columns && k < 300; ++k) d.DescribeColumn(f.handle, section, k, &desc);
    if (d.Select(f.handle, section) == 0) {
      char* row = nullptr;
      std::uint16_t* ends = nullptr;
      for (int i = 0; i < 10000 && d.Fetch(f.handle, section, &row, &ends) == 0; ++i) {
        // Touch the whole row as the driver would.
        volatile char sink = 0;
        for (int k = 0; k < columns; ++k)
          if (ends[k + 1] > ends[k]) sink = static_cast<char>(sink ^ row[ends[k + 1] - 1]);
      }
    }
  }
  d.ErrorMsg(message, &length);
  d.Close(f.handle, section, 1);
  return 0;
}
