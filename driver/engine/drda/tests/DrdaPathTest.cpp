// The DRDA statement path of the engine against the tests' DRDA library (FakeDrda.h), with
// handles of the tests' own: what a query sends (its text, its parameter entries), the order of
// its calls, the diagnostics of every DRDA answer, and what SQLGetData, SQLDescribeCol and
// SQLColAttributes read from a fetched row and its descriptions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/DrdaLibrary.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StatementKind.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/tests/FakeDrda.h"
#include "driver/engine/tests/FakeHandleViews.h"
#include "driver/engine/tests/ReturnCodeOf.h"

namespace {

using enginetest::CFakeConnection;
using enginetest::CFakeServices;
using enginetest::CFakeStatement;

// Allocations from this size up fail while armed: a parameter block too large for the memory.
std::size_t gFailFrom = 0;

}  // namespace

// The program's allocation functions, over malloc and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // A threshold of zero means disarmed. While armed, a request of at least that size throws here,
  // before malloc is tried; smaller ones still succeed, so the strings and small blocks of a test
  // go on working.
  if (gFailFrom != 0 && size >= gFailFrom) throw std::bad_alloc();
  // malloc may answer null for zero bytes, but operator new must return a usable pointer for them,
  // so an empty request takes one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The memory came from malloc in the replaced operator new, so it must go back through free; the
// default delete may not match that.
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call this sized form where it knows the size. It has to be replaced together
// with the plain one, or some blocks would reach another deallocator.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Follows the link Linux keeps to the running program, so the tests' library is found beside the
// test binary whatever the working directory is. read_symlink throws when the link cannot be read.
std::filesystem::path ProgramDirectory() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Builds a description from the SQL type alone where it can: an odd type is nullable, and the pair
// 448/449 is varying. So 449 gives both flags, 452 neither and 497 only the nullable one.
// CRowBuilder lays out a value by these same flags.
ColumnDescription Column(std::int16_t sqlType, std::int32_t length, const char* name, std::int16_t precision = 0,
                         std::int16_t scale = 0, std::int16_t ccsid = 37, const char* label = "") {
  ColumnDescription d{};
  d.sqlType = sqlType;
  d.length = length;
  d.precision = precision;
  d.scale = scale;
  d.ccsid = ccsid;
  d.nullable = (sqlType & 1) != 0;
  d.varying = (sqlType & ~1) == 448;
  // Copying at most one byte less than the field keeps the zero the value initialisation left at
  // its end, so an overlong name is cut but stays terminated. The label below relies on the same.
  std::strncpy(d.name, name, sizeof d.name - 1);
  std::strncpy(d.label, label, sizeof d.label - 1);
  return d;
}

// A row in the library's layout: per column a null byte when it is nullable (0xFF: NULL), a
// two-byte big-endian length when it is varying, then its bytes.
class CRowBuilder {
 public:
  // Appends one column. A nullable varying value of three bytes takes six: the null byte 00, the
  // length 00 03, then the bytes. Nothing is padded or checked against the description's length,
  // so the caller passes a fixed-length column at its full width, such as ten blanks for a length
  // of 10.
  CRowBuilder& Value(const ColumnDescription& d, const std::string& bytes) {
    if (d.nullable) row_.bytes.push_back(0);
    if (d.varying) {
      // High byte first: a text of 5000 bytes (0x1388) is announced as 13 88.
      row_.bytes.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
      row_.bytes.push_back(static_cast<std::uint8_t>(bytes.size()));
    }
    row_.bytes.insert(row_.bytes.end(), bytes.begin(), bytes.end());
    // An end is the offset just past the column, counted from the row's start and including the
    // null and length bytes. It is kept in 16 bits, so a built row must stay within 65535 bytes.
    row_.ends.push_back(static_cast<std::uint16_t>(row_.bytes.size()));
    return *this;
  }
  // A null takes the single byte FF with no length or data after it. No description is passed, so
  // the caller must use this for a nullable column only; elsewhere the byte would be read as data.
  CRowBuilder& Null() {
    row_.bytes.push_back(0xFF);
    row_.ends.push_back(static_cast<std::uint16_t>(row_.bytes.size()));
    return *this;
  }
  // Returned by value, because the builder is usually a temporary that is gone at the end of the
  // expression.
  fakedrda::Row Done() { return row_; }

 private:
  // The ends begin with the 0 of the row's start, so a row of n columns has n + 1 ends.
  // LocateDrdaColumn in the engine spans exactly count + 1 of them and takes the last as the row's
  // size.
  fakedrda::Row row_{{}, {0}};
};

// Writes the bytes in memory order, high digit of each byte first. A little-endian number
// therefore reads backwards by bytes: the 32-bit value -5 appears as FBFFFFFF.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

// Gives each test an engine, a connection and a query statement of its own, and the state of the
// tests' DRDA library. A test scripts columns, rows and result codes in that state, runs the
// engine, then reads back the recorded calls and sent parameters.
class DrdaPathTest : public testing::Test {
 protected:
  void SetUp() override {
    drda_ = &fakedrda::Library(ProgramDirectory() / "libvqdrda32.so");
    drda_->Reset();
    engine_.HostLibraries().LoadDrdaLibrary();
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs its calls
    // against a library that was not loaded.
    ASSERT_TRUE(engine_.HostLibraries().IsDrdaLibraryLoaded());
    // The connection's data carries the link handle. Without it DrdaStatementOf would turn each
    // prepare and open into an unavailable host library.
    connection_.MakeData(engine_);
    statement_ = std::make_unique<CFakeStatement>(engine_, connection_);
    Statement().kind = kKindQuery;
    // The default text has leading blanks on purpose: what reaches the library has to come without
    // them.
    Statement().translatedText = "  SELECT * FROM T";
    Data().automaticChoice = AccessPath::Drda;
  }
  // Also runs when an assertion leaves a test early, so an armed allocation failure cannot leak
  // into the next test.
  void TearDown() override { gFailFrom = 0; }

  CFakeStatement& Statement() { return *statement_; }
  CStatementData& Data() { return *statement_->Data(); }

