#include "platform/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <filesystem>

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
  std::string name(windowsName);
  if (name.size() >= 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (ext == ".EXE") name.resize(name.size() - 4);
  }
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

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

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session, so the application's terminal signals do not reach it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : 0;
}

bool IsProcessRunning(pid_t pid) {
  if (pid <= 0) return false;
  int status = 0;
  pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == pid) return false;                     // our child, and it ended
  if (r == 0) return true;                        // our child, still running
  return ::kill(pid, 0) == 0 || errno == EPERM;   // not our child
}

}  // namespace platform
