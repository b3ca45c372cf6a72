/*
 * Turns type names into HostColumnType values and converts column values between numbers, text and
 * the host's decimal and date forms. The fields set by Parse drive the byte lengths and descriptor
 * codes. Decimals from integers, doubles and text all pass through Fit, whose digit string the
 * Append functions encode; the Decode functions rebuild such a string and DecimalText prints it.
 * The date and time normalizers cut fields out by position with Digits and leave the range checks
 * to FormatDate and FormatTime. Bad input is answered with nullopt, and no state is kept between
 * calls.
 */
#include "testhost/data/HostTypes.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/AsciiText.h"

namespace testhost {
namespace {

// Drops blanks and tabs inside the text as well, which is why Parse compares against joined names
// such as DOUBLEPRECISION.
std::string Upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ' && c != '\t') out.push_back(platform::AsciiUpper(c));
  return out;
}

// Splits "NAME(a,b)" into the name and up to two numbers; false when malformed.
bool SplitTypeText(const std::string& s, std::string& name, std::vector<int>& args) {
  auto open = s.find('(');
  if (open == std::string::npos) {
    name = s;
    return true;
  }
  if (s.back() != ')') return false;
  name = s.substr(0, open);
  std::string inner = s.substr(open + 1, s.size() - open - 2);
  std::size_t start = 0;
  // The <= lets the loop see the empty part after a trailing comma. For "9," the second round
  // starts at 2, the size of the text, finds an empty part and fails; "()" fails the same way.
  while (start <= inner.size()) {
    auto comma = inner.find(',', start);
    std::string part = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // At most five digits, so atoi cannot overflow an int.
    if (part.empty() || part.size() > 5) return false;
    for (char c : part)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    args.push_back(std::atoi(part.c_str()));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return args.size() <= 2;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Answers -1 when a character is missing or is not a digit. Callers need no check of their own,
// because FormatDate and FormatTime reject negative fields.
int Digits(std::string_view s, std::size_t pos, std::size_t n) {
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (i >= s.size() || !IsDigit(s[i])) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

std::optional<std::string> FormatDate(int y, int m, int d) {
  // The month is tested before DaysInMonth is reached, which keeps its table index in range.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return std::string(buf);
}

std::optional<std::string> FormatTime(int h, int mi, int s) {
  // Hour 24 is valid only as 24.00.00, the end of the day.
  if (h < 0 || mi < 0 || s < 0 || h > 24 || mi > 59 || s > 59 || (h == 24 && (mi != 0 || s != 0)))
    return std::nullopt;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", h, mi, s);
  return std::string(buf);
}

// Rounds a digit string (sign separate) that carries `extra` more fraction digits than wanted.
std::string RoundDigits(std::string digits, std::size_t extra) {
  if (extra == 0) return digits;
  // The first dropped digit alone decides, which rounds half away from zero since the sign is kept
  // apart. With extra 2, "12345" becomes "123"; with extra 1, "1995" becomes "200".
  bool up = digits.size() >= extra && digits[digits.size() - extra] >= '5';
  digits.resize(digits.size() >= extra ? digits.size() - extra : 0);
  if (up) {
    std::size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        return digits;
      }
    }
    // Reached when the carry ran through every kept digit: "995" with extra 1 goes from "99" to
    // "00" and then "100". The result may be one digit longer, which Fit checks afterwards.
    digits.insert(digits.begin(), '1');
  }
  return digits;
}

// Integer digits and fraction digits as parsed text into exactly p digits with scale s.
std::optional<DecimalDigits> Fit(bool negative, std::string intPart, std::string fracPart, int p, int s) {
  std::size_t scale = static_cast<std::size_t>(s);
  std::string all;
  if (fracPart.size() > scale) {
    all = RoundDigits(intPart + fracPart, fracPart.size() - scale);
  } else {
    // A short fraction is filled up to the scale, so the point always sits s digits from the end
    // and need not be stored.
    fracPart.append(scale - fracPart.size(), '0');
    all = intPart + fracPart;
  }
  std::size_t first = all.find_first_not_of('0');
  std::size_t significant = first == std::string::npos ? 0 : all.size() - first;
  // Tested after rounding, because a carry can add a digit: 99.95 for precision 3 and scale 1
  // rounds to "1000", four digits, and is refused. Leading zeros do not count.
  if (significant > static_cast<std::size_t>(p)) return std::nullopt;
  DecimalDigits d;
  d.digits.assign(static_cast<std::size_t>(p) - significant, '0');
  if (significant) d.digits.append(all, first, std::string::npos);
  // A value that rounds to zero loses its sign, so -0.004 at scale 2 is plain zero.
  d.negative = negative && significant > 0;
  return d;
}

}  // namespace

// Parse reads these names back to an equal type when the type came from the factory functions with
// sizes Parse allows.
std::string HostColumnType::Name() const {
  switch (type) {
    case HostType::Char: return "CHAR(" + std::to_string(length) + ")";
    case HostType::Varchar: return "VARCHAR(" + std::to_string(length) + ")";
    case HostType::Decimal: return "DECIMAL(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    case HostType::Numeric: return "NUMERIC(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    case HostType::Smallint: return "SMALLINT";
    case HostType::Integer: return "INTEGER";
    case HostType::Float: return length == 4 ? "REAL" : "FLOAT";
    case HostType::Date: return "DATE";
    case HostType::Time: return "TIME";
    case HostType::Timestamp: return "TIMESTAMP";
  }
  return "";
}

std::optional<HostColumnType> HostColumnType::Parse(std::string_view text) {
  std::string name;
  std::vector<int> args;
  if (!SplitTypeText(Upper(text), name, args)) return std::nullopt;
  // Gives the default for an argument that was left out, so CHAR means CHAR(1) and DECIMAL means
  // DECIMAL(5,0).
  auto arg = [&](std::size_t i, int dflt) { return i < args.size() ? args[i] : dflt; };
  if (name == "CHAR" || name == "CHARACTER") {
    if (args.size() > 1) return std::nullopt;
    int n = arg(0, 1);
    if (n < 1 || n > kMaxCharLength) return std::nullopt;
    return Char(n);
  }
  if (name == "VARCHAR" || name == "CHARVARYING" || name == "CHARACTERVARYING") {
    if (args.size() != 1 || args[0] < 1 || args[0] > kMaxVarcharLength) return std::nullopt;
    return Varchar(args[0]);
  }
  if (name == "DECIMAL" || name == "DEC" || name == "NUMERIC" || name == "NUM") {
    int p = arg(0, 5), s = arg(1, 0);
    // The scale needs no lower bound, since SplitTypeText accepts digits only and so yields no
    // negative numbers.
    if (p < 1 || p > kMaxDecimalPrecision || s > p) return std::nullopt;
    return name[0] == 'D' ? Decimal(p, s) : Numeric(p, s);
  }
  // Of the names still to come only FLOAT takes an argument, so INTEGER(4) is refused here.
  if (!args.empty() && name != "FLOAT") return std::nullopt;
  if (name == "SMALLINT") return Smallint();
  if (name == "INTEGER" || name == "INT") return Integer();
  if (name == "FLOAT") {
    int n = arg(0, 53);
    if (n < 1 || n > 53 || args.size() > 1) return std::nullopt;
    // The argument counts binary digits: up to 24 fit the 4-byte form, 25 to 53 need 8 bytes.
    return Float(n <= 24 ? 4 : 8);
  }
  if (name == "DOUBLE" || name == "DOUBLEPRECISION") return Float(8);
  if (name == "REAL") return Float(4);
  if (name == "DATE") return Date();
  if (name == "TIME") return Time();
  if (name == "TIMESTAMP" || name == "TIMESTMP") return Timestamp();
  return std::nullopt;
}

std::uint16_t HostColumnType::ByteLength() const {
  switch (type) {
    case HostType::Char:
    case HostType::Varchar: return length;
    // Two digits to a byte plus a half byte for the sign: precision 5 takes 3 bytes, and precision
    // 4 also takes 3, with one half byte spare.
    case HostType::Decimal: return static_cast<std::uint16_t>(precision / 2 + 1);
    case HostType::Numeric: return precision;
    case HostType::Smallint: return 2;
    case HostType::Integer: return 4;
    case HostType::Float: return length;
    case HostType::Date: return 10;
    case HostType::Time: return 8;
    case HostType::Timestamp: return 26;
  }
  return 0;
}

std::uint8_t HostColumnType::DrdaType(bool nullable) const {
  std::uint8_t t = 0;
  switch (type) {
    case HostType::Integer: t = 0x02; break;
    case HostType::Smallint: t = 0x04; break;
    case HostType::Float: t = length == 4 ? 0x0C : 0x0A; break;
    case HostType::Decimal: t = 0x0E; break;
    case HostType::Numeric: t = 0x10; break;
    case HostType::Date: t = 0x20; break;
    case HostType::Time: t = 0x22; break;
    case HostType::Timestamp: t = 0x24; break;
    case HostType::Char: t = 0x30; break;
    case HostType::Varchar: t = 0x32; break;
  }
  // The base codes are all even, so setting the low bit marks a nullable type without running into
  // another code.
  return static_cast<std::uint8_t>(t | (nullable ? 1 : 0));
}

std::uint16_t HostColumnType::DescriptorLength() const {
  // Precision goes in the high byte and scale in the low one: DECIMAL(9,2) gives 0x0902.
  if (IsDecimal()) return static_cast<std::uint16_t>(precision << 8 | scale);
  return ByteLength();
}

std::int16_t HostColumnType::SqlType(bool nullable) const {
  std::int16_t t = 0;
  switch (type) {
    case HostType::Date: t = 384; break;
    case HostType::Time: t = 388; break;
    case HostType::Timestamp: t = 392; break;
    case HostType::Varchar: t = 448; break;
    case HostType::Char: t = 452; break;
    case HostType::Float: t = 480; break;
    case HostType::Decimal: t = 484; break;
    case HostType::Numeric: t = 488; break;
    case HostType::Integer: t = 496; break;
    case HostType::Smallint: t = 500; break;
  }
  return static_cast<std::int16_t>(t + (nullable ? 1 : 0));
}

std::optional<DecimalDigits> DecimalFromInteger(std::int64_t value, int precision, int scale) {
  bool negative = value < 0;
  // Negating as unsigned keeps the smallest int64 correct; its magnitude does not fit the signed
  // type.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char buf[24];
  int n = 0;
  // A do loop, so that zero still yields one digit. The digits come out lowest first and are
  // reversed below.
  do {
    buf[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  std::string intPart(std::string::size_type(n), '0');
  for (int i = 0; i < n; ++i) intPart[static_cast<std::size_t>(i)] = buf[n - 1 - i];
  // With no fraction given, Fit appends zeros: 12 for precision 5 and scale 2 becomes "01200".
  return Fit(negative, intPart, "", precision, scale);
}

std::optional<DecimalDigits> DecimalFromDouble(double value, int precision, int scale) {
  if (!std::isfinite(value)) return std::nullopt;
  double scaled = value * std::pow(10.0, scale);
  // Below this bound a double still holds each whole number exactly, so the scaled value can be
  // rounded as an integer. 12.25 at scale 1 gives 122.5, and llround makes it 123.
  if (std::fabs(scaled) < 9.0e15) {
    auto units = static_cast<std::int64_t>(std::llround(scaled));
    return DecimalFromInteger(units, precision, 0);  // the digits already include the fraction
  }
  char buf[400];
  // The buffer holds the largest double: 309 integer digits, sign, point, up to 31 fraction digits
  // and the terminator make 343 bytes. This format writes no exponent, so DecimalFromText does not
  // call back into this function.
  std::snprintf(buf, sizeof buf, "%.*f", scale, value);
  return DecimalFromText(buf, precision, scale);
}

std::optional<DecimalDigits> DecimalFromText(std::string_view text, int precision, int scale) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string intPart, fracPart;
  while (i < text.size() && IsDigit(text[i])) intPart.push_back(text[i++]);
  // A comma counts as a decimal point too, so digit grouping is not understood: "1,234" is 1.234.
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    while (i < text.size() && IsDigit(text[i])) fracPart.push_back(text[i++]);
  }
  // At least one digit is required on either side of the point; a lone sign or point is no number.
  if (intPart.empty() && fracPart.empty()) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    double v = std::strtod(std::string(text).c_str(), nullptr);
    return DecimalFromDouble(v, precision, scale);
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return std::nullopt;
  if (intPart.empty()) intPart = "0";
  return Fit(negative, intPart, fracPart, precision, scale);
}

// Digits "12345" with a negative sign give 12 34 5D, and a positive "1234" gives 01 23 4C.
void AppendPacked(const DecimalDigits& d, std::vector<std::uint8_t>& out) {
  // An even precision leaves the first nibble 0.
  std::string digits = d.digits.size() % 2 == 0 ? "0" + d.digits : d.digits;
  // The digit count is odd by now, so this loop takes whole pairs and leaves the last digit to
  // share a byte with the sign.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>((digits[i] - '0') << 4 | (digits[i + 1] - '0')));
  out.push_back(static_cast<std::uint8_t>((digits.back() - '0') << 4 | (d.negative ? 0x0D : 0x0C)));
}

void AppendZoned(const DecimalDigits& d, std::vector<std::uint8_t>& out) {
  for (std::size_t i = 0; i < d.digits.size(); ++i) {
    // Only the last digit's zone carries the sign: a negative "123" is F1 F2 D3.
    std::uint8_t zone = i + 1 == d.digits.size() && d.negative ? 0xD0 : 0xF0;
    out.push_back(static_cast<std::uint8_t>(zone | (d.digits[i] - '0')));
  }
}

std::optional<DecimalDigits> DecodePacked(std::span<const std::uint8_t> bytes, int precision) {
  if (bytes.empty() || bytes.size() != static_cast<std::size_t>(precision / 2 + 1)) return std::nullopt;
  DecimalDigits d;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int hi = bytes[i] >> 4, lo = bytes[i] & 0x0F;
    if (hi > 9) return std::nullopt;
    d.digits.push_back(static_cast<char>('0' + hi));
    if (i + 1 < bytes.size()) {
      if (lo > 9) return std::nullopt;
      d.digits.push_back(static_cast<char>('0' + lo));
    } else {
      // The last low half byte is the sign and must not be a digit.
      if (lo < 0x0A) return std::nullopt;
      d.negative = lo == 0x0B || lo == 0x0D;
    }
  }
  // An even precision has one digit position too many: precision 4 takes 3 bytes, which yield 5
  // digits, and the leading one goes.
  if (precision % 2 == 0) d.digits.erase(0, 1);
  // A negative zero becomes plain zero, as in Fit, so DecimalText does not print "-0".
  if (d.digits.find_first_not_of('0') == std::string::npos) d.negative = false;
  return d;
}

std::optional<DecimalDigits> DecodeZoned(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  DecimalDigits d;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int zone = bytes[i] >> 4, digit = bytes[i] & 0x0F;
    if (digit > 9) return std::nullopt;
    // Zones before the last byte must be F; the last one carries the sign and may be A to F or 7.
    if (i + 1 < bytes.size() ? zone != 0x0F : zone < 0x0A && zone != 0x07) return std::nullopt;
    d.digits.push_back(static_cast<char>('0' + digit));
    if (i + 1 == bytes.size()) d.negative = zone == 0x0B || zone == 0x0D || zone == 0x07;
  }
  if (d.digits.find_first_not_of('0') == std::string::npos) d.negative = false;
  return d;
}