  // Binds parameter ipar (1-based) as SQLBindParameter keeps it.
  void Bind(SQLUSMALLINT ipar, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN precision, SQLSMALLINT scale,
            void* value, SQLLEN* indicator) {
    // The list is indexed from zero and grows to the highest parameter bound; slots skipped on the
    // way stay empty and count as unbound. The binding keeps the pointers to value and indicator,
    // so both must live until the open, where BuildParameterEntries reads them.
    auto& params = Statement().params;
    if (params.size() < ipar) params.resize(ipar);
    params[ipar - 1u] = std::make_unique<CParamBinding>(
        CParamBindingValues{SQL_PARAM_INPUT, cType, sqlType, precision, scale, value, 0, indicator});
  }
  // The statement opened on a result of these columns and rows, and its first row fetched.
  void OpenOn(std::vector<ColumnDescription> columns, std::vector<fakedrda::Row> rows) {
    // The result must be scripted before the open, which already describes the columns. The
    // assertions below return from this helper only, not from the test that called it.
    drda_->columns = std::move(columns);
    drda_->rows = std::move(rows);
    // OpenCursorDrda returns nothing and reports failure by throwing CODBCException; ReturnCodeOf
    // turns either outcome into a return code that can be compared.
    ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_SUCCESS) << Statement().Diagnostic();
    ASSERT_EQ(engine_.Fetch(Statement()), SQL_SUCCESS) << Statement().Diagnostic();
  }

  CFakeServices services_;
  // Declared after the services it is built on and before the connection and statement that use
  // it. Members are destroyed in reverse order, so the statement goes first, while engine and
  // connection still exist.
  CHostEngine engine_{services_};
  CFakeConnection connection_;
  std::unique_ptr<CFakeStatement> statement_;
  fakedrda::State* drda_ = nullptr;
};

// ---- Prepare, open, fetch, close ---------------------------------------------------------

TEST_F(DrdaPathTest, PrepareSendsTheTextWithoutLeadingBlanksAndDescribesEveryColumn) {
  drda_->columns = {Column(452, 10, "A"), Column(497, 4, "B")};
  // Two blanks and then a tab: TextToSend drops characters up to the first one that is not a
  // blank, so the tab must arrive at the library.
  Statement().translatedText = "  \tSELECT A, B FROM T";
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.PrepareSelectDrda(Statement()); }), SQL_SUCCESS) << Statement().Diagnostic();
  // The full list of calls also shows that preparing opens no cursor, since no Select appears in
  // it.
  EXPECT_EQ(drda_->calls, (std::vector<std::string>{"Prepare|\tSELECT A, B FROM T", "Describe|1", "Describe|2"}));
  EXPECT_EQ(Data().drdaSection, 3);
  EXPECT_EQ(Data().preparedAtPrepare, 1);
  EXPECT_EQ(Statement().resultColumnCount, 2);
}

TEST_F(DrdaPathTest, APreparedStatementOpensOnItsSectionAndADirectOneIsPreparedAtItsOpen) {
  drda_->columns = {Column(452, 10, "A")};
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.PrepareSelectDrda(Statement()); }), SQL_SUCCESS);
  // The second run finds the cursor of the first still open. OpenCursorDrda closes it without
  // releasing the section, so both opens select on section 3 and one Prepare is enough.
  for (int run = 0; run < 2; ++run) ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_SUCCESS);
  EXPECT_EQ(drda_->Count("Prepare"), 1);
  EXPECT_EQ(drda_->Count("Select|3"), 2);

  // A statement that was never prepared holds section 0, which makes OpenCursorDrda prepare one
  // itself. That route does not set preparedAtPrepare, hence the 0 expected at the end.
  CFakeStatement direct(engine_, connection_);
  direct.kind = kKindQuery;
  direct.translatedText = "SELECT A FROM T";
  drda_->calls.clear();
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(direct); }), SQL_SUCCESS) << direct.Diagnostic();
  // Prepared without a description; the open describes.
  EXPECT_EQ(drda_->calls, (std::vector<std::string>{"Prepare|SELECT A FROM T", "Select|3", "Describe|1"}));
  EXPECT_EQ(direct.Data()->preparedAtPrepare, 0);
}

TEST_F(DrdaPathTest, ACursorStillOpenIsClosedBeforeTheNextOpenAndTheEndOfDataClosesIt) {
  drda_->columns = {Column(496, 4, "N")};
  drda_->rows = {CRowBuilder().Value(drda_->columns[0], std::string("\0\0\0\1", 4)).Done()};
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_SUCCESS);
  // The reads stop before the end: the host's cursor is still open at the next execution.
  drda_->calls.clear();
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_SUCCESS);
  // Close|0 is a close that keeps the section, so the next Select uses it again without a Prepare.
  // The columns are described anew at each open.
  EXPECT_EQ(drda_->calls, (std::vector<std::string>{"Close|0", "Select|3", "Describe|1"}));
  // Read to the end: the cursor is closed there, and the next open sends no close.
  EXPECT_EQ(engine_.Fetch(Statement()), SQL_SUCCESS);
  // The one row was read by the fetch before. FetchDrda now gets the end of data, closes the
  // cursor and clears its open flag; ThrowDrdaError then throws without posting an error, which is
  // why the diagnostic stays empty.
  EXPECT_EQ(engine_.Fetch(Statement()), SQL_NO_DATA_FOUND);
  EXPECT_EQ(Statement().Diagnostic(), "");
  drda_->calls.clear();
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_SUCCESS);
  EXPECT_EQ(drda_->calls, (std::vector<std::string>{"Select|3", "Describe|1"}));
  // Closing keeps the section; releasing gives it back.
  engine_.CloseCursor(Statement());
  EXPECT_EQ(Data().drdaSection, 3);
  // A nonzero release makes CloseCursorDrda set the section to 0 after the library's close, so a
  // later open would prepare a new one.
  engine_.CloseCursorDrda(Statement(), 1);
  EXPECT_EQ(Data().drdaSection, 0);
  EXPECT_EQ(drda_->Count("Close|1"), 1);
}

TEST_F(DrdaPathTest, MaxRowsEndsTheResultWithoutAskingTheHost) {
  drda_->columns = {Column(496, 4, "N")};
  for (int i = 0; i < 5; ++i) drda_->rows.push_back(CRowBuilder().Value(drda_->columns[0], std::string(4, '\0')).Done());
  // Five rows stand ready and three are allowed, so an end after the third can come from the limit
  // alone and not from the library.
  Statement().maxRows = 3;
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_SUCCESS);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(engine_.Fetch(Statement()), SQL_SUCCESS);
  EXPECT_EQ(drda_->Count("Fetch"), 3);
  EXPECT_EQ(engine_.Fetch(Statement()), SQL_NO_DATA_FOUND);
  EXPECT_EQ(engine_.Fetch(Statement()), SQL_NO_DATA_FOUND);
  // The two fetches past the limit were answered without a library call. The library therefore
  // never reported its end of data, which leaves a cursor for the next open to close.
  EXPECT_EQ(drda_->Count("Fetch"), 3);
  EXPECT_EQ(Statement().fetchedRows, -1);
  // No row is current after the end.
  SQLINTEGER n = 0;
  EXPECT_EQ(enginetest::ReturnCodeOf([&] { return engine_.GetData(Statement(), 1, SQL_C_SLONG, &n, 0, nullptr); }), SQL_ERROR);
  EXPECT_EQ(Statement().state, "S1010");
}

