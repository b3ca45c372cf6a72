// Reading a result through the driver's exports, with an engine that scripts the rows: the
// column checks of the describe calls, SQLFetch with its bound columns and their warnings,
// SQLGetData's checks and its trace, the checks of SQLExtendedFetch and SQLSetPos, and what a
// commit leaves of a result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/TraceLibrary.h"
#include "driver/api/tests/InProcessDriver.h"

namespace {

using inprocess::CDriverFixture;
using inprocess::CTestEngine;

// Runs the exports in the test process over CRowsEngine, which makes up rows and notes the calls
// that get past the driver's own checks. The fixture opens a connection and a statement, and
// Executed then sets that statement as a finished query would, so no SQL is run. From there
// SQLFetch or SQLExtendedFetch moves the engine to a row, the bound columns are read through its
// GetData, and the tests compare buffers, diagnostics and the engine's notes. The position in the
// result lives in the statement, not in the engine, so calling Executed again starts over at the
// first row.
constexpr const char* kTruncated = "S1004|0|[Dorvane][DV/DVODBC] Data truncated";
constexpr const char* kInvalidColumn = "S1002|0|[Dorvane][DV/DVODBC] Invalid column number";
constexpr const char* kSequence = "S1010|0|[Dorvane][DV/DVODBC] Function Sequence Error";
// The prefix is [DV/ODBC] here, unlike the other constants. Whole strings are compared, so the
// difference counts.
constexpr const char* kDescriptorOutOfRange = "S1091|0|[Dorvane][DV/ODBC] Descriptor type out of range";
constexpr const char* kInvalidArgument = "S1009|0|[Dorvane][DV/DVODBC] Invalid Argument Value";
constexpr const char* kNotCapable = "S1C00|0|[Dorvane][DV/DVODBC] Driver not capable";

// An engine whose result is a number of rows of text columns: column k of row r holds "r:k"
// followed by k dashes. It notes what reaches it.
class CRowsEngine final : public CTestEngine {
 public:
  // Rows are numbered from 1. With rows at 2, the fetched count goes 0 to 1 to 2, and the third
  // call answers the end without moving the count or the current row.
  SQLRETURN Fetch(CStatementView& s) override {
    ++fetches;
    if (s.FetchedRows() >= rows) return SQL_NO_DATA_FOUND;
    s.SetFetchedRows(s.FetchedRows() + 1);
    s.SetCurrentRow(s.FetchedRows());
    // The warning is posted after the move, so the row it belongs to is already current and can be
    // read.
    if (fetchWarning) {
      s.PostErrorText("01000", 1, "a warning of the row");
      return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
  }
  SQLRETURN GetData(CStatementView& s, SQLUSMALLINT icol, SQLSMALLINT, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                    SQLLEN* pcbValue) override {
    // Noted before the failure check, so a column that fails still appears in reads.
    reads.push_back(icol);
    // The default 0 matches no bound column, so nothing fails until a test sets it.
    if (icol == failingColumn) {
      s.PostErrorText("22003", 0, "out of range");
      // Reports failure as an engine does, by posting the record first and then throwing; the
      // export is expected to turn this into its return code.
      throw CODBCException(SQL_ERROR);
    }
    // Row 1, column 2 gives "1:2--", 5 characters. Row and column can both be recognised in a
    // buffer, and the length grows with the column number.
    const std::string value = std::to_string(s.CurrentRow()) + ":" + std::to_string(icol) + std::string(icol, '-');
    // Set before anything is copied, so the caller learns the full length even when the value is
    // cut or no buffer is given.
    if (pcbValue) *pcbValue = static_cast<SQLLEN>(value.size());
    if (rgbValue == nullptr || cbValueMax <= 0) return SQL_SUCCESS;
    // One byte is kept for the terminator. A buffer of 4 for "1:1-" takes "1:1" and falls through
    // to the truncation warning.
    const std::size_t n = std::min(value.size(), static_cast<std::size_t>(cbValueMax - 1));
    std::memcpy(rgbValue, value.data(), n);
    static_cast<char*>(rgbValue)[n] = '\0';
    if (n == value.size()) return SQL_SUCCESS;
    s.PostError(strings::kStateS1004, 0, strings::kMsgDataTruncated);
    return SQL_SUCCESS_WITH_INFO;
  }
  SQLRETURN DescribeCol(CStatementView&, SQLUSMALLINT icol, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*,
                        SQLULEN*, SQLSMALLINT*, SQLSMALLINT*) override {
    // Only notes the column and fills no output, which is enough for tests that ask whether a call
    // got through.
    described.push_back(icol);
    return SQL_SUCCESS;
  }
  SQLRETURN ColAttributes(CStatementView&, SQLUSMALLINT, SQLUSMALLINT fDescType, SQLPOINTER, SQLSMALLINT,
                          SQLSMALLINT*, SQLLEN* pfDesc) override {
    attributes.push_back(fDescType);
    // SQL_VARCHAR is 12, the number the tracing test looks for in the log.
    if (pfDesc && fDescType == SQL_COLUMN_TYPE) *pfDesc = SQL_VARCHAR;
    return SQL_SUCCESS;
  }

  int rows = 2;
  bool fetchWarning = false;
  SQLUSMALLINT failingColumn = 0;
  int fetches = 0;
  std::vector<SQLUSMALLINT> reads, described, attributes;
};

class ResultsTest : public CDriverFixture {
 protected:
  // The base SetUp calls this and installs the result, which is what makes the downcast in
  // Engine() valid.
  std::unique_ptr<CTestEngine> MakeEngine() override { return std::make_unique<CRowsEngine>(); }
  void SetUp() override {
    // The base has to run first, as it installs the engine and allocates the connection; the
    // statement in turn needs that connection open.
    CDriverFixture::SetUp();
    Open();
    hstmt_ = NewStatement();
  }
  void TearDown() override {
    // Runs for every test, so a tracing test that stops early at a failed ASSERT does not leave
    // recording on for the next one.
    DvTraceStopRecording();
    CDriverFixture::TearDown();
  }
  CRowsEngine& Engine() { return *static_cast<CRowsEngine*>(engine_); }
  // The statement as an execution leaves it with a query result of that many columns.
  void Executed(std::int16_t columns) {
    // Sets the statement's fields directly, without the engine. Column bindings and statement
    // options are not touched, so a test may bind before or after calling this.
    CStatement& s = Stmt(hstmt_);
    s.SetKind(kKindQuery);
    s.SetResultColumnCount(columns);
    s.SetState(CStatement::kExecuted);
    s.SetCursorOpen(true);
    s.SetFetchedRows(0);
    s.SetCurrentRow(0);
  }
  std::string Diagnostic() { return StmtDiagnostic(hstmt_); }

