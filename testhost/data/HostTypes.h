// The host's column types and the forms of their values: type names as the host writes them,
// the DRDA and FD:OCA descriptions, packed and zoned decimal, and the ISO date and time texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testhost {

enum class HostType : std::uint8_t { Char, Varchar, Decimal, Numeric, Smallint, Integer, Float, Date, Time, Timestamp };

inline constexpr int kMaxDecimalPrecision = 31;
inline constexpr int kMaxCharLength = 32766;
inline constexpr int kMaxVarcharLength = 32740;

struct HostColumnType {
  HostType type = HostType::Char;
  std::uint16_t length = 1;   // characters of CHAR and VARCHAR; bytes of FLOAT (4 or 8)
  std::uint8_t precision = 0;  // DECIMAL and NUMERIC
  std::uint8_t scale = 0;

  static HostColumnType Char(int n) { return {HostType::Char, static_cast<std::uint16_t>(n), 0, 0}; }
  static HostColumnType Varchar(int n) { return {HostType::Varchar, static_cast<std::uint16_t>(n), 0, 0}; }
  static HostColumnType Decimal(int p, int s) {
    return {HostType::Decimal, 0, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s)};
  }
  static HostColumnType Numeric(int p, int s) {
    return {HostType::Numeric, 0, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s)};
  }
  static HostColumnType Smallint() { return {HostType::Smallint, 2, 0, 0}; }
  static HostColumnType Integer() { return {HostType::Integer, 4, 0, 0}; }
  static HostColumnType Float(int bytes = 8) { return {HostType::Float, static_cast<std::uint16_t>(bytes), 0, 0}; }
  static HostColumnType Date() { return {HostType::Date, 10, 0, 0}; }
  static HostColumnType Time() { return {HostType::Time, 8, 0, 0}; }
  static HostColumnType Timestamp() { return {HostType::Timestamp, 26, 0, 0}; }

  // "CHAR(10)", "DECIMAL(9,2)", "FLOAT", "REAL", ...; Parse also takes the host's synonyms
  // (CHARACTER, DEC, INT, DOUBLE, FLOAT(n), ...). Parse answers nullopt for anything else or
  // for lengths and precisions the host does not allow.
  std::string Name() const;
  static std::optional<HostColumnType> Parse(std::string_view text);

  bool IsText() const { return type == HostType::Char || type == HostType::Varchar; }
  bool IsDecimal() const { return type == HostType::Decimal || type == HostType::Numeric; }
  bool IsDateTime() const { return type == HostType::Date || type == HostType::Time || type == HostType::Timestamp; }
  bool IsVarying() const { return type == HostType::Varchar; }
  // Bytes of a value on the wire (the maximum for VARCHAR, without its length prefix).
  std::uint16_t ByteLength() const;
  // The DRDA (FD:OCA) type byte; nullable types are the odd ones.
  std::uint8_t DrdaType(bool nullable) const;
  // The length field of a descriptor: bytes, or precision and scale for the decimal types.
  std::uint16_t DescriptorLength() const;
  // The SQL type number of the SQLDA; nullable types are the odd ones.
  std::int16_t SqlType(bool nullable) const;
  bool operator==(const HostColumnType&) const = default;
};

// A decimal number as exactly `precision` digits ('0'...'9'), the last `scale` after the point.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
};

// Decimal digits of a value for a column of precision p and scale s, rounded half away from
// zero at the scale. nullopt when the value does not fit (or is not a number).
std::optional<DecimalDigits> DecimalFromInteger(std::int64_t value, int precision, int scale);
std::optional<DecimalDigits> DecimalFromDouble(double value, int precision, int scale);
std::optional<DecimalDigits> DecimalFromText(std::string_view text, int precision, int scale);

void AppendPacked(const DecimalDigits& d, std::vector<std::uint8_t>& out);  // precision/2+1 bytes
void AppendZoned(const DecimalDigits& d, std::vector<std::uint8_t>& out);   // precision bytes

// Decoding the host forms (sign nibbles B and D are negative, A, C, E, F positive; zones B, D
// and 7 negative). nullopt when a digit is not 0-9 or a sign is invalid.
std::optional<DecimalDigits> DecodePacked(std::span<const std::uint8_t> bytes, int precision);
std::optional<DecimalDigits> DecodeZoned(std::span<const std::uint8_t> bytes);
// "-123.45" with `scale` fraction digits, leading zeros dropped.
std::string DecimalText(const DecimalDigits& d, int scale);

// The host's ISO forms: yyyy-mm-dd, hh.mm.ss, yyyy-mm-dd-hh.mm.ss.ffffff. Normalize accepts
// those, the USA/EUR/JIS forms (mm/dd/yyyy, dd.mm.yyyy, hh:mm:ss) and the blank-separated
// timestamp, checks every field and answers the ISO form, or nullopt.
std::optional<std::string> NormalizeDate(std::string_view text);
std::optional<std::string> NormalizeTime(std::string_view text);
std::optional<std::string> NormalizeTimestamp(std::string_view text);
std::optional<std::string> NormalizeDateTime(HostType type, std::string_view text);
// Days since 0001-01-01 counted from 1 (the host's DAYS function) of a valid yyyy-mm-dd.
std::int64_t DayNumber(int year, int month, int day);

}  // namespace testhost
