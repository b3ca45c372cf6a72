/*
 * Converts text between Windows-1252 and UTF-8 a character at a time, without state and without
 * reporting errors: what has no counterpart becomes '?'. Both directions share kHigh, read by
 * index on the way to UTF-8 and searched by value on the way back.
 */
#include "testhost/transfer/AnsiText.h"

#include <cstdint>

namespace testhost::transfer {
namespace {

// Windows-1252 0x80-0x9F; 0 where the code page defines nothing.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough, as the largest value in kHigh is 0x2122. 0x20AC becomes E2 82 AC.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) {
    auto b = static_cast<std::uint8_t>(c);
    // Outside 0x80-0x9F the byte is its own code point, as in Latin-1.
    char32_t cp = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
    AppendUtf8(cp == 0 ? U'?' : cp, out);
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<std::uint8_t>(utf8[i]);
    char32_t cp = b;
    std::size_t n = 1;
    // The length checks keep the reads inside the text; a sequence cut off at the end falls to the
    // last branch and gives one '?' per byte.
    if (b >= 0xC0 && b < 0xE0 && i + 1 < utf8.size()) {
      cp = (b & 0x1F) << 6 | (static_cast<std::uint8_t>(utf8[i + 1]) & 0x3F);
      n = 2;
    } else if (b >= 0xE0 && b < 0xF0 && i + 2 < utf8.size()) {
      cp = (b & 0x0F) << 12 | (static_cast<std::uint8_t>(utf8[i + 1]) & 0x3F) << 6 |
           (static_cast<std::uint8_t>(utf8[i + 2]) & 0x3F);
      n = 3;
    } else if (b >= 0x80) {
      // A four-byte sequence gives a single '?'. Its step may pass the end, which the loop
      // condition allows for.
      cp = U'?';
      n = b >= 0xF0 ? 4 : 1;
    }
    i += n;
    char mapped = '?';
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      mapped = static_cast<char>(cp);
    } else {
      for (int k = 0; k < 32; ++k)
        if (kHigh[k] == cp && cp != 0) mapped = static_cast<char>(0x80 + k);
    }
    out.push_back(mapped);
  }
  return out;
}

}  // namespace testhost::transfer
