// Connecting to the test host through the driver's own exports in the test process: the DRDA
// link opened with the data source's keys (the package bound by the first connect), closed by
// SQLDisconnect; failures with the diagnostics and boxes of SQLConnect, SQLDriverConnect and
// the connect dialog; a link that allows no updates.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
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

class DriverHostTest : public CDriverHostFixture {
 protected:
  void SetUp() override {
    CDriverHostFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
  }
  void TearDown() override {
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
    std::lock_guard lock(Host().Database().Mutex());
    EXPECT_NE(Host().Database().FindPackage("QIWS", "QELPACKG0"), nullptr);
  }
  EXPECT_NE(Dbc().Data()->drdaLinkHandle, 0);
  EXPECT_EQ(static_cast<CHostEngine*>(TheApp().GetEngine())->Identity().dataSourceName, kDataSource);

  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  EXPECT_TRUE(WaitForEndedConversations(1));
  // The host knows the package now: the next connect only opens the link.
  ASSERT_EQ(Connect(User(1).name, User(1).password), SQL_SUCCESS) << DbcDiagnostic();
  EXPECT_EQ(Host().Log().Conversations().size(), 2u);
  EXPECT_EQ(CountCommands("ACCRDB"), 2);
  EXPECT_EQ(CountCommands("BGNBND"), 1);
}

TEST_F(DriverHostTest, TheCollectionIsTheFirstLibraryOfTheDatabaseKey) {
  AddDataSource("LISTDSN", {{"Database", "QIWS,QGPL"}});
  ASSERT_EQ(Connect(User().name, User().password, "LISTDSN"), SQL_SUCCESS) << DbcDiagnostic();
  {
    std::lock_guard lock(Host().Database().Mutex());
    EXPECT_NE(Host().Database().FindPackage("QIWS", "QELPACKG0"), nullptr);
  }
  // The connection's own list stays whole.
  EXPECT_EQ(Dbc().Database(), "QIWS,QGPL");
  EXPECT_EQ(Dbc().OpenedDatabase(), "QIWS,QGPL");
}

// What goes wrong, and what SQLConnect, SQLDriverConnect without a dialog and the dialog each
// make of it: the DRDA library's code as native error, its text in the 08004 diagnostic and in
// the dialog's box.
struct ConnectFailure {
  const char* what;
  std::map<std::string, std::string> keys;  // of the data source
  const char* password;                     // empty: the right one
  int native;
  const char* text;  // DRDA_ErrorMsg's text
};

class DriverHostFailureTest : public DriverHostTest, public ::testing::WithParamInterface<ConnectFailure> {};

