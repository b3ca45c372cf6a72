/*
 * Turns one request into an escaped line and appends it to the file named by an environment
 * variable, which is read again at each call. Failures are swallowed, so logging cannot change a
 * request's outcome.
 */
#include "outside/vqxfer32/TransferRequestLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vqxfer {
namespace {

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      // Doubled so that a backslash followed by n in the text stays different from an escaped line
      // break.
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
}

}  // namespace

std::string RequestLogLine(const LoggedRequest& r) {
  std::string line = std::to_string(r.code) + "|" + std::to_string(r.providerKind) + "|";
  AppendEscaped(line, r.server);
  line += '|';
  AppendEscaped(line, r.user);
  line += "|" + std::to_string(r.result) + "|";
  AppendEscaped(line, r.text);
  line += '\n';
  return line;
}

void LogRequest(const LoggedRequest& request) {
  const char* path = std::getenv(kRequestLogVariable);
  if (path == nullptr || *path == '\0') return;
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  std::string line = RequestLogLine(request);
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    // An interrupted write is repeated; a partial one goes on from its first unwritten byte.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

}  // namespace vqxfer
