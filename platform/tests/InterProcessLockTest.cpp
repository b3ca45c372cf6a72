/*
 * Tests a named lock that excludes both processes and threads, lives as a file in a per-user
 * directory and is released when its holder dies. CHolder forks a child that holds the lock, so
 * that a test can watch contention from outside and end the holder politely or with SIGKILL. Other
 * tests tamper with the mode, owner or name of the lock file or its directory and expect Open to
 * throw. Those that change the directory put it back before they end, because later opens depend
 * on it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <thread>

#include "platform/Directories.h"
#include "platform/InterProcessLock.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// A child process that takes the lock, reports through a pipe, and then waits to be told to go.
class CHolder {
 public:
  // Returns only after the child has reported, so the lock is already held when the test goes on.
  // The ready pipe carries the child's 'y' or 'n', the go pipe the order to leave.
  explicit CHolder(const char* name, bool unlockBeforeExit = true) {
    int ready[2], go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      auto lock = CInterProcessLock::Open(name);
      char ok = lock->Lock(1000ms) ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      // The child has its own copy of the write end, so closing the parent's end does not end this
      // read. It takes the byte from Release, or a kill.
      char c;
      (void)!::read(go[0], &c, 1);
      // _exit runs no destructors and no exit handlers of the test runner. With false the child
      // therefore ends without having unlocked.
      if (unlockBeforeExit) lock->Unlock();
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char ok = 0;
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ok, 'y');
  }
  void Release() {
    char c = 'g';
    (void)!::write(go_, &c, 1);
    // Waiting for the child's end means that its Unlock has already happened when Release returns.
    Wait();
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  ~CHolder() {
    // After Release or Kill the pid is -1, so the destructor does not signal a process that was
    // already reaped and whose number may be in use again.
    if (pid_ > 0) Kill();
    ::close(go_);
  }

 private:
  void Wait() {
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int go_ = -1;
};

// A timeout of 0ms takes the lock only if it is free at that moment, so the second Lock shows that
// Unlock really gave it up.
TEST(InterProcessLockTest, UncontendedLockAndUnlock) {
  auto lock = CInterProcessLock::Open("LockBasic");
  ASSERT_TRUE(lock->Lock(0ms));
  lock->Unlock();
  ASSERT_TRUE(lock->Lock(0ms));
  lock->Unlock();
}

TEST(InterProcessLockTest, ObjectIsPrivateToTheUser) {
  auto lock = CInterProcessLock::Open("LockMode");
  struct stat st {};
  ASSERT_EQ(::stat(lock->ObjectPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(lock->ObjectPath().parent_path(), IpcDirectory());
  // A test's objects live in its private directory and go with it.
  EXPECT_EQ(lock->ObjectPath().string().rfind(testsupport::TestDirectory().string() + "/", 0), 0u);
  ASSERT_EQ(::stat(IpcDirectory().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(lock->ObjectPath().filename().string().find(std::to_string(::geteuid())), std::string::npos);
}

// Open throws on a wrong mode and does not repair it. With the directory back at 0700 the same
// name opens, which shows that the directory alone was the reason for the refusal.
TEST(InterProcessLockTest, ALockWithAWrongModeOrInAnOpenDirectoryIsRefused) {
  auto lock = CInterProcessLock::Open("LockWrongMode");
  ASSERT_EQ(::chmod(lock->ObjectPath().c_str(), 0666), 0);
  EXPECT_THROW(CInterProcessLock::Open("LockWrongMode"), std::system_error);
  auto dir = IpcDirectory();
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  EXPECT_THROW(CInterProcessLock::Open("LockOpenDirectory"), std::system_error);
  ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
  EXPECT_NO_THROW(CInterProcessLock::Open("LockOpenDirectory"));
}

// The link points at a name that does not exist. An open that followed it and created the file
// would make the target appear, which the last check would notice.
TEST(InterProcessLockTest, ALinkInPlaceOfTheLockIsNotFollowed) {
  auto target = IpcDirectory() / "elsewhere";
  auto path = IpcDirectory() / PerUserName("LockLinked");
  std::filesystem::create_symlink(target, path);
  EXPECT_THROW(CInterProcessLock::Open("LockLinked"), std::system_error);
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(InterProcessLockTest, NoOtherUserCanTakeTheNameFirst) {
  // What another local user could create first in the world-writable shared-memory directory.
  std::string planted = "/dev/shm/" + PerUserName("LockPlanted");
  // O_EXCL makes the test fail when the name is already there. The mode given here is reduced by
  // the umask, so fchmod sets 0666 afterwards.
  int fd = ::open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ::fchmod(fd, 0666);
  ::close(fd);
  // Only root can give the file to another user. Without root it stays our own, and the test
  // covers just the occupied name.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
  }
  std::unique_ptr<CInterProcessLock> lock;
  // Not an ASSERT, so that the planted file is unlinked even when Open throws.
  EXPECT_NO_THROW(lock = CInterProcessLock::Open("LockPlanted"));
  ::unlink(planted.c_str());
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->Lock(0ms));
  lock->Unlock();
}

TEST(InterProcessLockTest, ADirectoryOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
  auto dir = IpcDirectory();
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  EXPECT_THROW(CInterProcessLock::Open("LockForeignDirectory"), std::system_error);
  // Given back before the test ends, or later opens in this directory would be refused too.
  ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
}

TEST(InterProcessLockTest, AnotherProcessHoldingItMakesTheTimedWaitFail) {
  CHolder holder("LockTimed");
  auto lock = CInterProcessLock::Open("LockTimed");
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(lock->Lock(200ms));
  // The bound is 10 ms below the timeout, which leaves some slack in the measurement but still
  // proves that Lock waited.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);
  holder.Release();
  EXPECT_TRUE(lock->Lock(0ms));
  lock->Unlock();
}

TEST(InterProcessLockTest, AHolderKilledWithSigkillReleasesItAtOnce) {
  auto lock = CInterProcessLock::Open("LockKilled");
  CHolder holder("LockKilled", false);
  std::atomic<bool> got{false};
  // The waiter may wait 10 s but must have the lock within 2 s of the kill, so success by then
  // comes from the holder's death and not from the end of the timeout.
  std::thread waiter([&] { got = lock->Lock(10s); });
  // Gives the waiter time to block while the child still holds the lock.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(got);
  auto killedAt = std::chrono::steady_clock::now();
  holder.Kill();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_LT(std::chrono::steady_clock::now() - killedAt, 2s);
  lock->Unlock();
  // The lock stays usable after the take-over.
  EXPECT_TRUE(lock->Lock(0ms));
  lock->Unlock();
}

TEST(InterProcessLockTest, ThreadsOfOneProcessExcludeEachOther) {
  auto lock = CInterProcessLock::Open("LockThreads");
  ASSERT_TRUE(lock->Lock(0ms));
  // Starts as true, so a false afterwards was written by the thread. A plain bool is enough
  // because it is read only after join.
  bool other = true;
  std::thread t([&] { other = lock->Lock(100ms); });
  t.join();
  EXPECT_FALSE(other);
  lock->Unlock();
  std::thread t2([&] {
    other = lock->Lock(100ms);
    if (other) lock->Unlock();
  });
  t2.join();
  EXPECT_TRUE(other);
}

TEST(InterProcessLockTest, TakingItTwiceOnOneThreadFails) {
  auto lock = CInterProcessLock::Open("LockTwice");
  ASSERT_TRUE(lock->Lock(0ms));
  // The lock does not nest: the holder's second Lock times out like anyone else's, and a single
  // Unlock ends the first.
  EXPECT_FALSE(lock->Lock(50ms));
  lock->Unlock();
}

TEST(InterProcessLockTest, ConcurrentFirstOpensShareOneObjectAndExcludeEachOther) {
  const char* name = "LockRace";
  // A counter that every child increments non-atomically while it holds the lock.
  auto* counter = static_cast<volatile long*>(
      ::mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  // The shared mapping stays common to parent and children across fork; with a private one each
  // child would count in its own copy and the parent would still see 0.
  ASSERT_NE(counter, MAP_FAILED);
  *counter = 0;
  std::vector<pid_t> children;
  for (int i = 0; i < 8; ++i) {
    pid_t p = ::fork();
    if (p == 0) {
      // The parent has not opened the name, so the eight children race to create the object.
      auto lock = CInterProcessLock::Open(name);
      for (int k = 0; k < 200; ++k) {
        if (!lock->Lock(5s)) ::_exit(1);
        long v = *counter;
        // In every sixteenth round, yielding between the load and the store gives another child
        // the chance to run there. If the lock failed to exclude it, one increment would be lost.
        if (k % 16 == 0) std::this_thread::yield();
        *counter = v + 1;
        lock->Unlock();
      }
      ::_exit(0);
    }
    children.push_back(p);
  }
  for (pid_t p : children) {
    int status = 0;
    ::waitpid(p, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Any lost update leaves the counter below 1600.
  EXPECT_EQ(*counter, 8 * 200);
  ::munmap(const_cast<long*>(counter), sizeof(long));
}

}  // namespace
