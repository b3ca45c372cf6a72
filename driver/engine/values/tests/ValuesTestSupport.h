// Helpers of the value routines' tests: byte strings written in hex, EBCDIC text through the
// host code page the test host uses (037), and application buffers with guard bytes.
#pragma once

#include <gtest/gtest.h>

#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/engine/values/CTarget.h"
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

// What a conversion left in an application buffer: the bytes up to the length written (a
// text up to its NUL), and the length output.
struct Converted {
  hostvalues::ValueStatus status;
  std::vector<std::uint8_t> bytes;
  SQLLEN length;
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// Runs convert on a target of bufferLength bytes followed by guard bytes that must stay.
template <class Convert>
Converted ConvertInto(SQLSMALLINT cType, SQLLEN bufferLength, std::size_t offset, Convert convert) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bufferLength) + 8, 0xEE);
  SQLLEN length = -99;
  const hostvalues::ConversionResult r =
      convert(hostvalues::CTarget{cType, buffer.data(), bufferLength, &length, offset});
  for (std::size_t i = static_cast<std::size_t>(bufferLength); i < buffer.size(); ++i)
    EXPECT_EQ(buffer[i], 0xEE) << "written beyond the buffer";
  Converted out{r.status, {}, length};
  if (cType == SQL_C_CHAR) {
    out.bytes.assign(buffer.begin(), std::find(buffer.begin(), buffer.end(), 0));
  } else if (length > 0 && length <= bufferLength) {
    out.bytes.assign(buffer.begin(), buffer.begin() + length);
  }
  return out;
}

template <class T>
T ValueOf(const Converted& c) {
  T v{};
  EXPECT_EQ(c.bytes.size(), sizeof(T));
  if (c.bytes.size() == sizeof(T)) std::memcpy(&v, c.bytes.data(), sizeof(T));
  return v;
}

}  // namespace valuestest
