/*
 * Exercises listening, finding and closing by title in three situations: no listener, a listener
 * in a forked child process, and a title whose earlier listener has just gone out of scope.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/WindowSocket.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

TEST(WindowSocketTest, NoWindowIsFoundWhenNoneListens) {
  EXPECT_FALSE(FindWindowByTitle("Nobody", 100ms));
  EXPECT_FALSE(PostCloseToWindow("Nobody", 100ms));
}

TEST(WindowSocketTest, AWindowInAnotherProcessIsFoundAndClosed) {
  // The child writes one byte once its Listen call has returned, so the parent's blocking read
  // keeps the search from running before the title can be found.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    auto server = CWindowSocketServer::Listen("Tarvo Test");
    char c = server ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    // Polls for about 5 seconds (500 turns of 10 ms). Exit code 7 means HandlePending answered
    // true, while 1 means the time ran out, so the parent can tell a close from a timeout.
    for (int i = 0; i < 500; ++i) {
      if (server->HandlePending()) ::_exit(7);
      std::this_thread::sleep_for(10ms);
    }
    ::_exit(1);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  auto pid = FindWindowByTitle("Tarvo Test");
  ASSERT_TRUE(pid);
  EXPECT_EQ(*pid, child);
  // A second instance is refused while the first answers.
  std::string why;
  EXPECT_FALSE(CWindowSocketServer::Listen("Tarvo Test", &why));
  EXPECT_TRUE(PostCloseToWindow("Tarvo Test"));
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  // Its socket is gone with it (or stale); either way nobody answers.
  EXPECT_FALSE(FindWindowByTitle("Tarvo Test", 100ms));
}

TEST(WindowSocketTest, AStaleSocketFileDoesNotBlockANewWindow) {
  {
    auto first = CWindowSocketServer::Listen("Stale");
    ASSERT_TRUE(first);
  }
  auto second = CWindowSocketServer::Listen("Stale");
  EXPECT_TRUE(second);
}

}  // namespace