// ---- DRDA answers as diagnostics ---------------------------------------------------------

TEST_F(DrdaPathTest, EveryDrdaAnswerBecomesItsDiagnostic) {
  // ThrowDrdaError puts this in front of the library's text. A diagnostic reads state, native code
  // and message, separated by bars.
  const std::string prefix = "[Dorvane][DV/DVODBC][SQL/400][DRDA Error]";
  drda_->columns = {Column(496, 4, "N")};
  drda_->errorText = "SQL0204 T in QIWS type *FILE not found.";
  drda_->prepareResult = drdalib::kPrepareFailed;
  EXPECT_EQ(enginetest::ReturnCodeOf([&] { engine_.PrepareSelectDrda(Statement()); }), SQL_ERROR);
  EXPECT_EQ(Statement().Diagnostic(), "S1000|262|" + prefix + drda_->errorText);
  // PrepareSection throws before it stores a section number, so the statement holds none and the
  // next open prepares again.
  EXPECT_EQ(Data().drdaSection, 0);

  // A missing entry point answers 0xFFFF.
  drda_->prepareResult = 0xFFFF;
  drda_->errorText.clear();
  // With no section held, the open goes through the prepare and meets its failure there.
  EXPECT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_ERROR);
  // The code is narrowed to 16 unsigned bits before it is posted, so it shows as 65535 and not as
  // -1. An empty library text leaves the prefix alone.
  EXPECT_EQ(Statement().Diagnostic(), "S1000|65535|" + prefix);

  // A failed open keeps the section.
  drda_->prepareResult = 0;
  drda_->selectResult = drdalib::kSelectFailed;
  // Longer than the 512-byte buffer ThrowDrdaError starts with. Its last byte is set to the
  // terminator, so 511 characters are left in the message.
  drda_->errorText = std::string(600, 'x');
  EXPECT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_ERROR);
  EXPECT_EQ(Statement().Diagnostic(), "S1000|263|" + prefix + std::string(511, 'x'));
  // The section was stored when the prepare succeeded, before the select failed. The next open can
  // use it without another Prepare.
  EXPECT_EQ(Data().drdaSection, 3);

  drda_->selectResult = 0;
  drda_->rows = {CRowBuilder().Value(drda_->columns[0], std::string(4, '\0')).Done()};
  // FetchDrda stores the row before it throws for a nonzero code, so a fetch with a warning still
  // leaves a readable row. If the throw came first, the read below would find no row.
  drda_->rowResult = drdalib::kOkWithInfo;
  drda_->errorText = "a warning";
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_SUCCESS);
  EXPECT_EQ(engine_.Fetch(Statement()), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(Statement().Diagnostic(), "01000|1|" + prefix + "a warning");
  // The row of the warning is current.
  SQLINTEGER n = 7;
  EXPECT_EQ(engine_.GetData(Statement(), 1, SQL_C_SLONG, &n, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(n, 0);

  // Takes the place of the end of data after the single row. FetchDrda drops the current row for
  // this code but, unlike at the end of data, sends no close.
  drda_->endResult = drdalib::kFetchFailed;
  drda_->errorText = "the link dropped";
  EXPECT_EQ(enginetest::ReturnCodeOf([&] { return engine_.Fetch(Statement()); }), SQL_ERROR);
  EXPECT_EQ(Statement().Diagnostic(), "S1000|268|" + prefix + "the link dropped");
}

TEST_F(DrdaPathTest, DescriptionsStartBlankAndAColumnTheLibraryCannotDescribeFailsTheStatement) {
  drda_->columns = {Column(452, 10, "FIRST"), Column(496, 4, "SECOND")};
  // The library answers success for column 2 but writes nothing: the slot describes nothing.
  drda_->undescribedColumn = 2;
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.PrepareSelectDrda(Statement()); }), SQL_SUCCESS);
  char name[32] = "stale";
  // Starting at -1 lets the test see that nullable was really written: it must come back as
  // SQL_NO_NULLS.
  SQLSMALLINT nameLength = -1, type = -1, nullable = -1;
  EXPECT_EQ(engine_.DescribeCol(Statement(), 2, reinterpret_cast<SQLCHAR*>(name), sizeof name, &nameLength, &type,
                                nullptr, nullptr, &nullable),
            SQL_SUCCESS);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(nameLength, 0);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(nullable, SQL_NO_NULLS);

  drda_->undescribedColumn = 0;
  drda_->describeResult = drdalib::kInvalidColumn;
  drda_->errorText = "no such column";
  // The section of the first prepare is still held, so PrepareSection releases it before asking
  // for a new one. The prepare then succeeds and the failure comes from describing the first
  // column.
  EXPECT_EQ(enginetest::ReturnCodeOf([&] { engine_.PrepareSelectDrda(Statement()); }), SQL_ERROR);
  EXPECT_EQ(Statement().Diagnostic(), "S1000|4130|[Dorvane][DV/DVODBC][SQL/400][DRDA Error]no such column");
}

// ---- Parameter entries -------------------------------------------------------------------

struct SentCase {
  const char* what;
  SQLSMALLINT cType;
  SQLSMALLINT sqlType;
  SQLULEN precision;
  SQLSMALLINT scale;
  std::vector<std::uint8_t> value;  // the C value's bytes
  // SQL_NTS for a text ended by its NUL, a byte count, SQL_NULL_DATA for a null, or 0 where the C
  // type fixes the size.
  SQLLEN indicator;
  // The entry as sent.
  std::uint16_t sentType;
  std::int16_t sentLength;
  // Precision and scale are compared for SQL_NUMERIC and SQL_DECIMAL alone; the zeros in the other
  // cases are filler.
  int sentPrecision, sentScale, nullFlag;
  std::string sentValue;  // hex, or the text for text values
};

