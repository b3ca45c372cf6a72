// Statements: options, cursor names, bindings, closing and freeing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/api/tests/InProcessDriver.h"

namespace {

using inprocess::CDriverFixture;
using inprocess::Sql;

// Diagnostics are compared as one string: SQLSTATE, native error code and message text joined by
// bars. A failure passed on from the engine reads "S1000|-1|", with a native code of -1 and no
// text.
constexpr const char* kOptionOutOfRange = "S1092|0|[Dorvane][DV/DVODBC] Option type out of range";
constexpr const char* kNotCapable = "S1C00|0|[Dorvane][DV/DVODBC] Driver not capable";
constexpr const char* kInvalidArgument = "S1009|0|[Dorvane][DV/DVODBC] Invalid Argument Value";

// Gives a test an open connection with one statement on it. Tests call the ODBC functions through
// hstmt_ and look at the result in the CStatement object that Stmt(hstmt_) returns, so what the
// API reports and what the driver stores can be checked apart.
class StatementTest : public CDriverFixture {
 protected:
  void SetUp() override {
    CDriverFixture::SetUp();
    // The connection has to be open before the statement is made: SQLAllocStmt on a closed one
    // fails with 08003, as the last test of this group shows.
    Open();
    hstmt_ = NewStatement();
  }
  SQLULEN Get(SQLUSMALLINT option) {
    // Starting from 0xDEAD exposes a call that reports success without writing its output: the
    // caller would see 57005 instead of a believable 0.
    SQLULEN value = 0xDEAD;
    EXPECT_EQ(SQLGetStmtOption(hstmt_, option, &value), SQL_SUCCESS) << StmtDiagnostic(hstmt_);
    return value;
  }
  SQLHSTMT hstmt_ = nullptr;
};

TEST_F(StatementTest, FreshStatementHasItsInitialOptionsAndState) {
  // SQL_CONCURRENCY 1 is SQL_CONCUR_READ_ONLY, SQL_CURSOR_TYPE 0 is SQL_CURSOR_FORWARD_ONLY, and a
  // rowset of 1 means one row per fetch. A changed default in the driver has to be changed here
  // too.
  const std::vector<std::pair<SQLUSMALLINT, SQLULEN>> initial = {
      {SQL_QUERY_TIMEOUT, 0}, {SQL_MAX_ROWS, 0},    {SQL_NOSCAN, 0},          {SQL_MAX_LENGTH, 0},
      {SQL_ASYNC_ENABLE, 0},  {SQL_BIND_TYPE, 0},   {SQL_CURSOR_TYPE, 0},     {SQL_CONCURRENCY, 1},
      {SQL_KEYSET_SIZE, 0},   {SQL_ROWSET_SIZE, 1}, {SQL_SIMULATE_CURSOR, 0}, {SQL_RETRIEVE_DATA, 1},
      {SQL_USE_BOOKMARKS, 0}};
  for (auto [option, value] : initial) EXPECT_EQ(Get(option), value) << option;
  const CStatement& s = Stmt(hstmt_);
  EXPECT_EQ(s.GetState(), CStatement::kAllocated);
  EXPECT_EQ(s.Kind(), kKindNone);
  // The counts start at -1 so that "nothing described yet" stays distinct from a real 0. Column
  // binding depends on this value, see the unsigned check in the binding tests.
  EXPECT_EQ(s.ResultColumnCount(), -1);
  EXPECT_EQ(s.RowCount(), -1);
  EXPECT_EQ(s.CurrentDataAtExecParameter(), -1);
  EXPECT_EQ(s.ParamSetCount(), 1u);
  EXPECT_TRUE(s.CursorName().empty());
}

// Each option's accepted values, what it stores and its refusals; a refusal keeps the old value.
TEST_F(StatementTest, SetStmtOptionStoresForcesOrRefusesEachOption) {
  // The rows run in sequence on one statement, so a row's stored value may come from an earlier
  // row. Cursor type 4 is refused and reads back SQL_CURSOR_FORWARD_ONLY because the row before it
  // set that; moving rows changes the expected results.
  struct Case {
    SQLUSMALLINT option;
    SQLULEN value;
    SQLRETURN rc;
    SQLULEN stored;  // read back afterwards
    const char* diagnostic;
  };
  // There are three outcomes. A value may be kept as given (SQL_MAX_ROWS 500 reads 500), accepted
  // but replaced (SQL_QUERY_TIMEOUT 30 reads 0, a dynamic or keyset cursor reads static,
  // SQL_CONCUR_LOCK reads SQL_CONCUR_VALUES), or refused with S1009. An application learns of a
  // replacement by reading the option back, since the return code is plain success.
  const Case cases[] = {
      {SQL_QUERY_TIMEOUT, 30, SQL_SUCCESS, 0, ""},
      {SQL_MAX_ROWS, 500, SQL_SUCCESS, 500, ""},
      {SQL_NOSCAN, 1, SQL_SUCCESS, 0, ""},
      {SQL_NOSCAN, 2, SQL_ERROR, 0, kInvalidArgument},
      {SQL_MAX_LENGTH, 100, SQL_SUCCESS, 0, ""},
      {SQL_ASYNC_ENABLE, 1, SQL_SUCCESS, 1, ""},
      {SQL_ASYNC_ENABLE, 2, SQL_ERROR, 1, kInvalidArgument},
      {SQL_BIND_TYPE, 24, SQL_SUCCESS, 24, ""},
      {SQL_CURSOR_TYPE, SQL_CURSOR_DYNAMIC, SQL_SUCCESS, SQL_CURSOR_STATIC, ""},
      {SQL_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN, SQL_SUCCESS, SQL_CURSOR_STATIC, ""},
      {SQL_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY, SQL_SUCCESS, SQL_CURSOR_FORWARD_ONLY, ""},
      {SQL_CURSOR_TYPE, 4, SQL_ERROR, SQL_CURSOR_FORWARD_ONLY, kInvalidArgument},
      {SQL_CONCURRENCY, SQL_CONCUR_ROWVER, SQL_SUCCESS, SQL_CONCUR_VALUES, ""},
      {SQL_CONCURRENCY, SQL_CONCUR_LOCK, SQL_SUCCESS, SQL_CONCUR_VALUES, ""},
      {SQL_CONCURRENCY, SQL_CONCUR_READ_ONLY, SQL_SUCCESS, SQL_CONCUR_READ_ONLY, ""},
      {SQL_CONCURRENCY, 9, SQL_SUCCESS, 9, ""},
      {SQL_KEYSET_SIZE, 50, SQL_SUCCESS, 0, ""},
      {SQL_ROWSET_SIZE, 10, SQL_SUCCESS, 10, ""},
      {SQL_ROWSET_SIZE, 0, SQL_ERROR, 10, kInvalidArgument},
      {SQL_SIMULATE_CURSOR, 2, SQL_SUCCESS, 0, ""},
      {SQL_SIMULATE_CURSOR, 3, SQL_ERROR, 0, kInvalidArgument},
      {SQL_RETRIEVE_DATA, 0, SQL_SUCCESS, 1, ""},
      {SQL_RETRIEVE_DATA, 2, SQL_ERROR, 1, kInvalidArgument},
      {SQL_USE_BOOKMARKS, 1, SQL_SUCCESS, 1, ""},
      {SQL_USE_BOOKMARKS, 5, SQL_ERROR, 1, kInvalidArgument},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SQLSetStmtOption(hstmt_, c.option, c.value), c.rc) << c.option << "=" << c.value;
    // Changed values leave no diagnostic (never 01S02); refusals leave theirs.
    EXPECT_EQ(StmtDiagnostic(hstmt_), c.diagnostic) << c.option << "=" << c.value;
    // Get comes after the diagnostic check because it is another call on the same handle, and an
    // ODBC call discards the diagnostics of the one before it.
    EXPECT_EQ(Get(c.option), c.stored) << c.option << "=" << c.value;
  }
}

