/*
 * Runs a program to its end or its time limit and collects its output, its error text and its exit
 * code. Three pipes connect it to the caller: the input is written first and closed, then both
 * outputs are read together through poll until they end. The child is waited for on each path
 * after a successful fork, so it does not remain as a zombie. If the pipes or the fork fail, the
 * caller gets the result as it was initialised.
 */
#include "tests/support/ChildProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace testsupport {
namespace {

// Entries still at -1 were never opened, which lets the caller pass all three pairs after a
// partial failure.
void CloseBoth(int fds[2]) {
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0) ::close(fds[i]);
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
  ProgramResult result;
  if (argv.empty()) return result;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    CloseBoth(in);
    CloseBoth(out);
    CloseBoth(err);
    return result;
  }
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // These settings are made after the fork, so they do not change the test process's own
    // environment.
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (const char* preload = std::getenv("DVODBC_SANITIZER_PRELOAD"); options.foreign && preload && *preload) {
      // The C++ runtime too: a program written in C has none when the sanitizer starts, and
      // the sanitizer could not then catch the driver's exceptions.
      ::setenv("LD_PRELOAD", (std::string(preload) + " libstdc++.so.6").c_str(), 1);
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    // execv does not search PATH, so argv[0] must be a path. If it cannot be run, the child ends
    // with code 127.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (child < 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }
  // A program that does not read its input must not hold the test.
  ::signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < options.input.size();) {
    ssize_t n = ::write(in[1], options.input.data() + done, options.input.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(in[1]);

  const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  bool stopped = false;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The remaining time is cut to whole milliseconds, so less than one counts as expired.
    if (left.count() <= 0) {
      ::kill(child, SIGKILL);
      stopped = true;
      break;
    }
    int r = ::poll(fds, 2, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    // A hang-up alone does not end a stream: reading goes on until read returns nothing, so
    // buffered output is kept. The descriptor then becomes -1, which poll ignores.
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program that was stopped or died by a signal has no exit code, so the initial value stays.
  if (!stopped && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace testsupport
