// The engine's DRDA path with the DRDA library of the build against a test host in the test
// process: the file of every column type read in the C types applications use, parameters of
// every kind, the host's error text, SQL_MAX_ROWS and a cursor opened again, and a result that
// spans many query blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/base/ODBCException.h"
#include "driver/base/StatementKind.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/tests/FakeHandleViews.h"
#include "driver/engine/tests/ReturnCodeOf.h"
#include "testhost/store/BenchLibrary.h"
#include "tests/support/DriverHostFixture.h"

namespace {

using enginetest::CFakeConnection;
using enginetest::CFakeServices;
using enginetest::CFakeStatement;

// Drives CHostEngine directly, with fake connection and statement views in place of real handles.
// SetUp connects once per test; Query then builds a statement, OpenCursorDrda sends it, and Fetch
// with GetData (through Text and Value) reads the answer. What reached the host is judged
// separately, by counting requests in the host's log with Requests. Statements are made from the
// engine and the connection, so TearDown drops them before it disconnects.
constexpr std::int16_t kNull = -1;

class DrdaHostTest : public testsupport::CDriverHostFixture {
 protected:
  void SetUp() override {
    CDriverHostFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the host's details are used.
    if (HasFatalFailure()) return;
    connection_.dataSourceName = kDataSource;
    connection_.userId = User().name;
    connection_.password = User().password;
    connection_.server = SystemName();
    connection_.database = "QIWS";
    ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.ConnectDataSource(connection_); }), SQL_SUCCESS) << connection_.Diagnostic();
  }
  void TearDown() override {
    statements_.clear();
    // TearDown also runs after a SetUp that failed early, when there may be no connection data to
    // disconnect.
    if (connection_.Data()) engine_.Disconnect(connection_);
    connection_.SetData({});
    CDriverHostFixture::TearDown();
  }

  // A query of the DRDA path with this (translated) text.
  CFakeStatement& Query(const std::string& text) {
    // Each statement is held by its own pointer, so the reference returned stays good when a later
    // Query makes the vector grow.
    statements_.push_back(std::make_unique<CFakeStatement>(engine_, connection_));
    CFakeStatement& s = *statements_.back();
    s.kind = kKindQuery;
    s.translatedText = text;
    s.Data()->automaticChoice = AccessPath::Drda;
    return s;
  }
  // Parameter numbers start at 1. The binding keeps the pointers to the value and its indicator,
  // so the caller's variables must live until the last open that sends them.
  void Bind(CFakeStatement& s, SQLUSMALLINT ipar, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN precision,
            SQLSMALLINT scale, void* value, SQLLEN* indicator) {
    if (s.params.size() < ipar) s.params.resize(ipar);
    s.params[ipar - 1u] = std::make_unique<CParamBinding>(
        CParamBindingValues{SQL_PARAM_INPUT, cType, sqlType, precision, scale, value, 0, indicator});
    // The marker count is the highest number bound so far, not the number of calls: binding 3
    // first would give 3 markers and leave slots 1 and 2 empty.
    s.markers = static_cast<std::int16_t>(s.params.size());
  }
  // Column icol of the current row as text; "<NULL>" for a null value.
  std::string Text(CFakeStatement& s, SQLUSMALLINT icol) {
    char buffer[128] = {};
    SQLLEN length = 0;
    EXPECT_EQ(enginetest::ReturnCodeOf([&] { return engine_.GetData(s, icol, SQL_C_CHAR, buffer, sizeof buffer, &length); }), SQL_SUCCESS)
        << s.Diagnostic();
    // The indicator is what tells a null from an empty text: VCHARCOL of row 4 reads as "" and
    // that of row 6 as "<NULL>".
    return length == SQL_NULL_DATA ? "<NULL>" : std::string(buffer);
  }
  // T must be the C type that cType names, because the engine writes through the bare pointer. The
  // buffer length is 0 since ODBC ignores it for types of fixed size.
  template <class T>
  T Value(CFakeStatement& s, SQLUSMALLINT icol, SQLSMALLINT cType) {
    T value{};
    SQLLEN length = 0;
    EXPECT_EQ(enginetest::ReturnCodeOf([&] { return engine_.GetData(s, icol, cType, &value, 0, &length); }), SQL_SUCCESS)
        << s.Diagnostic();
    return value;
  }
  // The requests of that name whose statement text begins with the given text.
  int Requests(const std::string& name, const std::string& statement = "") {
    // rfind from position 0 is a prefix test, so the empty default matches every request of that
    // name. The count covers the whole log; a test interested in one call compares the counts
    // before and after it.
    int n = 0;
    for (const auto& c : Host().Log().Conversations())
      for (const auto& r : c.requests) n += r.name == name && r.statement.rfind(statement, 0) == 0;
    return n;
  }

  CFakeServices services_;
  CHostEngine engine_{services_};
  CFakeConnection connection_;
  std::vector<std::unique_ptr<CFakeStatement>> statements_;
};

