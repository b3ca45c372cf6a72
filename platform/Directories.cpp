/*
 * Works out the user's directories from the environment, creates them when missing, and maps
 * Windows file names into them. WindowsDirectory is the base: RuntimeDirectory and IpcDirectory
 * turn to it when XDG_RUNTIME_DIR gives nothing, and ResolveWindowsPath builds on it. No result is
 * cached, so a changed variable takes effect at the next call.
 */
#include "platform/Directories.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <stdexcept>

namespace platform {
namespace {

// An unset variable and an empty one look the same to the callers, so both fall through to the
// next choice.
std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::filesystem::path HomeDirectory() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  throw std::runtime_error("no home directory");
}

}  // namespace

void EnsurePrivateDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  // The error code is not looked at because the stat below decides: a failed creation shows up
  // there as a missing directory.
  std::filesystem::create_directories(dir, ec);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error("cannot create directory " + dir.string());
  if (st.st_uid != geteuid())
    throw std::runtime_error("directory " + dir.string() + " belongs to another user");
}

std::filesystem::path WindowsDirectory() {
  std::filesystem::path dir;
  if (std::string v = EnvOrEmpty("DVODBC_WINDIR"); !v.empty()) {
    dir = v;
  } else if (std::string xdg = EnvOrEmpty("XDG_CONFIG_HOME"); !xdg.empty()) {
    dir = std::filesystem::path(xdg) / "dvodbc";
  } else {
    dir = HomeDirectory() / ".config" / "dvodbc";
  }
  // The mode is set only on a directory made here; an existing one keeps its permissions.
  if (!std::filesystem::exists(dir)) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
  }
  return dir;
}

std::filesystem::path RuntimeDirectory() {
  if (std::string xdg = EnvOrEmpty("XDG_RUNTIME_DIR"); !xdg.empty()) {
    std::filesystem::path dir = std::filesystem::path(xdg) / "dvodbc";
    EnsurePrivateDirectory(dir);
    ::chmod(dir.c_str(), 0700);
    return dir;
  }
  return WindowsDirectory();
}

std::filesystem::path IpcDirectory() {
  std::filesystem::path dir;
  if (std::string xdg = EnvOrEmpty("XDG_RUNTIME_DIR"); !xdg.empty())
    dir = std::filesystem::path(xdg) / "dvodbc";
  else
    dir = WindowsDirectory() / "ipc";
  std::error_code ec;
  // Only the parents are made here, so that mkdir creates the last component with mode 0700 from
  // the start. EEXIST is accepted because the checks below also cover a directory that was already
  // there.
  std::filesystem::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create directory " + dir.string() + ": " + std::strerror(errno));
  struct stat st {};
  // lstat does not follow links, so a symbolic link at this path is refused even when it leads to
  // a directory.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error(dir.string() + " is not a directory");
  if (st.st_uid != ::geteuid()) throw std::runtime_error("directory " + dir.string() + " belongs to another user");
  // Mode 0700 passes; 0750 leaves 050 under the mask and is refused.
  if ((st.st_mode & 077) != 0) throw std::runtime_error("directory " + dir.string() + " is open to other users");
  return dir;
}

std::filesystem::path ModuleDirectory(const void* addressInModule) {
  Dl_info info{};
  if (dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0') {
    // The main program: dladdr names it by argv[0], which may be empty.
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
  }
  std::error_code ec;
  auto path = std::filesystem::canonical(info.dli_fname, ec);
  // A name that no longer resolves, such as a relative one after a change of working directory,
  // gives way to the program's own path.
  if (ec) path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return path.parent_path();
}

std::filesystem::path ResolveWindowsPath(std::string_view name) {
  bool windowsStyle = name.find('\\') != std::string_view::npos ||
                      (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])));
  if (!windowsStyle && !name.empty() && name.front() == '/') return std::filesystem::path(std::string(name));
  // "C:\TRACE\X.LOG" loses its drive here, is split at the separators, and ends as TRACE/X.LOG
  // under the Windows directory.
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  std::filesystem::path result = WindowsDirectory();
  std::string part;
  auto flush = [&] {
    // ".." cannot climb out of the Windows directory.
    if (!part.empty() && part != "." && part != "..") result /= part;
    part.clear();
  };
  for (char c : name) {
    if (c == '\\' || c == '/') flush();
    else part += c;
  }
  // The last component has no separator after it, so it is added here.
  flush();
  return result;
}

std::string PerUserName(std::string_view base) {
  std::string name(base);
  name += '.';
  name += std::to_string(geteuid());
  // For user 1000, base "X" gives "X.1000", and with the suffix "a/b" it gives "X.1000.a_b".
  if (std::string suffix = EnvOrEmpty("DVODBC_IPC_SUFFIX"); !suffix.empty()) {
    name += '.';
    for (char c : suffix) {
      // Keep the name a single path component.
      if (c == '/' || c == '\0') c = '_';
      name += c;
    }
  }
  return name;
}

}  // namespace platform
