/*
 * Extracts a quoted file name from the request, reads that file within a size limit and reduces
 * its text to one statement. Each of the three steps returns an empty optional when it cannot go
 * on, and DownloadFile then stops with 0. The result is copied out when all of it fits with its
 * terminator, so the caller gets a whole statement or an empty string, not a cut one.
 */
#include "outside/dvodbe32/DownloadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/AsciiText.h"

namespace {

constexpr off_t kMaxRequestFileBytes = 64 * 1024;

// Owns a descriptor and closes it on every way out of ReadRequestFile. It cannot be copied, since
// two owners would close the same number twice.
class CFileDescriptor {
 public:
  explicit CFileDescriptor(int fd) : fd_(fd) {}
  ~CFileDescriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  CFileDescriptor(const CFileDescriptor&) = delete;
  CFileDescriptor& operator=(const CFileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool IsWordChar(char c) { return platform::IsAsciiAlpha(c) || platform::IsAsciiDigit(c) || c == '_'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) {
    ++at;
  }
  return at;
}

// Finds FILE as a whole word in any case: PROFILE and FILE_A do not match.
bool IsFileWordAt(std::string_view text, std::size_t at) {
  static constexpr std::string_view kWord = "FILE";
  if (!platform::StartsWithIgnoringCase(text.substr(at), kWord)) {
    return false;
  }
  bool startsWord = at == 0 || !IsWordChar(text[at - 1]);
  // The prefix matched, so at + 4 is at most the size, and the index is read just when it is below
  // it.
  bool endsWord = at + kWord.size() == text.size() || !IsWordChar(text[at + kWord.size()]);
  return startsWord && endsWord;
}

// The file name of the first FILE ( '...' ) clause of the request.
std::optional<std::string> RequestFileName(std::string_view request) {
  for (std::size_t at = 0; at < request.size(); ++at) {
    if (!IsFileWordAt(request, at)) {
      continue;
    }
    std::size_t p = SkipBlanks(request, at + 4);
    if (p >= request.size() || request[p] != '(') {
      continue;
    }
    p = SkipBlanks(request, p + 1);
    if (p >= request.size() || request[p] != '\'') {
      continue;
    }
    std::string name;
    for (++p; p < request.size(); ++p) {
      if (request[p] == '\'') {
        // Two quotes in a row give one and the name goes on: 'it''s' is read as it's.
        if (p + 1 < request.size() && request[p + 1] == '\'') {
          name.push_back('\'');
          ++p;
          continue;
        }
        return name;
      }
      name.push_back(request[p]);
    }
    return std::nullopt;  // no closing quote
  }
  return std::nullopt;
}

std::optional<std::string> ReadRequestFile(const std::string& name) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the file type is checked
  // after it.
  CFileDescriptor file(open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.Get() < 0) {
    return std::nullopt;
  }
  struct stat status {};
  // The check is made on the open descriptor and not on the name, so the file checked is the file
  // read.
  if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > kMaxRequestFileBytes) {
    return std::nullopt;
  }
  std::string content;
  char chunk[4096];
  for (;;) {
    ssize_t got = read(file.Get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    content.append(chunk, static_cast<std::size_t>(got));
    if (content.size() > static_cast<std::size_t>(kMaxRequestFileBytes)) {
      return std::nullopt;  // the file grew while it was read
    }
  }
  return content;
}

// The statement of a request file: its lines without the comment lines, joined by blanks.
std::optional<std::string> StatementOf(std::string_view content) {
  // A NUL would end the C string in the output early.
  if (content.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string statement;
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    // On a last line without a line end, end is npos and substr takes all that is left.
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    std::size_t first = SkipBlanks(line, 0);
    if (first < line.size() && line[first] == '#') {
      continue;
    }
    // "SELECT A\r\n# x\r\nFROM T" becomes "SELECT A", two blanks and "FROM T": one blank from the
    // line end, one from the carriage return.
    statement.append(line);
    statement.push_back(' ');
  }
  for (char& c : statement) {
    if (c == '\r' || c == '\t') {
      c = ' ';
    }
  }
  std::size_t first = SkipBlanks(statement, 0);
  std::size_t last = statement.size();
  while (last > first && IsBlank(statement[last - 1])) {
    --last;
  }
  if (first == last) {
    return std::nullopt;
  }
  return statement.substr(first, last - first);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int DownloadFile(const char* request,
                                                                   char* output, int outputSize) {
  if (output == nullptr || outputSize <= 0) {
    return 0;
  }
  // Emptied before the first step, so each later return of 0 leaves an empty string.
  output[0] = '\0';
  if (request == nullptr) {
    return 0;
  }
  std::optional<std::string> name = RequestFileName(request);
  if (!name || name->empty()) {
    return 0;
  }
  std::optional<std::string> content = ReadRequestFile(*name);
  if (!content) {
    return 0;
  }
  std::optional<std::string> statement = StatementOf(*content);
  // With >= one byte stays free for the terminator: a statement of 10 bytes needs an outputSize of
  // 11.
  if (!statement || statement->size() >= static_cast<std::size_t>(outputSize)) {
    return 0;
  }
  std::memcpy(output, statement->data(), statement->size());
  output[statement->size()] = '\0';
  return 1;
}