TEST_F(DrdaHostTest, EveryColumnTypeReadsAsText) {
  CFakeStatement& s = Query(
      "SELECT ID, CHARCOL, VCHARCOL, DECCOL, NUMCOL, SMALLCOL, INTCOL, DATECOL, TIMECOL, TSCOL FROM QIWS.ALLTYPES "
      "ORDER BY ID");
  // Prepares and opens in two steps; the tests below that call OpenCursorDrda alone cover the open
  // that has to prepare for itself.
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.PrepareSelectDrda(s); }), SQL_SUCCESS) << s.Diagnostic();
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(s); }), SQL_SUCCESS) << s.Diagnostic();
  ASSERT_EQ(s.resultColumnCount, 10);
  // Numbers are expected without trailing zeros and CHAR values without trailing blanks. The time
  // 24:00:00 is a valid end of day in DB2 and must not turn into 00:00:00. The literal with \xDF
  // is split because the "e" after it would be read as another hex digit.
  const std::vector<std::vector<std::string>> expected = {
      {"1", "Plain", "A varying text", "1234.56", "12.5", "7", "42", "1996-07-04", "10:30:00",
       "1996-07-04 10:30:00.123456"},
      {"2", "Negative", "-", "-1234.56", "-0.001", "-7", "-42", "2000-02-29", "23:59:59",
       "2000-02-29 23:59:59.999999"},
      {"3", "Largest", "x", "999999999.99", "9999.999", "32767", "2147483647", "9999-12-31", "24:00:00",
       "9999-12-31 23:59:59.999999"},
      {"4", "Smallest", "", "-999999999.99", "-9999.999", "-32768", "-2147483648", "0001-01-01", "00:00:00",
       "0001-01-01 00:00:00.000000"},
      // The host's CCSID 37 text comes back in the ANSI code page.
      {"5", "Caf\xE9 \xF1", "Gr\xFC\xDF" "e", "0", "0", "0", "0", "1970-01-01", "12:00:00",
       "1970-01-01 00:00:00.000001"},
      {"6", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>"}};
  for (const auto& row : expected) {
    ASSERT_EQ(engine_.Fetch(s), SQL_SUCCESS) << s.Diagnostic();
    for (std::size_t c = 0; c < row.size(); ++c)
      EXPECT_EQ(Text(s, static_cast<SQLUSMALLINT>(c + 1)), row[c]) << "row " << row[0] << " column " << c + 1;
  }
  EXPECT_EQ(engine_.Fetch(s), SQL_NO_DATA_FOUND);
  EXPECT_EQ(s.Diagnostic(), "");
}

TEST_F(DrdaHostTest, NumbersDatesAndTimesReadAsTheirCTypes) {
  CFakeStatement& s = Query(
      "SELECT FLOATCOL, REALCOL, DECCOL, SMALLCOL, INTCOL, DATECOL, TSCOL FROM QIWS.ALLTYPES WHERE ID IN (1, 3, 4) "
      "ORDER BY ID");
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(s); }), SQL_SUCCESS) << s.Diagnostic();
  ASSERT_EQ(engine_.Fetch(s), SQL_SUCCESS);
  EXPECT_EQ(Value<double>(s, 1, SQL_C_DOUBLE), 3.25);
  // The same column of the same row is read again in another type: a first GetData does not use
  // the value up.
  EXPECT_EQ(Text(s, 1), "3.25");
  EXPECT_EQ(Value<float>(s, 2, SQL_C_FLOAT), 0.5f);
  EXPECT_EQ(Value<double>(s, 3, SQL_C_DOUBLE), 1234.56);
  // 1234.56 gives 1234, cut and not rounded to 1235, and Value insists on plain SQL_SUCCESS, so no
  // truncation warning is expected either.
  EXPECT_EQ(Value<std::int32_t>(s, 3, SQL_C_SLONG), 1234);
  EXPECT_EQ(Value<std::int16_t>(s, 4, SQL_C_SSHORT), 7);
  EXPECT_EQ(Value<std::int32_t>(s, 5, SQL_C_LONG), 42);
  const auto day = Value<DATE_STRUCT>(s, 6, SQL_C_DATE);
  // Packs the date into one number for a single comparison: 1996 * 10000 + 7 * 100 + 4 = 19960704.
  // The time below is packed the same way.
  EXPECT_EQ(day.year * 10000 + day.month * 100 + day.day, 19960704);
  const auto stamp = Value<TIMESTAMP_STRUCT>(s, 7, SQL_C_TIMESTAMP);
  EXPECT_EQ(stamp.hour * 10000 + stamp.minute * 100 + stamp.second, 103000);
  EXPECT_EQ(stamp.fraction, 123456000u);  // nanoseconds
  ASSERT_EQ(engine_.Fetch(s), SQL_SUCCESS);
  EXPECT_EQ(Value<double>(s, 1, SQL_C_DOUBLE), 1.0e300);
  EXPECT_EQ(Value<float>(s, 2, SQL_C_FLOAT), 3.0e38f);
  EXPECT_EQ(Value<std::int32_t>(s, 5, SQL_C_SLONG), 2147483647);
  ASSERT_EQ(engine_.Fetch(s), SQL_SUCCESS);
  EXPECT_EQ(Value<double>(s, 1, SQL_C_DOUBLE), -1.0e-300);
  EXPECT_EQ(Value<std::int16_t>(s, 4, SQL_C_SSHORT), -32768);
  // The smallest INTEGER does not fit a SMALLINT.
  std::int16_t small = 0;
  // Calls GetData directly because Value expects success. -2147483648 lies below -32768, which
  // ODBC reports as 22003, numeric value out of range.
  EXPECT_EQ(enginetest::ReturnCodeOf([&] { return engine_.GetData(s, 5, SQL_C_SSHORT, &small, 0, nullptr); }), SQL_ERROR);
  EXPECT_EQ(s.state, "22003");
}

