/*
 * Treats a profile as a list of parsed lines that keep their stored text, so an edit leaves the
 * wording of the other lines alone. Reads parse the file anew on each call and take no lock. A
 * write takes a lock file, reads the lines again, edits the list in memory and renames a complete
 * new file over the old one, so a reader opens either the old or the new content. The
 * Windows-style calls at the end are thin wrappers that add null handling, buffer limits and
 * defaults.
 */
#include "platform/Profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/AsciiText.h"
#include "platform/Directories.h"

namespace platform {
namespace {

// One parsed line: a section header, a key line, or anything else (kept verbatim).
struct Line {
  // Other covers blank lines, ';' comments, a '[' without its ']' and text without '='.
  enum class Kind { Other, Section, Key } kind = Kind::Other;
  std::string text;  // the line as stored, without its line break
  std::string name;  // section or key name
  std::string value; // key value, trimmed and unquoted
};

// Splits at the first '=': the line a = "b=c" gives the name a and the value b=c, while text keeps
// the spaces and quotes for writing back.
Line ParseLine(std::string text) {
  Line line;
  std::string_view t = Trim(text);
  if (!t.empty() && t.front() == '[') {
    auto close = t.find(']');
    if (close != std::string_view::npos) {
      line.kind = Line::Kind::Section;
      line.name = std::string(Trim(t.substr(1, close - 1)));
    }
  } else if (!t.empty() && t.front() != ';') {
    auto eq = t.find('=');
    if (eq != std::string_view::npos) {
      line.kind = Line::Kind::Key;
      line.name = std::string(Trim(t.substr(0, eq)));
      std::string_view v = Trim(t.substr(eq + 1));
      // The length test keeps a single quote character from counting as both ends of a pair.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      line.value = std::string(v);
    }
  }
  // The move comes last because t and v are views into text; name and value have been copied out
  // by now.
  line.text = std::move(text);
  return line;
}

std::vector<Line> ReadLines(const std::filesystem::path& path) {
  std::vector<Line> lines;
  // A file that cannot be opened yields no lines, just like an empty one, which lets a write
  // create a new profile.
  std::ifstream in(path, std::ios::binary);
  std::string text;
  while (std::getline(in, text)) {
    // The '\r' is dropped here and WriteLines ends lines with '\n' alone, so a rewrite turns CRLF
    // files into LF files.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back(ParseLine(std::move(text)));
  }
  return lines;
}

// Index range [begin, end) of the lines of a section, the header included; nullopt when absent.
std::optional<std::pair<size_t, size_t>> FindSection(const std::vector<Line>& lines,
                                                     std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Line::Kind::Section && EqualIgnoringCase(lines[i].name, section)) {
      size_t end = i + 1;
      while (end < lines.size() && lines[end].kind != Line::Kind::Section) ++end;
      return std::make_pair(i, end);
    }
  }
  return std::nullopt;
}

bool HasLineBreak(std::string_view s) {
  // The explicit length 3 makes the NUL part of the search set; a plain literal would end before
  // it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool ValidSection(std::string_view s) {
  return !HasLineBreak(s) && s.find(']') == std::string_view::npos && !Trim(s).empty();
}

bool ValidKey(std::string_view k) {
  std::string_view t = Trim(k);
  // A key starting with '[' or ';' would be read back as a header or a comment, so the key could
  // not be found again.
  return !HasLineBreak(k) && !t.empty() && t.find('=') == std::string_view::npos &&
         t.front() != '[' && t.front() != ';';
}

