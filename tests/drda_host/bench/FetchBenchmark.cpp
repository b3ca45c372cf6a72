// How fast the DRDA library receives a large answer set from the test host: 1,000,000 rows of
// 8 mixed columns (BENCH/ROWS8) over loopback TCP, every row through DRDA_Fetch, the library
// loaded by name.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <memory>
#include <stdexcept>

#include "common/AppcProviders.h"
#include "common/Names.h"
#include "platform/Profile.h"
#include "testhost/TestHost.h"
#include "testhost/store/BenchLibrary.h"
#include "tests/support/ScriptedHost.h"

namespace {

// Used both to fill the file and to check each pass, so the two cannot drift apart.
constexpr std::size_t kRows = 1000000;

// Builds the host, its rows and one open connection, and throws if a step fails. The environment
// is pointed at a fresh directory first, so that the host and the library work with files of this
// run.
struct CBenchmarkSetup {
  std::unique_ptr<testhost::CTestHost> host;
  std::int32_t handle = -1;

  CBenchmarkSetup() {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/dvodbc-drdahost-bench-XXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    ::setenv("DVODBC_WINDIR", dir, 1);
    ::setenv("XDG_RUNTIME_DIR", dir, 1);
    testhost::HostConfig c;
    c.rdbName = "TESTRDB";
    c.users = {{"BENCH", "BENCHPWD"}};
    host = std::make_unique<testhost::CTestHost>(c);
    testhost::CreateBenchRows(host->Database(), "BENCH", kRows);
    host->Start();
    if (!host->RegisterInAppcIni()) throw std::runtime_error("cannot write APPC.INI");
    // The CCSID set here is the same 37 that is passed to Connect below.
    platform::WriteProfileString(names::kAppcConfigIni, names::kAppcOptionsSection, appc::kOptHostCcsid, "37");
    auto& d = drdatest::CDrdaBinding::Get();
    if (d.Connect(1, "", "TESTRDB", "TESTHOST", "QPCSUPP", "QTDSQL400", "BENCH", "QELPACKG0", "BENCH", "BENCHPWD",
                  &handle, 37, 0, 32767, 1) != 0)
      throw std::runtime_error("connect failed: " + d.LastError());
  }
};

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_FetchMillionRowsFromTestHost(benchmark::State& state) {
  // Static, because the benchmark function may be called several times with growing iteration
  // counts. It is built before the clocks are read, so loading the rows does not count.
  static CBenchmarkSetup setup;
  auto& d = drdatest::CDrdaBinding::Get();
  std::int64_t total = 0;
  // The CPU time of the process beyond this thread's is the host's.
  double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (auto _ : state) {
    std::int16_t section = 0;
    if (d.PrepareSelect(setup.handle, testhost::kBenchSelect, &section, nullptr) != 0 ||
        d.Select(setup.handle, section) != 0) {
      state.SkipWithError(d.LastError().c_str());
      return;
    }
    char* row = nullptr;
    std::uint16_t* ends = nullptr;
    std::size_t n = 0;
    std::uint16_t rc;
    while ((rc = d.Fetch(setup.handle, section, &row, &ends)) == 0) {
      benchmark::DoNotOptimize(row);
      benchmark::DoNotOptimize(ends[8]);
      ++n;
    }
    d.Close(setup.handle, section, 1);
    // A pass counts only if it reached the end of the data with every row; a broken fetch would
    // otherwise look fast.
    if (rc != drdalib::kEndOfData || n != kRows) {
      state.SkipWithError(("fetch ended early: " + std::to_string(n) + " rows, " + d.LastError()).c_str());
      return;
    }
    total += static_cast<std::int64_t>(n);
  }
  double library = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
  // If the process used 5 seconds and this thread 2, the host is charged with 3.
  double host = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0 - library;
  state.counters["host_cpu_ns/row"] = host * 1e9 / static_cast<double>(total);
  state.counters["library_cpu_ns/row"] = library * 1e9 / static_cast<double>(total);
  state.SetItemsProcessed(total);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

// Wall-clock time is used because the fetching thread also waits for the host, and its own CPU
// time would leave that out.
BENCHMARK(BM_FetchMillionRowsFromTestHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