TEST_F(StatementTest, UnknownOptionNumbersAreRefusedBySetAndGet) {
  // ODBC reserves option numbers from 1000 upwards for drivers, so 999 and 1000 sit on the two
  // sides of the boundary: below it the number is out of range, from it on the driver is not
  // capable. 65535 is the largest number an SQLUSMALLINT can carry.
  for (auto [option, expected] : {std::pair<SQLUSMALLINT, const char*>{13, kOptionOutOfRange},
                                  {999, kOptionOutOfRange},
                                  {1000, kNotCapable},
                                  {65535, kNotCapable}}) {
    EXPECT_EQ(SQLSetStmtOption(hstmt_, option, 0), SQL_ERROR);
    EXPECT_EQ(StmtDiagnostic(hstmt_), expected) << option;
    // The 7 must survive: a refused read leaves the application's variable untouched.
    SQLULEN value = 7;
    EXPECT_EQ(SQLGetStmtOption(hstmt_, option, &value), SQL_ERROR);
    EXPECT_EQ(StmtDiagnostic(hstmt_), expected) << option;
    EXPECT_EQ(value, 7u);
  }
  // The option itself is valid here, so the refusal comes from the null output pointer alone.
  EXPECT_EQ(SQLGetStmtOption(hstmt_, SQL_MAX_ROWS, nullptr), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), kInvalidArgument);
}

TEST_F(StatementTest, ScrollOptionsRunTheThreeOptionSettersInOrder) {
  // A positive keyset size leaves the cursor type alone.
  ASSERT_EQ(SQLSetScrollOptions(hstmt_, SQL_CONCUR_READ_ONLY, 100, 10), SQL_SUCCESS);
  // The keyset argument does two jobs. A positive number such as 100 is a size, while zero and the
  // negative SQL_SCROLL_ constants name a cursor type, so this call leaves the initial
  // forward-only type in place.
  EXPECT_EQ(Get(SQL_CURSOR_TYPE), SQL_CURSOR_FORWARD_ONLY);
  EXPECT_EQ(Get(SQL_ROWSET_SIZE), 10u);
  ASSERT_EQ(SQLSetScrollOptions(hstmt_, SQL_CONCUR_LOCK, SQL_SCROLL_DYNAMIC, 5), SQL_SUCCESS);
  // The values pass through the same replacements as in SQLSetStmtOption: lock concurrency becomes
  // SQL_CONCUR_VALUES and a dynamic cursor becomes static.
  EXPECT_EQ(Get(SQL_CONCURRENCY), SQL_CONCUR_VALUES);
  EXPECT_EQ(Get(SQL_CURSOR_TYPE), SQL_CURSOR_STATIC);
  EXPECT_EQ(Get(SQL_ROWSET_SIZE), 5u);
  // A failing last step keeps the first two.
  EXPECT_EQ(SQLSetScrollOptions(hstmt_, SQL_CONCUR_READ_ONLY, SQL_SCROLL_FORWARD_ONLY, 0), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), kInvalidArgument);
  // The call before left SQL_CONCUR_VALUES, a static cursor and a rowset of 5. The first two
  // readings therefore show new values from a call that returned SQL_ERROR, and the third shows
  // that the refused 0 was not stored. Nothing is rolled back.
  EXPECT_EQ(Get(SQL_CONCURRENCY), SQL_CONCUR_READ_ONLY);
  EXPECT_EQ(Get(SQL_CURSOR_TYPE), SQL_CURSOR_FORWARD_ONLY);
  EXPECT_EQ(Get(SQL_ROWSET_SIZE), 5u);
  // A negative keyset size that names no cursor type is out of range.
  EXPECT_EQ(SQLSetScrollOptions(hstmt_, SQL_CONCUR_READ_ONLY, -7, 1), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), "S1107|0|[Dorvane][DV/DVODBC] Row value out of range");
}

