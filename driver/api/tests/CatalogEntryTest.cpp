// The catalog functions on the driver's exports, with an engine that records each catalog call:
// the kind each marks its statement with (before or after the engine's call, and what a failed
// call leaves), the name-length checks with search-pattern escapes, the cursor checks, and the
// type information's row code.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/api/tests/InProcessDriver.h"

namespace {

using inprocess::CDriverFixture;
using inprocess::CTestEngine;
using inprocess::Sql;

// Stands in for the host engine. Each catalog override below hands over to Note, so a test can
// read which engine call a driver function reached. No rows or columns are supplied here: whatever
// the statement shows after a successful call was put there by the driver itself.
class CCatalogEngine : public CTestEngine {
 public:
  struct Seen {
    std::string operation;
    // Copied while the engine is being called, because the driver may change the statement's kind
    // once the call returns.
    std::int16_t kindAtCall;
  };
  // The call is recorded before the failure is raised, so a failing call still leaves its entry
  // and the kind it saw.
  void Note(CStatementView& s, const char* operation) {
    seen.push_back({operation, s.Kind()});
    // A failure has two parts: an error with native code 7 and no text posted on the statement,
    // which reads back as "S1000|7|", and the exception that carries SQL_ERROR to the caller.
    if (fail) {
      s.PostError(strings::kStateS1000, 7, strings::kNoMessage);
      throw CODBCException(SQL_ERROR);
    }
  }
  void Tables(CStatementView& s, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
              const SQLCHAR*, SQLSMALLINT) override {
    Note(s, "Tables");
  }
  void Columns(CStatementView& s, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
               const SQLCHAR*, SQLSMALLINT) override {
    Note(s, "Columns");
  }
  void Statistics(CStatementView& s, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*,
                  SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) override {
    Note(s, "Statistics");
  }
  void TablePrivileges(CStatementView& s, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*,
                       SQLSMALLINT) override {
    Note(s, "TablePrivileges");
  }
  void ColumnPrivileges(CStatementView& s, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*,
                        SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) override {
    Note(s, "ColumnPrivileges");
  }
  void SpecialColumns(CStatementView& s, SQLUSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                      const SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) override {
    Note(s, "SpecialColumns");
  }
  void PrimaryKeys(CStatementView& s, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*,
                   SQLSMALLINT) override {
    Note(s, "PrimaryKeys");
  }
  void ForeignKeys(CStatementView& s, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*,
                   SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*,
                   SQLSMALLINT) override {
    Note(s, "ForeignKeys");
  }
  void Procedures(CStatementView& s, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*,
                  SQLSMALLINT) override {
    Note(s, "Procedures");
  }
  void ProcedureColumns(CStatementView& s, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*,
                        SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) override {
    Note(s, "ProcedureColumns");
  }
  void GetTypeInfo(CStatementView& s, SQLSMALLINT) override { Note(s, "GetTypeInfo"); }