// Each marker picks a row by a different type: 42 finds row 1, "Largest" row 3, -1234.56 row 2 and
// the date row 5. The timestamp and the NUMERIC both find row 4, which still comes back once.
TEST_F(DrdaHostTest, ParametersOfEveryKindSelectTheirRows) {
  CFakeStatement& s = Query(
      "SELECT ID FROM QIWS.ALLTYPES WHERE INTCOL = ? OR CHARCOL = ? OR DECCOL = ? OR DATECOL = ? OR TSCOL = ? "
      "OR NUMCOL = ? ORDER BY ID");
  std::int32_t number = 42;
  char text[] = "Largest";
  char decimal[] = "-1234.56";
  // Written without leading zeros on purpose of the match: it must still equal 1970-01-01 in row
  // 5.
  char day[] = "1970-1-1";
  TIMESTAMP_STRUCT stamp{1, 1, 1, 0, 0, 0, 0};
  char zoned[] = "-9999.999";
  SQLLEN nts = SQL_NTS;
  Bind(s, 1, SQL_C_SLONG, SQL_INTEGER, 10, 0, &number, nullptr);
  Bind(s, 2, SQL_C_CHAR, SQL_CHAR, 10, 0, text, &nts);
  Bind(s, 3, SQL_C_CHAR, SQL_DECIMAL, 11, 2, decimal, &nts);
  Bind(s, 4, SQL_C_CHAR, SQL_DATE, 10, 0, day, &nts);
  Bind(s, 5, SQL_C_TIMESTAMP, SQL_TIMESTAMP, 26, 6, &stamp, nullptr);
  Bind(s, 6, SQL_C_CHAR, SQL_NUMERIC, 7, 3, zoned, &nts);
  for (int run = 0; run < 2; ++run) {
    // The library translates the texts in place: every open sends them afresh.
    ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(s); }), SQL_SUCCESS) << s.Diagnostic();
    std::vector<std::string> ids;
    while (engine_.Fetch(s) == SQL_SUCCESS) ids.push_back(Text(s, 1));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "5"})) << "run " << run;
  }
  // A NULL parameter matches nothing.
  SQLLEN null = SQL_NULL_DATA;
  for (SQLUSMALLINT i = 1; i <= 6; ++i) {
    // Changes only the indicator in a copy of the binding and puts it back, so type, precision and
    // value pointer stay as bound.
    CParamBindingValues b = s.params[i - 1u]->GetBinding();
    b.lengthIndicator = &null;
    s.params[i - 1u]->Rebind(b);
  }
  // Row 6 is not found either, although its columns are null: in SQL a comparison of NULL with
  // NULL is unknown, not true.
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(s); }), SQL_SUCCESS) << s.Diagnostic();
  EXPECT_EQ(engine_.Fetch(s), SQL_NO_DATA_FOUND);
}

