// One framed export that does no work, called directly: the cost of the API frame itself
// (lock, trace predicate, handle check, core, unlock).
#include <benchmark/benchmark.h>

#include "tests/support/DriverLibrary.h"
#include "tests/support/TestEnvironment.h"

namespace {

void BM_FramedCallWithoutWork(benchmark::State& state) {
  testsupport::CDriverLibrary d;
  SQLHENV henv;
  d.SQLAllocEnv(&henv);
  for (auto _ : state) benchmark::DoNotOptimize(d.SQLTransact(henv, nullptr, SQL_COMMIT));
  d.SQLFreeEnv(henv);
}
BENCHMARK(BM_FramedCallWithoutWork);

}  // namespace

int main(int argc, char** argv) {
  testsupport::IsolateProcess();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  testsupport::CleanUpIsolation();
  return 0;
}
