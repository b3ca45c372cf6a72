/*
 * Builds byte translation tables by passing the 256 byte values one at a time through iconv. The
 * two shared tables are built on first use and then kept; if iconv lacks the conversion they
 * throw, and a later call tries again.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <stdexcept>

namespace platform {

std::optional<ByteTable> BuildCodePageTable(const char* from, const char* to, std::uint8_t substitute) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  ByteTable table{};
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* inp = &in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof(out);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    size_t r = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // A slot is filled only when iconv succeeds, consumes the byte and writes exactly one, leaving
    // 7 of the 8 output bytes; otherwise it gets the substitute.
    bool single = r != static_cast<size_t>(-1) && inLeft == 0 && outLeft == sizeof(out) - 1;
    table[b] = single ? static_cast<std::uint8_t>(out[0]) : substitute;
  }
  ::iconv_close(cd);
  return table;
}

namespace {

ByteTable Required(const char* from, const char* to) {
  auto t = BuildCodePageTable(from, to);
  if (!t) throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  return *t;
}

}  // namespace

const ByteTable& AnsiToOemTable() {
  static const ByteTable table = Required(kAnsiCodePage, kOemCodePage);
  return table;
}

const ByteTable& OemToAnsiTable() {
  static const ByteTable table = Required(kOemCodePage, kAnsiCodePage);
  return table;
}

}  // namespace platform
