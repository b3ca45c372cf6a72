// The API lock across processes: the driver waits for it, fails without touching the
// diagnostic when it cannot have it, and never keeps it after a call.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "common/Names.h"
#include "driver/api/DriverApp.h"
#include "platform/InterProcessLock.h"
#include "tests/support/DriverLibrary.h"

using namespace std::chrono_literals;

namespace {

// Another process that takes the lock and holds it until told to let go (or is killed).
class CLockHolder {
 public:
  CLockHolder() {
    int ready[2], go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      auto lock = platform::CInterProcessLock::Open(names::kExchangeSemaphore);
      char ok = lock->Lock(5s) ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(go[0], &c, 1);
      lock->Unlock();
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char ok = 0;
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    ::close(ready[0]);
  }
  ~CLockHolder() {
    if (pid_ > 0) Kill();
    ::close(go_);
  }
  void Release() {
    char c = 'g';
    (void)!::write(go_, &c, 1);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
};

// True when another process can take the lock at once.
bool OtherProcessGetsTheLockAtOnce() {
  pid_t child = ::fork();
  if (child == 0) {
    auto lock = platform::CInterProcessLock::Open(names::kExchangeSemaphore);
    ::_exit(lock->Lock(0ms) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class LockTest : public testing::Test {
 protected:
  testsupport::CDriverLibrary d;
};

TEST_F(LockTest, ACallWhileAnotherProcessHoldsTheLockFailsAndKeepsTheEarlierDiagnostic) {
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  SQLHDBC hdbc;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  ASSERT_EQ(d.SQLFreeEnv(henv), SQL_ERROR);  // S1010 stays on the environment
  {
    CLockHolder holder;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(d.SQLFreeEnv(henv), SQL_ERROR);
    EXPECT_EQ(d.SQLTransact(henv, nullptr, 2), SQL_ERROR);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2 * 280ms);  // DVODBC_TEST_LOCK_WAIT_MS=300, twice
    // SQLError takes no lock: the earlier diagnostic, not a new one.
    EXPECT_EQ(d.Diagnostic(henv, nullptr, nullptr), "S1010|0|[Dorvane][DV/DVODBC] Function Sequence Error");
    holder.Release();
  }
  EXPECT_EQ(d.SQLFreeConnect(hdbc), SQL_SUCCESS);
  EXPECT_EQ(d.SQLFreeEnv(henv), SQL_SUCCESS);
}

TEST_F(LockTest, AHolderKilledWithSigkillFreesTheLockAtOnce) {
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  CLockHolder holder;
  EXPECT_EQ(d.SQLTransact(henv, nullptr, SQL_COMMIT), SQL_ERROR);
  holder.Kill();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(d.SQLTransact(henv, nullptr, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms);
  EXPECT_EQ(d.SQLFreeEnv(henv), SQL_SUCCESS);
}

TEST_F(LockTest, EveryEarlyReturnReleasesTheLock) {
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  SQLHDBC hdbc;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  int bogus = 0;
  struct Case {
    const char* what;
    std::function<SQLRETURN()> call;
    SQLRETURN expected;
  };
  std::vector<Case> cases = {
      {"invalid handle", [&] { return d.SQLDisconnect(&bogus); }, SQL_INVALID_HANDLE},
      {"unowned connection", [&] { return d.SQLFreeConnect(&bogus); }, SQL_ERROR},
      {"unknown environment", [&] { return d.SQLFreeEnv(&bogus); }, SQL_ERROR},
      {"both handles null", [&] { return d.SQLTransact(nullptr, nullptr, 0); }, SQL_INVALID_HANDLE},
      {"failed check inside a core", [&] { return d.SQLFreeEnv(henv); }, SQL_ERROR},
      {"exception from a core", [&] { return d.SQLGetInfo(hdbc, SQL_DRIVER_NAME, nullptr, 0, nullptr); }, SQL_ERROR},
      {"normal end", [&] { return d.SQLTransact(henv, nullptr, SQL_COMMIT); }, SQL_SUCCESS},
      {"SQLCancel", [&] { return d.SQLCancel(&bogus); }, SQL_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_TRUE(OtherProcessGetsTheLockAtOnce()) << c.what;
  }
  d.SQLFreeConnect(hdbc);
  d.SQLFreeEnv(henv);
}

}  // namespace

namespace {

// A modal dialog of a call gives up the cross-process part of the lock while it waits: another
// process gets the lock, another thread of this process still does not; a holder that keeps the
// lock when the dialog closes makes the call fail rather than go on unlocked.
TEST(LockPauseTest, WhileADialogWaitsOtherProcessesGetTheLockButOtherThreadsDoNot) {
  // An application object of the test's own, made after the test's private directories are set.
  CHostDriverApp app;
  ASSERT_TRUE(app.IsReady());
  ASSERT_EQ(app.LockApi(), 0);
  EXPECT_FALSE(OtherProcessGetsTheLockAtOnce());
  app.PauseCrossProcessLock();
  EXPECT_TRUE(OtherProcessGetsTheLockAtOnce());
  int other = 0;
  std::thread([&] {
    other = app.LockApi();
    if (other == 0) app.UnlockApi();
  }).join();
  EXPECT_NE(other, 0);
  {
    CLockHolder holder;
    EXPECT_FALSE(app.ResumeCrossProcessLock());
    holder.Release();
  }
  EXPECT_TRUE(app.ResumeCrossProcessLock());
  EXPECT_FALSE(OtherProcessGetsTheLockAtOnce());
  app.UnlockApi();
  EXPECT_TRUE(OtherProcessGetsTheLockAtOnce());
  // A thread that holds the lock does not take it again.
  ASSERT_EQ(app.LockApi(), 0);
  EXPECT_NE(app.LockApi(), 0);
  app.UnlockApi();
}

}  // namespace