TEST_F(StatementTest, ParamOptionsRefusesZeroSetsAndKeepsTheIndexPointer) {
  // The driver keeps the address of this variable, not a copy of its value, so an application must
  // keep it alive until another SQLParamOptions call replaces the pointer. Passing null takes it
  // away, as the last call shows.
  SQLULEN row = 0;
  EXPECT_EQ(SQLParamOptions(hstmt_, 0, &row), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), "S1107|0|[Dorvane][DV/DVODBC] Row value out of range");
  // The refused call leaves the initial count of one set.
  EXPECT_EQ(Stmt(hstmt_).ParamSetCount(), 1u);
  ASSERT_EQ(SQLParamOptions(hstmt_, 3, &row), SQL_SUCCESS);
  EXPECT_EQ(Stmt(hstmt_).ParamSetCount(), 3u);
  EXPECT_EQ(Stmt(hstmt_).ParamSetIndex(), &row);
  ASSERT_EQ(SQLParamOptions(hstmt_, 1, nullptr), SQL_SUCCESS);
  EXPECT_EQ(Stmt(hstmt_).ParamSetIndex(), nullptr);
}

// ---- Cursor names ------------------------------------------------------------------------

std::string CursorName(SQLHSTMT hstmt) {
  char name[64] = {};
  SQLSMALLINT length = 0;
  if (SQLGetCursorName(hstmt, reinterpret_cast<SQLCHAR*>(name), sizeof name, &length) != SQL_SUCCESS) return "<none>";
  return name;
}

TEST_F(StatementTest, DefaultNamesCountUpFromTheLargestOfTheConnection) {
  SQLHSTMT second = NewStatement();
  SQLHSTMT third = NewStatement();
  // A new statement has no name, and asking for it does not create one; MakeDefaultCursorName has
  // to run first.
  EXPECT_EQ(SQLGetCursorName(hstmt_, nullptr, 0, nullptr), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), "S1015|0|[Dorvane][DV/DVODBC] No cursor name available");
  // A default name is "SQL_CUR" followed by one more than the largest number found among the names
  // on the connection. With no names yet the first statement gets 1, and the second then finds 1
  // and gets 2.
  Stmt(hstmt_).MakeDefaultCursorName();
  Stmt(second).MakeDefaultCursorName();
  EXPECT_EQ(CursorName(hstmt_), "SQL_CUR1");
  EXPECT_EQ(CursorName(second), "SQL_CUR2");
  // A name the application gave counts too; a named statement keeps its name.
  ASSERT_EQ(SQLSetCursorName(second, Sql("sql_cur7"), SQL_NTS), SQL_SUCCESS);
  // The name sql_cur7 was stored in upper case, so the largest number is now 7 and the third
  // statement gets 8. Numbers between 2 and 7 are not filled in.
  Stmt(third).MakeDefaultCursorName();
  EXPECT_EQ(CursorName(third), "SQL_CUR8");
  // A second call finds the statement named and returns without counting on; otherwise this would
  // give SQL_CUR9.
  Stmt(third).MakeDefaultCursorName();
  EXPECT_EQ(CursorName(third), "SQL_CUR8");
  // Text after the prefix that is no number counts as 0; a huge number does not overflow.
  ASSERT_EQ(SQLSetCursorName(hstmt_, Sql("SQL_CUR99999999999999999999999"), SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(SQLSetCursorName(second, Sql("SQL_CURSOR"), SQL_NTS), SQL_SUCCESS);
  // The name has to be cleared first, because a named statement would keep SQL_CUR8 and the
  // counting would not run.
  Stmt(third).ClearCursorName();
  Stmt(third).MakeDefaultCursorName();
  // The overlong number is held at 999999999999999999, so adding one gives ten to the power of 18,
  // which still fits a 64-bit integer. SQL_CURSOR adds 0 to the comparison and does not disturb
  // it.
  EXPECT_EQ(CursorName(third), "SQL_CUR1000000000000000000");
}

TEST_F(StatementTest, SetCursorNameChecksOpenCursorDuplicatesAndLength) {
  SQLHSTMT other = NewStatement();
  Stmt(other).MakeDefaultCursorName();  // SQL_CUR1
  // A name may have 31 characters at most, so these two lie on either side of the limit. They are
  // declared before the table because its rows point into them through c_str().
  const std::string name31(31, 'N');
  const std::string name32(32, 'N');
  // The stored name is read from the object after each row, refused ones included, to show that a
  // refusal leaves the earlier name in place. As the rows build on each other, their order
  // matters.
  struct Case {
    const char* name;
    SQLSMALLINT length;
    SQLRETURN rc;
    const char* diagnostic;
    const char* stored;
  };
  const Case cases[] = {
      {"mycursor", SQL_NTS, SQL_SUCCESS, "", "MYCURSOR"},
      // The statement's own name again, compared exactly, is a duplicate.
      {"MYCURSOR", SQL_NTS, SQL_ERROR, "3C000|0|[Dorvane][DV/DVODBC] Duplicate cursor name", "MYCURSOR"},
      // Another statement's name, compared as given with the stored upper-case names.
      {"SQL_CUR1", SQL_NTS, SQL_ERROR, "3C000|0|[Dorvane][DV/DVODBC] Duplicate cursor name", "MYCURSOR"},
      {"sql_cur1", SQL_NTS, SQL_SUCCESS, "", "SQL_CUR1"},
      {name32.c_str(), SQL_NTS, SQL_ERROR, "34000|0|[Dorvane][DV/DVODBC] Invalid cursor name", "SQL_CUR1"},
      {name31.c_str(), SQL_NTS, SQL_SUCCESS, "", name31.c_str()},
      // An explicit length takes that many characters; a prefix of the current name is a new name.
      {"ABCDEF", 3, SQL_SUCCESS, "", "ABC"},
      {"ABCDEF", 2, SQL_SUCCESS, "", "AB"},
      {"", SQL_NTS, SQL_ERROR, "34000|0|[Dorvane][DV/DVODBC] Invalid cursor name", "AB"},
      {"XYZ", -5, SQL_ERROR, "S1090|0|[Dorvane][DV/DVODBC] Invalid string or buffer length", "AB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SQLSetCursorName(hstmt_, Sql(c.name), c.length), c.rc) << c.name;
    EXPECT_EQ(StmtDiagnostic(hstmt_), c.diagnostic) << c.name;
    EXPECT_EQ(Stmt(hstmt_).CursorName(), c.stored) << c.name;
  }
  EXPECT_EQ(SQLSetCursorName(hstmt_, nullptr, SQL_NTS), SQL_ERROR);
  // The open cursor is set directly on the object, so no query has to run. OTHER is a valid and
  // unused name, which leaves the cursor state as the cause of the refusal.
  Stmt(hstmt_).SetCursorOpen(true);
  EXPECT_EQ(SQLSetCursorName(hstmt_, Sql("OTHER"), SQL_NTS), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), "24000|0|[Dorvane][DV/DVODBC] Invalid cursor state");
}

TEST_F(StatementTest, GetCursorNameCutsToTheBufferAndReportsTheFullLength) {
  ASSERT_EQ(SQLSetCursorName(hstmt_, Sql("SQL_CUR1"), SQL_NTS), SQL_SUCCESS);
  struct Case {
    SQLSMALLINT max;
    SQLRETURN rc;
    const char* copied;
  };
  // The buffer size includes the terminating zero. For the 8-character name, 4 bytes hold "SQL", 8
  // bytes hold seven characters, and 9 is the first size that fits it whole. A size of 1 holds
  // just the terminator, and 0 writes nothing at all.
  for (const Case& c : {Case{4, SQL_SUCCESS_WITH_INFO, "SQL"}, Case{8, SQL_SUCCESS_WITH_INFO, "SQL_CUR"},
                        Case{9, SQL_SUCCESS, "SQL_CUR1"}, Case{1, SQL_SUCCESS_WITH_INFO, ""},
                        Case{0, SQL_SUCCESS_WITH_INFO, "untouched"}}) {
    // A fresh buffer with known text in each round shows whether the call wrote to it; with size 0
    // the word must still be there.
    char buffer[16] = "untouched";
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLGetCursorName(hstmt_, reinterpret_cast<SQLCHAR*>(buffer), c.max, &length), c.rc) << c.max;
    EXPECT_STREQ(buffer, c.copied) << c.max;
    // The length is that of the full name even when it was cut, so an application can allocate 8 +
    // 1 bytes and call again.
    EXPECT_EQ(length, 8) << c.max;
    EXPECT_EQ(StmtDiagnostic(hstmt_), c.rc == SQL_SUCCESS ? "" : "S1004|0|[Dorvane][DV/DVODBC] Data truncated");
  }
  // A 31-character name comes back whole when the buffer holds it.
  const std::string name31(31, 'Q');
  ASSERT_EQ(SQLSetCursorName(hstmt_, Sql(name31.c_str()), SQL_NTS), SQL_SUCCESS);
  // 32 bytes are 31 characters and the terminator, the smallest buffer for the longest name. The
  // call also shows that the length pointer may be null.
  char buffer[32] = {};
  EXPECT_EQ(SQLGetCursorName(hstmt_, reinterpret_cast<SQLCHAR*>(buffer), sizeof buffer, nullptr), SQL_SUCCESS);
  EXPECT_EQ(std::string(buffer), name31);
  EXPECT_EQ(SQLGetCursorName(hstmt_, reinterpret_cast<SQLCHAR*>(buffer), -1, nullptr), SQL_ERROR);
}

