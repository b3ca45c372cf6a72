// The engine's dispatch of statements with its host paths recorded: what each kind is sent as,
// what SQLPrepare and each execution send on the DRDA and transfer paths and where they stop for
// debugging, what is closed before the next statement, the table MSysConf, the result column
// count of each kind and transactions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/base/ODBCException.h"
#include "driver/base/StatementKind.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/StatementDispatch.h"
#include "driver/engine/tests/FakeHandleViews.h"
#include "driver/engine/tests/RecordingEngine.h"

namespace {

using enginetest::CFakeConnection;
using enginetest::CFakeServices;
using enginetest::CFakeStatement;

constexpr const char* kReadOnly = "S1000|0|[Dorvane][DV/DVODBC]  Error: Read-Only Driver";
constexpr const char* kUnclassified = "37000|0|[Dorvane][DV/DVODBC] Syntax error or access violation";

class DispatchTest : public testing::Test {
 protected:
  void SetUp() override { connection_.MakeData(engine_); }

  // A translated statement of a kind on a path.
  void Translated(std::int16_t kind, AccessPath path, std::string text = " SELECT CUSNUM FROM QIWS/QCUSTCDT") {
    statement_.hasProgram = true;
    statement_.kind = kind;
    statement_.translatedText = std::move(text);
    statement_.Data()->automaticChoice = path;
  }
  // The operation's end: "" for a normal one, else the diagnostic it posted.
  template <class Operation>
  std::string Ends(Operation&& operation) {
    statement_.ClearError();
    try {
      operation();
    } catch (const CODBCException& e) {
      EXPECT_EQ(e.GetRetCode(), SQL_ERROR);
      return statement_.Diagnostic();
    }
    return "";
  }

