// The select rewrite as a statement meets it: after a DOWNLOAD the statement handle stays on the
// transfer path, and its next queries reach the engine with their join predicates first,
// unless the data source's OptSelectFlag is 0.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "driver/api/tests/InProcessDriver.h"
#include "driver/engine/tests/RecordingEngine.h"

namespace {

using inprocess::CDriverFixture;
using inprocess::Sql;

using CExecEngine = enginetest::CRecordingPaths<inprocess::CTestEngine>;

constexpr const char* kJoin = "SELECT A FROM LIB.T1, LIB.T2 WHERE A = 1 AND T1.K = T2.K";

class DownloadRewriteTest : public CDriverFixture {
 protected:
  std::unique_ptr<inprocess::CTestEngine> MakeEngine() override { return std::make_unique<CExecEngine>(); }
  CExecEngine& Engine() { return *static_cast<CExecEngine*>(engine_); }

  // The text the engine is handed for the query prepared after a DOWNLOAD on the same handle,
  // connected to a data source with these keys.
  std::string PreparedAfterDownload(const std::map<std::string, std::string>& keys) {
    DataSource("REWRITE", keys);
    Open("REWRITE");
    SQLHSTMT hstmt = NewStatement();
    const std::string request = (testsupport::TestDirectory() / "rewrite.req").string();
    std::ofstream(request) << "SELECT A FROM LIB.T0\n";
    const std::string download = "{CALL DOWNLOAD(FILE('" + request + "'))}";
    EXPECT_EQ(SQLExecDirect(hstmt, Sql(download.c_str()), SQL_NTS), SQL_SUCCESS) << StmtDiagnostic(hstmt);
    EXPECT_EQ(SQLFreeStmt(hstmt, SQL_CLOSE), SQL_SUCCESS);
    Engine().Forget();
    EXPECT_EQ(SQLPrepare(hstmt, Sql(kJoin), SQL_NTS), SQL_SUCCESS) << StmtDiagnostic(hstmt);
    SQLFreeStmt(hstmt, SQL_DROP);
    return Engine().calls.empty() ? "<nothing sent>"
                                  : Engine().calls.back().operation + ": " + Engine().calls.back().text;
  }
};

TEST_F(DownloadRewriteTest, TheNextQueryHasItsJoinPredicatesFirst) {
  EXPECT_EQ(PreparedAfterDownload({}),
            "DescribeTransferQuery:  SELECT A FROM LIB/T1 , LIB/T2 WHERE T1.K = T2.K AND  (A = 1) ");
}

TEST_F(DownloadRewriteTest, OptSelectFlagZeroLeavesTheQueryAsWritten) {
  EXPECT_EQ(PreparedAfterDownload({{"OptSelectFlag", "0"}}),
            "DescribeTransferQuery:  SELECT A FROM LIB/T1 , LIB/T2 WHERE A = 1 AND T1.K = T2.K");
}

// Without a DOWNLOAD the clause takes the query to DRDA, where nothing is rewritten.
TEST_F(DownloadRewriteTest, AQueryOfTheDrdaPathIsNotRewritten) {
  Open();
  SQLHSTMT hstmt = NewStatement();
  ASSERT_EQ(SQLPrepare(hstmt, Sql(kJoin), SQL_NTS), SQL_SUCCESS) << StmtDiagnostic(hstmt);
  ASSERT_FALSE(Engine().calls.empty());
  EXPECT_EQ(Engine().calls.back().text, " SELECT A FROM LIB.T1 T1 , LIB.T2 T2 WHERE A = 1 AND T1.K = T2.K");
}

}  // namespace
