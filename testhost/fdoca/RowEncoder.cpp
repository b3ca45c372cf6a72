#include "testhost/fdoca/RowEncoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#include "testhost/store/SqlError.h"

namespace testhost::fdoca {
namespace {

constexpr std::int64_t kPowers[19] = {1LL,
                                      10LL,
                                      100LL,
                                      1000LL,
                                      10000LL,
                                      100000LL,
                                      1000000LL,
                                      10000000LL,
                                      100000000LL,
                                      1000000000LL,
                                      10000000000LL,
                                      100000000000LL,
                                      1000000000000LL,
                                      10000000000000LL,
                                      100000000000000LL,
                                      1000000000000000LL,
                                      10000000000000000LL,
                                      100000000000000000LL,
                                      1000000000000000000LL};

// A double rounded half away from zero, as std::llround does; exact for |x| < 2^53, where the
// fraction x - trunc(x) is.
std::int64_t RoundHalfAway(double x) {
  auto whole = static_cast<std::int64_t>(x);
  double fraction = x - static_cast<double>(whole);
  return fraction >= 0.5 ? whole + 1 : fraction <= -0.5 ? whole - 1 : whole;
}

// Scaled units (value * 10^scale) of a stored number when they fit 18 digits.
bool ScaledUnits(sqlite3_value* s, int type, int precision, int scale, std::int64_t& units) {
  if (precision > 18) return false;
  if (type == SQLITE_INTEGER) {
    std::int64_t v = sqlite3_value_int64(s);
    std::int64_t limit = kPowers[precision - scale];
    if (v >= limit || v <= -limit) return false;
    units = v * kPowers[scale];
    return true;
  }
  if (type == SQLITE_FLOAT) {
    double scaled = sqlite3_value_double(s) * static_cast<double>(kPowers[scale]);
    if (!(scaled < 9.0e15 && scaled > -9.0e15)) return false;
    units = RoundHalfAway(scaled);
    return units < kPowers[precision] && units > -kPowers[precision];
  }
  return false;
}

// The writers below put a value into memory the caller has sized with the row's bound.
std::uint8_t* Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
  return p + 2;
}
std::uint8_t* Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
  return p + 4;
}
std::uint8_t* Put64(std::uint8_t* p, std::uint64_t v) {
  return Put32(Put32(p, static_cast<std::uint32_t>(v >> 32)), static_cast<std::uint32_t>(v));
}

// Two decimal digits (0-99) as one packed byte, and as two zoned bytes.
constexpr auto kPackedPairs = [] {
  std::array<std::uint8_t, 100> t{};
  for (int d = 0; d < 100; ++d) t[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>((d / 10) << 4 | d % 10);
  return t;
}();
constexpr auto kZonedPairs = [] {
  std::array<std::array<std::uint8_t, 2>, 100> t{};
  for (int d = 0; d < 100; ++d)
    t[static_cast<std::size_t>(d)] = {static_cast<std::uint8_t>(0xF0 | d / 10),
                                      static_cast<std::uint8_t>(0xF0 | d % 10)};
  return t;
}();

std::uint8_t* PutPackedUnits(std::int64_t units, int precision, std::uint8_t* p) {
  bool negative = units < 0;
  std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::size_t n = static_cast<std::size_t>(precision / 2 + 1);
  p[n - 1] = static_cast<std::uint8_t>((m % 10) << 4 | (negative ? 0x0D : 0x0C));
  m /= 10;
  for (std::size_t k = n - 1; k > 0; --k) {
    p[k - 1] = kPackedPairs[m % 100];
    m /= 100;
  }
  return p + n;
}

std::uint8_t* PutZonedUnits(std::int64_t units, int precision, std::uint8_t* p) {
  bool negative = units < 0;
  std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::size_t n = static_cast<std::size_t>(precision);
  std::size_t k = n;
  for (; k >= 2; k -= 2) {
    std::memcpy(p + k - 2, kZonedPairs[m % 100].data(), 2);
    m /= 100;
  }
  if (k) p[0] = static_cast<std::uint8_t>(0xF0 | m % 10);
  if (negative) p[n - 1] = static_cast<std::uint8_t>(0xD0 | (p[n - 1] & 0x0F));
  return p + n;
}

std::string_view ValueText(sqlite3_value* s) {
  auto p = reinterpret_cast<const char*>(sqlite3_value_text(s));
  return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(s))) : std::string_view();
}

// The length and separators of the host's form of a date, time or timestamp.
bool HostShape(HostType t, std::string_view v) {
  switch (t) {
    case HostType::Date: return v.size() == 10 && v[4] == '-' && v[7] == '-';
    case HostType::Time: return v.size() == 8 && v[2] == '.' && v[5] == '.';
    case HostType::Timestamp: return v.size() == 26 && v[10] == '-' && v[13] == '.' && v[19] == '.';
    default: return false;
  }
}