  SQLHSTMT hstmt_ = nullptr;
};

TEST_F(ResultsTest, ColumnNumbersAreCheckedAgainstTheDescribedCount) {
  // Nothing described yet: every column reaches the engine.
  EXPECT_EQ(SQLDescribeCol(hstmt_, 40, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), SQL_SUCCESS);
  Executed(2);
  EXPECT_EQ(SQLDescribeCol(hstmt_, 3, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), kInvalidColumn);
  // Column 0 passes the describe check, although SQLGetData refuses it.
  EXPECT_EQ(SQLDescribeCol(hstmt_, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), SQL_SUCCESS);
  EXPECT_EQ(SQLColAttributes(hstmt_, 3, SQL_COLUMN_NAME, nullptr, 0, nullptr, nullptr), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), kInvalidColumn);
  // Column 3 is missing because the driver refused it before the engine was asked.
  EXPECT_EQ(Engine().described, (std::vector<SQLUSMALLINT>{40, 0}));
  // A successful describe leaves no diagnostic behind.
  EXPECT_EQ(SQLDescribeCol(hstmt_, 3, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), SQL_ERROR);
  // The failure just before left a record on the statement; this success has to clear it.
  EXPECT_EQ(SQLDescribeCol(hstmt_, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), SQL_SUCCESS);
  EXPECT_EQ(Diagnostic(), "");
}

TEST_F(ResultsTest, DescriptorTypesTheDriverDoesNotAnswerAreRefused) {
  Executed(2);
  // 18 is the highest type let through, and the list takes both ends of the accepted range.
  for (SQLUSMALLINT type : {0, 1, 17, 18}) {
    EXPECT_EQ(SQLColAttributes(hstmt_, 1, type, nullptr, 0, nullptr, nullptr), SQL_SUCCESS) << type;
  }
  EXPECT_EQ(Engine().attributes, (std::vector<SQLUSMALLINT>{0, 1, 17, 18}));
  // From 19 up, the ODBC 3 fields the driver manager passes through (1000 and above) included.
  for (SQLUSMALLINT type : {19, 999, 1000, 1001, 1011, 1013, 65535}) {
    EXPECT_EQ(SQLColAttributes(hstmt_, 1, type, nullptr, 0, nullptr, nullptr), SQL_ERROR) << type;
    EXPECT_EQ(Diagnostic(), kDescriptorOutOfRange) << type;
  }
  // Still the four from the first loop, so none of the refused types reached the engine.
  EXPECT_EQ(Engine().attributes.size(), 4u);
}

TEST_F(ResultsTest, GetDataNeedsAColumnOfTheResultAndACurrentRow) {
  Executed(2);
  char buffer[16];
  // The column is valid, but Executed left the current row at 0, so the missing fetch is what
  // fails.
  EXPECT_EQ(SQLGetData(hstmt_, 1, SQL_C_CHAR, buffer, sizeof buffer, nullptr), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), kSequence);
  ASSERT_EQ(SQLFetch(hstmt_), SQL_SUCCESS);
  EXPECT_EQ(SQLGetData(hstmt_, 0, SQL_C_CHAR, buffer, sizeof buffer, nullptr), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), kInvalidColumn);
  EXPECT_EQ(SQLGetData(hstmt_, 3, SQL_C_CHAR, buffer, sizeof buffer, nullptr), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), kInvalidColumn);
  SQLLEN length = 0;
  // Reads column 2 of row 1 with no binding involved.
  EXPECT_EQ(SQLGetData(hstmt_, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS);
  EXPECT_STREQ(buffer, "1:2--");
  EXPECT_EQ(length, 5);
}