// For a std::string this overload is preferred to the template below, which would copy the string
// object itself and not its characters.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
template <class T>
std::vector<std::uint8_t> Bytes(const T& v) {
  // Copies the value's memory as it stands, so T must be trivially copyable, as the integers,
  // doubles and ODBC structures used here are.
  std::vector<std::uint8_t> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

TEST_F(DrdaPathTest, EachParameterIsSentAsItsSqlTypeAsks) {
  // The fraction is in nanoseconds while the host's text has six digits. The expected .123456
  // shows that the rest is cut; rounding would give .123457.
  const TIMESTAMP_STRUCT stamp{1996, 7, 4, 10, 30, 0, 123456789};
  const DATE_STRUCT day{2000, 2, 29};
  // Packed values carry two digits a byte and end in a sign digit, A for plus and B for minus.
  // With precision 7 and scale 2, 12.34 becomes the digits 0001234 and an A: 00 01 23 4A, four
  // bytes. With precision 5 and scale 2, -12.3 becomes 01230 and a B, three bytes. Integers and
  // doubles go in little-endian order, and the unsigned short 65535 widens to FFFF0000 without a
  // sign.
  const SentCase cases[] = {
      {"numeric packed", SQL_C_CHAR, SQL_NUMERIC, 7, 2, Bytes(std::string("12.34")), SQL_NTS, 3, 4, 7, 2, 0,
       "0001234A"},
      {"negative decimal", SQL_C_CHAR, SQL_DECIMAL, 5, 2, Bytes(std::string("-12.3")), SQL_NTS, 3, 3, 5, 2, 0,
       "01230B"},
      {"decimal from a long", SQL_C_SLONG, SQL_DECIMAL, 5, 0, Bytes(std::int32_t{-42}), 0, 3, 3, 5, 0, 0, "00042B"},
      {"date text", SQL_C_CHAR, SQL_DATE, 10, 0, Bytes(std::string("1996-7-4")), SQL_NTS, 9, 10, 0, 0, 0,
       "1996-07-04"},
      {"date structure", SQL_C_DATE, SQL_DATE, 10, 0, Bytes(day), 0, 9, 10, 0, 0, 0, "2000-02-29"},
      {"time text", SQL_C_CHAR, SQL_TIME, 8, 0, Bytes(std::string("9:5:3")), SQL_NTS, 10, 8, 0, 0, 0, "09.05.03"},
      {"timestamp text", SQL_C_CHAR, SQL_TIMESTAMP, 26, 6, Bytes(std::string("1996-07-04 10:00:00.5")), SQL_NTS, 11,
       26, 0, 0, 0, "1996-07-04-10.00.00.500000"},
      {"timestamp nanoseconds cut", SQL_C_TIMESTAMP, SQL_TIMESTAMP, 26, 6, Bytes(stamp), 0, 11, 26, 0, 0, 0,
       "1996-07-04-10.30.00.123456"},
      {"null integer", SQL_C_SLONG, SQL_INTEGER, 10, 0, Bytes(std::int32_t{5}), SQL_NULL_DATA, 4, 0, 0, 0, 1, ""},
      {"signed long", SQL_C_SLONG, SQL_INTEGER, 10, 0, Bytes(std::int32_t{-5}), 0, 4, 4, 0, 0, 0, "FBFFFFFF"},
      {"unsigned short", SQL_C_USHORT, SQL_INTEGER, 10, 0, Bytes(std::uint16_t{65535}), 0, 4, 4, 0, 0, 0,
       "FFFF0000"},
      {"signed tiny to smallint", SQL_C_STINYINT, SQL_SMALLINT, 5, 0, Bytes(std::int8_t{-1}), 0, 5, 2, 0, 0, 0,
       "FFFF"},
      {"text to smallint", SQL_C_CHAR, SQL_SMALLINT, 5, 0, Bytes(std::string("-7")), SQL_NTS, 5, 2, 0, 0, 0, "F9FF"},
      {"double", SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, Bytes(2.5), 0, 8, 8, 0, 0, 0, "0000000000000440"},
      {"char with NTS", SQL_C_CHAR, SQL_CHAR, 10, 0, Bytes(std::string("abc")), SQL_NTS, 1, 3, 0, 0, 0, "abc"},
      {"char with a length", SQL_C_CHAR, SQL_VARCHAR, 10, 0, Bytes(std::string("abcdef")), 2, 12, 2, 0, 0, 0, "ab"},
  };
  for (const SentCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> value = c.value;
    value.resize(value.size() + 1, 0);  // texts end with a NUL
    SQLLEN indicator = c.indicator;
    // Each case binds afresh on the same statement. Its section is kept between the cases, and the
    // cursor left open by one is closed by the open of the next.
    Statement().params.clear();
    Statement().markers = 1;
    Bind(1, c.cType, c.sqlType, c.precision, c.scale, value.data(), &indicator);
    ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_SUCCESS) << Statement().Diagnostic();
    ASSERT_EQ(drda_->sent.size(), 1u);
    const fakedrda::SentParameter& p = drda_->sent[0];
    EXPECT_EQ(p.entry.sqlType, c.sentType);
    EXPECT_EQ(p.entry.length, c.sentLength);
    EXPECT_EQ(p.entry.nullFlag, c.nullFlag);
    if (c.sqlType == SQL_NUMERIC || c.sqlType == SQL_DECIMAL) {
      EXPECT_EQ(p.entry.precision, c.sentPrecision);
      EXPECT_EQ(p.entry.scale, c.sentScale);
    }
    // These types travel as characters and are compared as text; the others are binary and are
    // compared in hex.
    const bool text = c.sentType == 1 || c.sentType == 12 || (c.sentType >= 9 && c.sentType <= 11);
    EXPECT_EQ(text ? std::string(p.value.begin(), p.value.end()) : Hex(p.value), c.sentValue);
  }
}

TEST_F(DrdaPathTest, AMarkerWithoutABindingIsSentAsNull) {
  std::int32_t a = 1, b = 2;
  Statement().markers = 3;
  // A null indicator pointer on a fixed-size C type means a value that is present, which the null
  // flag of 0 further down confirms.
  Bind(1, SQL_C_SLONG, SQL_INTEGER, 10, 0, &a, nullptr);
  Bind(2, SQL_C_SLONG, SQL_INTEGER, 10, 0, &b, nullptr);
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_SUCCESS) << Statement().Diagnostic();
  // The call names section 3 and three entries: the marker without a binding still takes its place
  // in the block, so the positions match the markers.
  EXPECT_EQ(drda_->Count("SelectWithParams|3|3"), 1);
  ASSERT_EQ(drda_->sent.size(), 3u);
  EXPECT_EQ(drda_->sent[1].entry.nullFlag, 0);
  EXPECT_EQ(drda_->sent[2].entry.nullFlag, 1);
  EXPECT_EQ(drda_->sent[2].entry.length, 0);
}