// The digit places of a date, time or timestamp in the host's form, read as eight-byte words
// (the last one overlapping the one before when the length is not a multiple of eight).
struct DigitForm {
  std::size_t words = 0;
  std::array<std::size_t, 4> wordAt{};
  std::array<std::uint64_t, 4> otherBytes{};  // 0xFF in each byte of a word that is not a digit place
  std::size_t others = 0;
  std::array<std::size_t, 6> otherAt{};
};

// form: '0' for each digit place, the separators in theirs ("0000-00-00").
constexpr DigitForm DigitFormOf(std::string_view form) {
  DigitForm f;
  for (std::size_t at = 0; at < form.size(); at += 8) {
    const std::size_t word = std::min(at, form.size() - 8);
    std::array<std::uint8_t, 8> mask{};
    for (std::size_t k = 0; k < 8; ++k) mask[k] = form[word + k] == '0' ? 0x00 : 0xFF;
    f.wordAt[f.words] = word;
    f.otherBytes[f.words++] = std::bit_cast<std::uint64_t>(mask);
  }
  for (std::size_t i = 0; i < form.size(); ++i)
    if (form[i] != '0') f.otherAt[f.others++] = i;
  return f;
}

constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;

// Whether every byte of a word is an ASCII digit: its high nibble is 3, and stays 3 when 6 is
// added (a carry out of a byte that is no digit can make a digit fail, never another byte pass).
constexpr bool AllDigits(std::uint64_t w) {
  constexpr std::uint64_t high = 0xF0 * kEachByte, three = 0x30 * kEachByte;
  return (w & high) == three && ((w + 0x06 * kEachByte) & high) == three;
}

// A date, time or timestamp text of the form's length written eight characters at a time: the
// EBCDIC pages keep the digits at F0-F9, so a word of ASCII digits becomes EBCDIC by adding C0 to
// each byte; the other places go through the page. False (the bytes from out on of no use) when
// a digit place holds no digit or another place no ASCII character.
template <DigitForm F>
bool PutDigitForm(std::string_view v, const CHostCodePage& page, std::uint8_t* out) {
  bool digits = true;
#pragma GCC unroll 4
  for (std::size_t k = 0; k < F.words; ++k) {
    std::uint64_t w;
    std::memcpy(&w, v.data() + F.wordAt[k], sizeof w);
    // The other places count as the digit 0 while the word is checked and converted.
    w = (w & ~F.otherBytes[k]) | (0x30 * kEachByte & F.otherBytes[k]);
    digits = digits && AllDigits(w);
    w += 0xC0 * kEachByte;
    std::memcpy(out + F.wordAt[k], &w, sizeof w);
  }
  unsigned char ascii = 0;
#pragma GCC unroll 6
  for (std::size_t k = 0; k < F.others; ++k) {
    const auto c = static_cast<unsigned char>(v[F.otherAt[k]]);
    ascii |= c;
    out[F.otherAt[k]] = page.Ebcdic(c);
  }
  return digits && ascii < 0x80;
}

bool PutDigitForm(HostType t, std::string_view v, const CHostCodePage& page, std::uint8_t* out) {
  switch (t) {
    case HostType::Date: return PutDigitForm<DigitFormOf("0000-00-00")>(v, page, out);
    case HostType::Time: return PutDigitForm<DigitFormOf("00.00.00")>(v, page, out);
    case HostType::Timestamp: return PutDigitForm<DigitFormOf("0000-00-00-00.00.00.000000")>(v, page, out);
    default: return false;
  }
}

// The rare cases, kept out of the row loop.
[[noreturn, gnu::noinline]] void ThrowNullNotAllowed(const std::string& column) {
  throw sqlcodes::NullNotAllowed(column);
}
[[noreturn, gnu::noinline]] void ThrowConversion(const std::string& column) { throw sqlcodes::Conversion(column); }

// A decimal value beyond 18 digits, or one stored as text.
[[gnu::noinline]] std::uint8_t* PutDecimalDigits(sqlite3_value* s, int type, HostType host, int precision, int scale,
                                                 const std::string& column, std::uint8_t* p) {
  std::optional<DecimalDigits> d;
  if (type == SQLITE_INTEGER)
    d = DecimalFromInteger(sqlite3_value_int64(s), precision, scale);
  else if (type == SQLITE_FLOAT)
    d = DecimalFromDouble(sqlite3_value_double(s), precision, scale);
  else
    d = DecimalFromText(ValueText(s), precision, scale);
  if (!d) ThrowConversion(column);
  std::vector<std::uint8_t> bytes;
  if (host == HostType::Decimal)
    AppendPacked(*d, bytes);
  else
    AppendZoned(*d, bytes);
  std::memcpy(p, bytes.data(), bytes.size());
  return p + bytes.size();
}

