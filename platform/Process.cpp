#include "platform/Process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/AsciiText.h"
#include "platform/Directories.h"

extern char** environ;

namespace platform {
namespace {

std::atomic<std::uint32_t> g_processId{0};

void RenewProcessId() { g_processId.store(static_cast<std::uint32_t>(::getpid()), std::memory_order_relaxed); }

}  // namespace

std::uint32_t CurrentProcessId() {
  std::uint32_t pid = g_processId.load(std::memory_order_relaxed);
  if (pid == 0) {
    static std::once_flag once;
    std::call_once(once, [] { ::pthread_atfork(nullptr, nullptr, &RenewProcessId); });
    RenewProcessId();
    pid = g_processId.load(std::memory_order_relaxed);
  }
  return pid;
}

std::string ProgramFileName(std::string_view windowsName) {
  if (EndsWithIgnoringCase(windowsName, ".EXE")) windowsName.remove_suffix(4);
  std::string name(windowsName);
  for (char& c : name) c = AsciiLower(c);
  return name;
}

namespace {

// What the program's launch reports back through its status pipe: one record per write, each
// written whole (they are shorter than PIPE_BUF).
struct LaunchRecord {
  char tag;  // 'P' the program's pid, 'E' the errno of a failed exec
  int value;
};

void Report(int fd, char tag, int value) {
  LaunchRecord r{tag, value};
  ssize_t n;
  do {
    n = ::write(fd, &r, sizeof r);
  } while (n < 0 && errno == EINTR);
}

// In the program's own process, before the exec: only async-signal-safe calls. Nothing of the
// application passes but its standard streams: every other descriptor is closed (listening
// sockets included), the signal mask is empty and every signal has its default action.
[[noreturn]] void ExecProgram(const char* path, char* const* argv, int statusFd, int maxFd) {
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  // Its own session, so the application's terminal signals do not reach it.
  ::setsid();
  auto closeRange = [maxFd](int from, int to) {  // [from, to]
    if (from > to) return;
    if (::close_range(static_cast<unsigned>(from), static_cast<unsigned>(to), 0) == 0) return;
    for (int fd = from; fd <= to && fd < maxFd; ++fd) ::close(fd);
  };
  closeRange(3, statusFd - 1);
  closeRange(statusFd + 1, INT_MAX);
  ::execve(path, argv, environ);
  Report(statusFd, 'E', errno);
  ::_exit(127);
}

}  // namespace

pid_t StartProgram(std::string_view windowsName, const std::vector<std::string>& args,
                   const void* anchor) {
  std::string name = ProgramFileName(windowsName);
  if (name.empty() || name.find('/') != std::string::npos) return 0;
  std::filesystem::path program = ModuleDirectory(anchor) / name;
  std::error_code ec;
  if (!std::filesystem::exists(program, ec)) return 0;

  std::vector<std::string> argvStore;
  argvStore.push_back(program.string());
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  long openMax = ::sysconf(_SC_OPEN_MAX);
  int maxFd = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;

  // The program is started by a short-lived intermediate process, which this process reaps at
  // once: the program is then nobody's child here, so it never lingers as this application's
  // zombie, and the application's own waits never meet it.
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) return 0;
  pid_t intermediate = ::fork();
  if (intermediate < 0) {
    ::close(status[0]);
    ::close(status[1]);
    return 0;
  }
  if (intermediate == 0) {
    ::close(status[0]);
    pid_t child = ::_Fork();
    if (child == 0) ExecProgram(program.c_str(), argv.data(), status[1], maxFd);
    Report(status[1], 'P', child > 0 ? child : 0);
    ::_exit(child > 0 ? 0 : 1);
  }
  ::close(status[1]);
  int rc = 0;
  while (::waitpid(intermediate, &rc, 0) < 0 && errno == EINTR) {
  }
  pid_t pid = 0;
  bool execFailed = false;
  LaunchRecord r{};
  for (;;) {
    ssize_t n = ::read(status[0], &r, sizeof r);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof r)) break;  // the end: the exec closed the last writer
    if (r.tag == 'P') pid = r.value;
    if (r.tag == 'E') execFailed = true;
  }
  ::close(status[0]);
  return execFailed ? 0 : pid;
}

bool IsProcessRunning(pid_t pid) {
  if (pid <= 0) return false;
  int status = 0;
  pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == pid) return false;  // our child, and it ended
  if (r == 0) return true;     // our child, still running
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // An ended process that its adopter has not reaped yet runs no more.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

}  // namespace platform
