#include "drda/TraceHooks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/Names.h"
#include "platform/Directories.h"
#include "platform/Profile.h"

namespace drda {

namespace tracedetail {
CDrdaTrace* g_drdaTrace = nullptr;
CAppcTrace* g_appcTrace = nullptr;
}  // namespace tracedetail

namespace {

std::unique_ptr<CDrdaTrace>& OwnedDrdaTrace() {
  static std::unique_ptr<CDrdaTrace> writer;
  return writer;
}

std::unique_ptr<CAppcTrace>& OwnedAppcTrace() {
  static std::unique_ptr<CAppcTrace> writer;
  return writer;
}

constexpr char kHeaderLine[] = "---------------DRDA-TRACE---------------\r\n";
constexpr std::size_t kMaxTraceFileName = 255;

// The trace file as this process holds it while its traces run: open, with a shared lock that
// tells a library starting in another process of the user that the file is being written.
int& HeldTraceFile() {
  static int fd = -1;
  return fd;
}

void ReleaseTraceFile() {
  int& fd = HeldTraceFile();
  if (fd >= 0) ::close(fd);  // closing drops the lock
  fd = -1;
}

// Starts the trace file with its header line: anew when no other process traces into it,
// else after what that process has written (it holds the shared lock). The file holds
// statements and rows: it is the user's alone (mode 0600, also when it existed before), a link
// in its place is not followed, and anything but a regular file of the user's is left alone.
bool CreateTraceFile(const std::string& path) {
  ReleaseTraceFile();
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::fchmod(fd, 0600) == 0;
  if (ok && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ok = ::ftruncate(fd, 0) == 0;
  if (ok) ok = ::flock(fd, LOCK_SH) == 0;
  if (ok) {
    const char* p = kHeaderLine;
    std::size_t left = sizeof(kHeaderLine) - 1;
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  if (!ok) {
    ::close(fd);
    return false;
  }
  HeldTraceFile() = fd;
  return true;
}

}  // namespace

void SetTraceWriters(std::unique_ptr<CDrdaTrace> drda, std::unique_ptr<CAppcTrace> appc) {
  tracedetail::g_drdaTrace = nullptr;
  tracedetail::g_appcTrace = nullptr;
  OwnedDrdaTrace() = std::move(drda);
  OwnedAppcTrace() = std::move(appc);
  tracedetail::g_drdaTrace = OwnedDrdaTrace().get();
  tracedetail::g_appcTrace = OwnedAppcTrace().get();
}

CAppcTrace* StartTraceWriters() {
  try {
    const std::string ini(names::kVq400Ini);
    const std::string section(names::kDrdaTraceSection);
    platform::WindowsDirectory();  // no Windows directory, no trace
    const UINT appcTrace =
        platform::GetPrivateProfileInt(section.c_str(), std::string(names::kKeyAppcTrace).c_str(), 0, ini.c_str());
    const UINT drdaTrace =
        platform::GetPrivateProfileInt(section.c_str(), std::string(names::kKeyDrdaTrace).c_str(), 0, ini.c_str());
    if (appcTrace == 0 && drdaTrace == 0) return nullptr;
    std::string name = platform::ReadProfileString(ini, section, names::kKeyTraceFile).value_or("");
    if (name.empty()) name = names::kDefaultDrdaTraceFile;
    if (name.size() > kMaxTraceFileName) name.resize(kMaxTraceFileName);
    const std::string path = platform::ResolveWindowsPath(name).string();
    if (!CreateTraceFile(path)) return nullptr;
    SetTraceWriters(drdaTrace != 0 ? std::make_unique<CDrdaTrace>(path) : nullptr,
                    appcTrace != 0 ? std::make_unique<CAppcTrace>(path) : nullptr);
    return AppcTrace();
  } catch (...) {
    // A trace that cannot start leaves the library without one.
    SetTraceWriters(nullptr, nullptr);
    ReleaseTraceFile();
    return nullptr;
  }
}

void EndTraceWriters() {
  SetTraceWriters(nullptr, nullptr);
  ReleaseTraceFile();
}

}  // namespace drda