// A date, time or timestamp that storage does not hold in the host's form.
[[gnu::noinline]] std::uint8_t* PutNormalizedDateTime(std::string_view v, HostType host, std::size_t length,
                                                      const std::string& column, const CHostCodePage& page,
                                                      std::uint8_t* p) {
  auto n = NormalizeDateTime(host, v);
  if (!n) throw sqlcodes::DateTimeValue(column);
  return page.WriteEbcdic(*n, p, length);
}

// The most bytes a value of the column takes in a row, its null indicator included.
std::size_t MaxValueBytes(const ResultColumn& c) {
  const HostColumnType& t = c.type;
  std::size_t n = t.type == HostType::Varchar ? 2u + t.length : t.ByteLength();
  return n + (c.nullable ? 1 : 0);
}

}  // namespace

CRowEncoder::CRowEncoder(const std::vector<ResultColumn>& columns, const CHostCodePage& page) : page_(&page) {
  columns_.reserve(columns.size());
  for (const ResultColumn& c : columns) {
    const HostColumnType& t = c.type;
    std::uint16_t length = t.IsText() || t.type == HostType::Float ? t.length : t.ByteLength();
    columns_.push_back({t.type, c.nullable, length, t.precision, t.scale, &c.name});
    bound_ += MaxValueBytes(c);
  }
  for (int d = 0; d < 10; ++d)
    if (page.Ebcdic(static_cast<unsigned char>('0' + d)) != 0xF0 + d) zonedDigits_ = false;
}

std::uint8_t* CRowEncoder::Write(sqlite3_stmt* stmt, std::uint8_t* p) const {
  const CHostCodePage& page = *page_;
  *p++ = 0xFF;  // no SQLCA
  *p++ = 0x00;  // the data group follows
  int index = 0;
  for (const Column& c : columns_) {
    sqlite3_value* s = sqlite3_column_value(stmt, index++);
    const int type = sqlite3_value_type(s);
    if (type == SQLITE_NULL) {
      if (!c.nullable) ThrowNullNotAllowed(*c.name);
      *p++ = 0xFF;
      continue;
    }
    if (c.nullable) *p++ = 0x00;
    switch (c.type) {
      case HostType::Char: p = page.WriteEbcdicPadded(ValueText(s), p, c.length); break;
      case HostType::Varchar: {
        std::uint8_t* end = page.WriteEbcdic(ValueText(s), p + 2, c.length);
        Put16(p, static_cast<std::uint16_t>(end - p - 2));
        p = end;
        break;
      }
      case HostType::Integer:
      case HostType::Smallint: {
        std::int64_t v = 0;
        if (type == SQLITE_FLOAT) {
          // Truncated toward zero; a double beyond 64 bits (or NaN) fits neither type.
          double d = sqlite3_value_double(s);
          if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) ThrowConversion(*c.name);
          v = static_cast<std::int64_t>(d);
        } else {
          v = sqlite3_value_int64(s);
        }
        if (c.type == HostType::Integer) {
          if (v > 2147483647LL || v < -2147483648LL) ThrowConversion(*c.name);
          p = Put32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
        } else {
          if (v > 32767 || v < -32768) ThrowConversion(*c.name);
          p = Put16(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        }
        break;
      }
      case HostType::Float: {
        double d = sqlite3_value_double(s);
        p = c.length == 4 ? Put32(p, std::bit_cast<std::uint32_t>(static_cast<float>(d)))
                          : Put64(p, std::bit_cast<std::uint64_t>(d));
        break;
      }
      case HostType::Decimal:
      case HostType::Numeric: {
        std::int64_t units = 0;
        if (!ScaledUnits(s, type, c.precision, c.scale, units))
          p = PutDecimalDigits(s, type, c.type, c.precision, c.scale, *c.name, p);
        else if (c.type == HostType::Decimal)
          p = PutPackedUnits(units, c.precision, p);
        else
          p = PutZonedUnits(units, c.precision, p);
        break;
      }
      case HostType::Date:
      case HostType::Time:
      case HostType::Timestamp: {
        // Storage keeps the host's form; a value in another form is checked and converted.
        std::string_view v = ValueText(s);
        if (HostShape(c.type, v) && ((zonedDigits_ && PutDigitForm(c.type, v, page, p)) || page.WriteAscii(v, p)))
          p += c.length;
        else
          p = PutNormalizedDateTime(v, c.type, c.length, *c.name, page, p);
        break;
      }
    }
  }
  return p;
}

void CRowEncoder::Append(sqlite3_stmt* stmt, std::vector<std::uint8_t>& out) const {
  std::size_t start = out.size();
  out.resize(start + bound_);
  try {
    out.resize(static_cast<std::size_t>(Write(stmt, out.data() + start) - out.data()));
  } catch (...) {
    out.resize(start);
    throw;
  }
}

void AppendRow(sqlite3_stmt* stmt, const std::vector<ResultColumn>& columns, const CHostCodePage& page,
               std::vector<std::uint8_t>& out) {
  CRowEncoder(columns, page).Append(stmt, out);
}

}  // namespace testhost::fdoca