TEST_F(ResultsTest, FetchFillsTheBoundColumnsAndReportsTheirTruncation) {
  Executed(3);
  // Four bytes are one too few for "1:1-" with its terminator, while column 3 fits easily.
  char first[4] = {}, third[16] = {};
  SQLLEN firstLength = 0, thirdLength = 0;
  ASSERT_EQ(SQLBindCol(hstmt_, 1, SQL_C_CHAR, first, sizeof first, &firstLength), SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(hstmt_, 3, SQL_C_CHAR, third, sizeof third, &thirdLength), SQL_SUCCESS);
  // The clean read of column 3 comes after the truncation of column 1 and must not hide its
  // warning.
  EXPECT_EQ(SQLFetch(hstmt_), SQL_SUCCESS_WITH_INFO);
  EXPECT_STREQ(first, "1:1");
  EXPECT_EQ(firstLength, 4);
  EXPECT_STREQ(third, "1:3---");
  EXPECT_EQ(thirdLength, 6);
  // Column 2 is not bound, so it is skipped.
  EXPECT_EQ(Engine().reads, (std::vector<SQLUSMALLINT>{1, 3}));
  EXPECT_EQ(Diagnostic(), kTruncated);
  // The end of the result: nothing more is read, the cursor is no longer open.
  EXPECT_EQ(SQLFetch(hstmt_), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(SQLFetch(hstmt_), SQL_NO_DATA_FOUND);
  // Two rows with two bound columns each make four reads; the fetch that met the end added none.
  EXPECT_EQ(Engine().reads.size(), 4u);
  EXPECT_FALSE(Stmt(hstmt_).IsCursorOpen());
  // Reaching the end puts the statement back to prepared, ready to be executed again.
  EXPECT_EQ(Stmt(hstmt_).GetState(), CStatement::kPrepared);
}

TEST_F(ResultsTest, AFailingBoundColumnEndsTheFetchAfterTheColumnsBeforeIt) {
  Executed(3);
  char a[16] = {}, b[16] = {}, c[16] = {};
  ASSERT_EQ(SQLBindCol(hstmt_, 1, SQL_C_CHAR, a, sizeof a, nullptr), SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(hstmt_, 2, SQL_C_CHAR, b, sizeof b, nullptr), SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(hstmt_, 3, SQL_C_CHAR, c, sizeof c, nullptr), SQL_SUCCESS);
  // Failing the middle column shows both sides: column 1 keeps its value, column 3 is never
  // reached.
  Engine().failingColumn = 2;
  EXPECT_EQ(SQLFetch(hstmt_), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), "22003|0|out of range");
  EXPECT_STREQ(a, "1:1-");
  EXPECT_STREQ(c, "");
  // The row stays current.
  EXPECT_EQ(Stmt(hstmt_).CurrentRow(), 1);
}

