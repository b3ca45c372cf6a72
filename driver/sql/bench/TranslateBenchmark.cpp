// Translation speed of typical statements: parse, program and the first replay, as
// SQLPrepare and SQLExecDirect pay it.
#include <benchmark/benchmark.h>

#include <string>

#include "driver/sql/SqlTranslator.h"
#include "driver/sql/tests/FakeTranslationContext.h"

namespace {

// About 200 characters: a join, a scalar-function escape and a date escape.
const char* const kJoinQuery =
    "SELECT C.CUSTNO, C.NAME, {fn UCASE(C.CITY)}, O.ORDNO, O.TOTAL FROM SALES.CUSTOMER C "
    "JOIN SALES.ORDERS O ON C.CUSTNO = O.CUSTNO WHERE O.ORDDATE >= {d '1996-01-01'} "
    "AND O.STATUS = 'O' ORDER BY 4";

// A catalog query over the host's cross-reference files.
const char* const kCatalogQuery =
    "SELECT DBXLIB, DBXFIL, DBXATR, DBXTXT FROM QSYS.QADBXREF WHERE DBXLIB = 'SALES' "
    "AND DBXATR IN ('PF', 'LF') ORDER BY DBXLIB, DBXFIL";

// A query with parameter markers.
const char* const kMarkerQuery =
    "SELECT NAME, CITY, BALDUE FROM CUSTOMER WHERE CUSTNO = ? AND STATE IN (?, ?) AND BALDUE > ?";

void Translate(benchmark::State& state, const char* text) {
  CFakeTranslationContext ctx;
  ctx.text = text;
  for (auto _ : state) {
    TranslateStatement(ctx);
    benchmark::DoNotOptimize(ctx.Buffer().GetOutputText());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(ctx.text.size()));
  state.counters["chars"] = static_cast<double>(ctx.text.size());
}

void BM_TranslateJoinQuery(benchmark::State& state) { Translate(state, kJoinQuery); }
void BM_TranslateCatalogQuery(benchmark::State& state) { Translate(state, kCatalogQuery); }
void BM_TranslateMarkerQuery(benchmark::State& state) { Translate(state, kMarkerQuery); }

// One more replay of a translated program (each execution of a parameter set pays this).
void BM_ReplayJoinQuery(benchmark::State& state) {
  CFakeTranslationContext ctx;
  ctx.text = kJoinQuery;
  TranslateStatement(ctx);
  for (auto _ : state) {
    ctx.Buffer().ReplayProgram(ctx);
    benchmark::DoNotOptimize(ctx.Buffer().GetOutputText());
  }
}

BENCHMARK(BM_TranslateJoinQuery);
BENCHMARK(BM_TranslateCatalogQuery);
BENCHMARK(BM_TranslateMarkerQuery);
BENCHMARK(BM_ReplayJoinQuery);

}  // namespace

BENCHMARK_MAIN();