std::string DecimalText(const DecimalDigits& d, int scale) {
  std::size_t s = static_cast<std::size_t>(scale);
  std::string digits = d.digits;
  // Makes sure one digit is left before the point: "45" at scale 2 becomes "045" and prints as
  // 0.45.
  if (digits.size() <= s) digits.insert(0, s + 1 - digits.size(), '0');
  std::string intPart = digits.substr(0, digits.size() - s);
  std::size_t first = intPart.find_first_not_of('0');
  intPart = first == std::string::npos ? "0" : intPart.substr(first);
  std::string out = d.negative ? "-" + intPart : intPart;
  if (s) out += "." + digits.substr(digits.size() - s);
  return out;
}

std::optional<std::string> NormalizeDate(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // The exact length makes the fixed positions below valid to index.
  if (t.size() != 10) return std::nullopt;
  // The separator decides the field order: dashes put the year first, slashes the month and dots
  // the day. 03/04/2020 is March 4, while 03.04.2020 is April 3.
  if (t[4] == '-' && t[7] == '-') return FormatDate(Digits(t, 0, 4), Digits(t, 5, 2), Digits(t, 8, 2));
  if (t[2] == '/' && t[5] == '/') return FormatDate(Digits(t, 6, 4), Digits(t, 0, 2), Digits(t, 3, 2));
  if (t[2] == '.' && t[5] == '.') return FormatDate(Digits(t, 6, 4), Digits(t, 3, 2), Digits(t, 0, 2));
  return std::nullopt;
}