TEST_F(ResultsTest, AWarningOfTheEnginesFetchIsPassedOnWithItsDiagnostic) {
  Executed(1);
  char a[16] = {};
  ASSERT_EQ(SQLBindCol(hstmt_, 1, SQL_C_CHAR, a, sizeof a, nullptr), SQL_SUCCESS);
  Engine().fetchWarning = true;
  // A warning does not stop the bound columns from being read, and their clean reads neither lower
  // the return code nor remove the engine's record.
  EXPECT_EQ(SQLFetch(hstmt_), SQL_SUCCESS_WITH_INFO);
  EXPECT_STREQ(a, "1:1-");
  EXPECT_EQ(Diagnostic(), "01000|1|a warning of the row");
}

TEST_F(ResultsTest, TracingReadsTheColumnTypeWithoutWipingATruncation) {
  Executed(2);
  // Three bytes hold "1:" and the terminator, so column 1 is cut while column 2 fits.
  char first[3] = {}, second[16] = {};
  ASSERT_EQ(SQLBindCol(hstmt_, 1, SQL_C_CHAR, first, sizeof first, nullptr), SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(hstmt_, 2, SQL_C_CHAR, second, sizeof second, nullptr), SQL_SUCCESS);
  DvTraceStartRecording(1, 1, 1);
  // Emptied just before the fetch, so the log searched below holds nothing from the calls that set
  // the test up.
  DvTraceClearLog();
  EXPECT_EQ(SQLFetch(hstmt_), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(Diagnostic(), kTruncated);
  // One type lookup for each bound column. A successful describe call clears the statement's
  // record, so these lookups must work without doing that, or the truncation would be lost.
  EXPECT_EQ(Engine().attributes, (std::vector<SQLUSMALLINT>{SQL_COLUMN_TYPE, SQL_COLUMN_TYPE}));
  // Called with no buffer, DvTraceReadLog gives the length needed; one more byte leaves room for
  // the terminator.
  std::string log(static_cast<std::size_t>(DvTraceReadLog(nullptr, 0)) + 1, '\0');
  DvTraceReadLog(log.data(), static_cast<int>(log.size()));
  // Column 2, SQL_C_CHAR (1) and the 16 bytes of its buffer.
  EXPECT_NE(log.find("GetDataInTrace(2, 1, 16)"), std::string::npos) << log;
  EXPECT_NE(log.find("GetDataOutTrace(12, 1, "), std::string::npos) << log;
}

TEST_F(ResultsTest, ExtendedFetchAndSetPosCheckTheirArgumentsBeforeTheEngine) {
  // Joins the return code and the record into one string, so each check is a single comparison; -1
  // is SQL_ERROR. One status entry is enough for a rowset of one row.
  auto extended = [&](SQLUSMALLINT type, SQLLEN irow) {
    SQLULEN rows = 0;
    SQLUSMALLINT status[1];
    SQLRETURN rc = SQLExtendedFetch(hstmt_, type, irow, &rows, status);
    return std::to_string(rc) + "|" + Diagnostic();
  };
  // Nothing has been executed yet, so even a valid fetch type is out of sequence.
  EXPECT_EQ(extended(SQL_FETCH_NEXT, 0), "-1|" + std::string(kSequence));
  Executed(2);
  // 7 lies between SQL_FETCH_RELATIVE (6) and SQL_FETCH_BOOKMARK (8) and names no fetch type.
  EXPECT_EQ(extended(7, 0), "-1|" + std::string(kInvalidArgument));
  EXPECT_EQ(extended(65535, 0), "-1|" + std::string(kInvalidArgument));
  // A known type, but one the cursor does not allow until it is made static below, hence a
  // different state from the unknown 7.
  EXPECT_EQ(extended(SQL_FETCH_FIRST, 0), "-1|S1106|0|[Dorvane][DV/DVODBC] Fetch type out of range");
  ASSERT_EQ(SQLSetStmtOption(hstmt_, SQL_CURSOR_TYPE, SQL_CURSOR_STATIC), SQL_SUCCESS);
  Executed(2);
  EXPECT_EQ(extended(SQL_FETCH_ABSOLUTE, -1), "-1|" + std::string(kNotCapable));
  EXPECT_EQ(extended(SQL_FETCH_BOOKMARK, 1), "-1|" + std::string(kNotCapable));

  // The lock values run from 0 to 2, so 3 is the first invalid one.
  EXPECT_EQ(SQLSetPos(hstmt_, 1, SQL_POSITION, 3), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), kInvalidArgument);
  // SQL_ADD is the highest operation, so one more is out of range.
  EXPECT_EQ(SQLSetPos(hstmt_, 1, SQL_ADD + 1, SQL_LOCK_NO_CHANGE), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), kInvalidArgument);
  // Both arguments are valid now, so the answer changes from a bad argument to an unsupported
  // function.
  EXPECT_EQ(SQLSetPos(hstmt_, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), kNotCapable);
  Stmt(hstmt_).SetState(CStatement::kPrepared);
  EXPECT_EQ(SQLSetPos(hstmt_, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), kSequence);
}