TEST_F(DrdaPathTest, ManyMarkersGetAnEntryEach) {
  // 12 bytes of each entry kept in 16 bits would wrap past 5461 markers.
  constexpr int kMarkers = 6000;
  // Sized once before the loop, because the bindings keep the addresses of its elements and a
  // growing vector would move them.
  std::vector<std::int32_t> values(kMarkers);
  Statement().markers = kMarkers;
  for (int i = 0; i < kMarkers; ++i) {
    values[i] = i;
    Bind(static_cast<SQLUSMALLINT>(i + 1), SQL_C_SLONG, SQL_INTEGER, 10, 0, &values[i], nullptr);
  }
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_SUCCESS) << Statement().Diagnostic();
  ASSERT_EQ(drda_->sent.size(), static_cast<std::size_t>(kMarkers));
  // The last value is 5999, or 0x176F, sent low byte first. A block that wrapped or lost entries
  // would not end with it.
  EXPECT_EQ(Hex(drda_->sent[kMarkers - 1].value), "6F170000");
}

// A binding whose value cannot be turned into its SQL type, and the diagnostic the application
// gets. The native code in it is 0, because the driver refuses the value and no DRDA answer is
// involved.
struct RefusedCase {
  const char* what;
  SQLSMALLINT cType;
  SQLSMALLINT sqlType;
  SQLULEN precision;
  SQLSMALLINT scale;
  std::vector<std::uint8_t> value;
  const char* diagnostic;
};

TEST_F(DrdaPathTest, AValueThatCannotBeSentIsRefusedAndNothingIsOpened) {
  // The cases cover both kinds of refusal: a pair of types with no conversion (07006), and a value
  // the conversion cannot take. A decimal of precision 5 and scale 2 ends at 999.99, so 1e30 is
  // out of range, and month 13 makes the date overflow.
  const RefusedCase cases[] = {
      {"long as char", SQL_C_SLONG, SQL_CHAR, 10, 0, Bytes(std::int32_t{5}),
       "07006|0|[Dorvane][DV/DVODBC] Restricted data type attribute violation"},
      {"time as date", SQL_C_TIME, SQL_DATE, 10, 0, Bytes(TIME_STRUCT{1, 2, 3}),
       "07006|0|[Dorvane][DV/DVODBC] Restricted data type attribute violation"},
      {"no number", SQL_C_CHAR, SQL_INTEGER, 10, 0, Bytes(std::string("abc")),
       "22005|0|[Dorvane][DV/DVODBC] Error in assignment"},
      {"too large for the decimal", SQL_C_DOUBLE, SQL_DECIMAL, 5, 2, Bytes(1e30),
       "22003|0|[Dorvane][DV/DVODBC] Numeric value out of range"},
      {"no such month", SQL_C_CHAR, SQL_DATE, 10, 0, Bytes(std::string("1996-13-01")),
       "22008|0|[Dorvane][DV/DVODBC] Datetime field overflow"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> value = c.value;
    value.push_back(0);
    SQLLEN indicator = c.cType == SQL_C_CHAR ? SQL_NTS : 0;
    Statement().params.clear();
    Statement().markers = 1;
    Bind(1, c.cType, c.sqlType, c.precision, c.scale, value.data(), &indicator);
    // Cleared for each case so that the count below speaks of this open alone.
    drda_->calls.clear();
    EXPECT_EQ(enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); }), SQL_ERROR);
    EXPECT_EQ(Statement().Diagnostic(), c.diagnostic);
    // OpenCursorDrda builds the entries before it selects, so a refused value stops it while no
    // cursor has been opened.
    EXPECT_EQ(drda_->Count("SelectWithParams"), 0);
  }
}

TEST_F(DrdaPathTest, AParameterBlockWithoutMemoryIsAnAllocationFailure) {
  // Enough to make one allocation cross the threshold: 256 KiB over 30000 markers is under 9 bytes
  // each, and a ParameterValue with its two pointers takes more. The count still fits the 16 bits
  // of ParameterMarkerCount.
  constexpr int kMarkers = 30000;
  Statement().markers = kMarkers;
  std::int32_t value = 1;
  Bind(1, SQL_C_SLONG, SQL_INTEGER, 10, 0, &value, nullptr);
  // Prepared while disarmed, so that the later failure can come from the open alone.
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.PrepareSelectDrda(Statement()); }), SQL_SUCCESS);
  gFailFrom = 256 * 1024;
  const SQLRETURN rc = enginetest::ReturnCodeOf([&] { engine_.OpenCursorDrda(Statement()); });
  // Disarmed before the checks, whose own allocations must not fail.
  gFailFrom = 0;
  EXPECT_EQ(rc, SQL_ERROR);
  EXPECT_EQ(Statement().Diagnostic(), "S1001|0|[Dorvane][DV/DVODBC] Memory Allocation Failure");
  // BuildParameterEntries catches the bad_alloc, clears the half-built block and reports S1001, so
  // the select is never reached.
  EXPECT_EQ(drda_->Count("Select"), 0);
  EXPECT_FALSE(Data().drdaCursorOpen);
}

// ---- Column data -------------------------------------------------------------------------

// One column of every kind, in the library's layout.
std::vector<ColumnDescription> EveryKind() {
  // The numbers at the right are the column numbers of the ODBC calls, counted from 1.
  // EveryKindRow uses vector indexes, one lower, so column 3 is c[2].
  return {Column(452, 10, "CHARCOL"),           // 1
          Column(449, 40, "VCHARCOL"),          // 2 nullable varying
          Column(484, 3, "DECCOL", 5, 2),       // 3 packed
          Column(488, 7, "NUMCOL", 7, 3),       // 4 zoned
          Column(500, 2, "SMALLCOL"),           // 5
          Column(496, 4, "INTCOL"),             // 6
          Column(480, 8, "FLOATCOL"),           // 7
          Column(480, 4, "REALCOL"),            // 8
          Column(384, 10, "DATECOL"),           // 9
          Column(388, 8, "TIMECOL"),            // 10
          Column(392, 26, "TSCOL"),             // 11
          Column(497, 4, "NULLCOL"),            // 12 nullable
          Column(452, 4, "BITCOL", 0, 0, -1)};  // 13 for bit data
}

