// How fast the host streams a large answer set: 1,000,000 rows of 8 mixed columns (BENCH/ROWS8)
// over loopback, read by a requester that only frames the replies and counts the rows.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>

#include "testhost/TestHost.h"
#include "testhost/store/BenchLibrary.h"
#include "testhost/tests/DdmTestClient.h"

using namespace ddmtest;

namespace {

// Measures a full read of the answer set against a host in the same process. StreamRows connects,
// binds and prepares once outside the timed loop; each iteration then opens the query and asks for
// further blocks until the host reports the end. CountRows walks the row data without converting
// values, and a row cut off at a block's end is carried into the next. Process and thread CPU
// clocks split the cost between host and requester.
constexpr std::size_t kRows = 1000000;
constexpr std::uint32_t kBlock = 32767;

// Built on first use and then kept, because the benchmark library may call StreamRows several
// times and the rows should be created once.
testhost::CTestHost& Host() {
  static std::unique_ptr<testhost::CTestHost> host = [] {
    testhost::HostConfig c;
    c.rdbName = "TESTRDB";
    c.users = {{"BENCH", "BENCHPWD"}};
    auto h = std::make_unique<testhost::CTestHost>(c);
    // The rows are created before Start, while no session can be using the database.
    testhost::CreateBenchRows(h->Database(), "BENCH", kRows);
    h->Start();
    return h;
  }();
  return *host;
}

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Counts the complete rows in data from pos on; a row that runs past the end stays for the next block.
std::size_t CountRows(const Bytes& d, std::size_t& pos, const std::vector<QueryColumn>& cols) {
  std::size_t rows = 0;
  for (;;) {
    // Works on a copy, so that pos still marks the row's start if the row turns out to be
    // incomplete. cols must be filled by now: with no columns, any two bytes would count as a row.
    std::size_t p = pos + 2;  // SQLCA indicator, data group indicator
    bool complete = p <= d.size();
    for (std::size_t k = 0; complete && k < cols.size(); ++k) {
      const QueryColumn& c = cols[k];
      // An odd type is nullable and has an indicator byte before its value; 0xFF means null, with
      // no value bytes following.
      if (c.type & 1) {
        if (p >= d.size()) {
          complete = false;
          break;
        }
        if (d[p++] == 0xFF) continue;
      }
      std::uint8_t base = c.type & 0xFE;
      std::size_t n = c.length;
      // Packed decimal holds two digits a byte plus a sign, with the precision in the high byte of
      // the length: DECIMAL(11,2) takes 11 / 2 + 1 = 6 bytes.
      if (base == 0x0E) n = (c.length >> 8) / 2 + 1;
      else if (base == 0x10) n = c.length >> 8;
      else if (base == 0x32) {
        if (p + 2 > d.size()) {
          complete = false;
          break;
        }
        // The value carries its own length in two bytes, high byte first, in place of the column's
        // maximum.
        n = static_cast<std::size_t>(d[p] << 8 | d[p + 1]);
        p += 2;
      }
      p += n;
      if (p > d.size()) complete = false;
    }
    if (!complete) return rows;
    pos = p;
    ++rows;
  }
}

void StreamRows(benchmark::State& state) {
  auto& host = Host();
  CDdmTestClient c(host.Port());
  c.Allocate("BENCH", "BENCHPWD");
  c.Exchange(ConnectChain("TESTRDB", "BENCH", "QELPACKG0"));
  c.Exchange(BindChain("TESTRDB", "BENCH", "QELPACKG0"));
  // Prepare, open and continue all carry this same name, which ties them to one statement.
  Bytes csn = Pkgnamcsn("TESTRDB", "BENCH", "QELPACKG0", "TESTTOKN", 1);
  auto prepared = c.Exchange(Cat({Dss(0x51, 1, Obj(0x200D, Cat({csn, Obj(0x2116, {0xF1})}))),
                                  Dss(0x03, 1, Sqlstt(testhost::kBenchSelect))}));
  if (prepared.empty() || prepared[0].codePoint != 0x2411) {
    std::size_t pos = 0;
    // An empty reply has no SQLCA to parse and is reported as code 0.
    int code = prepared.empty() ? 0 : ParseSqlca(prepared[0].data, pos).sqlcode;
    state.SkipWithError(("prepare failed with SQLCODE " + std::to_string(code)).c_str());
    return;
  }
  Bytes open = Dss(0x01, 1, Obj(0x200C, Cat({csn, Obj(0x2114, U32(kBlock))})));
  Bytes next = Dss(0x01, 1, Obj(0x2006, Cat({csn, Obj(0x2114, U32(kBlock))})));
  std::size_t total = 0;
  // The CPU time of the process beyond this thread's is the host's.
  double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (auto _ : state) {
    std::vector<QueryColumn> cols;
    // Holds the bytes of a row that has begun but not ended, at most part of one row between
    // blocks.
    Bytes carry;
    std::size_t rows = 0;
    bool ended = false;
    c.Send(open);
    while (!ended) {
      for (const auto& f : c.ReceiveFrames(std::chrono::seconds(30))) {
        // The code point sits in bytes 8 and 9 and its data starts at byte 10, so a shorter
        // payload cannot be read.
        if (f.type != appcwire::FrameType::Data || f.payload.size() < 10) continue;
        std::uint16_t cp = static_cast<std::uint16_t>(f.payload[8] << 8 | f.payload[9]);
        if (cp == 0x241A) cols = ParseQrydsc(Bytes(f.payload.begin() + 10, f.payload.end()));
        if (cp == 0x241B) {
          carry.insert(carry.end(), f.payload.begin() + 10, f.payload.end());
          std::size_t pos = 0;
          rows += CountRows(carry, pos, cols);
          // Drops the counted rows; what remains is the start of the next one.
          carry.erase(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(pos));
        }
        if (cp == 0x220B) ended = true;
      }
      // Asks for more once the received frames are handled and none of them marked the end.
      if (!ended) c.Send(next);
    }
    // A short or excess count would make the rates meaningless, so the run is reported as an
    // error.
    if (rows != kRows) {
      state.SkipWithError("wrong row count");
      return;
    }
    total += rows;
  }
  double requester = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
  // The requester's share is taken off because the process clock includes this thread.
  double hostCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0 - requester;
  state.counters["host_cpu_ns/row"] = hostCpu * 1e9 / static_cast<double>(total);
  state.counters["requester_cpu_ns/row"] = requester * 1e9 / static_cast<double>(total);
  state.SetItemsProcessed(static_cast<std::int64_t>(total));
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

// Uses wall-clock time, since the host works in other threads and this thread's CPU time would
// leave that out of rows/s.
BENCHMARK(StreamRows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
