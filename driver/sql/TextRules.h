// Character classes shared by the lexer and the emit operations, looked up in one table of the
// 256 byte values. Upper-casing is platform::AsciiUpper, so that the words a statement matches
// never depend on the application's locale.
#pragma once

#include <array>
#include <cstdint>

namespace text_rules {

namespace detail {

enum : std::uint8_t { kBlank = 1, kSpecial = 2, kName = 4, kDigit = 8, kHex = 16 };

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c : {'\t', '\n', '\r', ' '}) {
    classes[c] |= kBlank;
  }
  for (int c : {'%', '(', ')', '*', '+', ',', '-', '/', ':', ';', '<', '=', '>', '?', '{', '|', '}'}) {
    classes[c] |= kSpecial;
  }
  for (int c = 'A'; c <= 'Z'; ++c) {
    classes[c] |= kName;
    classes[c + ('a' - 'A')] |= kName;
  }
  for (int c = '0'; c <= '9'; ++c) {
    classes[c] |= kName | kDigit | kHex;
  }
  for (int c = 'A'; c <= 'F'; ++c) {
    classes[c] |= kHex;
    classes[c + ('a' - 'A')] |= kHex;
  }
  for (int c : {int{'#'}, int{'$'}, int{'&'}, int{'@'}, int{'_'}, 0xA3, 0xA7, 0xC7}) {
    classes[c] |= kName;
  }
  return classes;
}

inline constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

constexpr bool Has(int c, std::uint8_t mask) {
  return c >= 0 && c < 256 && (kClasses[static_cast<std::size_t>(c)] & mask) != 0;
}

}  // namespace detail

// Tab, LF, CR and space. The end of the text (-1) counts as a blank.
constexpr bool IsBlankChar(int c) { return c == -1 || detail::Has(c, detail::kBlank); }

// % ( ) * + , - / : ; < = > ? { | }
constexpr bool IsSpecialChar(int c) { return detail::Has(c, detail::kSpecial); }

constexpr bool IsDecimalDigit(int c) { return detail::Has(c, detail::kDigit); }

constexpr bool IsHexDigit(int c) { return detail::Has(c, detail::kHex); }

// Letters, digits, # $ & @ _ and the bytes 0xA3, 0xA7 and 0xC7.
constexpr bool IsNameChar(int c) { return detail::Has(c, detail::kName); }

}  // namespace text_rules