TEST_F(StatementTest, FindStatementByCursorNameAcceptsOnlyQueriesOfTheConnection) {
  SQLHSTMT query = NewStatement();
  ASSERT_EQ(SQLSetCursorName(query, Sql("CUSTOMERS"), SQL_NTS), SQL_SUCCESS);
  std::string name = "customers";
  // The search converts the caller's string to upper case in place, even when it finds nothing, to
  // match the stored names. The name fits here but the statement is not yet a query, so the result
  // is null.
  EXPECT_EQ(Stmt(hstmt_).FindStatementByCursorName(name), nullptr);  // kind 0
  EXPECT_EQ(name, "CUSTOMERS");
  Stmt(query).SetKind(kKindQuery);
  EXPECT_EQ(Stmt(hstmt_).FindStatementByCursorName(name), &Stmt(query));
  // The same name finds this statement from hstmt_ but not from the statement that bears it,
  // because the search leaves out its own caller.
  std::string own = "CUSTOMERS";
  EXPECT_EQ(Stmt(query).FindStatementByCursorName(own), nullptr);  // never the statement itself
}

// ---- Bindings ----------------------------------------------------------------------------

TEST_F(StatementTest, BindColChecksTheColumnAgainstTheResultCountReadUnsigned) {
  char buffer[8];
  SQLLEN indicator;
  // Before a result is described the count is -1, which lets every column from 1 pass.
  EXPECT_EQ(SQLBindCol(hstmt_, 200, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_SUCCESS);
  // Read as unsigned, -1 becomes the largest value of its type, so even column 65535 is not beyond
  // it. Column 0 is refused by a lower limit that does not depend on the count.
  EXPECT_EQ(SQLBindCol(hstmt_, 65535, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_SUCCESS);
  EXPECT_EQ(SQLBindCol(hstmt_, 0, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), "S1002|0|[Dorvane][DV/DVODBC] Invalid column number");
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_UNBIND), SQL_SUCCESS);
  // Setting the count by hand stands for a described result of two columns: 2 is now the last
  // column that can be bound and 3 is refused.
  Stmt(hstmt_).SetResultColumnCount(2);
  EXPECT_EQ(SQLBindCol(hstmt_, 2, SQL_C_LONG, buffer, 4, &indicator), SQL_SUCCESS);
  EXPECT_EQ(SQLBindCol(hstmt_, 3, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), "S1002|0|[Dorvane][DV/DVODBC] Invalid column number");
  const CColumnBinding* b = Stmt(hstmt_).ColumnBinding(2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->CType(), SQL_C_LONG);
  // The binding holds the application's own addresses, not copies, so the buffer and the indicator
  // must stay valid for as long as the column is bound.
  EXPECT_EQ(b->Value(), buffer);
  EXPECT_EQ(b->BufferLength(), 4);
  EXPECT_EQ(b->LengthIndicator(), &indicator);
  EXPECT_EQ(Stmt(hstmt_).ColumnBinding(1), nullptr);  // a gap stays empty
}

