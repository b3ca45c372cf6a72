// DRDA_Fetch of 100,000 rows of 8 mixed columns over the in-process transport, the library
// loaded by name.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/support/ScriptedHost.h"

namespace drdatest {
namespace {

constexpr int kRows = 100000;

// Connects once in the constructor and keeps the handle open for the whole run; the host's script
// captures this, so the object must stay where it was built.
struct CBenchmarkHost {
  CScriptedHost host;
  CHostModel model;
  std::int32_t handle = -1;

  CBenchmarkHost() {
    char dir[] = "/tmp/dvodbc-bench-XXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    ::setenv("DVODBC_WINDIR", dir, 1);
    InstallHost(&host);
    host.script = [this](const CRequest& r) { return model.Answer(r); };
    // CHAR(8), INTEGER, SMALLINT, DECIMAL(9,2), VARCHAR(12) nullable, INTEGER nullable, CHAR(2), FLOAT.
    model.columns = {CColumnSpec{452, 8, 0, 0, "ID", ""},      CColumnSpec{496, 4, 0, 0, "QTY", ""},
                     CColumnSpec{500, 2, 0, 0, "SHORT", ""},   CColumnSpec{484, 5, 9, 2, "AMOUNT", ""},
                     CColumnSpec{449, 12, 0, 0, "CITY", ""},   CColumnSpec{497, 4, 0, 0, "OPT", ""},
                     CColumnSpec{452, 2, 0, 0, "ST", ""},      CColumnSpec{480, 8, 0, 0, "RATE", ""}};
    Bytes rows;
    for (int i = 0; i < kRows; ++i) {
      // Rows differ in i and in their nulls: CITY is null when i is a multiple of 4 (25,000 rows),
      // OPT when i is even (50,000 rows). The five bytes of AMOUNT are packed decimal, digits
      // 000123456 and sign C, so 1234.56 at scale 2.
      rows = rows + RowSqlcaPrefix() + CharValue("CUST", 8) + IntValue(i) + SmallintValue(7) +
             Bytes{0x00, 0x01, 0x23, 0x45, 0x6C} + (i % 4 ? Present(VarcharValue("ROMA")) : NullValue()) +
             (i % 2 ? Present(IntValue(i)) : NullValue()) + CharValue("IT", 2) + Bytes(8, 0x41);
    }
    model.rows = std::move(rows);
    model.blockBytes = 32000;
    auto& d = CDrdaBinding::Get();
    if (d.Connect(1, "", "RDB1", "S1", "QPCSUPP", "QTDSQL400", "QIWS", "QELPACKG0", "USER1", "SECRET", &handle, 37, 0,
                  32767, 1) != 0)
      throw std::runtime_error("connect failed: " + d.LastError());
  }
};

void BM_Fetch100kRowsOf8Columns(benchmark::State& state) {
  // Static, so the rows are built and the connection made once, before the timed loop, however
  // often the library calls this function.
  static CBenchmarkHost b;
  auto& d = CDrdaBinding::Get();
  std::int64_t total = 0;
  for (auto _ : state) {
    std::int16_t section = 0;
    if (d.PrepareSelect(b.handle, "SELECT * FROM QIWS.ROWS", &section, nullptr) != 0 || d.Select(b.handle, section) != 0) {
      state.SkipWithError(d.LastError().c_str());
      return;
    }
    char* row = nullptr;
    std::uint16_t* ends = nullptr;
    int n = 0;
    // A failed fetch ends this loop just as the end of the rows does; the count below tells the
    // two apart.
    while (d.Fetch(b.handle, section, &row, &ends) == 0) {
      benchmark::DoNotOptimize(row);
      ++n;
    }
    d.Close(b.handle, section, 1);
    if (n != kRows) {
      state.SkipWithError("wrong row count");
      return;
    }
    total += n;
  }
  // kIsRate divides total by the measured time, which includes prepare, open and close.
  state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Fetch100kRowsOf8Columns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drdatest

BENCHMARK_MAIN();