  // Stays as set until a test changes it; the kind test flips it twice in each round.
  bool fail = false;
  // Grows with each call and is not emptied here, so a test that counts entries clears it first.
  std::vector<Seen> seen;
};

class CatalogEntryTest : public CDriverFixture {
 protected:
  // Must build a CCatalogEngine: the cast in Engine() relies on it.
  std::unique_ptr<CTestEngine> MakeEngine() override { return std::make_unique<CCatalogEngine>(); }
  // An unchecked cast, valid only while MakeEngine above returns this type.
  CCatalogEngine& Engine() { return static_cast<CCatalogEngine&>(*engine_); }
  // The order matters: the base prepares the fixture, then the connection is opened, and only then
  // can a statement be allocated on it.
  void SetUp() override {
    CDriverFixture::SetUp();
    Open();
    hstmt_ = NewStatement();
  }
  // The statement as a query's result leaves it: executed, its cursor open, kind 1.
  void MakeQueryResult() {
    // The state is set by hand and no query runs, so no engine call is recorded and the test
    // starts from known values.
    CStatement& s = Stmt(hstmt_);
    s.SetKind(kKindQuery);
    s.SetState(CStatement::kExecuted);
    s.SetCursorOpen(true);
    // No entry of KindCases has 3 columns, so a count of 3 after a call can only be the query's
    // own.
    s.SetResultColumnCount(3);
  }
  SQLHSTMT hstmt_ = nullptr;
};

struct KindCase {
  const char* operation;
  std::function<SQLRETURN(SQLHSTMT)> call;
  std::int16_t kind;
  // True when the driver marks the kind ahead of the engine's call, so that the engine already
  // sees it; false when it marks it after the engine has returned.
  bool before;
  // The column count of the catalog result, expected once the call has succeeded.
  std::int16_t columns;
};

// SQLTablePrivileges appears twice since its arguments choose the kind: an owner of "%" with an
// empty qualifier and table lists the owners, while a table name asks for privileges.
// SQLStatistics and SQLGetTypeInfo have no entry because they refuse an open cursor, and each
// round of the test starts with one.
const std::vector<KindCase>& KindCases() {
  static const std::vector<KindCase> cases = {
      {"Tables", [](SQLHSTMT h) { return SQLTables(h, nullptr, 0, nullptr, 0, Sql("T"), SQL_NTS, nullptr, 0); },
       kKindTablesTables, false, 5},
      {"Columns", [](SQLHSTMT h) { return SQLColumns(h, nullptr, 0, nullptr, 0, Sql("T"), SQL_NTS, nullptr, 0); },
       kKindColumns, false, 12},
      {"TablePrivileges", [](SQLHSTMT h) { return SQLTablePrivileges(h, nullptr, 0, nullptr, 0, Sql("T"), SQL_NTS); },
       kKindTablePrivileges, true, 7},
      {"TablePrivileges",
       [](SQLHSTMT h) { return SQLTablePrivileges(h, Sql(""), SQL_NTS, Sql("%"), SQL_NTS, Sql(""), SQL_NTS); },
       kKindTablesOwners, true, 7},
      {"ColumnPrivileges",
       [](SQLHSTMT h) { return SQLColumnPrivileges(h, nullptr, 0, nullptr, 0, Sql("T"), SQL_NTS, nullptr, 0); },
       kKindColumnPrivileges, true, 8},
      {"SpecialColumns",
       [](SQLHSTMT h) {
         return SQLSpecialColumns(h, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, Sql("T"), SQL_NTS, 0, SQL_NULLABLE);
       },
       kKindSpecialColumns, true, 8},
      {"PrimaryKeys", [](SQLHSTMT h) { return SQLPrimaryKeys(h, nullptr, 0, nullptr, 0, Sql("T"), SQL_NTS); },
       kKindPrimaryKeys, false, 6},
      {"ForeignKeys",
       [](SQLHSTMT h) {
         return SQLForeignKeys(h, nullptr, 0, nullptr, 0, Sql("T"), SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
       },
       kKindForeignKeys, false, 11},
      {"Procedures", [](SQLHSTMT h) { return SQLProcedures(h, nullptr, 0, nullptr, 0, nullptr, 0); }, kKindProcedures,
       false, 8},
      {"ProcedureColumns",
       [](SQLHSTMT h) { return SQLProcedureColumns(h, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); },
       kKindProcedureColumns, false, 13},
  };
  return cases;
}

// One statement runs through all the cases. A round first fails on top of a query's result, then
// succeeds on top of that same result, then closes it, so the next round can set up its query
// afresh.
TEST_F(CatalogEntryTest, EachCallMarksItsKindBeforeOrAfterTheEngineAndAFailureKeepsTheEarlierResult) {
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE(c.operation);
    CStatement& s = Stmt(hstmt_);
    // A failing engine: the statement keeps its query result, kind and all, so that closing it
    // closes the query's cursor.
    MakeQueryResult();
    // Drops the entries of the round before, so that the count of 1 below belongs to this call
    // alone.
    Engine().seen.clear();
    Engine().fail = true;
    EXPECT_EQ(c.call(hstmt_), SQL_ERROR);
    // An assertion and not an expectation, because the next lines read element 0.
    ASSERT_EQ(Engine().seen.size(), 1u);
    EXPECT_EQ(Engine().seen[0].operation, c.operation);
    // SQLColumns marks late, so its engine call still sees kKindQuery; SQLPrimaryKeys is the same.
    // SQLSpecialColumns marks early, so its engine call sees kKindSpecialColumns.
    EXPECT_EQ(Engine().seen[0].kindAtCall, c.before ? c.kind : std::int16_t{kKindQuery});
    // For the functions that mark early this proves a step back: the engine saw the new kind, yet
    // the failed call must leave the query's kind on the statement.
    EXPECT_EQ(s.Kind(), kKindQuery);
    EXPECT_EQ(s.ResultColumnCount(), 3);
    EXPECT_TRUE(s.IsCursorOpen());
    EXPECT_EQ(StmtDiagnostic(hstmt_), "S1000|7|");
    // A succeeding engine replaces the open result.
    Engine().fail = false;
    // Leftovers of a fetch that differ from zero, so that the zeros expected below prove a reset
    // and not an untouched field.
    s.SetFetchedRows(5);
    s.SetCurrentRow(5);
    // There is no close in between: the cursor is still open from the failed half, and the call
    // has to replace it.
    EXPECT_EQ(c.call(hstmt_), SQL_SUCCESS);
    EXPECT_EQ(s.Kind(), c.kind);
    EXPECT_EQ(s.ResultColumnCount(), c.columns);
    EXPECT_EQ(s.GetState(), CStatement::kExecuted);
    EXPECT_TRUE(s.IsCursorOpen());
    EXPECT_EQ(s.FetchedRows(), 0);
    EXPECT_EQ(s.CurrentRow(), 0);
    EXPECT_EQ(StmtDiagnostic(hstmt_), "");
    // Its column numbers are bounded by the count.
    SQLSMALLINT type = 0;
    // One past the last column is the first number refused: for SQLTables, with 5 columns, that is
    // 6.
    EXPECT_EQ(SQLDescribeCol(hstmt_, static_cast<SQLUSMALLINT>(c.columns + 1), nullptr, 0, nullptr, &type, nullptr,
                             nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(StmtDiagnostic(hstmt_), "S1002|0|[Dorvane][DV/DVODBC] Invalid column number");
    // Once closed, nothing is left to execute again: the earlier query is not replayed.
    EXPECT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
    // A catalog result has no prepared text of its own, and the query it replaced must not come
    // back to life, so executing is a sequence error.
    EXPECT_EQ(SQLExecute(hstmt_), SQL_ERROR);
    EXPECT_EQ(StmtDiagnostic(hstmt_), "S1010|0|[Dorvane][DV/DVODBC] Function Sequence Error");
  }
}

// Null, empty and "%" each count. A qualifier of "%" lists the qualifiers if the owner and table
// are empty or null, even when the type is "%" as well; with the table "T" it becomes a plain
// table list. An owner of "%" lists the owners even beside the table "T". A type of "%" lists the
// types, also under the qualifier "LIB".
TEST_F(CatalogEntryTest, SQLTablesChoosesItsKindByItsArguments) {
  struct Case {
    const char *qualifier, *owner, *table, *type;
    std::int16_t kind;
  } cases[] = {
      {"%", "", "", nullptr, kKindTablesQualifiers},    {"%", nullptr, nullptr, "%", kKindTablesQualifiers},
      {"%", "", "T", nullptr, kKindTablesTables},       {nullptr, "%", "T", nullptr, kKindTablesOwners},
      {"%", "%", "", nullptr, kKindTablesOwners},       {nullptr, nullptr, nullptr, "%", kKindTablesTypes},
      {"LIB", nullptr, nullptr, "%", kKindTablesTypes}, {nullptr, nullptr, nullptr, nullptr, kKindTablesTables},
      {"LIB", "OWN", "T", "TABLE", kKindTablesTables},
  };
  // A null argument goes with length 0 and a text with SQL_NTS, so each case needs to state only
  // its texts.
  auto arg = [](const char* text) { return text ? SQL_NTS : 0; };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.qualifier ? c.qualifier : "-") + "/" + (c.owner ? c.owner : "-") + "/" +
                 (c.table ? c.table : "-") + "/" + (c.type ? c.type : "-"));
    // The statement is not closed between cases; each call replaces the result of the one before.
    ASSERT_EQ(SQLTables(hstmt_, Sql(c.qualifier), arg(c.qualifier), Sql(c.owner), arg(c.owner), Sql(c.table),
                        arg(c.table), Sql(c.type), arg(c.type)),
              SQL_SUCCESS);
    EXPECT_EQ(Stmt(hstmt_).Kind(), c.kind);
  }
}