TEST_F(StatementTest, BindColWithoutABufferUnbindsThatColumnOnly) {
  char a[4], b[4];
  ASSERT_EQ(SQLBindCol(hstmt_, 1, SQL_C_CHAR, a, sizeof a, nullptr), SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(hstmt_, 3, SQL_C_CHAR, b, sizeof b, nullptr), SQL_SUCCESS);
  // A null buffer is the request to unbind. Column 1 must keep its binding, which the next check
  // confirms.
  ASSERT_EQ(SQLBindCol(hstmt_, 3, SQL_C_CHAR, nullptr, 0, nullptr), SQL_SUCCESS);
  EXPECT_NE(Stmt(hstmt_).ColumnBinding(1), nullptr);
  EXPECT_EQ(Stmt(hstmt_).ColumnBinding(3), nullptr);
  // Unbinding a column beyond the bound ones changes nothing.
  EXPECT_EQ(SQLBindCol(hstmt_, 9, SQL_C_CHAR, nullptr, 0, nullptr), SQL_SUCCESS);
  // Binding column 3 made three slots. Unbinding it emptied its slot without shrinking the table,
  // and unbinding column 9 did not make the table grow.
  EXPECT_EQ(Stmt(hstmt_).ColumnBindingSlots(), 3u);
}

// The C type against SQL type matrix, swept over every pair of allowed types.
TEST_F(StatementTest, BindParameterFollowsTheConversionMatrix) {
  // These 12 C types meet the 19 SQL types of the loop below, which makes 228 binds.
  const SQLSMALLINT cTypes[] = {SQL_C_CHAR,   SQL_C_DEFAULT, SQL_C_BINARY,  SQL_C_LONG, SQL_C_SHORT, SQL_C_FLOAT,
                                SQL_C_DOUBLE, SQL_C_BIT,     SQL_C_TINYINT, SQL_C_DATE, SQL_C_TIME,  SQL_C_TIMESTAMP};
  // Sorts an SQL type into a family: text, date, time, timestamp or binary. Types not listed, such
  // as SQL_BIT and SQL_BIGINT, fall into the numeric family 'n'.
  auto group = [](SQLSMALLINT sqlType) {
    switch (sqlType) {
      case SQL_CHAR:
      case SQL_VARCHAR:
      case SQL_LONGVARCHAR: return 't';
      case SQL_DATE: return 'd';
      case SQL_TIME: return 'h';
      case SQL_TIMESTAMP: return 's';
      case SQL_BINARY:
      case SQL_VARBINARY:
      case SQL_LONGVARBINARY: return 'b';
      default: return 'n';
    }
  };
  // States the expected matrix separately from the driver's own. Character, default and binary
  // buffers go with every family; a date does not go to a time column, nor a time to a date
  // column, while a timestamp goes to both. A numeric buffer goes to text or numbers: SQL_C_LONG
  // to SQL_INTEGER passes, but SQL_C_LONG to SQL_BINARY must give 07006.
  auto allowed = [&](SQLSMALLINT c, SQLSMALLINT sql) {
    char g = group(sql);
    switch (c) {
      case SQL_C_DATE: return g == 't' || g == 'd' || g == 's';
      case SQL_C_TIME: return g == 't' || g == 'h' || g == 's';
      case SQL_C_TIMESTAMP: return g == 't' || g == 'd' || g == 'h' || g == 's';
      case SQL_C_CHAR:
      case SQL_C_DEFAULT:
      case SQL_C_BINARY: return true;
      default: return g == 't' || g == 'n';
    }
  };
  char value[32] = {};
  SQLLEN indicator = 0;
  for (SQLSMALLINT c : cTypes) {
    // The loop covers the SQL types the driver knows, -7 to 12. Type 0 is refused whatever the C
    // type is, so it says nothing about the matrix.
    for (SQLSMALLINT sql = -7; sql <= 12; ++sql) {
      if (sql == 0) continue;
      // Parameter 1 is bound again each time with a valid number, scale and pointers, so the pair
      // of types decides the result.
      SQLRETURN rc = SQLBindParameter(hstmt_, 1, SQL_PARAM_INPUT, c, sql, 10, 0, value, sizeof value, &indicator);
      if (allowed(c, sql)) {
        EXPECT_EQ(rc, SQL_SUCCESS) << c << "/" << sql << " " << StmtDiagnostic(hstmt_);
      } else {
        EXPECT_EQ(rc, SQL_ERROR) << c << "/" << sql;
        EXPECT_EQ(StmtDiagnostic(hstmt_), "07006|0|[Dorvane][DV/DVODBC] Restricted data type attribute violation");
      }
    }
  }
}