TEST_F(DrdaHostTest, AnUnknownTableGivesTheHostsText) {
  CFakeStatement& s = Query("SELECT * FROM QIWS.NOSUCH WHERE 1 = 1");
  // The error is expected from the prepare already, before any cursor is opened.
  EXPECT_EQ(enginetest::ReturnCodeOf([&] { engine_.PrepareSelectDrda(s); }), SQL_ERROR);
  EXPECT_EQ(s.state, "S1000");
  EXPECT_EQ(s.native, 262);
  EXPECT_EQ(s.message.rfind("[Dorvane][DV/DVODBC][SQL/400][DRDA Error]", 0), 0u) << s.message;
  EXPECT_NE(s.message.find("NOSUCH"), std::string::npos) << s.message;
}

TEST_F(DrdaHostTest, MaxRowsStopsWithoutTheHostAndTheCursorOpensAgain) {
  {
    // More rows than the first query block holds: the host's cursor stays open after three.
    std::lock_guard lock(Host().Database().Mutex());
    testhost::CreateBenchRows(Host().Database(), User().name, 5000);
  }
  CFakeStatement& s = Query("SELECT ID, NAME, STAMP FROM BENCH.ROWS8 WHERE ID > 0 ORDER BY ID");
  s.maxRows = 3;
  for (int run = 0; run < 2; ++run) {
    // The test sets this count back itself before each open, so that run 1 does not start from
    // what run 0 left.
    s.fetchedRows = 0;
    ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(s); }), SQL_SUCCESS) << s.Diagnostic();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(engine_.Fetch(s), SQL_SUCCESS);
    EXPECT_EQ(Text(s, 1), "3");
    // Taken after the third row, so that the fourth Fetch alone is measured: it must report the
    // end without asking the host for more rows or for a close.
    const int cntqry = Requests("CNTQRY"), clsqry = Requests("CLSQRY");
    EXPECT_EQ(engine_.Fetch(s), SQL_NO_DATA_FOUND);
    EXPECT_EQ(Requests("CNTQRY"), cntqry);
    EXPECT_EQ(Requests("CLSQRY"), clsqry);
  }
  // The second open closed the cursor the first left open on the host.
  EXPECT_EQ(Requests("CLSQRY"), 1);
  // One open for each run, against a single close, because the cursor of run 1 is still open at
  // this point.
  EXPECT_EQ(Requests("OPNQRY"), 2);
}

TEST_F(DrdaHostTest, ARunToTheEndOpensAgain) {
  CFakeStatement& s = Query("SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE STATE = 'TX' ORDER BY CUSNUM");
  for (int run = 0; run < 2; ++run) {
    s.fetchedRows = 0;
    ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(s); }), SQL_SUCCESS) << s.Diagnostic();
    std::vector<std::string> numbers;
    while (engine_.Fetch(s) == SQL_SUCCESS) numbers.push_back(Text(s, 1));
    EXPECT_EQ(numbers, (std::vector<std::string>{"104420", "301947"}));
  }
  // Both opens share one prepare. The "SELECT" prefix keeps prepares of other statements out of
  // the count.
  EXPECT_EQ(Requests("PRPSQLSTT", "SELECT"), 1);
}

TEST_F(DrdaHostTest, AHundredThousandRowsSpanManyQueryBlocks) {
  {
    // The host works on this database in the same process, so the rows are made under its mutex;
    // the block releases it before the query runs.
    std::lock_guard lock(Host().Database().Mutex());
    testhost::CreateBenchRows(Host().Database(), User().name, 100000);
  }
  CFakeStatement& s = Query("SELECT ID, NAME, STAMP FROM BENCH.ROWS8 WHERE ID > 0 ORDER BY ID");
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(s); }), SQL_SUCCESS) << s.Diagnostic();
  // 64 bits are needed: the IDs 1 to 100000 add up to 5000050000, more than 32 bits hold.
  std::int64_t rows = 0, sum = 0;
  std::string lastName;
  while (engine_.Fetch(s) == SQL_SUCCESS) {
    ++rows;
    sum += Value<std::int32_t>(s, 1, SQL_C_SLONG);
    if (rows == 100000) lastName = Text(s, 2);
  }
  // The loop ends on an error as well as at the end of the data; the empty diagnostic tells the
  // two apart.
  EXPECT_EQ(s.Diagnostic(), "");
  EXPECT_EQ(rows, 100000);
  EXPECT_EQ(sum, 100000LL * 100001 / 2);
  EXPECT_EQ(lastName, "Customer 100000 of the benchmark");
  // Only a lower bound, as the exact number of continue requests depends on how many rows fit a
  // block.
  EXPECT_GT(Requests("CNTQRY"), 10);
}

}  // namespace
