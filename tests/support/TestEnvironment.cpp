/*
 * Gives the process a temporary directory of its own, publishes it through environment variables,
 * and removes it at the end. The paths and the owner's process id are shared file-level state that
 * IsolateProcess fills and the other functions read.
 */
#include "tests/support/TestEnvironment.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace testsupport {
namespace {

std::filesystem::path g_testDir;
std::string g_suffix;
pid_t g_owner = 0;

}  // namespace

void IsolateProcess() {
  // A second call changes nothing.
  if (!g_testDir.empty()) return;
  std::string tmpl = (std::filesystem::temp_directory_path() / "dvodbc-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl then holds the real path.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  g_testDir = tmpl;
  g_owner = ::getpid();
  g_suffix = "t" + std::to_string(g_owner);
  auto windir = g_testDir / "windows";
  auto rundir = g_testDir / "run";
  std::filesystem::create_directories(windir);
  std::filesystem::create_directories(rundir);
  std::filesystem::permissions(g_testDir, std::filesystem::perms::owner_all);
  std::filesystem::permissions(rundir, std::filesystem::perms::owner_all);
  ::setenv("DVODBC_WINDIR", windir.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", rundir.c_str(), 1);
  ::setenv("DVODBC_IPC_SUFFIX", g_suffix.c_str(), 1);
}

void CleanUpIsolation() {
  // A forked child inherits g_testDir but not the process id, so it can't delete its parent's
  // directory.
  if (g_testDir.empty() || ::getpid() != g_owner) return;
  // The exchange lock and areas live in the runtime directory's private folder: they go with it.
  std::error_code ec;
  // The error code keeps a failed removal from throwing.
  std::filesystem::remove_all(g_testDir, ec);
}

const std::filesystem::path& TestDirectory() { return g_testDir; }

std::filesystem::path DistDirectory() {
  if (const char* d = std::getenv("DVODBC_DIST_DIR"); d && *d) return d;
  return DVODBC_BUILD_DIST_DIR;
}

}  // namespace testsupport