fakedrda::Row EveryKindRow(const std::vector<ColumnDescription>& c, const std::string& varying) {
  using fakedrda::State;
  // Values must follow the order of EveryKind, with Null standing for column 12. Bytes that
  // contain zeros are given with their length, since a plain literal would end at the first one.
  // The packed 01 23 4D is -12.34 at scale 2, the zoned digits 0012500 are 12.5 at scale 3, and
  // FFFFFFD6 is -42.
  return CRowBuilder()
      .Value(c[0], State::Host("          "))
      .Value(c[1], State::Host(varying))
      .Value(c[2], std::string("\x01\x23\x4D", 3))
      .Value(c[3], "\xF0\xF0\xF1\xF2\xF5\xF0\xF0")
      .Value(c[4], "\xFF\xFF")
      .Value(c[5], std::string("\xFF\xFF\xFF\xD6", 4))
      .Value(c[6], std::string("\x40\x0A\x00\x00\x00\x00\x00\x00", 8))
      .Value(c[7], std::string("\x3F\x00\x00\x00", 4))
      .Value(c[8], State::Host("1996-07-04"))
      .Value(c[9], State::Host("13.45.10"))
      .Value(c[10], State::Host("1996-07-04-10.30.00.123456"))
      .Null()
      .Value(c[12], std::string("\x00\x01\x80\xFF", 4))
      .Done();
}

// One SQLGetData call and what it must answer. Value and length are not compared when the expected
// code is SQL_ERROR.
struct ReadCase {
  const char* what;
  SQLUSMALLINT icol;
  SQLSMALLINT cType;
  SQLLEN bufferLength;
  SQLRETURN rc;
  std::string value;  // the text (SQL_C_CHAR), or the bytes in hex
  // For a cut text this is the length before the cut: 14 for the varying text, though a buffer of
  // 5 holds four characters and the NUL.
  SQLLEN length;
  const char* state;
};

TEST_F(DrdaPathTest, EachHostTypeReadsAsEachCType) {
  const auto columns = EveryKind();
  OpenOn(columns, {EveryKindRow(columns, "A varying text")});
  // The hex results are little-endian memory. In the timestamp the year 1996 (0x07CC) reads CC07,
  // and .123456 becomes 123456000 nanoseconds, 0x075BCA00, read as 00CA5B07. The packed -12.34 as
  // a long is -12, or F4FFFFFF, and the smallint -1 does not fit an unsigned short, hence 22003.
  const ReadCase cases[] = {
      {"blanks keep one", 1, SQL_C_CHAR, 20, SQL_SUCCESS, " ", 1, ""},
      {"varchar", 2, SQL_C_CHAR, 50, SQL_SUCCESS, "A varying text", 14, ""},
      {"varchar cut: the whole length", 2, SQL_C_CHAR, 5, SQL_SUCCESS_WITH_INFO, "A va", 14, "S1004"},
      {"one-byte buffer", 2, SQL_C_CHAR, 1, SQL_SUCCESS_WITH_INFO, "", 14, "S1004"},
      {"packed as text", 3, SQL_C_CHAR, 20, SQL_SUCCESS, "-12.34", 6, ""},
      {"packed as a long: cut toward zero", 3, SQL_C_SLONG, 0, SQL_SUCCESS, "F4FFFFFF", 4, ""},
      {"zoned as text", 4, SQL_C_CHAR, 20, SQL_SUCCESS, "12.5", 4, ""},
      {"smallint as text", 5, SQL_C_CHAR, 20, SQL_SUCCESS, "-1", 2, ""},
      {"smallint as double", 5, SQL_C_DOUBLE, 0, SQL_SUCCESS, "000000000000F0BF", 8, ""},
      {"smallint as unsigned short", 5, SQL_C_USHORT, 0, SQL_ERROR, "", 0, "22003"},
      {"integer as signed long", 6, SQL_C_SLONG, 0, SQL_SUCCESS, "D6FFFFFF", 4, ""},
      {"integer as signed tiny", 6, SQL_C_STINYINT, 0, SQL_SUCCESS, "D6", 1, ""},
      {"integer as text", 6, SQL_C_CHAR, 20, SQL_SUCCESS, "-42", 3, ""},
      {"float as double", 7, SQL_C_DOUBLE, 0, SQL_SUCCESS, "0000000000000A40", 8, ""},
      {"real as float", 8, SQL_C_FLOAT, 0, SQL_SUCCESS, "0000003F", 4, ""},
      {"date as text", 9, SQL_C_CHAR, 20, SQL_SUCCESS, "1996-07-04", 10, ""},
      {"date as a date", 9, SQL_C_DATE, 0, SQL_SUCCESS, "CC0707000400", 6, ""},
      {"date as a timestamp", 9, SQL_C_TIMESTAMP, 0, SQL_SUCCESS, "CC070700040000000000000000000000", 16, ""},
      {"date as a time", 9, SQL_C_TIME, 0, SQL_ERROR, "", 0, "07006"},
      {"time with colons", 10, SQL_C_CHAR, 9, SQL_SUCCESS, "13:45:10", 8, ""},
      {"time cut before its colons", 10, SQL_C_CHAR, 6, SQL_SUCCESS_WITH_INFO, "13:45", 8, "S1004"},
      {"time as a timestamp", 10, SQL_C_TIMESTAMP, 0, SQL_SUCCESS, "CA07010001000D002D000A0000000000", 16, ""},
      {"timestamp as text", 11, SQL_C_CHAR, 30, SQL_SUCCESS, "1996-07-04 10:30:00.123456", 26, ""},
      {"timestamp in nanoseconds", 11, SQL_C_TIMESTAMP, 0, SQL_SUCCESS, "CC07070004000A001E00000000CA5B07", 16, ""},
      {"timestamp as a time", 11, SQL_C_TIME, 0, SQL_SUCCESS, "0A001E000000", 6, ""},
      {"timestamp as a date", 11, SQL_C_DATE, 0, SQL_SUCCESS, "CC0707000400", 6, ""},
      {"null", 12, SQL_C_SLONG, 0, SQL_SUCCESS, "", SQL_NULL_DATA, ""},
      {"bit data as binary", 13, SQL_C_BINARY, 8, SQL_SUCCESS, "000180FF", 4, ""},
      {"text as a number", 2, SQL_C_SLONG, 0, SQL_ERROR, "", 0, "07006"},
      {"default of a packed column", 3, SQL_C_DEFAULT, 20, SQL_SUCCESS, "-12.34", 6, ""},
      {"unknown C type", 6, 1234, 0, SQL_ERROR, "", 0, "S1003"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Statement().ClearError();
    // The cases share one row and several read the same column with the same C type. Without the
    // reset such a read would go on where the one before it ended.
    Data().ResetReadPositions();
    // Filled with a byte other than zero, so a missing terminator would show in the text
    // comparison.
    std::vector<std::uint8_t> buffer(64, 0xEE);
    SQLLEN length = -77;
    const SQLRETURN rc = enginetest::ReturnCodeOf([&] {
      return engine_.GetData(Statement(), c.icol, c.cType, buffer.data(), c.bufferLength, &length);
    });
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(Statement().state, c.state);
    if (rc == SQL_ERROR) continue;
    EXPECT_EQ(length, c.length);
    // The default C type of the packed column is character data, so its result is compared as text
    // too.
    if (c.cType == SQL_C_CHAR || c.cType == SQL_C_DEFAULT) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), c.value);
    } else if (length > 0) {
      // A null leaves SQL_NULL_DATA, a negative length, and never gets here, so no range is built
      // from it.
      EXPECT_EQ(Hex({buffer.begin(), buffer.begin() + length}), c.value);
    }
  }
}