// Serialises writers of one file across processes. The lock file is never reached through a
// link and must be a plain file of the current user; otherwise nobody writes.
class CFileWriteLock {
 public:
  explicit CFileWriteLock(const std::filesystem::path& path) {
    // The lock sits on a file of its own, ".x.ini.lock" for "x.ini", because each write replaces
    // the profile by a new file and a lock on the profile would stay with the old one.
    auto lockPath = path.parent_path() / ("." + path.filename().string() + ".lock");
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~CFileWriteLock() {
    // Closing the descriptor drops the lock. The lock file stays on disk: if it were removed, two
    // writers could hold locks on two different files of that name.
    if (fd_ >= 0) ::close(fd_);
  }
  CFileWriteLock(const CFileWriteLock&) = delete;
  CFileWriteLock& operator=(const CFileWriteLock&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool WriteLines(const std::filesystem::path& path, const std::vector<Line>& lines) {
  std::string content;
  for (const Line& l : lines) {
    content += l.text;
    content += '\n';
  }
  // A new file of a unique name (created exclusively, mode 0600), given the old file's mode,
  // then renamed over the old one: a name planted beside the file is never written through.
  std::string tmp = path.string() + ".tmpXXXXXX";
  // The temporary name extends the target's own path, so both lie in one directory, where rename
  // can replace the file in one step.
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // When the profile does not exist yet, stat fails and the new file keeps mode 0600.
  if (::stat(path.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 0777) != 0) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    // write may take only part of the content, so the loop goes on from the first byte not yet
    // written.
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data is flushed before the rename, so that after a crash the name does not stand for
  // content that never reached the disk.
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Copies a list of names into a Windows buffer: each NUL-terminated, one more NUL at the end.
DWORD CopyNameList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  // One byte holds only the closing NUL; leaving here also keeps the unsigned size - 2 below from
  // wrapping.
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  // pos never passes size - 1: every name copied left room for the list's closing NUL.
  std::size_t pos = 0;
  for (const std::string& n : names) {
    // The 2 stands for the name's own NUL and the list's. For "ab" and "cd", size 8 holds both and
    // the result is 6. With size 6, pos is 3 at "cd" and 3 + 2 + 2 exceeds 6, so one letter is
    // copied, the buffer holds ab, NUL, c, NUL, NUL, and the result is 4.
    if (pos + n.size() + 2 > size) {
      // Truncate the last string so that two NULs still fit: the Windows answer is size - 2.
      // A list that filled the buffer to size - 1 leaves no room for any of this name.
      std::size_t room = pos < size - 2 ? size - 2 - pos : 0;
      std::memcpy(buffer + pos, n.data(), room);
      buffer[size - 2] = '\0';
      buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + pos, n.data(), n.size());
    pos += n.size();
    buffer[pos++] = '\0';
  }
  // An empty list arrives here with pos 0 and gives an empty string and the result 0.
  buffer[pos] = '\0';
  return static_cast<DWORD>(pos);
}

}  // namespace

std::filesystem::path ProfilePath(std::string_view fileName) {
  std::filesystem::path p{std::string(fileName)};
  // A name with a '/' is used as it stands, so "./x.ini" is relative to the current directory.
  if (fileName.find('/') != std::string_view::npos) return p;
  return WindowsDirectory() / p;
}

std::optional<std::string> ReadProfileString(std::string_view file, std::string_view section,
                                             std::string_view key) {
  auto lines = ReadLines(ProfilePath(file));
  auto range = FindSection(lines, section);
  if (!range) return std::nullopt;
  for (size_t i = range->first + 1; i < range->second; ++i) {
    // A key present with nothing behind its '=' yields an empty string, not nullopt, so callers do
    // not fall back to their default.
    if (lines[i].kind == Line::Kind::Key && EqualIgnoringCase(lines[i].name, key)) return lines[i].value;
  }
  return std::nullopt;
}

std::vector<std::string> ReadProfileSections(std::string_view file) {
  std::vector<std::string> names;
  for (const Line& l : ReadLines(ProfilePath(file))) {
    if (l.kind != Line::Kind::Section) continue;
    bool seen = std::any_of(names.begin(), names.end(),
                            [&](const std::string& n) { return EqualIgnoringCase(n, l.name); });
    // Of names that differ only in case, the spelling met first is kept, which is also the section
    // FindSection returns.
    if (!seen) names.push_back(l.name);
  }
  return names;
}

std::vector<std::string> ReadProfileKeys(std::string_view file, std::string_view section) {
  std::vector<std::string> keys;
  auto lines = ReadLines(ProfilePath(file));
  auto range = FindSection(lines, section);
  if (!range) return keys;
  for (size_t i = range->first + 1; i < range->second; ++i) {
    // Repeated keys are listed as often as they occur, though reading a value finds only the
    // first.
    if (lines[i].kind == Line::Kind::Key) keys.push_back(lines[i].name);
  }
  return keys;
}

bool WriteProfileString(std::string_view file, std::string_view section,
                        std::optional<std::string_view> key, std::optional<std::string_view> value) {
  // Names and value are checked before the lock is taken, so a rejected call leaves no lock file
  // behind.
  if (!ValidSection(section) || (key && !ValidKey(*key)) || (value && HasLineBreak(*value)))
    return false;
  std::filesystem::path path;
  try {
    path = ProfilePath(file);
  } catch (const std::exception&) {
    return false;
  }
  CFileWriteLock lock(path);
  if (!lock.Held()) return false;
  // The lines must be read after the lock is held; otherwise a change another writer made in
  // between would be overwritten.
  auto lines = ReadLines(path);
  auto range = FindSection(lines, section);

  if (!key) {
    // Comments and blank lines inside the range go with the section. If the section is absent, the
    // lines are written back unchanged and the result tells only whether that worked.
    if (range) lines.erase(lines.begin() + range->first, lines.begin() + range->second);
    return WriteLines(path, lines);
  }
  std::string_view k = Trim(*key);
  if (range) {
    for (size_t i = range->first + 1; i < range->second; ++i) {
      if (lines[i].kind == Line::Kind::Key && EqualIgnoringCase(lines[i].name, k)) {
        // The line is rebuilt with the caller's spelling of the key, and spacing or quotes of the
        // old line are not kept.
        if (value)
          lines[i] = ParseLine(std::string(k) + "=" + std::string(*value));
        else
          lines.erase(lines.begin() + i);
        return WriteLines(path, lines);
      }
    }
    if (!value) return WriteLines(path, lines);
    // Append behind the section's last non-blank line.
    size_t at = range->second;
    while (at > range->first + 1 && Trim(lines[at - 1].text).empty()) --at;
    // With the header at 0, a key at 1, a blank at 2 and the next header at 3, at moves from 3 to
    // 2, so the new key lands above the blank line. It stops right behind the header at the
    // latest.
    lines.insert(lines.begin() + at, ParseLine(std::string(k) + "=" + std::string(*value)));
    return WriteLines(path, lines);
  }
  if (!value) return WriteLines(path, lines);
  // A new section is set off by one blank line, unless the file is empty or already ends in one.
  if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(ParseLine(""));
  lines.push_back(ParseLine("[" + std::string(Trim(section)) + "]"));
  lines.push_back(ParseLine(std::string(k) + "=" + std::string(*value)));
  return WriteLines(path, lines);
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* file) {
  if (buffer == nullptr || size == 0 || file == nullptr) return 0;
  try {
    if (section == nullptr) return CopyNameList(ReadProfileSections(file), buffer, size);
    if (key == nullptr) return CopyNameList(ReadProfileKeys(file, section), buffer, size);
    std::string value;
    if (auto v = ReadProfileString(file, section, key)) {
      value = std::move(*v);
    } else if (defaultValue != nullptr) {
      value = defaultValue;
      // For a default of blanks alone the search gives npos, and npos + 1 is 0, so the whole
      // string is erased. Leading blanks stay.
      value.erase(value.find_last_not_of(' ') + 1);
    }
    // One byte is kept for the NUL: "abcdef" with size 4 gives "abc" and the result 3.
    DWORD n = static_cast<DWORD>(std::min<size_t>(value.size(), size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return n;
  } catch (const std::exception&) {
    // An exception leaves an empty string in the buffer, not the default.
    buffer[0] = '\0';
    return 0;
  }
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file) {
  if (section == nullptr || key == nullptr || file == nullptr) return static_cast<UINT>(defaultValue);
  std::optional<std::string> v;
  try {
    v = ReadProfileString(file, section, key);
  } catch (const std::exception&) {
  }
  // The default serves only for an absent key or a failed read. A value without leading digits
  // gives 0, and "12abc" gives 12.
  if (!v) return static_cast<UINT>(defaultValue);
  std::string_view s = *v;
  bool negative = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long long n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    n = n * 10 + (s[i] - '0');
    // Clamping at each digit keeps a long run of digits from overflowing n, which stays at
    // 2147483647 once it gets there.
    if (n > INT_MAX) n = INT_MAX;
  }
  if (negative) return 0;
  return static_cast<UINT>(n);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  if (file == nullptr || section == nullptr) return FALSE;
  std::optional<std::string_view> k, v;
  // A null key or value stays nullopt, which WriteProfileString takes as a request to delete.
  if (key) k = key;
  if (value) v = value;
  return WriteProfileString(file, section, k, v) ? TRUE : FALSE;
}

}  // namespace platform