TEST_F(StatementTest, BindParameterChecksInTheirOrder) {
  char value[8];
  SQLLEN indicator = 0;
  // When buffers is false, both the value and the indicator pointer are passed as null. An empty
  // diagnostic marks a row that must succeed.
  struct Case {
    SQLUSMALLINT ipar;
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    SQLSMALLINT scale;
    bool buffers;
    const char* diagnostic;
  };
  // A row usually breaks one rule. The two rows with parameter 0 show the order: with null
  // pointers the result is S1009, and with pointers the same number gives S1093. The limits are
  // tested from both sides, with 255 as the last valid parameter number and 256 refused, and with
  // -8 and 13 just outside the SQL type range.
  const Case cases[] = {
      {1, SQL_C_SLONG, SQL_INTEGER, 0, true, "S1003|0|[Dorvane][DV/DVODBC] Program type out of range"},
      {1, SQL_C_CHAR, 13, 0, true, "S1004|0|[Dorvane][DV/DVODBC] SQL data type out of range"},
      {1, SQL_C_CHAR, -8, 0, true, "S1004|0|[Dorvane][DV/DVODBC] SQL data type out of range"},
      {1, SQL_C_DATE, SQL_INTEGER, 0, true, "07006|0|[Dorvane][DV/DVODBC] Restricted data type attribute violation"},
      // Both pointers null is found before the parameter number.
      {0, SQL_C_CHAR, SQL_CHAR, 0, false, kInvalidArgument},
      {0, SQL_C_CHAR, SQL_CHAR, 0, true, "S1093|0|[Dorvane][DV/DVODBC] Invalid parameter number"},
      {256, SQL_C_CHAR, SQL_CHAR, 0, true, "S1093|0|[Dorvane][DV/DVODBC] Invalid parameter number"},
      {255, SQL_C_CHAR, SQL_CHAR, -1, true, "S1094|0|[Dorvane][DV/DVODBC] Invalid scale value"},
      {255, SQL_C_CHAR, SQL_CHAR, 0, true, ""},
  };
  for (const Case& c : cases) {
    SQLRETURN rc = SQLBindParameter(hstmt_, c.ipar, SQL_PARAM_INPUT, c.cType, c.sqlType, 8, c.scale,
                                    c.buffers ? value : nullptr, sizeof value, c.buffers ? &indicator : nullptr);
    EXPECT_EQ(rc, *c.diagnostic ? SQL_ERROR : SQL_SUCCESS) << c.diagnostic;
    EXPECT_EQ(StmtDiagnostic(hstmt_), c.diagnostic);
  }
  // The final row is the one that binds. Its number sets the size of the table to 255 slots, and
  // slot 1 is empty because each attempt on parameter 1 was refused.
  EXPECT_EQ(Stmt(hstmt_).ParamBindingSlots(), 255u);
  EXPECT_EQ(Stmt(hstmt_).ParamBinding(1), nullptr);
}

TEST_F(StatementTest, BindParameterStoresTheBindingWithTheDefaultCTypeResolved) {
  SQLINTEGER number = 0;
  SQLLEN indicator = SQL_DATA_AT_EXEC;
  ASSERT_EQ(SQLBindParameter(hstmt_, 2, SQL_PARAM_INPUT, SQL_C_DEFAULT, SQL_INTEGER, 10, 0, &number, 4, &indicator),
            SQL_SUCCESS);
  const CParamBinding* p = Stmt(hstmt_).ParamBinding(2);
  ASSERT_NE(p, nullptr);
  CParamBindingValues v = p->GetBinding();
  EXPECT_EQ(v.paramType, SQL_PARAM_INPUT);
  // The default type is resolved when the parameter is bound, so later code finds SQL_C_LONG here
  // and does not have to deal with SQL_C_DEFAULT.
  EXPECT_EQ(v.cType, SQL_C_LONG);
  EXPECT_EQ(v.sqlType, SQL_INTEGER);
  EXPECT_EQ(v.columnSize, 10u);
  EXPECT_EQ(v.value, &number);
  EXPECT_EQ(v.bufferLength, 4);
  EXPECT_EQ(v.lengthIndicator, &indicator);
  EXPECT_TRUE(p->NeedsDataAtExec());
  // The binding reads the indicator through the stored pointer at the time of asking. Changing the
  // variable after SQLBindParameter therefore changes the answer without a new bind.
  indicator = 4;
  EXPECT_FALSE(p->NeedsDataAtExec());
  EXPECT_EQ(Stmt(hstmt_).ParamBinding(1), nullptr);

  // Data sent at execution lives in the binding's own buffer, beside the application's buffer
  // and indicator, until it is rebound.
  indicator = SQL_DATA_AT_EXEC;
  CParamBinding* binding = Stmt(hstmt_).ParamBinding(2);
  const SQLINTEGER put = 42;
  // Although 0 is passed as the last argument, the stored length reads back as 4, the size of the
  // fixed SQL_C_LONG type.
  binding->PutFixedData(Stmt(hstmt_), &put, 0);
  EXPECT_TRUE(binding->NeedsDataAtExec());
  EXPECT_EQ(*static_cast<const SQLINTEGER*>(binding->GetBinding().value), 42);
  EXPECT_EQ(*binding->GetBinding().lengthIndicator, 4);
  // GetBinding now points to the binding's own value and length, while the application's variables
  // still hold SQL_DATA_AT_EXEC and 0. That is why NeedsDataAtExec stays true after the data has
  // arrived.
  EXPECT_EQ(indicator, SQL_DATA_AT_EXEC);
  EXPECT_EQ(number, 0);
  ASSERT_EQ(SQLBindParameter(hstmt_, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 4, 0, &number, 4, &indicator),
            SQL_SUCCESS);
  // The pointer was taken before the parameter was bound again, so the test relies on the rebind
  // updating the object in place. A rebind that replaced the object would leave this pointer
  // dangling.
  EXPECT_FALSE(binding->ReceivedDataAtExec());
  EXPECT_EQ(binding->GetBinding().value, &number);
  // SQL_RESET_PARAMS drops the parameters only.
  char column[4];
  ASSERT_EQ(SQLBindCol(hstmt_, 1, SQL_C_CHAR, column, 4, nullptr), SQL_SUCCESS);
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_RESET_PARAMS), SQL_SUCCESS);
  EXPECT_EQ(Stmt(hstmt_).ParamBindingSlots(), 0u);
  EXPECT_EQ(Stmt(hstmt_).ColumnBindingSlots(), 1u);
}