std::optional<std::string> NormalizeTime(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // The short form hh.mm or hh:mm gets zero seconds.
  if (t.size() == 5 && (t[2] == '.' || t[2] == ':')) return FormatTime(Digits(t, 0, 2), Digits(t, 3, 2), 0);
  // Both separators must be the same character, so a mix such as 10:20.30 fails.
  if (t.size() != 8 || t[2] != t[5] || (t[2] != '.' && t[2] != ':')) return std::nullopt;
  return FormatTime(Digits(t, 0, 2), Digits(t, 3, 2), Digits(t, 6, 2));
}

std::optional<std::string> NormalizeTimestamp(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // A date alone stands for midnight at its start.
  if (t.size() == 10) {
    auto d = NormalizeDate(t);
    return d ? std::optional<std::string>(*d + "-00.00.00.000000") : std::nullopt;
  }
  if (t.size() < 19 || (t[10] != '-' && t[10] != ' ' && t[10] != 'T')) return std::nullopt;
  auto date = NormalizeDate(t.substr(0, 10));
  auto time = NormalizeTime(t.substr(11, 8));
  if (!date || !time) return std::nullopt;
  std::string fraction;
  if (t.size() > 19) {
    if (t[19] != '.' && t[19] != ',') return std::nullopt;
    fraction = std::string(t.substr(20));
    if (fraction.empty() || fraction.size() > 6) return std::nullopt;
    for (char c : fraction)
      if (!IsDigit(c)) return std::nullopt;
  }
  // Zeros go on the right because these are fraction digits: "5" is half a second, "500000". The
  // limit of six above keeps the subtraction from wrapping.
  fraction.append(6 - fraction.size(), '0');
  // Hour 24 is the very end of the day, so a fraction past it is refused.
  if ((*time)[0] == '2' && (*time)[1] == '4' && fraction != "000000") return std::nullopt;
  return *date + "-" + *time + "." + fraction;
}

std::optional<std::string> NormalizeDateTime(HostType type, std::string_view text) {
  switch (type) {
    case HostType::Date: return NormalizeDate(text);
    case HostType::Time: return NormalizeTime(text);
    case HostType::Timestamp: return NormalizeTimestamp(text);
    default: return std::nullopt;
  }
}

std::int64_t DayNumber(int year, int month, int day) {
  std::int64_t y = year - 1;
  // Whole years before this one, plus their leap days. For 2000-03-01, y is 1999: 729635 + 499 -
  // 19 + 4 = 730119, and January, February and day 1 add 31 + 29 + 1 to make 730180.
  std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day;
}

}  // namespace testhost
