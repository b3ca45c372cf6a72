// The benchmark's file: its rows are those that scripts/bench-odbc.sh writes with SQLite's own
// functions for the other drivers, and a second creation replaces the first.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "testhost/store/BenchLibrary.h"
#include "testhost/store/HostStatement.h"

using namespace testhost;

namespace {

// The row of the benchmark script's SQLite table, with the host's timestamp separators.
std::vector<std::string> ScriptRow(sqlite3* db, long long i) {
  // The inner SELECT names the number i for the expressions. The amount is built from whole
  // hundredths with its sign put in front: i = 3 gives 23757, a multiple of three, so "-237.57".
  const std::string sql =
      "SELECT " + std::to_string(i) + " % 20001 - 10000, "
      "printf('%s%d.%02d', CASE WHEN i % 3 = 0 THEN '-' ELSE '' END, (i * 7919 % 1000000000) / 100, "
      "(i * 7919 % 1000000000) % 100), i * 104729 % 1000000000, printf('C%09d', i), "
      "'Customer ' || i || ' of the benchmark', date('2000-01-01', '+' || (i % 10000) || ' days'), "
      "strftime('%Y-%m-%d-%H.%M.%S', '2001-01-01 00:00:00', '+' || (61 * i) || ' seconds') || "
      "printf('.%06d', 37 * i % 1000000) FROM (SELECT " + std::to_string(i) + " AS i)";
  sqlite3_stmt* raw = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // Finalizes on return, before the caller closes the connection; sqlite3_close refuses while a
  // statement is open.
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> s(raw, sqlite3_finalize);
  EXPECT_EQ(sqlite3_step(s.get()), SQLITE_ROW);
  std::vector<std::string> row;
  // The text pointers die with the statement, so each value is copied; numbers arrive as their
  // decimal text.
  for (int c = 0; c < 7; ++c) row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), c)));
  return row;
}

// A value that holds neither an integer nor a string makes std::get throw, which fails the test.
std::string Text(const HostValue& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  return std::get<std::string>(v);
}

TEST(BenchLibraryTest, RowsAreThoseOfTheBenchmarkScript) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  // The numbers straddle the wraps: 1416 * 61 s is 86376 s, still the first day, while 1417 gives
  // 86437 s, the next day at 00.00.37; the date starts over at 10000.
  for (long long i : {1LL, 2LL, 3LL, 99LL, 1416LL, 1417LL, 9999LL, 10000LL, 10001LL, 123457LL, 199999LL, 200000LL}) {
    SCOPED_TRACE(i);
    const std::vector<HostValue> row = BenchRow(static_cast<std::size_t>(i));
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(Text(row[0]), std::to_string(i));
    const std::vector<std::string> expected = ScriptRow(db.get(), i);
    // ScriptRow leaves out the ID, hence the shift by one; the message counts columns from 1.
    for (int c = 0; c < 7; ++c) EXPECT_EQ(Text(row[c + 1]), expected[c]) << "column " << c + 2;
  }
}

TEST(BenchLibraryTest, ASecondCreationReplacesTheFile) {
  CHostDatabase db(":memory:");
  CreateBenchRows(db, "TESTUSER", 50);
  // Fewer rows than before, so any left over would raise the count and the highest ID above 7.
  CreateBenchRows(db, "TESTUSER", 7);
  auto s = CHostStatement::Prepare(db, "SELECT COUNT(*), MAX(ID), MIN(AMOUNT) FROM BENCH.ROWS8",
                                   {"TESTUSER", "BENCH", "TESTRDB"});
  ASSERT_TRUE(s->Step());
  EXPECT_EQ(sqlite3_column_int(s->Handle(), 0), 7);
  EXPECT_EQ(sqlite3_column_int(s->Handle(), 1), 7);
  // Row 6 is the lowest: 6 * 7919 = 47514, negative as a multiple of three; row 3 gives only
  // -237.57.
  EXPECT_EQ(sqlite3_column_double(s->Handle(), 2), -475.14);
  EXPECT_EQ(db.EffectiveAuthority(ObjectType::File, "BENCH", "ROWS8", "OTHER").read, true);
}

}  // namespace