TEST_F(DrdaPathTest, ALongValueReadsInPiecesAndTheFetchStartsAgain) {
  const auto columns = EveryKind();
  std::string text;
  // The pattern repeats after 26 characters, which does not divide the piece size of 1000. A piece
  // read from a wrong start would therefore differ from the text.
  for (int i = 0; i < 5000; ++i) text.push_back(static_cast<char>('a' + i % 26));
  OpenOn(columns, {EveryKindRow(columns, text), EveryKindRow(columns, text)});
  for (int row = 0; row < 2; ++row) {
    std::string read;
    // Room for 1000 characters and the NUL, so 5000 characters take five reads. The last 1000 fit
    // exactly and end the loop with SQL_SUCCESS.
    char piece[1001];
    SQLLEN length = 0;
    SQLRETURN rc = SQL_SUCCESS_WITH_INFO;
    std::vector<SQLLEN> lengths;
    while (rc == SQL_SUCCESS_WITH_INFO) {
      rc = engine_.GetData(Statement(), 2, SQL_C_CHAR, piece, sizeof piece, &length);
      ASSERT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << rc;
      lengths.push_back(length);
      read += piece;
    }
    EXPECT_EQ(read, text);
    // Each piece reports what was left before it.
    EXPECT_EQ(lengths, (std::vector<SQLLEN>{5000, 4000, 3000, 2000, 1000}));
    // The read position now stands at the value's end, so a further read with the same C type
    // reports no more data instead of an empty text.
    EXPECT_EQ(engine_.GetData(Statement(), 2, SQL_C_CHAR, piece, sizeof piece, &length), SQL_NO_DATA_FOUND);
    // Another C type reads the value from its start.
    std::vector<char> whole(6000);
    // GetDataDrda sets the position back to 0 when the C type differs from that of the last read,
    // so the whole value comes again.
    EXPECT_EQ(engine_.GetData(Statement(), 2, SQL_C_BINARY, whole.data(), 6000, &length), SQL_SUCCESS);
    EXPECT_EQ(length, 5000);
    // Two rows were scripted, so the fetch follows the first pass only. The second pass must then
    // see the same five lengths.
    if (row == 0) {
      ASSERT_EQ(engine_.Fetch(Statement()), SQL_SUCCESS);
    }
  }
}

// ---- Describing ----------------------------------------------------------------------------

struct DescribeCase {
  ColumnDescription column;
  SQLSMALLINT type;
  SQLULEN precision;
  SQLSMALLINT scale;
  SQLSMALLINT nullable;
  // SQLColAttributes: TYPE, LENGTH, PRECISION, SCALE, DISPLAY_SIZE, CASE_SENSITIVE, UNSIGNED.
  std::vector<SQLLEN> attributes;
  const char* typeName;
};

