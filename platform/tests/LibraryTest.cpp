/*
 * Tests how Windows library and program names turn into Linux files, how a library is loaded and
 * its symbols found, and how a program is started apart from its caller. The start test gives this
 * process descriptors and signal settings that a child would normally inherit, then reads a report
 * that the started program wrote about itself. It also follows that program in /proc to see that
 * it ends and is not our child. A last test checks the process id after a fork.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Library.h"
#include "platform/Process.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

TEST(LibraryTest, WindowsNamesMapToSharedObjects) {
  struct Case { const char* in; const char* out; };
  // The extension .DLL goes in either case, the name becomes lower case, and lib and .so are put
  // around it. A name that already has that form stays as it is.
  for (Case c : {Case{"VQDRDA32.DLL", "libvqdrda32.so"}, Case{"M32APPC.dll", "libm32appc.so"},
                 Case{"WinCsv32", "libwincsv32.so"}, Case{"libfoo.so", "libfoo.so"}}) {
    EXPECT_EQ(LibraryFileName(c.in), c.out) << c.in;
  }
  EXPECT_EQ(ProgramFileName("TARVO32.EXE"), "tarvo32");
  EXPECT_EQ(ProgramFileName("tarvo32"), "tarvo32");
}

TEST(LibraryTest, LoadsFromTheLibraryDirectorySettingAndBindsByName) {
  ::setenv("DVODBC_LIBDIR", testsupport::DistDirectory().c_str(), 1);
  CLibrary lib = CLibrary::Load("DVPLATFORMPROBE.DLL", reinterpret_cast<const void*>(&LibraryFileName));
  ASSERT_TRUE(lib);
  auto* answer = lib.Entry<int()>("ProbeAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(lib.Symbol("NoSuchSymbol"), nullptr);
  ::unsetenv("DVODBC_LIBDIR");
}

// A failed load still gives a handle that can be passed on: looking up a symbol in it yields null,
// and it goes to FreeLibrary like a good one.
TEST(LibraryTest, AMissingLibraryIsAFailureHandle) {
  HMODULE h = platform::LoadLibrary("NOSUCHLIB.DLL");
  EXPECT_TRUE(IsLoadFailure(h));
  EXPECT_EQ(GetProcAddress(h, "x"), nullptr);
  FreeLibrary(h);
}

// 0 means that nothing was started, whether the name holds a path or matches no program.
TEST(LibraryTest, StartProgramRefusesPathsAndMissingPrograms) {
  EXPECT_EQ(StartProgram("../bin/sh", {}, reinterpret_cast<const void*>(&LibraryFileName)), 0);
  EXPECT_EQ(StartProgram("NOSUCHPROGRAM.EXE", {}, reinterpret_cast<const void*>(&LibraryFileName)), 0);
}

// The state letter of /proc/<pid>/stat and the parent's pid; '\0' when there is no such process.
std::pair<char, pid_t> ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return {'\0', 0};
  // The second field is the command name in parentheses, which may itself hold blanks and
  // parentheses. Searching for the last ')' copes with that: "12 (a) b) S 1" leaves "S 1".
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  char state = 0;
  pid_t parent = 0;
  rest >> state >> parent;
  return {state, parent};
}

TEST(LibraryTest, AStartedProgramGetsNothingOfTheApplicationAndLeavesNoZombie) {
  // What an application may hold: a listening socket and a pipe without close-on-exec, a
  // blocked signal and an ignored one.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left at 0, so the system picks a free one.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
  auto oldUsr2 = ::signal(SIGUSR2, SIG_IGN);

  auto report = testsupport::TestDirectory() / "process.report";
  // The settings above must be in place at this call, since a new process inherits them by
  // default. They are undone before the result is asserted, so that a failed start does not leave
  // them to later tests.
  pid_t pid = StartProgram("DVPROCESSREPORT.EXE", {report.string()}, reinterpret_cast<const void*>(&LibraryFileName));

  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::signal(SIGUSR2, oldUsr2);
  ::close(listener);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ASSERT_GT(pid, 0);

  // Waits up to 500 times 10 ms, about 5 s. The report gets its name by a rename after it is
  // written, so once it exists its text is complete.
  for (int i = 0; i < 500 && !std::filesystem::exists(report); ++i) std::this_thread::sleep_for(10ms);
  std::ifstream in(report);
  std::stringstream text;
  text << in.rdbuf();
  // A line break straight after the colon means that no descriptor above 2 was listed.
  EXPECT_NE(text.str().find("fds:\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("SigBlk:\t0000000000000000"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("SigIgn:\t0000000000000000"), std::string::npos) << text.str();

  // The program ends without anyone here waiting for it: it is not left as a zombie of ours.
  auto ended = [&] {
    // A zombie counts as ended here, because whoever adopted the program may not have reaped it
    // yet.
    auto [state, parent] = ProcessState(pid);
    return state == '\0' || state == 'Z';
  };
  for (int i = 0; i < 500 && !ended(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(ended());
  auto [state, parent] = ProcessState(pid);
  // If the process is already gone, ProcessState gives parent 0, which passes as well.
  EXPECT_NE(parent, ::getpid()) << "state " << state;
  EXPECT_FALSE(IsProcessRunning(pid));
}

}  // namespace

namespace {

TEST(ProcessTest, CachedProcessIdFollowsFork) {
  // Asking before the fork puts the parent's id in any cache, so the child would report it if the
  // cache did not notice the fork.
  EXPECT_EQ(platform::CurrentProcessId(), static_cast<std::uint32_t>(::getpid()));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    // The child compares and sends one letter, since an EXPECT that failed in its own memory would
    // not reach the parent's result.
    char ok = platform::CurrentProcessId() == static_cast<std::uint32_t>(::getpid()) ? 'y' : 'n';
    (void)!::write(fds[1], &ok, 1);
    ::_exit(0);
  }
  char ok = 0;
  EXPECT_EQ(::read(fds[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  ::waitpid(child, nullptr, 0);
}

}  // namespace
