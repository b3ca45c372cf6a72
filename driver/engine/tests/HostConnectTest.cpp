// Connecting to the test host through the driver's own exports in the test process: the DRDA
// link opened with the data source's keys (the package bound by the first connect), closed by
// SQLDisconnect; failures with the diagnostics and boxes of SQLConnect, SQLDriverConnect and
// the connect dialog.
#include <gtest/gtest.h>

#include <string>

#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/tests/InProcessDriver.h"
#include "driver/engine/ConnectDialog.h"
#include "tests/support/DriverHostFixture.h"
#include "ui/Script.h"

namespace {

using inprocess::Diagnostic;
using inprocess::Sql;
using testsupport::CDriverHostFixture;

// Drives the driver's ODBC exports against a test host in the same process and checks both sides:
// the return codes and connection data of the driver, and the conversations and commands the host
// logged. The fixture allocates one environment and one connection handle per test and releases
// them in reverse order. The test connects twice on the same handle, because what it proves is the
// difference between the first connect and the next.
class DriverHostTest : public CDriverHostFixture {
 protected:
  void SetUp() override {
    CDriverHostFixture::SetUp();
    // A failed ASSERT in the base only returns from the base's own SetUp, so without this check
    // the handles would be allocated with no host running.
    if (HasFatalFailure()) return;
    ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
  }
  void TearDown() override {
    // ODBC does not free a connection handle that is still connected, so a test that stopped
    // halfway is disconnected first. The null checks cover a SetUp that ended early.
    if (hdbc_ && Dbc().IsConnected()) SQLDisconnect(hdbc_);
    if (hdbc_) SQLFreeConnect(hdbc_);
    if (henv_) SQLFreeEnv(henv_);
    CDriverHostFixture::TearDown();
  }

  SQLRETURN Connect(const std::string& uid, const std::string& pwd, const char* dsn = kDataSource) {
    return SQLConnect(hdbc_, Sql(dsn), SQL_NTS, Sql(uid.c_str()), SQL_NTS, Sql(pwd.c_str()), SQL_NTS);
  }
  struct DriverConnectResult {
    SQLRETURN rc;
    std::string out;
  };
  DriverConnectResult DriverConnect(const std::string& in, SQLUSMALLINT completion) {
    // Zeroed so that a call that writes no connection string yields "" in the result.
    char out[512] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLDriverConnect(hdbc_, nullptr, Sql(in.c_str()), SQL_NTS, reinterpret_cast<SQLCHAR*>(out),
                                    sizeof out, &length, completion);
    return {rc, out};
  }
  bool WaitForEndedConversations(std::size_t count) {
    return Host().Log().WaitFor(
        [&](const auto& log) {
          std::size_t ended = 0;
          for (const auto& c : log) ended += c.ended;
          return ended >= count;
        },
        std::chrono::seconds(10));
  }

  // The handle is the address of the driver's own object, which can be reached here because the
  // driver runs in this process.
  CConnection& Dbc() const { return *static_cast<CConnection*>(hdbc_); }
  std::string DbcDiagnostic() const { return Diagnostic(nullptr, hdbc_, nullptr); }

  SQLHENV henv_ = nullptr;
  SQLHDBC hdbc_ = nullptr;
};

TEST_F(DriverHostTest, ConnectOpensTheDrdaLinkAndTheFirstOneBindsThePackage) {
  ASSERT_EQ(Connect(User().name, User().password), SQL_SUCCESS) << DbcDiagnostic();
  auto log = Host().Log().Conversations();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].outcome, "allocated");
  EXPECT_EQ(log[0].user, User().name);
  EXPECT_EQ(log[0].location, SystemName());
  EXPECT_EQ(log[0].mode, "QPCSUPP");
  EXPECT_EQ(CountCommands("ACCRDB"), 1);
  EXPECT_EQ(CountCommands("BGNBND"), 1);
  {
    // The block ends the lock before the driver talks to the host again.
    std::lock_guard lock(Host().Database().Mutex());
    EXPECT_NE(Host().Database().FindPackage("QIWS", "QELPACKG0"), nullptr);
  }
  EXPECT_NE(Dbc().Data()->drdaLinkHandle, 0);
  EXPECT_EQ(static_cast<CHostEngine*>(TheApp().GetEngine())->Identity().dataSourceName, kDataSource);

  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  // The end of the conversation is awaited in the host's log, not taken from the return of
  // SQLDisconnect.
  EXPECT_TRUE(WaitForEndedConversations(1));
  // The host knows the package now: the next connect only opens the link.
  ASSERT_EQ(Connect(User(1).name, User(1).password), SQL_SUCCESS) << DbcDiagnostic();
  EXPECT_EQ(Host().Log().Conversations().size(), 2u);
  EXPECT_EQ(CountCommands("ACCRDB"), 2);
  // Commands are counted over both conversations: two opens of the database but still one bind.
  EXPECT_EQ(CountCommands("BGNBND"), 1);
}

}  // namespace