TEST_F(ResultsTest, ExtendedFetchReadsTheNextRowsetIntoTheBoundArrays) {
  // Three rows read two at a time give a full rowset, a partial one and then the end.
  Engine().rows = 3;
  Executed(2);
  ASSERT_EQ(SQLSetStmtOption(hstmt_, SQL_ROWSET_SIZE, 2), SQL_SUCCESS);
  // Column 1 bound column-wise: two buffers of 8 and two lengths.
  char first[2][8] = {};
  SQLLEN firstLengths[2] = {};
  // The buffer size is also the step between rows: 8 bytes for one element, not the 16 of the
  // whole array.
  ASSERT_EQ(SQLBindCol(hstmt_, 1, SQL_C_CHAR, first, sizeof first[0], firstLengths), SQL_SUCCESS);
  // The values of 99 show whether the call really wrote the count and the statuses.
  SQLULEN rows = 99;
  SQLUSMALLINT status[2] = {99, 99};
  EXPECT_EQ(SQLExtendedFetch(hstmt_, SQL_FETCH_NEXT, 0, &rows, status), SQL_SUCCESS) << Diagnostic();
  EXPECT_EQ(rows, 2u);
  EXPECT_STREQ(first[0], "1:1-");
  EXPECT_STREQ(first[1], "2:1-");
  EXPECT_EQ(firstLengths[1], 4);
  EXPECT_EQ(status[0], SQL_ROW_SUCCESS);
  // The last row alone; the rest of the rowset has no row.
  EXPECT_EQ(SQLExtendedFetch(hstmt_, SQL_FETCH_NEXT, 0, &rows, status), SQL_SUCCESS);
  EXPECT_EQ(rows, 1u);
  EXPECT_STREQ(first[0], "3:1-");
  EXPECT_EQ(status[1], SQL_ROW_NOROW);
  // The end: the statement may run again, and asking again answers the end again.
  EXPECT_EQ(SQLExtendedFetch(hstmt_, SQL_FETCH_NEXT, 0, &rows, status), SQL_NO_DATA_FOUND);
  EXPECT_EQ(rows, 0u);
  EXPECT_FALSE(Stmt(hstmt_).IsCursorOpen());
  // The row count and the status array may both be null.
  EXPECT_EQ(SQLExtendedFetch(hstmt_, SQL_FETCH_NEXT, 0, nullptr, nullptr), SQL_NO_DATA_FOUND);

  // Row-wise binding: each row of the rowset is one structure.
  struct Bound {
    char second[16];
    SQLLEN length;
  } bound[2] = {};
  // Goes back to the first row, since the end was reached above.
  Executed(2);
  // Column 1 must be unbound before the bind type changes. Stepping by sizeof(Bound), its second
  // row would be written past the 16 bytes of first.
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_UNBIND), SQL_SUCCESS);
  ASSERT_EQ(SQLSetStmtOption(hstmt_, SQL_BIND_TYPE, sizeof(Bound)), SQL_SUCCESS);
  // Only the addresses in bound[0] are given; the second row lands sizeof(Bound) bytes further on,
  // for the text and the length alike.
  ASSERT_EQ(SQLBindCol(hstmt_, 2, SQL_C_CHAR, bound[0].second, sizeof bound[0].second, &bound[0].length),
            SQL_SUCCESS);
  // The rowset size of 2 set earlier still applies, so one call fills both structures.
  Executed(2);
  EXPECT_EQ(SQLExtendedFetch(hstmt_, SQL_FETCH_NEXT, 0, &rows, nullptr), SQL_SUCCESS);
  EXPECT_STREQ(bound[0].second, "1:2--");
  EXPECT_STREQ(bound[1].second, "2:2--");
  EXPECT_EQ(bound[1].length, 5);
}

