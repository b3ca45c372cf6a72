// A hand-written CCSID 037 table for the characters the tests use, independent of iconv and of
// the library, so that expected bytes are written from the code page itself.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace drdatest {

inline std::uint8_t E(char c) {
  if (c >= 'A' && c <= 'I') return static_cast<std::uint8_t>(0xC1 + (c - 'A'));
  if (c >= 'J' && c <= 'R') return static_cast<std::uint8_t>(0xD1 + (c - 'J'));
  if (c >= 'S' && c <= 'Z') return static_cast<std::uint8_t>(0xE2 + (c - 'S'));
  if (c >= 'a' && c <= 'i') return static_cast<std::uint8_t>(0x81 + (c - 'a'));
  if (c >= 'j' && c <= 'r') return static_cast<std::uint8_t>(0x91 + (c - 'j'));
  if (c >= 's' && c <= 'z') return static_cast<std::uint8_t>(0xA2 + (c - 's'));
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(0xF0 + (c - '0'));
  switch (c) {
    case ' ': return 0x40;
    case '.': return 0x4B;
    case '(': return 0x4D;
    case '+': return 0x4E;
    case '*': return 0x5C;
    case ')': return 0x5D;
    case ';': return 0x5E;
    case '-': return 0x60;
    case '/': return 0x61;
    case ',': return 0x6B;
    case '_': return 0x6D;
    case '?': return 0x6F;
    case ':': return 0x7A;
    case '#': return 0x7B;
    case '@': return 0x7C;
    case '\'': return 0x7D;
    case '=': return 0x7E;
    case '"': return 0x7F;
    case '$': return 0x5B;
    case '<': return 0x4C;
    case '>': return 0x6E;
    case '%': return 0x6C;
  }
  // An unlisted character stops the test rather than putting a substitute byte into the expected
  // data.
  throw std::invalid_argument(std::string("no CCSID 037 byte in the test table for ") + c);
}

// Gives one byte per character, so lengths taken from the text also hold for the result.
inline std::vector<std::uint8_t> E(std::string_view s) {
  std::vector<std::uint8_t> out;
  for (char c : s) out.push_back(E(c));
  return out;
}

// "RDB1" with n = 18 gives four bytes and fourteen blanks (0x40). A text longer than n is cut to
// n, so the field width always holds.
inline std::vector<std::uint8_t> EPadded(std::string_view s, std::size_t n) {
  std::vector<std::uint8_t> out = E(s);
  out.resize(n, 0x40);
  return out;
}

}  // namespace drdatest
