// The scrollable cursor over results whose rows come through the engine's dispatch from a row
// source of the test's own: a query on the transfer path (its record handed over in a buffer
// that the next fetch overwrites, and changed in place by each read, as the transfer
// conversions do) and catalog results (rows found by the current row number). Random fetch
// sequences against the reference model, both binding orientations, then the answers the
// model does not cover: re-executions, SQLSetPos, truncation, a failing fetch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/base/StatementKind.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/tests/FakeHandleViews.h"
#include "driver/engine/tests/RecordingEngine.h"
#include "driver/engine/tests/ScrollCheck.h"

namespace {

using enginetest::CallEngine;
using enginetest::CFakeConnection;
using enginetest::CFakeServices;
using enginetest::CFakeStatement;
using enginetest::CRowsetBuffers;
using enginetest::CScrollRun;

std::string TextOf(std::int64_t k) { return "row " + std::to_string(k); }

// Rows 1..rows of two columns. A transfer query's record is "<k>|row <k>" in one buffer that
// every fetch overwrites; each read of a column overwrites the record's first byte, so a read
// of a record read before sees the damage unless it got a fresh copy. A catalog row is row
// (current row number) of the listing.
class CRowSourceEngine final : public enginetest::CRecordingPaths<CHostEngine> {
 public:
  using CRecordingPaths::CRecordingPaths;

  SQLRETURN Fetch(CStatementView& s) override {
    ++fetches;
    if (failAtRow != 0 && position + 1 == failAtRow) {
      s.PostErrorText("08S01", -1, "the link is gone");
      throw CODBCException(SQL_ERROR);
    }
    if (position >= rows) {
      s.SetFetchedRows(-1);
      return SQL_NO_DATA_FOUND;
    }
    ++position;
    s.SetFetchedRows(s.FetchedRows() + 1);
    s.SetCurrentRow(s.FetchedRows());
    record_ = {};  // a catalog row has no record here
    if (s.Kind() == kKindQuery) {
      std::snprintf(buffer_, sizeof buffer_, "%ld|%s", static_cast<long>(position), TextOf(position).c_str());
      record_ = {reinterpret_cast<std::uint8_t*>(buffer_), std::strlen(buffer_)};
    }
    return SQL_SUCCESS;
  }
  SQLRETURN GetData(CStatementView& s, SQLUSMALLINT icol, SQLSMALLINT, SQLPOINTER value, SQLLEN cbValueMax,
                    SQLLEN* pcbValue) override {
    long k = s.CurrentRow();
    if (s.Kind() == kKindQuery) {
      if (record_.bytes == nullptr || record_.bytes[0] == '#') {
        s.PostErrorText("S1000", 0, "a record read twice in place");
        throw CODBCException(SQL_ERROR);
      }
      k = std::strtol(reinterpret_cast<const char*>(record_.bytes), nullptr, 10);
    }
    if (icol == 1) {
      *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(k);
      if (pcbValue) *pcbValue = sizeof(SQLINTEGER);
    } else {
      const std::string text = TextOf(k);
      const std::size_t n = std::min(text.size(), static_cast<std::size_t>(cbValueMax - 1));
      std::memcpy(value, text.data(), n);
      static_cast<char*>(value)[n] = '\0';
      if (pcbValue) *pcbValue = static_cast<SQLLEN>(text.size());
      if (n < text.size()) {
        s.PostError(strings::kStateS1004, 0, strings::kMsgDataTruncated);
        if (s.Kind() != kKindQuery) throw CODBCException(SQL_SUCCESS_WITH_INFO);
        return SQL_SUCCESS_WITH_INFO;
      }
    }
    if (s.Kind() == kKindQuery && icol == 2) record_.bytes[0] = '#';
    return SQL_SUCCESS;
  }
  // The query's execution starts its rows again.
  void DescribeTransferQuery(CStatementView& s, int open) override {
    CRecordingPaths::DescribeTransferQuery(s, open);
    if (CStatementData* d = s.Data()) d->transferRequest = -1;
    position = 0;
    record_ = {};
  }
  CRecordRef CurrentRecord(const CStatementView&) const override { return record_; }
  void SetCurrentRecord(CStatementView&, CRecordRef record) override { record_ = record; }

  std::int64_t rows = 0;
  std::int64_t position = 0;  // rows handed out since the last execution
  std::int64_t failAtRow = 0;
  int fetches = 0;

