/*
 * Lets one program find another by window title, and ask it to close, through a Unix socket whose
 * path is derived from the title. A client connects, sends one line and waits for "OK"; the server
 * answers only while its owner runs HandlePending, so that must be called often enough to meet the
 * clients' timeouts. Both ends check that the peer runs as the same user before they exchange
 * data.
 */
#include "platform/WindowSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Directories.h"

namespace platform {
namespace {

constexpr std::string_view kPing = "PING\n";
constexpr std::string_view kClose = "CLOSE\n";

// Closes the descriptor on every early return; release hands it on to a longer-lived owner.
class CFd {
 public:
  explicit CFd(int fd = -1) : fd_(fd) {}
  ~CFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

bool PeerIsSameUser(int fd, pid_t* pid = nullptr) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  // The credentials come from the kernel, not from data the peer sends. The pid is filled in even
  // when the user differs, so callers must test the result first.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  if (pid) *pid = cred.pid;
  return cred.uid == ::geteuid();
}

bool FillAddress(const std::filesystem::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  const std::string& s = path.native();
  // The path must be shorter than the array, so that its NUL fits too.
  if (s.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

bool WaitFor(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  int r;
  do {
    // A signal starts the wait again with the full timeout.
    r = ::poll(&p, 1, static_cast<int>(timeout.count()));
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & events);
}

// Sends one request and reads the answer line; the peer's pid on "OK".
std::optional<pid_t> Request(std::string_view title, std::string_view request,
                             std::chrono::milliseconds timeout) {
  sockaddr_un addr{};
  std::filesystem::path path;
  try {
    path = WindowSocketPath(title);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!FillAddress(path, addr)) return std::nullopt;
  CFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return std::nullopt;
  // A socket file whose server has ended refuses the connection, so it counts as no window, just
  // like a missing file.
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return std::nullopt;
  pid_t pid = 0;
  if (!PeerIsSameUser(fd.get(), &pid)) return std::nullopt;
  if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
    return std::nullopt;
  char answer[16] = {};
  size_t got = 0;
  // The answer may arrive in pieces, so reading goes on to the line break or 15 bytes. The timeout
  // holds for each wait, not for the whole exchange.
  while (got < sizeof(answer) - 1 && WaitFor(fd.get(), POLLIN, timeout)) {
    ssize_t n = ::recv(fd.get(), answer + got, sizeof(answer) - 1 - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (std::memchr(answer, '\n', got)) break;
  }
  if (std::string_view(answer, got).substr(0, 3) != "OK\n") return std::nullopt;
  return pid;
}

}  // namespace

std::filesystem::path WindowSocketPath(std::string_view title) {
  std::string name;
  // A '/' would split the file name into directories. "My App/1" becomes "My_App_1", so titles
  // that differ only in these characters share one socket.
  for (char c : title) name += (c == '/' || c == ' ') ? '_' : c;
  return RuntimeDirectory() / (PerUserName(name) + ".window");
}

std::optional<pid_t> FindWindowByTitle(std::string_view title, std::chrono::milliseconds timeout) {
  return Request(title, kPing, timeout);
}

bool PostCloseToWindow(std::string_view title, std::chrono::milliseconds timeout) {
  // True means the program acknowledged the request, not that it has ended.
  return Request(title, kClose, timeout).has_value();
}

std::unique_ptr<CWindowSocketServer> CWindowSocketServer::Listen(std::string_view title, std::string* why) {
  auto fail = [&](std::string text) -> std::unique_ptr<CWindowSocketServer> {
    if (why) *why = std::move(text);
    return nullptr;
  };
  // This must come before the unlink below, which would otherwise take the socket name away from a
  // server that is still answering.
  if (FindWindowByTitle(title)) return fail("another window titled " + std::string(title) + " is running");
  std::filesystem::path path;
  try {
    path = WindowSocketPath(title);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  sockaddr_un addr{};
  if (!FillAddress(path, addr)) return fail("socket path too long: " + path.string());
  // The listening socket is non-blocking so that the accept loop in HandlePending ends once no
  // client is waiting.
  CFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return fail(std::strerror(errno));
  ::unlink(path.c_str());  // left by a program that ended without closing
  // bind fails if the path exists, even when nobody listens there, hence the unlink just before.
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(fd.get(), 8) != 0)
    return fail("cannot listen on " + path.string() + ": " + std::strerror(errno));
  return std::unique_ptr<CWindowSocketServer>(new CWindowSocketServer(fd.release(), path));
}

CWindowSocketServer::~CWindowSocketServer() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

// Serves all waiting connections in one call and then returns. A close request is only remembered,
// so clients queued behind it still get their answers.
bool CWindowSocketServer::HandlePending() {
  bool closeAsked = false;
  for (;;) {
    CFd client(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) break;
    // The client is closed without an answer, which its side reads as no window.
    if (!PeerIsSameUser(client.get())) continue;
    char request[16] = {};
    size_t got = 0;
    // A silent client holds up the caller for at most 500 ms per wait; its incomplete request then
    // matches neither line and gets no "OK".
    while (got < sizeof(request) - 1 && WaitFor(client.get(), POLLIN, std::chrono::milliseconds(500))) {
      ssize_t n = ::recv(client.get(), request + got, sizeof(request) - 1 - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (std::memchr(request, '\n', got)) break;
    }
    std::string_view r(request, got);
    if (r == kPing || r == kClose) {
      ::send(client.get(), "OK\n", 3, MSG_NOSIGNAL);
      if (r == kClose) closeAsked = true;
    }
  }
  return closeAsked;
}

}  // namespace platform