TEST_P(DriverHostFailureTest, EachConnectFunctionReportsItInItsWay) {
  const ConnectFailure& f = GetParam();
  AddDataSource("BADDSN", f.keys);
  std::string password = *f.password ? f.password : User().password;
  const std::string native = std::to_string(f.native);
  const std::string posted = "08004|" + native + "|Qel Software DRDA Library - Error Message: " + f.text;

  ui::UserScript script;
  script.ExpectDialog(connectdialog::kDialogId)
      .Type(connectdialog::kUserIdEdit, User().name)
      .Type(connectdialog::kPasswordEdit, password)
      .Click(IDOK)
      .Answer(IDOK)
      .Inspect([&](const ui::DialogView& v) {
        // The dialog stays open for another try, and the connection holds the host's text.
        EXPECT_EQ(v.templateId, connectdialog::kDialogId);
        EXPECT_EQ(DbcDiagnostic(), posted);
      })
      .Click(IDCANCEL);
  ui::ActiveScript user(std::move(script));

  EXPECT_EQ(Connect(User().name, password, "BADDSN"), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "S1000|" + native + "|");

  auto r = DriverConnect("DSN=BADDSN;UID=" + User().name + ";PWD=" + password, SQL_DRIVER_NOPROMPT);
  EXPECT_EQ(r.rc, SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), posted);
  EXPECT_TRUE(user.Record().messageBoxes.empty());  // no dialog, no box

  // In the dialog the box shows it; cancelling then ends the call without a diagnostic.
  r = DriverConnect("DSN=BADDSN", SQL_DRIVER_COMPLETE);
  EXPECT_EQ(r.rc, SQL_NO_DATA_FOUND);
  EXPECT_EQ(DbcDiagnostic(), "");
  ui::ScriptRecord record = user.Record();
  EXPECT_TRUE(record.errors.empty()) << record.errors.front();
  ASSERT_EQ(record.messageBoxes.size(), 1u);
  const ui::ShownMessageBox& box = record.messageBoxes[0];
  EXPECT_EQ(box.caption, "DV/ODBC_32 Driver Connection Error!");
  EXPECT_EQ(box.text,
            "Qel Software DRDA Library\r\n\nNative Error Number: " + native + "\r\n\nError Message:\r\n" + f.text);
  EXPECT_EQ(box.flags, MB_ICONEXCLAMATION);
  EXPECT_EQ(box.owner, ui::OwnerKind::Dialog);
  EXPECT_EQ(box.ownerTemplateId, connectdialog::kDialogId);
  EXPECT_FALSE(Dbc().IsConnected());

  // The same connection connects once the cause is gone.
  ASSERT_EQ(Connect(User().name, User().password), SQL_SUCCESS) << DbcDiagnostic();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DriverHostFailureTest,
    ::testing::Values(
        ConnectFailure{"WrongPassword", {}, "WRONG", 259, "User ID or Password Invalid\r\n(259) DRDA Connect Error"},
        ConnectFailure{"UnknownHostSystem",
                       {{"Server", "NOSUCHSYS"}},
                       "",
                       258,
                       "Connection error\r\n(258) DRDA Conversation Allocate Error"},
        ConnectFailure{"UnknownRdbName",
                       {{"RDBName", "NOSUCHRDB"}},
                       "",
                       259,
                       "Connection error : check Relational DB Name\r\n(259) DRDA Connect Error"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DriverHostTest, TheConnectDialogConnectsWithWhatTheUserTyped) {
  ui::UserScript script;
  script.ExpectDialog(connectdialog::kDialogId)
      .Inspect([&](const ui::DialogView& v) {
        EXPECT_EQ(v.Control(connectdialog::kDataSourceText).text, kDataSource);
        EXPECT_EQ(v.Control(connectdialog::kUserIdEdit).text, "");  // no LastUser yet
        EXPECT_EQ(v.Control(connectdialog::kDatabaseCombo).text, "QIWS");
      })
      .Type(connectdialog::kUserIdEdit, "  " + User().name + " ")
      .Type(connectdialog::kPasswordEdit, User().password)
      .Type(connectdialog::kDatabaseCombo, "qiws/qcustcdt")
      .Click(IDOK);
  {
    ui::ActiveScript user(std::move(script));
    auto r = DriverConnect(std::string("DSN=") + kDataSource, SQL_DRIVER_PROMPT);
    ASSERT_EQ(r.rc, SQL_SUCCESS) << DbcDiagnostic();
    EXPECT_EQ(r.out, "DSN=" + std::string(kDataSource) + ";UID=" + User().name + ";PWD=" + User().password +
                         ";DATABASE=QIWS.QCUSTCDT;");
    EXPECT_EQ(Host().Log().Conversations().at(0).user, User().name);
    // The wait cursor was shown around the host call and the previous one came back.
    auto cursors = user.Record().cursors;
    ASSERT_GE(cursors.size(), 2u);
    EXPECT_NE(std::find(cursors.begin(), cursors.end(), IDC_WAIT), cursors.end());
    EXPECT_NE(cursors.back(), IDC_WAIT);
  }
  // The next dialog offers the user who connected last.
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  ui::UserScript again;
  again.Inspect([&](const ui::DialogView& v) { EXPECT_EQ(v.Control(connectdialog::kUserIdEdit).text, User().name); })
      .Click(IDCANCEL);
  ui::ActiveScript second(std::move(again));
  EXPECT_EQ(DriverConnect(std::string("DSN=") + kDataSource, SQL_DRIVER_COMPLETE).rc, SQL_NO_DATA_FOUND);
}

// The driver's link allows no updates: a text that would change the host and reached it on the
// link is refused by the host itself, while a conversation that allows updates runs it. (The
// package bind on a conversation of its own, when a host will not bind on a read-only one, is
// tested with a DRDA library of the tests' own in driver/engine/tests/ReadOnlyConnectTest.cpp.)
TEST_F(DriverHostTest, TheHostRefusesAnUpdateOnTheDriversLink) {
  constexpr const char* kUpdate = "UPDATE QIWS.QCUSTCDT SET CDTLMT = 0";
  CHostLibraries& libraries = static_cast<CHostEngine*>(TheApp().GetEngine())->HostLibraries();
  auto creditLimits = [&] {
    std::lock_guard lock(Host().Database().Mutex());
    std::string limits;
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(Host().Database().Handle(), "SELECT CDTLMT FROM \"QIWS/QCUSTCDT\" ORDER BY CUSNUM", -1, &rows,
                       nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) limits += std::to_string(sqlite3_column_int(rows, 0)) + ",";
    sqlite3_finalize(rows);
    return limits;
  };
  // The SQLCODE the host answered to the last EXCSQLIMM of the update.
  auto hostAnswer = [&] {
    int sqlcode = 1;
    for (const auto& c : Host().Log().Conversations())
      for (const auto& r : c.requests)
        if (r.name == "EXCSQLIMM" && r.statement == kUpdate) sqlcode = r.sqlcode;
    return sqlcode;
  };
  const std::string before = creditLimits();
  ASSERT_EQ(Connect(User().name, User().password), SQL_SUCCESS) << DbcDiagnostic();
  std::int32_t rows = -1;
  EXPECT_NE(libraries.DrdaExecDirect(Dbc().Data()->drdaLinkHandle, kUpdate, 1, &rows), 0);
  EXPECT_EQ(hostAnswer(), -817);
  EXPECT_EQ(creditLimits(), before);

  std::int32_t writable = -1;
  ASSERT_EQ(libraries.DrdaConnect(1, "", RdbName().c_str(), SystemName().c_str(), "QPCSUPP", "QTDSQL400", "QIWS",
                                  "QELPACKG0", User().name.c_str(), User().password.c_str(), &writable, kCcsid, 0,
                                  32767, 1),
            0);
  EXPECT_EQ(libraries.DrdaExecDirect(writable, kUpdate, 1, &rows), 0);
  EXPECT_EQ(hostAnswer(), 0);
  EXPECT_NE(creditLimits(), before);
  libraries.DrdaDisconnect(writable);
}

}  // namespace