TEST_F(DrdaPathTest, EachHostTypeIsDescribedAndHasItsAttributes) {
  // The odd SQL types are the nullable ones. A decimal with precision 11 and scale 2 occupies six
  // bytes, yet its LENGTH and DISPLAY_SIZE are 13, two more than its digits.
  const DescribeCase cases[] = {
      {Column(384, 10, "D"), SQL_DATE, 10, 0, 0, {9, 11, 11, 11, 11, 0, 1}, "DATE"},
      {Column(389, 8, "T"), SQL_TIME, 8, 0, 1, {10, 9, 9, 9, 9, 0, 1}, "TIME"},
      {Column(392, 26, "TS"), SQL_TIMESTAMP, 26, 6, 0, {11, 27, 27, 27, 27, 0, 1}, "TIMESTAMP"},
      {Column(449, 40, "V"), SQL_VARCHAR, 40, 0, 1, {12, 41, 41, 41, 41, 1, 1}, "VARCHAR"},
      {Column(452, 10, "C"), SQL_CHAR, 10, 0, 0, {1, 11, 11, 11, 11, 1, 1}, "CHAR"},
      {Column(456, 1000, "L"), SQL_LONGVARCHAR, 1000, 0, 0, {-1, 1001, 1001, 1001, 1001, 1, 1}, "LONG VARCHAR"},
      {Column(468, 8, "G"), SQL_VARBINARY, 8, 0, 0, {-3, 9, 9, 9, 9, 1, 1}, "VARBINARY"},
      {Column(480, 8, "F"), SQL_DOUBLE, 15, 0, 0, {8, 8, 15, 8, 24, 0, 0}, "DOUBLE PRECISION"},
      {Column(481, 4, "R"), SQL_REAL, 7, 0, 1, {7, 8, 15, 8, 14, 0, 0}, "REAL"},
      {Column(484, 6, "P", 11, 2), SQL_DECIMAL, 11, 2, 0, {3, 13, 11, 2, 13, 0, 0}, "DECIMAL"},
      {Column(489, 7, "Z", 7, 3), SQL_NUMERIC, 7, 3, 1, {2, 9, 7, 3, 9, 0, 0}, "NUMERIC"},
      {Column(496, 4, "I"), SQL_INTEGER, 10, 0, 0, {4, 4, 10, 4, 11, 0, 0}, "INTEGER"},
      {Column(501, 2, "S"), SQL_SMALLINT, 5, 0, 1, {5, 2, 5, 5, 6, 0, 0}, "SMALLINT"},
  };
  for (const DescribeCase& c : cases) {
    SCOPED_TRACE(c.column.name);
    drda_->columns = {c.column};
    // From the second case on, the section of the case before is still held, and PrepareSection
    // releases it before it prepares the new one.
    ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.PrepareSelectDrda(Statement()); }), SQL_SUCCESS);
    char name[32] = {};
    // Scale and nullable start at -1, which no case expects, so an output left unwritten would
    // fail the comparison.
    SQLSMALLINT nameLength = 0, type = 0, scale = -1, nullable = -1;
    SQLULEN precision = 0;
    EXPECT_EQ(engine_.DescribeCol(Statement(), 1, reinterpret_cast<SQLCHAR*>(name), sizeof name, &nameLength, &type,
                                  &precision, &scale, &nullable),
              SQL_SUCCESS);
    EXPECT_STREQ(name, c.column.name);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(precision, c.precision);
    EXPECT_EQ(scale, c.scale);
    EXPECT_EQ(nullable, c.nullable);
    // The order here must match that of the attributes in DescribeCase, because both are walked
    // with the same index.
    const SQLUSMALLINT descriptors[] = {SQL_COLUMN_TYPE,         SQL_COLUMN_LENGTH,         SQL_COLUMN_PRECISION,
                                        SQL_COLUMN_SCALE,        SQL_COLUMN_DISPLAY_SIZE,   SQL_COLUMN_CASE_SENSITIVE,
                                        SQL_COLUMN_UNSIGNED};
    for (std::size_t i = 0; i < std::size(descriptors); ++i) {
      SQLLEN value = -99;
      EXPECT_EQ(engine_.ColAttributes(Statement(), 1, descriptors[i], nullptr, 0, nullptr, &value), SQL_SUCCESS);
      EXPECT_EQ(value, c.attributes[i]) << "descriptor " << descriptors[i];
    }
    char text[32] = {};
    SQLSMALLINT textLength = 0;
    EXPECT_EQ(engine_.ColAttributes(Statement(), 1, SQL_COLUMN_TYPE_NAME, text, sizeof text, &textLength, nullptr),
              SQL_SUCCESS);
    EXPECT_STREQ(text, c.typeName);
    SQLLEN value = -1;
    engine_.ColAttributes(Statement(), 1, SQL_COLUMN_NULLABLE, nullptr, 0, nullptr, &value);
    // SQL_COLUMN_NULLABLE has to agree with what SQLDescribeCol gave for the same column.
    EXPECT_EQ(value, c.nullable);
  }
}

TEST_F(DrdaPathTest, ThePathIndependentAttributesAndTheCutName) {
  drda_->columns = {Column(452, 10, "TABLE_NAME", 0, 0, 37, "The label"), Column(496, 4, "N")};
  connection_.database = "QIWS,MYLIB";
  ASSERT_EQ(enginetest::ReturnCodeOf([&] { engine_.PrepareSelectDrda(Statement()); }), SQL_SUCCESS);
  // Joins return code, text, reported length and state into one string, so a single comparison
  // checks them together. The size passed may be smaller than the buffer, to force a cut, but not
  // larger than its 64 bytes.
  auto text = [&](SQLUSMALLINT icol, SQLUSMALLINT descriptor, SQLSMALLINT size = 64) {
    char buffer[64] = {};
    SQLSMALLINT length = -1;
    Statement().ClearError();
    SQLRETURN rc = engine_.ColAttributes(Statement(), icol, descriptor, buffer, size, &length, nullptr);
    return std::to_string(rc) + "|" + buffer + "|" + std::to_string(length) + "|" + Statement().state;
  };
  // The return code is ignored here; an answer that was not written shows as -99.
  auto number = [&](SQLUSMALLINT icol, SQLUSMALLINT descriptor) {
    SQLLEN value = -99;
    engine_.ColAttributes(Statement(), icol, descriptor, nullptr, 0, nullptr, &value);
    return value;
  };
  // The qualifier comes from the connection's database, not from the column's description.
  EXPECT_EQ(text(1, SQL_COLUMN_QUALIFIER_NAME), "0|QIWS,MYLIB|10|");
  EXPECT_EQ(text(2, SQL_COLUMN_TABLE_NAME), "0||0|");
  EXPECT_EQ(text(2, SQL_COLUMN_OWNER_NAME), "0||0|");
  EXPECT_EQ(text(1, SQL_COLUMN_LABEL), "0|The label|9|");
  // A size of 5 holds four characters and the NUL. The length still reports the 10 of the whole
  // name, and the code 1 is SQL_SUCCESS_WITH_INFO.
  EXPECT_EQ(text(1, SQL_COLUMN_NAME, 5), "1|TABL|10|S1004");
  // The count belongs to the result as a whole, so it is answered for column number 0 as well.
  EXPECT_EQ(number(0, SQL_COLUMN_COUNT), 2);
  EXPECT_EQ(number(1, SQL_COLUMN_MONEY), 0);
  EXPECT_EQ(number(1, SQL_COLUMN_UPDATABLE), SQL_ATTR_READWRITE_UNKNOWN);
  EXPECT_EQ(number(1, SQL_COLUMN_AUTO_INCREMENT), 0);
  EXPECT_EQ(number(1, SQL_COLUMN_SEARCHABLE), SQL_SEARCHABLE);
  // Column 0 describes nothing.
  EXPECT_EQ(text(0, SQL_COLUMN_TYPE_NAME), "0||0|");
  EXPECT_EQ(number(0, SQL_COLUMN_UNSIGNED), 1);

  // A cut name is reported with its whole length; the other outputs are written all the same.
  char name[5] = {};
  SQLSMALLINT nameLength = 0, type = 0;
  Statement().ClearError();
  EXPECT_EQ(engine_.DescribeCol(Statement(), 1, reinterpret_cast<SQLCHAR*>(name), sizeof name, &nameLength, &type,
                                nullptr, nullptr, nullptr),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_STREQ(name, "TABL");
  EXPECT_EQ(nameLength, 10);
  // DescribeColDrda writes the shape before it copies the name, so the type is there although the
  // call ends with a truncation.
  EXPECT_EQ(type, SQL_CHAR);
  EXPECT_EQ(Statement().Diagnostic(), "S1004|0|[Dorvane][DV/DVODBC] Data truncated");
}

}  // namespace