  CFakeServices services_;
  enginetest::CRecordingPaths<CHostEngine> engine_{services_};
  CFakeConnection connection_;
  CFakeStatement statement_{engine_, connection_};
};

TEST(MSysConfTest, OnlyTheTableNameCounts) {
  struct Case {
    const char* text;
    bool names;
  };
  const Case cases[] = {
      {"SELECT Config, nValue FROM MSysConf", true},
      {"select * from msysconf", true},
      {" SELECT CONFIG FROM QIWS/MSYSCONF ", true},
      {"SELECT * FROM LIB.MSysConf WHERE X = 1", true},
      {"SELECT * FROM \"MSysConf\"", true},
      {"SELECT * FROM MSysConf,T", true},
      {"SELECT * FROM T WHERE NAME = 'MSysConf'", false},
      {"SELECT * FROM T WHERE NAME = 'it''s MSysConf'", false},
      {"SELECT * FROM MSysConfig", false},
      {"SELECT * FROM MYMSysConf", false},
      {"SELECT * FROM MSysConf_2", false},
      {"SELECT * FROM \"MSysConf x\"", false},
      {"MSysCon", false},
      {"", false},
      {"'MSysConf", false},
      {"\"MSysConf", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesMSysConf(c.text), c.names) << c.text;
  // Only the view's characters are read: an unterminated text that stops inside the name.
  const char buffer[] = {'F', 'R', 'O', 'M', ' ', 'M', 'S', 'y', 's', 'C', 'o', 'n'};
  EXPECT_FALSE(NamesMSysConf(std::string_view(buffer, sizeof buffer)));
  EXPECT_TRUE(NamesMSysConf(std::string_view("FROM MSysConf plus", 13)));
}

// Every kind at SQLPrepare and at an execution: refused, nothing to send, sent by the path, or a
// text that is no statement.
TEST_F(DispatchTest, EachKindIsRefusedLeftAloneOrSentByItsPath) {
  struct Row {
    std::int16_t first, last;
    const char* diagnostic;  // at SQLPrepare and at execution
    bool sent;
  };
  const Row rows[] = {
      {-1, -1, kUnclassified, false}, {0, 0, kUnclassified, false},   {1, 1, "", true},
      {2, 14, kReadOnly, false},      {15, 15, kReadOnly, false},     {16, 29, "", false},
      {30, 32, kReadOnly, false},     {33, 40, kUnclassified, false},
  };
  for (const Row& row : rows) {
    for (int kind = row.first; kind <= row.last; ++kind) {
      for (AccessPath path : {AccessPath::Drda, AccessPath::Transfer}) {
        Translated(static_cast<std::int16_t>(kind), path);
        engine_.Forget();
        EXPECT_EQ(Ends([&] { engine_.Prepare(statement_); }), row.diagnostic) << kind;
        EXPECT_EQ(Ends([&] { engine_.Execute(statement_); }), row.diagnostic) << kind;
        // A refusal sends nothing and shows no stop.
        const int sends = engine_.Count("PrepareSelectDrda") + engine_.Count("OpenCursorDrda") +
                          engine_.Count("DescribeTransferQuery");
        EXPECT_EQ(sends > 0, row.sent) << kind;
        EXPECT_EQ(engine_.stops.empty(), !row.sent) << kind;
        statement_.Data()->drdaSection = 0;
        statement_.Data()->transferRequest = -1;
      }
    }
  }
  EXPECT_EQ(DispatchOfKind(kKindQuery), KindDispatch::Query);
  EXPECT_EQ(DispatchOfKind(kKindUnused), KindDispatch::Refused);
}

// The DRDA path prepares at SQLPrepare and stops there once; an execution opens the cursor of
// the prepared section and stops only when the statement was not prepared.
TEST_F(DispatchTest, DrdaPathPreparesOnceAndStopsOnce) {
  Translated(kKindQuery, AccessPath::Drda);
  engine_.Prepare(statement_);
  engine_.Execute(statement_);
  EXPECT_EQ(engine_.Operations(), (std::vector<std::string>{"PrepareSelectDrda", "OpenCursorDrda"}));
  EXPECT_EQ(engine_.stops, std::vector<std::string>{"SQLPrepare:  SELECT CUSNUM FROM QIWS/QCUSTCDT"});

  // A direct execution: what was open goes first, then the execution stops and opens.
  engine_.Forget();
  engine_.OnDirectText(statement_);
  EXPECT_EQ(statement_.Data()->preparedAtPrepare, 0);
  engine_.Execute(statement_);
  EXPECT_EQ(engine_.Operations(), (std::vector<std::string>{"CloseCursorDrda(1)", "OpenCursorDrda"}));
  EXPECT_EQ(engine_.stops, std::vector<std::string>{"SQLExecute/SQLExecuteDirect:  SELECT CUSNUM FROM QIWS/QCUSTCDT"});
}

// The transfer path sends a statement without markers at SQLPrepare, and its first execution
// uses that request; a statement with markers waits for the values of its execution.
TEST_F(DispatchTest, TransferPathSendsAtPrepareOnlyWithoutMarkers) {
  Translated(kKindQuery, AccessPath::Transfer);
  engine_.Prepare(statement_);
  EXPECT_EQ(engine_.Operations(), std::vector<std::string>{"DescribeTransferQuery"});
  EXPECT_EQ(engine_.stops, std::vector<std::string>{"SQLPrepare:  SELECT CUSNUM FROM QIWS/QCUSTCDT"});
  engine_.Forget();
  engine_.Execute(statement_);
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_TRUE(engine_.stops.empty());
  engine_.Execute(statement_);
  EXPECT_EQ(engine_.Operations(), std::vector<std::string>{"DescribeTransferQuery(1)"});
  EXPECT_EQ(engine_.stops.size(), 1u);

  // Markers, bound or not: nothing at SQLPrepare; each execution sends with its own values.
  for (std::size_t bound : {0u, 1u}) {
    statement_.Data()->transferRequest = -1;
    statement_.markers = 1;
    statement_.boundParameters = bound;
    engine_.Forget();
    engine_.Prepare(statement_);
    EXPECT_TRUE(engine_.calls.empty()) << bound;
    EXPECT_TRUE(engine_.stops.empty()) << bound;
    EXPECT_EQ(statement_.Data()->transferDescribedAtPrepare, 0);
    engine_.Execute(statement_);
    EXPECT_EQ(engine_.Operations(), std::vector<std::string>{"DescribeTransferQuery(1)"}) << bound;
    EXPECT_EQ(engine_.stops.size(), 1u);
  }
}

TEST_F(DispatchTest, FinishPendingWorkClosesWhatIsOpenAndForgetsThePrepare) {
  CStatementData& d = *statement_.Data();
  const struct {
    std::int32_t request;
    std::uint16_t section;
    std::vector<std::string> closes;
  } cases[] = {
      {-1, 0, {}},
      {5, 0, {"CloseTransferRequest"}},
      {-1, 3, {"CloseCursorDrda(1)"}},
      {5, 3, {"CloseTransferRequest", "CloseCursorDrda(1)"}},
  };
  for (const auto& c : cases) {
    d.transferRequest = c.request;
    d.drdaSection = c.section;
    d.preparedAtPrepare = 1;
    d.transferDescribedAtPrepare = 1;
    engine_.Forget();
    engine_.FinishPendingWork(statement_);
    EXPECT_EQ(engine_.Operations(), c.closes);
    EXPECT_EQ(d.transferRequest, -1);
    EXPECT_EQ(d.drdaSection, 0);
    EXPECT_EQ(d.preparedAtPrepare, 0);
    EXPECT_EQ(d.transferDescribedAtPrepare, 0);
  }
  // SQLPrepare closes first, also when it then refuses the statement.
  d.drdaSection = 3;
  Translated(kKindUpdate, AccessPath::Drda, " UPDATE QIWS/QCUSTCDT SET CDTLMT = 0 ");
  engine_.Forget();
  EXPECT_EQ(Ends([&] { engine_.Prepare(statement_); }), kReadOnly);
  EXPECT_EQ(engine_.Operations(), std::vector<std::string>{"CloseCursorDrda(1)"});
}

// A statement over MSysConf answers an empty result: nothing is sent and nothing closed, and
// before translation no stop is shown.
TEST_F(DispatchTest, MSysConfSendsNothing) {
  statement_.text = "SELECT Config, nValue FROM MSysConf";
  connection_.dataSourceName = "MSYS";
  engine_.OnStatementText(statement_);
  EXPECT_TRUE(engine_.stops.empty());
  EXPECT_NE(engine_.Identity().dataSourceName, "MSYS");  // no refresh either

  statement_.Data()->drdaSection = 3;
  Translated(kKindQuery, AccessPath::Drda, " SELECT CONFIG , NVALUE FROM MSYSCONF ");
  for (auto operation : {&CHostEngine::Prepare, &CHostEngine::OnDirectText, &CHostEngine::Execute}) {
    statement_.Data()->noMoreRows = 0;
    (engine_.*operation)(statement_);
    EXPECT_EQ(statement_.Data()->noMoreRows, 1);
  }
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_EQ(statement_.Data()->drdaSection, 3);

  // Any other text: the session is refreshed and the text shown before it is parsed.
  statement_.text = "select * from QCUSTCDT";
  engine_.OnStatementText(statement_);
  EXPECT_EQ(engine_.Identity().dataSourceName, "MSYS");
  EXPECT_EQ(engine_.stops, std::vector<std::string>{"String To Parse: select * from QCUSTCDT"});
  // A query dispatch clears the flag.
  Translated(kKindQuery, AccessPath::Drda);
  engine_.Execute(statement_);
  EXPECT_EQ(statement_.Data()->noMoreRows, 0);
}

TEST_F(DispatchTest, WithoutAProgramNothingHappens) {
  statement_.kind = kKindUpdate;
  statement_.Data()->drdaSection = 3;
  EXPECT_EQ(Ends([&] { engine_.Prepare(statement_); }), "");
  EXPECT_EQ(Ends([&] { engine_.OnDirectText(statement_); }), "");
  EXPECT_EQ(Ends([&] { engine_.Execute(statement_); }), "");
  statement_.text.clear();
  engine_.OnStatementText(statement_);
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_TRUE(engine_.stops.empty());
}

// A path's failure reaches the caller as the path posted it.
TEST_F(DispatchTest, PathFailuresPassThrough) {
  engine_.outcomes["OpenCursorDrda"] = {SQL_ERROR, "42S02", -204, "host: no such file"};
  Translated(kKindQuery, AccessPath::Drda);
  EXPECT_EQ(Ends([&] { engine_.Execute(statement_); }), "42S02|-204|host: no such file");
}

TEST_F(DispatchTest, NumResultColsByKind) {
  statement_.resultColumnCount = 4;
  const std::pair<std::int16_t, SQLSMALLINT> cases[] = {
      {kKindQuery, 4},
      {kKindExtensionCall, 4},
      {kKindTablesQualifiers, 5},
      {kKindTablesOwners, 5},
      {kKindTablesTables, 5},
      {kKindTablesTypes, 5},
      {kKindColumns, 12},
      {kKindStatistics, 13},
      {kKindTablePrivileges, 7},
      {kKindColumnPrivileges, 8},
      {kKindSpecialColumns, 8},
      {kKindPrimaryKeys, 6},
      {kKindForeignKeys, 11},
      {kKindProcedures, 8},
      {kKindProcedureColumns, 13},
      {kKindGetTypeInfo, 15},
      {kKindNone, 0},
      {kKindUpdate, 0},
      {kKindCall, 0},
      {40, 0},
  };
  for (auto [kind, expected] : cases) {
    statement_.kind = kind;
    statement_.resultColumnCount = 4;
    SQLSMALLINT count = -7;
    engine_.NumResultCols(statement_, &count);
    EXPECT_EQ(count, expected) << kind;
    // A catalog kind's count becomes the statement's; other kinds leave it.
    const bool catalog = kind >= kKindTablesQualifiers && kind <= kKindGetTypeInfo;
    EXPECT_EQ(statement_.resultColumnCount, catalog ? expected : 4) << kind;
  }
  engine_.NumResultCols(statement_, nullptr);
}

TEST_F(DispatchTest, TransactSendsNothing) {
  for (SQLUSMALLINT type : {SQL_COMMIT, SQL_ROLLBACK}) EXPECT_NO_THROW(engine_.Transact(connection_, type));
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_FALSE(engine_.HostLibraries().IsDrdaLibraryLoaded());
}

}  // namespace