TEST_F(StatementTest, BindParameterGivesSqlCDefaultTheDefaultCTypeOfEachSqlType) {
  // SQL_FLOAT maps to a C double and SQL_REAL to a C float, because SQL_FLOAT is a
  // double-precision type in ODBC. SQL_NUMERIC, SQL_DECIMAL and SQL_BIGINT travel as text.
  const std::pair<SQLSMALLINT, SQLSMALLINT> cases[] = {{SQL_CHAR, SQL_C_CHAR},
                                                       {SQL_NUMERIC, SQL_C_CHAR},
                                                       {SQL_DECIMAL, SQL_C_CHAR},
                                                       {SQL_VARCHAR, SQL_C_CHAR},
                                                       {SQL_LONGVARCHAR, SQL_C_CHAR},
                                                       {SQL_BIGINT, SQL_C_CHAR},
                                                       {0, SQL_C_CHAR},
                                                       {SQL_INTEGER, SQL_C_LONG},
                                                       {SQL_SMALLINT, SQL_C_SHORT},
                                                       {SQL_FLOAT, SQL_C_DOUBLE},
                                                       {SQL_DOUBLE, SQL_C_DOUBLE},
                                                       {SQL_REAL, SQL_C_FLOAT},
                                                       {SQL_DATE, SQL_C_DATE},
                                                       {SQL_TIME, SQL_C_TIME},
                                                       {SQL_TIMESTAMP, SQL_C_TIMESTAMP},
                                                       {SQL_BIT, SQL_C_BIT},
                                                       {SQL_TINYINT, SQL_C_TINYINT},
                                                       {SQL_BINARY, SQL_C_BINARY},
                                                       {SQL_VARBINARY, SQL_C_BINARY},
                                                       {SQL_LONGVARBINARY, SQL_C_BINARY},
                                                       {99, SQL_C_CHAR}};
  char value[16] = {};
  SQLLEN indicator = 0;
  for (auto [sql, c] : cases) {
    // The binding of an SQL type the driver refuses is not kept; the others store their default.
    SQLRETURN rc = SQLBindParameter(hstmt_, 1, SQL_PARAM_INPUT, SQL_C_DEFAULT, sql, 10, 0, value, sizeof value,
                                    &indicator);
    if (sql == 0 || sql == 99) {
      EXPECT_EQ(rc, SQL_ERROR) << sql;
      continue;
    }
    // This has to stop the test on failure, since the next line dereferences the binding and it
    // may be null.
    ASSERT_EQ(rc, SQL_SUCCESS) << sql << " " << StmtDiagnostic(hstmt_);
    EXPECT_EQ(Stmt(hstmt_).ParamBinding(1)->GetBinding().cType, c) << sql;
  }
}

// ---- Closing and freeing -----------------------------------------------------------------

TEST_F(StatementTest, CloseMovesToPreparedAndKeepsOptionsNameAndBindings) {
  char column[4];
  ASSERT_EQ(SQLBindCol(hstmt_, 1, SQL_C_CHAR, column, 4, nullptr), SQL_SUCCESS);
  ASSERT_EQ(SQLSetStmtOption(hstmt_, SQL_MAX_ROWS, 9), SQL_SUCCESS);
  ASSERT_EQ(SQLSetCursorName(hstmt_, Sql("KEEP"), SQL_NTS), SQL_SUCCESS);
  CStatement& s = Stmt(hstmt_);
  // The state of a running query is set by hand. The values differ from those that a close
  // restores, so a field that the close forgot would show.
  s.SetCursorOpen(true);
  s.SetState(CStatement::kExecuted);
  s.SetCurrentRow(5);
  s.SetRowset(3, 7);
  s.SetScrollPosition(-4);
  int closesBefore = engine_->closes;
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  // Counted as a difference, because the engine may have seen closes before this point.
  EXPECT_EQ(engine_->closes, closesBefore + 1);
  EXPECT_EQ(s.GetState(), CStatement::kPrepared);
  EXPECT_FALSE(s.IsCursorOpen());
  // The current row goes back to 0, but the rowset limits and the scroll position go back to -1;
  // code that tests for "no position" must use the right one.
  EXPECT_EQ(s.CurrentRow(), 0);
  EXPECT_EQ(s.RowsetFirstRow(), -1);
  EXPECT_EQ(s.RowsetLastRow(), -1);
  EXPECT_EQ(s.ScrollPosition(), -1);
  EXPECT_EQ(Get(SQL_MAX_ROWS), 9u);
  EXPECT_EQ(s.CursorName(), "KEEP");
  EXPECT_NE(s.ColumnBinding(1), nullptr);
  // SQLCancel is the same close.
  s.SetState(CStatement::kExecuted);
  EXPECT_EQ(SQLCancel(hstmt_), SQL_SUCCESS);
  EXPECT_EQ(s.GetState(), CStatement::kPrepared);
  EXPECT_EQ(engine_->closes, closesBefore + 2);
}

TEST_F(StatementTest, CloseOnAFreshStatementMovesItToPrepared) {
  // The close does not depend on the state it finds: a statement that was never prepared or
  // executed also ends as prepared.
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(Stmt(hstmt_).GetState(), CStatement::kPrepared);
}

TEST_F(StatementTest, TheEnginesCloseFailureReachesTheCaller) {
  engine_->failClose = true;
  EXPECT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), "S1000|-1|");
  // Dropping still frees the statement.
  EXPECT_EQ(SQLFreeStmt(hstmt_, SQL_DROP), SQL_SUCCESS);
  // The engine is still set to fail, yet the result is SQL_INVALID_HANDLE: the handle is checked
  // before the engine is asked.
  EXPECT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_INVALID_HANDLE);
  engine_->failClose = false;
}

TEST_F(StatementTest, FreeStmtWithAnUnknownOptionIsNotCapableWithTheOptionMessage) {
  // 4 is the first number after SQL_RESET_PARAMS. The diagnostic pairs the state S1C00 with the
  // text that S1092 has elsewhere, so neither constant at the top fits.
  EXPECT_EQ(SQLFreeStmt(hstmt_, 4), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), "S1C00|0|[Dorvane][DV/DVODBC] Option type out of range");
}

