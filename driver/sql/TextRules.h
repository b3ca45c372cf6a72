// Character rules shared by the lexer and the emit operations. Upper-casing is ASCII only, so
// that the words a statement matches never depend on the application's locale.
#pragma once

#include <string>
#include <string_view>

namespace text_rules {

constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

inline std::string UpperCopy(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    c = UpperAscii(c);
  }
  return upper;
}

// Tab, LF, CR and space. The end of the text (-1) counts as a blank.
constexpr bool IsBlankChar(int c) { return c == -1 || c == '\t' || c == '\n' || c == '\r' || c == ' '; }

constexpr bool IsSpecialChar(int c) {
  switch (c) {
    case '%': case '(': case ')': case '*': case '+': case ',': case '-': case '/':
    case ':': case ';': case '<': case '=': case '>': case '?': case '{': case '|': case '}':
      return true;
    default:
      return false;
  }
}

constexpr bool IsDecimalDigit(int c) { return c >= '0' && c <= '9'; }

constexpr bool IsHexDigit(int c) {
  return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Letters, digits, # $ & @ _ and the bytes 0xA3, 0xA7 and 0xC7.
constexpr bool IsNameChar(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDecimalDigit(c) || c == '#' ||
         c == '$' || c == '&' || c == '@' || c == '_' || c == 0xA3 || c == 0xA7 || c == 0xC7;
}

}  // namespace text_rules
