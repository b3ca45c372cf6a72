// The driver's conversations with the test host allow no updates: a text that would change the
// host and reached it on the driver's link is refused by the host itself. (The package bind on a
// conversation of its own, when the host refuses it on a read-only one, is tested with a DRDA
// library of the tests' own in driver/engine/tests/ReadOnlyConnectTest.cpp.)
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/tests/InProcessDriver.h"
#include "tests/support/DriverHostFixture.h"

namespace {

using inprocess::Diagnostic;
using inprocess::Sql;

class HostReadOnlyTest : public testsupport::CDriverHostFixture {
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
  SQLRETURN Connect() {
    return SQLConnect(hdbc_, Sql(kDataSource), SQL_NTS, Sql(User().name.c_str()), SQL_NTS, Sql(User().password.c_str()),
                      SQL_NTS);
  }
  CConnection& Dbc() const { return *static_cast<CConnection*>(hdbc_); }
  CHostLibraries& Libraries() const { return static_cast<CHostEngine*>(TheApp().GetEngine())->HostLibraries(); }
  // The SQLCODE the host answered to the last EXCSQLIMM of that text.
  int HostAnswer(const std::string& text) {
    int sqlcode = 1;
    for (const auto& c : Host().Log().Conversations())
      for (const auto& r : c.requests)
        if (r.name == "EXCSQLIMM" && r.statement == text) sqlcode = r.sqlcode;
    return sqlcode;
  }
  std::string CreditLimits() {
    std::lock_guard lock(Host().Database().Mutex());
    std::string limits;
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(Host().Database().Handle(), "SELECT CDTLMT FROM \"QIWS/QCUSTCDT\" ORDER BY CUSNUM", -1, &rows,
                       nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) limits += std::to_string(sqlite3_column_int(rows, 0)) + ",";
    sqlite3_finalize(rows);
    return limits;
  }

  SQLHENV henv_ = nullptr;
  SQLHDBC hdbc_ = nullptr;
};

constexpr const char* kUpdate = "UPDATE QIWS.QCUSTCDT SET CDTLMT = 0";

TEST_F(HostReadOnlyTest, TheHostRefusesAnUpdateOnTheDriversLink) {
  const std::string before = CreditLimits();
  ASSERT_EQ(Connect(), SQL_SUCCESS) << Diagnostic(nullptr, hdbc_, nullptr);
  std::int32_t rows = -1;
  EXPECT_NE(Libraries().DrdaExecDirect(Dbc().Data()->drdaLinkHandle, kUpdate, 1, &rows), 0);
  EXPECT_EQ(HostAnswer(kUpdate), -817);
  EXPECT_EQ(CreditLimits(), before);

  // The same text on a conversation that allows updates changes the file: the refusal was the
  // link's.
  std::int32_t writable = -1;
  ASSERT_EQ(Libraries().DrdaConnect(1, "", RdbName().c_str(), SystemName().c_str(), "QPCSUPP", "QTDSQL400", "QIWS",
                                    "QELPACKG0", User().name.c_str(), User().password.c_str(), &writable, kCcsid, 0,
                                    32767, 1),
            0);
  EXPECT_EQ(Libraries().DrdaExecDirect(writable, kUpdate, 1, &rows), 0);
  EXPECT_EQ(HostAnswer(kUpdate), 0);
  EXPECT_NE(CreditLimits(), before);
  Libraries().DrdaDisconnect(writable);
}

}  // namespace
