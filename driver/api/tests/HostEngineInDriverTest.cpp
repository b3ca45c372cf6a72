// The host engine as the driver's exports reach it, with no host library beside the test
// program: a connect that cannot load the DRDA library, and the close of a statement that holds
// something on the host. The engine on its own is tested in driver/engine/tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver/api/tests/InProcessDriver.h"
#include "driver/base/StatementKind.h"
#include "ui/Script.h"
#include "ui/WinUser.h"

namespace {

using inprocess::Sql;

class HostEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("DVODBC_LIBDIR");
    config_.AddDataSource("TEST", {{"TranslationDLL", ""}});
    inprocess::ForgetInstallerCache();
    ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
  }
  void TearDown() override {
    SQLFreeConnect(hdbc_);
    SQLFreeEnv(henv_);
  }
  CHostEngine& Engine() const { return *static_cast<CHostEngine*>(TheApp().GetEngine()); }

  testsupport::COdbcConfig config_;
  SQLHENV henv_ = nullptr;
  SQLHDBC hdbc_ = nullptr;
};

TEST_F(HostEngineTest, ConnectWithoutTheDrdaLibraryShowsTheLoadBoxAndFails) {
  ui::UserScript script;
  script.Answer(IDOK).Answer(IDOK);
  ui::ActiveScript user(std::move(script));
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_EQ(SQLConnect(hdbc_, Sql("TEST"), SQL_NTS, Sql("u"), SQL_NTS, Sql("p"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(inprocess::Diagnostic(nullptr, hdbc_, nullptr), "S1000|-1|");
    // Every attempt tries the library again, and says so.
    auto boxes = user.Record().messageBoxes;
    ASSERT_EQ(boxes.size(), static_cast<std::size_t>(attempt));
    EXPECT_EQ(boxes.back().caption, "DV/ODBC_32 DRDA LIBRARY Error!");
    EXPECT_EQ(boxes.back().text, "Tried unsuccessfully to load VQDRDA32.DLL");
    EXPECT_EQ(boxes.back().owner, ui::OwnerKind::None);
    EXPECT_EQ(boxes.back().flags, 0u);
  }
  const CConnection& c = *static_cast<CConnection*>(hdbc_);
  EXPECT_FALSE(c.IsConnected());
  EXPECT_NE(c.Data(), nullptr);  // the keys were read for the attempt
  EXPECT_FALSE(Engine().HostLibraries().IsDrdaLibraryLoaded());
}

TEST_F(HostEngineTest, SQLFreeStmtClosesThroughTheHostOnlyWhatTheStatementHoldsThere) {
  // A connection opened by hand: the engine's operations need no open link to be asked.
  CConnection& c = *static_cast<CConnection*>(hdbc_);
  c.SetConnected(true);
  SQLHSTMT hstmt = nullptr;
  ASSERT_EQ(SQLAllocStmt(hdbc_, &hstmt), SQL_SUCCESS);
  CStatement& s = *static_cast<CStatement*>(hstmt);
  // Nothing open on the host: closing has nothing to do.
  EXPECT_EQ(SQLFreeStmt(hstmt, SQL_CLOSE), SQL_SUCCESS);
  // An executed query's open transfer request is finished, even without the library to finish
  // it; one that is only prepared keeps it for its execution.
  s.SetKind(kKindQuery);
  s.Data()->transferRequest = 4;
  s.SetState(CStatement::kPrepared);
  EXPECT_EQ(SQLFreeStmt(hstmt, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(s.Data()->transferRequest, 4);
  s.SetState(CStatement::kExecuted);
  EXPECT_EQ(SQLFreeStmt(hstmt, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(s.Data()->transferRequest, -1);
  ASSERT_EQ(SQLFreeStmt(hstmt, SQL_DROP), SQL_SUCCESS);
  c.SetConnected(false);
}

}  // namespace