TEST_F(StatementTest, DropFreesTheStatementItsEngineDataAndTheAsyncSlot) {
  int destroyedBefore = engine_->statementDataDestroyed;
  // Without this option BeginAsyncCall would let the call run at once and the slot would stay
  // free, leaving the drop nothing to release.
  ASSERT_EQ(SQLSetStmtOption(hstmt_, SQL_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON), SQL_SUCCESS);
  auto start = TheApp().BeginAsyncCall(Stmt(hstmt_), SQL_API_SQLEXECUTE);
  ASSERT_EQ(start.code, SQL_STILL_EXECUTING);
  ASSERT_EQ(TheApp().PendingAsyncStatement(), hstmt_);
  ASSERT_EQ(SQLFreeStmt(hstmt_, 4), SQL_ERROR);  // leaves a diagnostic behind
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_DROP), SQL_SUCCESS);
  EXPECT_EQ(engine_->statementDataDestroyed, destroyedBefore + 1);
  // A slot that still named the dropped statement would refuse asynchronous calls from other
  // statements and hold a dead handle.
  EXPECT_EQ(TheApp().PendingAsyncStatement(), nullptr);
  EXPECT_TRUE(Dbc().Statements().empty());
  // The dropped handle is unknown to every function, SQLError included.
  SQLCHAR state[6];
  EXPECT_EQ(SQLError(nullptr, nullptr, hstmt_, state, nullptr, nullptr, 0, nullptr), SQL_INVALID_HANDLE);
  EXPECT_EQ(SQLFreeStmt(hstmt_, SQL_DROP), SQL_INVALID_HANDLE);
  // Another statement may now take the slot.
  SQLHSTMT next = NewStatement();
  ASSERT_EQ(SQLSetStmtOption(next, SQL_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON), SQL_SUCCESS);
  EXPECT_EQ(TheApp().BeginAsyncCall(Stmt(next), SQL_API_SQLEXECDIRECT).code, SQL_STILL_EXECUTING);
  // Gives the slot back, so that the pending call does not outlast the test.
  TheApp().CancelAsyncCall(next, SQL_API_SQLEXECDIRECT);
}

TEST_F(StatementTest, AsyncSlotHoldsOneExecutionPerProcess) {
  SQLHSTMT other = NewStatement();
  ASSERT_EQ(SQLSetStmtOption(hstmt_, SQL_ASYNC_ENABLE, 1), SQL_SUCCESS);
  ASSERT_EQ(SQLSetStmtOption(other, SQL_ASYNC_ENABLE, 1), SQL_SUCCESS);
  CDriverApp& app = TheApp();
  // An asynchronous call comes in two halves. The first takes the slot and returns
  // SQL_STILL_EXECUTING; the same function on the same statement, called again, does the work and
  // frees the slot.
  EXPECT_EQ(app.BeginAsyncCall(Stmt(hstmt_), SQL_API_SQLEXECUTE).code, SQL_STILL_EXECUTING);
  EXPECT_EQ(app.GetAsyncState(), CDriverApp::AsyncDecision::Started);
  auto refused = app.BeginAsyncCall(Stmt(other), SQL_API_SQLEXECUTE);
  EXPECT_FALSE(refused.accepted);
  EXPECT_EQ(refused.code, SQL_ERROR);
  // The slot belongs to a statement and a function together: even its owner is refused when it
  // comes with a different function.
  EXPECT_FALSE(app.BeginAsyncCall(Stmt(hstmt_), SQL_API_SQLEXECDIRECT).accepted);
  // A synchronous call between the halves leaves the slot alone.
  ASSERT_EQ(SQLSetStmtOption(other, SQL_ASYNC_ENABLE, 0), SQL_SUCCESS);
  EXPECT_EQ(app.BeginAsyncCall(Stmt(other), SQL_API_SQLEXECUTE).code, SQL_SUCCESS);
  EXPECT_EQ(app.GetAsyncState(), CDriverApp::AsyncDecision::RunNow);
  // This is the second half of the first call. CompleteNow tells the caller to do the work now,
  // and the slot is empty afterwards.
  EXPECT_EQ(app.BeginAsyncCall(Stmt(hstmt_), SQL_API_SQLEXECUTE).code, SQL_SUCCESS);
  EXPECT_EQ(app.GetAsyncState(), CDriverApp::AsyncDecision::CompleteNow);
  EXPECT_EQ(app.PendingAsyncStatement(), nullptr);
}

TEST_F(StatementTest, AfterATransactionEveryCursorIsClosedAndItsNameCleared) {
  // The connection opened by the engine has no transactions: a commit changes nothing.
  ASSERT_EQ(SQLSetCursorName(hstmt_, Sql("C1"), SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(SQLTransact(nullptr, hdbc_, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(Stmt(hstmt_).CursorName(), "C1");
  // A connection with a transaction word runs the cursor behaviours (delete on commit).
  Dbc().Data()->packageWord = 1;
  // The executed state is set by hand so that the change to prepared, made by the commit, can be
  // seen.
  Stmt(hstmt_).SetState(CStatement::kExecuted);
  ASSERT_EQ(SQLTransact(nullptr, hdbc_, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(Stmt(hstmt_).CursorName(), "");
  EXPECT_EQ(Stmt(hstmt_).GetState(), CStatement::kPrepared);
  // Two commits were requested but one reached the engine: the first ended in the driver because
  // the connection had no transactions.
  EXPECT_EQ(engine_->transacts, 1);
}

TEST_F(StatementTest, AStatementNeedsAnOpenConnectionAndAnOutput) {
  EXPECT_EQ(SQLAllocStmt(hdbc_, nullptr), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), kInvalidArgument);
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  // The disconnect destroyed the statement.
  EXPECT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_INVALID_HANDLE);
  SQLHSTMT h = reinterpret_cast<SQLHSTMT>(0x1);
  EXPECT_EQ(SQLAllocStmt(hdbc_, &h), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "08003|0|[Dorvane][DV/DVODBC] Connection not open");
  // Each piece of statement data that the engine made has been destroyed, so neither the
  // disconnect nor the refused allocations left one behind.
  EXPECT_EQ(engine_->statementDataMade, engine_->statementDataDestroyed);
}

}  // namespace