TEST_F(ResultsTest, ATruncatedColumnOfTheRowsetKeepsItsWarning) {
  Executed(1);
  char tiny[3] = {};
  ASSERT_EQ(SQLBindCol(hstmt_, 1, SQL_C_CHAR, tiny, sizeof tiny, nullptr), SQL_SUCCESS);
  SQLULEN rows = 0;
  // The rowset is left at its default of one row, and that row's value "1:1-" is cut to "1:".
  EXPECT_EQ(SQLExtendedFetch(hstmt_, SQL_FETCH_NEXT, 0, &rows, nullptr), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(Diagnostic(), kTruncated);
}

TEST_F(ResultsTest, MoreResultsHasNoneOnAnyStatement) {
  // Holds even before the statement has been executed.
  EXPECT_EQ(SQLMoreResults(hstmt_), SQL_NO_DATA_FOUND);
  Executed(2);
  EXPECT_EQ(SQLMoreResults(hstmt_), SQL_NO_DATA_FOUND);
}

// A connection without transactions ends none (SQLTransact returns at once), so the statement's
// part of a commit is driven here directly.
TEST_F(ResultsTest, TheEndOfATransactionClosesTheResultAndForgetsTheCursorName) {
  Executed(2);
  // Gives the statement a name first, so the S1015 at the end shows that the name was dropped and
  // not merely never set.
  Stmt(hstmt_).MakeDefaultCursorName();
  // Makes a row current, so the sequence error below comes from the commit and not from a missing
  // fetch.
  ASSERT_EQ(SQLFetch(hstmt_), SQL_SUCCESS);
  Stmt(hstmt_).CloseAfterTransact(SQL_COMMIT);
  EXPECT_FALSE(Stmt(hstmt_).IsCursorOpen());
  EXPECT_EQ(Stmt(hstmt_).GetState(), CStatement::kPrepared);
  char buffer[16];
  EXPECT_EQ(SQLGetData(hstmt_, 1, SQL_C_CHAR, buffer, sizeof buffer, nullptr), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), kSequence);
  SQLSMALLINT length = 0;
  EXPECT_EQ(SQLGetCursorName(hstmt_, reinterpret_cast<SQLCHAR*>(buffer), sizeof buffer, &length), SQL_ERROR);
  EXPECT_EQ(Diagnostic(), "S1015|0|[Dorvane][DV/DVODBC] No cursor name available");
}

}  // namespace