 private:
  char buffer_[64] = {};
  CRecordRef record_;
};

class RowsetScrollTest : public testing::Test {
 protected:
  // A statement whose result has that many rows: a query of the transfer path, executed, or
  // a catalog result of that kind.
  CFakeStatement& Result(std::int64_t rows, std::int16_t kind = kKindQuery) {
    statement_ = std::make_unique<CFakeStatement>(engine_, connection_);
    CFakeStatement& s = *statement_;
    s.kind = kind;
    s.hasProgram = true;
    s.translatedText = "SELECT ID, NAME FROM LIB/FILE";
    s.Data()->automaticChoice = AccessPath::Transfer;
    engine_.rows = rows;
    engine_.position = 0;
    if (kind == kKindQuery) engine_.Execute(s);
    engine_.Forget();
    return s;
  }
  SQLRETURN Fetch(CFakeStatement& s, SQLUSMALLINT type, SQLLEN irow, SQLULEN* rows = nullptr,
                  SQLUSMALLINT* status = nullptr) {
    return CallEngine([&] { return engine_.ExtendedFetch(s, type, irow, rows, status); });
  }

  CFakeServices services_;
  CRowSourceEngine engine_{services_};
  CFakeConnection connection_;
  std::unique_ptr<CFakeStatement> statement_;
};

// Results of 0 to 3 x rowset + 2 rows at rowset sizes 1, 2, 3 and 5, each with both binding
// orientations and a few seeds.
TEST_F(RowsetScrollTest, RandomSequencesFollowTheModel) {
  for (std::int16_t kind : {kKindQuery, kKindTablesTables, kKindGetTypeInfo}) {
    for (std::size_t rowset : {1u, 2u, 3u, 5u}) {
      for (std::int64_t n = 0; n <= static_cast<std::int64_t>(3 * rowset + 2); ++n) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
          CFakeStatement& s = Result(n, kind);
          CScrollRun run{n, rowset, seed % 2 == 0, seed * 7919u + static_cast<unsigned>(n), 40, true};
          // A query keeps one rowset; a catalog result every row it read.
          const std::size_t bound = kind == kKindQuery ? rowset : static_cast<std::size_t>(n);
          enginetest::CheckScrolling(engine_, s, run, TextOf, bound);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST_F(RowsetScrollTest, TheQueryRunsAgainOnlyForRowsBeforeThoseKept) {
  CFakeStatement& s = Result(25);
  s.rowsetSize = 10;
  SQLULEN rows = 0;
  SQLUSMALLINT status[10];
  struct Step {
    SQLUSMALLINT type;
    SQLLEN irow;
    SQLRETURN rc;
    SQLULEN rows;
    int executions;  // of the query since it was opened
    std::int32_t first;
  };
  const Step steps[] = {
      {SQL_FETCH_NEXT, 0, SQL_SUCCESS, 10, 0, 0},
      {SQL_FETCH_FIRST, 0, SQL_SUCCESS, 10, 0, 0},
      {SQL_FETCH_RELATIVE, 4, SQL_SUCCESS, 10, 0, 4},
      {SQL_FETCH_ABSOLUTE, 6, SQL_SUCCESS, 10, 0, 5},
      {SQL_FETCH_NEXT, 0, SQL_SUCCESS, 10, 0, 15},
      {SQL_FETCH_NEXT, 0, SQL_NO_DATA_FOUND, 0, 0, -1},
      {SQL_FETCH_PRIOR, 0, SQL_SUCCESS, 10, 0, 15},
      {SQL_FETCH_LAST, 0, SQL_SUCCESS, 10, 0, 15},
      {SQL_FETCH_PRIOR, 0, SQL_SUCCESS, 10, 1, 5},
      {SQL_FETCH_RELATIVE, 0, SQL_SUCCESS, 10, 2, 5},
      {SQL_FETCH_ABSOLUTE, 40, SQL_NO_DATA_FOUND, 0, 2, -1},
      {SQL_FETCH_ABSOLUTE, 0, SQL_NO_DATA_FOUND, 0, 2, -1},
      {SQL_FETCH_NEXT, 0, SQL_SUCCESS, 10, 3, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.type) + "," + std::to_string(step.irow));
    EXPECT_EQ(Fetch(s, step.type, step.irow, &rows, status), step.rc) << s.Diagnostic();
    EXPECT_EQ(rows, step.rows);
    EXPECT_EQ(engine_.Count("DescribeTransferQuery"), step.executions);
    EXPECT_EQ(s.RowsetFirstRow(), step.first);
  }
  // The end of the result is met once per execution: no fetch asks past it.
  EXPECT_EQ(engine_.fetches, 25 + 1 + 15 + 15 + (10 + 1) + 10);
}

TEST_F(RowsetScrollTest, AnExecutionOrAnotherReaderStartsTheCursorAgain) {
  CFakeStatement& s = Result(7);
  s.rowsetSize = 3;
  SQLULEN rows = 0;
  ASSERT_EQ(Fetch(s, SQL_FETCH_LAST, 0, &rows), SQL_SUCCESS);
  ASSERT_EQ(s.RowsetFirstRow(), 4);
  // The application executes the statement again: NEXT gives its first rowset.
  engine_.Execute(s);
  s.fetchedRows = 0;
  s.currentRow = 0;
  ASSERT_EQ(Fetch(s, SQL_FETCH_NEXT, 0, &rows), SQL_SUCCESS);
  EXPECT_EQ(s.RowsetFirstRow(), 0);
  // SQLFetch reads a row behind the cursor's back: the next rowset comes from a new execution
  // and is numbered from the result's start.
  ASSERT_EQ(engine_.Fetch(s), SQL_SUCCESS);
  const int executions = engine_.Count("DescribeTransferQuery");
  CRowsetBuffers buffers(s, 3, false);
  ASSERT_EQ(Fetch(s, SQL_FETCH_NEXT, 0, &rows), SQL_SUCCESS);
  EXPECT_EQ(engine_.Count("DescribeTransferQuery"), executions + 1);
  EXPECT_EQ(s.RowsetFirstRow(), 0);
  EXPECT_EQ(buffers.Number(0), 1);
}

TEST_F(RowsetScrollTest, SetPosPositionsInsideTheRowsetAndRefreshReadsItAgain) {
  CFakeStatement& s = Result(5);
  s.rowsetSize = 4;
  auto setPos = [&](SQLUSMALLINT irow, SQLUSMALLINT option) {
    SQLRETURN rc = CallEngine([&] { return engine_.SetPos(s, irow, option, SQL_LOCK_NO_CHANGE); });
    return std::to_string(rc) + (rc == SQL_SUCCESS ? "" : "|" + s.state);
  };
  EXPECT_EQ(setPos(1, SQL_POSITION), "-1|S1109");  // no rowset yet
  CRowsetBuffers buffers(s, 4, false);
  ASSERT_EQ(Fetch(s, SQL_FETCH_RELATIVE, 3), SQL_SUCCESS);  // rows 3 to 5: three of four
  ASSERT_EQ(s.RowsetFirstRow(), 2);
  EXPECT_EQ(setPos(3, SQL_POSITION), "0");
  EXPECT_EQ(s.RowsetLastRow(), 4);
  SQLINTEGER number = 0;
  EXPECT_EQ(engine_.GetData(s, 1, SQL_C_LONG, &number, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(number, 5);                            // SQLGetData reads the row positioned on
  EXPECT_EQ(setPos(4, SQL_POSITION), "-1|S1107");  // the rowset holds three rows
  EXPECT_EQ(setPos(0, SQL_POSITION), "-1|S1109");
  EXPECT_EQ(setPos(1, SQL_UPDATE), "-1|S1C00");
  EXPECT_EQ(setPos(1, SQL_DELETE), "-1|S1C00");
  // A forward-only cursor does not go back to a row at or before the one it stands on.
  s.cursorType = SQL_CURSOR_FORWARD_ONLY;
  EXPECT_EQ(setPos(3, SQL_POSITION), "-1|S1109");
  EXPECT_EQ(setPos(2, SQL_POSITION), "-1|S1109");
  s.cursorType = SQL_CURSOR_STATIC;
  // Refresh: the same rows from a new execution, into the bound columns.
  const int executions = engine_.Count("DescribeTransferQuery");
  buffers.Clear();
  EXPECT_EQ(setPos(2, SQL_REFRESH), "0");
  EXPECT_EQ(engine_.Count("DescribeTransferQuery"), executions + 1);
  EXPECT_EQ(buffers.Number(0), 3);
  EXPECT_EQ(buffers.Number(2), 5);
  EXPECT_EQ(s.RowsetFirstRow(), 2);
  EXPECT_EQ(s.RowsetLastRow(), 3);
}

TEST_F(RowsetScrollTest, TruncationWarnsAfterTheWholeRowsetAndAFailingFetchEndsTheCall) {
  for (std::int16_t kind : {kKindQuery, kKindColumns}) {
    SCOPED_TRACE(kind);
    CFakeStatement& s = Result(4, kind);
    s.rowsetSize = 3;
    SQLINTEGER numbers[3] = {};
    char texts[3][4] = {};
    s.columns.clear();
    s.columns.push_back(std::make_unique<CColumnBinding>(SQL_C_CHAR, texts, sizeof texts[0], nullptr));
    s.columns.push_back(nullptr);
    s.columns[1] = std::make_unique<CColumnBinding>(SQL_C_CHAR, texts, sizeof texts[0], nullptr);
    s.columns[0] = std::make_unique<CColumnBinding>(SQL_C_LONG, numbers, 0, nullptr);
    SQLULEN rows = 0;
    EXPECT_EQ(Fetch(s, SQL_FETCH_NEXT, 0, &rows), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(s.state, "S1004");
    EXPECT_EQ(numbers[2], 3);  // the rows after the first truncation were filled too
    EXPECT_STREQ(texts[2], "row");
    // A fetch that fails reaches the caller with its diagnostic; the cursor stays where it was.
    engine_.failAtRow = 5;
    EXPECT_EQ(Fetch(s, SQL_FETCH_NEXT, 0, &rows), SQL_ERROR);
    EXPECT_EQ(s.state, "08S01");
    EXPECT_EQ(s.RowsetFirstRow(), 0);
    engine_.failAtRow = 0;
  }
}

}  // namespace
