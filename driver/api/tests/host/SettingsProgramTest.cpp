// The settings program started by a connect: from the driver's own directory (here the test
// program's, where a stand-in of the tests waits), once while its window exists, closed when
// the last environment goes; a program that never shows its window does not hold the connect.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Names.h"
#include "driver/api/DriverApp.h"
#include "driver/api/HandleRegistry.h"
#include "driver/api/tests/InProcessDriver.h"
#include "platform/WindowSocket.h"
#include "tests/support/DriverHostFixture.h"

namespace {

using inprocess::Diagnostic;
using inprocess::Sql;
using namespace std::chrono_literals;

class SettingsProgramTest : public testsupport::CDriverHostFixture {
 protected:
  void SetUp() override {
    CDriverHostFixture::SetUp();
    if (HasFatalFailure()) return;
    log_ = testsupport::TestDirectory() / "settings-program.log";
    std::filesystem::remove(log_);
    TheApp().GetRegistry()->SetStartedSettingsProgram(false);
    ::setenv("DVODBC_FAKE_SETTINGS_LOG", log_.c_str(), 1);
    ::setenv("DVODBC_FAKE_SETTINGS_DELAY_MS", "300", 1);
    AddDataSource("SDKDSN", {{"SDK", "1 - SDK Active"}});
    ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
  }
  void TearDown() override {
    for (SQLHDBC h : connections_) {
      SQLDisconnect(h);
      SQLFreeConnect(h);
    }
    if (henv_) SQLFreeEnv(henv_);
    // A stand-in that is still running (one that never showed its window) ends here. It is
    // not this process's child (the driver starts it detached), so it is only signalled: it
    // holds the test's output open until it ends.
    for (pid_t pid : Pids("start")) ::kill(pid, SIGTERM);
    ::unsetenv("DVODBC_TEST_SETTINGS_WAIT_MS");
    CDriverHostFixture::TearDown();
  }

  SQLRETURN Connect(const char* dsn) {
    SQLHDBC hdbc = nullptr;
    EXPECT_EQ(SQLAllocConnect(henv_, &hdbc), SQL_SUCCESS);
    connections_.push_back(hdbc);
    SQLRETURN rc =
        SQLConnect(hdbc, Sql(dsn), SQL_NTS, Sql(User().name.c_str()), SQL_NTS, Sql(User().password.c_str()), SQL_NTS);
    EXPECT_EQ(Diagnostic(nullptr, hdbc, nullptr), "");
    return rc;
  }
  // The pids of the stand-in's notes of one kind ("start", "close").
  std::vector<pid_t> Pids(const std::string& kind) const {
    std::vector<pid_t> pids;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string word;
      pid_t pid = 0;
      if (words >> word >> pid && word == kind) pids.push_back(pid);
    }
    return pids;
  }
  std::string Log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Started() const { return TheApp().GetRegistry()->StartedSettingsProgram(); }

  std::filesystem::path log_;
  SQLHENV henv_ = nullptr;
  std::vector<SQLHDBC> connections_;
};

TEST_F(SettingsProgramTest, AConnectStartsItOnceAndTheLastEnvironmentClosesIt) {
  auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(Connect("SDKDSN"), SQL_SUCCESS);
  // The connect waited for the program's window (shown after 300 ms) and half a second more.
  EXPECT_GE(std::chrono::steady_clock::now() - before, 800ms);
  ASSERT_EQ(Pids("start").size(), 1u);
  EXPECT_NE(Log().find("start " + std::to_string(Pids("start")[0]) + " --minimized\n"), std::string::npos) << Log();
  EXPECT_TRUE(platform::FindWindowByTitle(names::kSettingsWindowTitle).has_value());
  EXPECT_TRUE(Started());

  // While its window exists, further connects start nothing.
  ASSERT_EQ(Connect("SDKDSN"), SQL_SUCCESS);
  ASSERT_EQ(Connect(kDataSource), SQL_SUCCESS);
  EXPECT_EQ(Pids("start").size(), 1u);

  for (SQLHDBC h : connections_) {
    ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
  }
  connections_.clear();
  ASSERT_EQ(SQLFreeEnv(henv_), SQL_SUCCESS);
  henv_ = nullptr;
  for (int i = 0; i < 100 && Pids("close").empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Pids("close"), Pids("start"));
  EXPECT_FALSE(Started());
}

TEST_F(SettingsProgramTest, NoSdkStartsNothing) {
  ASSERT_EQ(Connect(kDataSource), SQL_SUCCESS);
  EXPECT_TRUE(Pids("start").empty());
  EXPECT_FALSE(Started());
}

TEST_F(SettingsProgramTest, AProgramThatNeverShowsItsWindowHoldsTheConnectOnlyForTheWait) {
  ::setenv("DVODBC_FAKE_SETTINGS_DELAY_MS", "never", 1);
  ::setenv("DVODBC_TEST_SETTINGS_WAIT_MS", "700", 1);
  auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(Connect("SDKDSN"), SQL_SUCCESS);
  auto took = std::chrono::steady_clock::now() - before;
  EXPECT_GE(took, 700ms);
  EXPECT_LT(took, 5s);
  EXPECT_EQ(Pids("start").size(), 1u);
  EXPECT_TRUE(Started());
}

}  // namespace