// The limits shown are 10 characters for an owner, 128 for a table and 127 for a qualifier.
TEST_F(CatalogEntryTest, NameLengthsCountWhatIsSearchedForAtFullWidth) {
  // Each limit is tried with a name that just fits and one that is a character too long.
  const std::string owner10(10, 'O'), owner11(11, 'O'), table128(128, 'T'), table129(129, 'T');
  const std::string qualifier127(127, 'Q'), qualifier128(128, 'Q');
  // An escaping backslash does not count; an escaped one does: 22 backslashes search for 11.
  const std::string escapedOwner = "OOOOO\\_OOOO", backslashes22(22, '\\');
  // Only the owner's length varies; the others are passed as SQL_NTS. The escaped owner is 11
  // characters long but counts as 5 + 1 + 4 = 10 and passes, while 22 backslashes make 11 pairs
  // and are refused. A length of -5 is neither a count nor SQL_NTS.
  struct Case {
    std::string qualifier, owner, table;
    SQLSMALLINT ownerLength;
    bool passes;
  } cases[] = {
      {"", owner10, "T", SQL_NTS, true},
      {"", owner11, "T", SQL_NTS, false},
      {"", escapedOwner, "T", SQL_NTS, true},
      {"", backslashes22, "T", SQL_NTS, false},
      {"", owner11, "T", 10, true},  // the length given, not the text's
      {"", owner10, "T", -5, false},
      {"", owner10, table128, SQL_NTS, true},
      {"", owner10, table129, SQL_NTS, false},
      {qualifier127, "", "T", SQL_NTS, true},
      {qualifier128, "", "T", SQL_NTS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner + " " + std::to_string(c.table.size()) + " " + std::to_string(c.qualifier.size()));
    // The same table holds for both functions, so SQLPrimaryKeys must discount escapes just as
    // SQLColumns does.
    for (int function = 0; function < 2; ++function) {
      const SQLRETURN rc = function == 0
                               ? SQLColumns(hstmt_, Sql(c.qualifier.c_str()), SQL_NTS, Sql(c.owner.c_str()),
                                            c.ownerLength, Sql(c.table.c_str()), SQL_NTS, nullptr, 0)
                               : SQLPrimaryKeys(hstmt_, Sql(c.qualifier.c_str()), SQL_NTS, Sql(c.owner.c_str()),
                                                c.ownerLength, Sql(c.table.c_str()), SQL_NTS);
      EXPECT_EQ(rc, c.passes ? SQL_SUCCESS : SQL_ERROR);
      if (!c.passes) {
        EXPECT_EQ(StmtDiagnostic(hstmt_), "S1090|0|[Dorvane][DV/DVODBC] Invalid string or buffer length");
      }
    }
  }
  // The procedures' lengths are the arguments as given; SQL_NTS passes any text.
  Engine().seen.clear();
  // The text has 3 characters, but the given length of 11 is what gets checked.
  EXPECT_EQ(SQLProcedures(hstmt_, nullptr, 0, Sql("OWN"), 11, nullptr, 0), SQL_ERROR);
  EXPECT_EQ(SQLProcedures(hstmt_, nullptr, 0, Sql(owner11.c_str()), SQL_NTS, nullptr, 0), SQL_SUCCESS);
  EXPECT_EQ(SQLProcedureColumns(hstmt_, nullptr, 0, nullptr, 0, Sql("P"), 11, nullptr, 0), SQL_ERROR);
  // Of the three calls only the one with SQL_NTS reached the engine: a refused length ends the
  // call before it.
  EXPECT_EQ(Engine().seen.size(), 1u);
  // The foreign keys check nothing.
  EXPECT_EQ(SQLForeignKeys(hstmt_, Sql(qualifier128.c_str()), SQL_NTS, Sql(owner11.c_str()), SQL_NTS,
                           Sql(table129.c_str()), SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0),
            SQL_SUCCESS);
}

