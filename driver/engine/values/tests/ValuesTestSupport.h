// Helpers of the value routines' tests: byte strings written in hex, and EBCDIC text through
// the host code page the test host uses (037).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/engine/values/CopyOut.h"
#include "platform/CodePage.h"

namespace valuestest {

// "01 23 4D" as bytes.
inline std::vector<std::uint8_t> Hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::istringstream in{std::string(text)};
  std::string pair;
  while (in >> pair) bytes.push_back(static_cast<std::uint8_t>(std::strtoul(pair.c_str(), nullptr, 16)));
  return bytes;
}

inline std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text.push_back(' ');
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0x0F]);
  }
  return text;
}

inline const platform::ByteTable& EbcdicToAnsiTable() {
  static const platform::ByteTable table = *platform::BuildCodePageTable("IBM037", "CP1252");
  return table;
}

inline const platform::ByteTable& AnsiToEbcdicTable() {
  static const platform::ByteTable table = *platform::BuildCodePageTable("CP1252", "IBM037");
  return table;
}

// ANSI text as the host stores it.
inline std::vector<std::uint8_t> Ebcdic(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (char c : text) bytes.push_back(AnsiToEbcdicTable()[static_cast<std::uint8_t>(c)]);
  return bytes;
}

inline hostvalues::TextTranslator ToAnsi() { return hostvalues::TableTranslator(EbcdicToAnsiTable()); }

}  // namespace valuestest
