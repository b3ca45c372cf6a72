#include "drda/TraceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "drda/AppcConversation.h"
#include "platform/AsciiText.h"
#include "platform/ByteOrder.h"

namespace drda {
namespace {

// What every trace object of the process shares.
struct CSharedTraceFile {
  std::string path;
  int fd = -1;
  int openCount = 0;
  int objects = 0;      // trace objects alive; the last one to go forgets the name
  std::string pending;  // the open block's text not yet written
  bool atLineStart = true;
};

CSharedTraceFile& Shared() {
  static CSharedTraceFile shared;
  return shared;
}

// The block's text goes out in pieces of about this size, so that a large dump never needs
// much memory.
constexpr std::size_t kFlushSize = 64 * 1024;

void Flush(CSharedTraceFile& s) {
  const char* p = s.pending.data();
  std::size_t left = s.pending.size();
  while (left > 0 && s.fd >= 0) {
    ssize_t n = ::write(s.fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a write that fails loses this piece; the trace goes on
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  s.pending.clear();
}

bool IsAsciiLetterOrDigit(std::uint8_t c) {
  return platform::IsAsciiDigit(static_cast<char>(c)) || platform::IsAsciiAlpha(static_cast<char>(c));
}

}  // namespace

namespace tracefmt {

std::string Hex(std::uint32_t value) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%04x:%04x", static_cast<unsigned>(value >> 16), static_cast<unsigned>(value & 0xFFFF));
  return b;
}

std::string ByteForm(std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {'<', kDigits[byte >> 4], kDigits[byte & 0x0F], '>'};
}

std::string Label(std::string_view field) {
  std::string s = "    ";
  s += field;
  s += ':';
  return Padded(s, kLabelWidth);
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string s(text);
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace tracefmt

CTraceFile::CTraceFile(std::string path) {
  CSharedTraceFile& s = Shared();
  s.path = std::move(path);
  s.openCount = 0;
  ++s.objects;
}

CTraceFile::~CTraceFile() {
  CSharedTraceFile& s = Shared();
  if (--s.objects > 0) return;
  if (s.fd >= 0) {
    Flush(s);
    ::close(s.fd);
    s.fd = -1;
  }
  s.openCount = 0;
  s.path.clear();
}

void CTraceFile::Open() {
  CSharedTraceFile& s = Shared();
  if (s.openCount > 0) {
    ++s.openCount;
    return;
  }
  if (s.path.empty()) return;
  // Appended at its end; never created here (the library start created it), never through a
  // link, and nothing but a regular file (a FIFO in its place would block every trace).
  int fd = ::open(s.path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  s.fd = fd;
  s.openCount = 1;
  s.pending.clear();
  s.atLineStart = true;
}

void CTraceFile::Close() {
  CSharedTraceFile& s = Shared();
  if (s.openCount == 0) return;
  if (--s.openCount > 0) return;
  EndLine();
  Flush(s);
  ::close(s.fd);
  s.fd = -1;
}

bool CTraceFile::IsOpen() { return Shared().openCount > 0; }

void CTraceFile::Write(std::string_view text) {
  CSharedTraceFile& s = Shared();
  if (s.openCount == 0 || text.empty()) return;
  try {
    s.pending.append(text);
    s.atLineStart = text.back() == '\n';
    if (s.pending.size() >= kFlushSize) Flush(s);
  } catch (...) {
    // Out of memory: this piece of the trace is lost.
  }
}

void CTraceFile::EndLine() {
  if (!Shared().atLineStart) Write("\r\n");
}

void CTraceFile::BeginContinuation() {
  EndLine();
  Write(std::string_view("                    ", tracefmt::kLabelWidth));
}

void CTraceFile::WriteByteForms(std::span<const std::uint8_t> bytes, unsigned column, unsigned wrapAt) {
  if (!IsOpen()) return;
  std::string line;
  line.reserve(80);
  for (std::uint8_t b : bytes) {
    if (column < wrapAt) {
      column += 4;
    } else {
      Write(line);
      line.clear();
      BeginContinuation();
      column = tracefmt::kLabelWidth;
    }
    line += tracefmt::ByteForm(b);
  }
  Write(line);
}

void CTraceFile::WriteHexDump(std::span<const std::uint8_t> bytes) {
  if (!IsOpen()) return;
  if (!bytes.empty()) {
    BeginContinuation();
    // As if after a label: the counter stands where the byte before the first one would start.
    WriteByteForms(bytes, tracefmt::kLabelWidth - 4, 72);
  }
  EndLine();
}

void CTraceFile::WriteEbcdicData(CAppcConversation* conversation, std::string_view label,
                                 std::span<const std::uint8_t> bytes, bool withLength) {
  if (!IsOpen()) return;
  std::span<const std::uint8_t> dumped = bytes;
  if (withLength && bytes.size() >= 2) dumped = bytes.subspan(std::min<std::size_t>(4, bytes.size()));
  // Translated before anything is written: a first translation may trace the tables it fetches.
  std::vector<std::uint8_t> text(dumped.begin(), dumped.end());
  if (conversation && !text.empty()) {
    try {
      conversation->ToAnsi(reinterpret_cast<char*>(text.data()), reinterpret_cast<const char*>(dumped.data()),
                           text.size());
    } catch (...) {
      text.assign(dumped.begin(), dumped.end());  // no table: the bytes as they came
    }
  }
  Write(label);
  if (bytes.empty()) {
    Write("-EMPTY- ");
    EndLine();
    return;
  }
  if (withLength && bytes.size() >= 2) Write("GDS Len:  " + std::to_string(platform::LoadBigEndian16(bytes.data())));
  if (!text.empty()) {
    BeginContinuation();
    unsigned column = tracefmt::kLabelWidth;
    std::string line;
    auto wrap = [&] {
      Write(line);
      line.clear();
      BeginContinuation();
      column = tracefmt::kLabelWidth;
    };
    for (std::uint8_t c : text) {
      if (IsAsciiLetterOrDigit(c)) {
        if (column % 75 == 0) wrap();
        line += static_cast<char>(c);
        column += 1;
      } else {
        if (column >= 72 || column % 75 == 0) wrap();
        line += tracefmt::ByteForm(c);
        column += 4;
      }
    }
    Write(line);
  }
  EndLine();
}

}  // namespace drda