// These two differ from the catalog functions of the kind test, which replace an open result
// without being asked to close it.
TEST_F(CatalogEntryTest, StatisticsAndTypeInfoRefuseAnOpenCursorAndTypeInfoSetsItsRowCode) {
  MakeQueryResult();
  EXPECT_EQ(SQLStatistics(hstmt_, nullptr, 0, nullptr, 0, Sql("T"), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), "24000|0|[Dorvane][DV/DVODBC] Invalid cursor state");
  EXPECT_EQ(SQLGetTypeInfo(hstmt_, SQL_ALL_TYPES), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(hstmt_), "24000|0|[Dorvane][DV/DVODBC] Invalid cursor state");
  // The other catalog functions replace the open result.
  EXPECT_EQ(SQLColumns(hstmt_, nullptr, 0, nullptr, 0, Sql("T"), SQL_NTS, nullptr, 0), SQL_SUCCESS);
  // Needed before the next call: SQLColumns left its own cursor open, and SQLGetTypeInfo would
  // answer 24000 again.
  EXPECT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(SQLGetTypeInfo(hstmt_, SQL_ALL_TYPES), SQL_SUCCESS);
  // After SQLGetTypeInfo the fetched-row field holds a code for the rows to return and not a
  // count: -29 for all types, 12 for SQL_INTEGER.
  EXPECT_EQ(Stmt(hstmt_).FetchedRows(), -29);
  EXPECT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(SQLGetTypeInfo(hstmt_, SQL_INTEGER), SQL_SUCCESS);
  EXPECT_EQ(Stmt(hstmt_).FetchedRows(), 12);
  EXPECT_EQ(Stmt(hstmt_).Kind(), kKindGetTypeInfo);
  // The refusals that follow must come from the type and not from an open cursor.
  EXPECT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  // A type without a row: its code would read as the end or as another type's.
  for (SQLSMALLINT type : {SQLSMALLINT{-9}, SQLSMALLINT{-8}, SQLSMALLINT{-37}, SQLSMALLINT{99}}) {
    EXPECT_EQ(SQLGetTypeInfo(hstmt_, type), SQL_ERROR);
    EXPECT_EQ(StmtDiagnostic(hstmt_), "S1004|0|[Dorvane][DV/DVODBC] SQL data type out of range");
  }
}

}  // namespace
