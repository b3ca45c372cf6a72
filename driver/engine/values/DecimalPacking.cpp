// Packing application values into packed decimal.
#include "driver/engine/values/DecimalPacking.h"

#include <sqlext.h>

#include <cstring>
#include <string>

#include "driver/engine/values/DecimalText.h"
#include "platform/AsciiText.h"

namespace hostvalues {

namespace {

// Turns application texts and C numbers into packed decimal in stages. A number is first written
// as decimal text, a text becomes an array of one digit per byte with a sign entry at the end, and
// that array is packed two digits per byte. Texts and numbers therefore share the range checks and
// the cutting of TextToDecimalDigits. Each stage clears its output first and fills it only after
// its checks, so a failure leaves an empty vector.
constexpr int kMaxPrecision = 255;
constexpr std::uint8_t kPositive = 0x0A;
constexpr std::uint8_t kNegative = 0x0B;

// True for an empty text as well, which lets "5." and ".5" pass; the caller refuses the case where
// both parts are empty.
bool AllDigits(std::string_view text) {
  for (char c : text)
    if (!platform::IsAsciiDigit(c)) return false;
  return true;
}

template <class T>
double Load(const void* value) {
  T v;
  // Copying the bytes works for an application buffer of any alignment. Every integer type loaded
  // here fits a double exactly.
  std::memcpy(&v, value, sizeof(T));
  return static_cast<double>(v);
}

}  // namespace

ValueStatus TextToDecimalDigits(std::string_view text, int precision, int scale, std::vector<std::uint8_t>& digits) {
  digits.clear();
  // A scale no larger than the precision keeps p - s below from wrapping around.
  if (precision < 0 || precision > kMaxPrecision || scale < 0 || scale > precision) return ValueStatus::kOutOfRange;
  const std::size_t p = static_cast<std::size_t>(precision);
  const std::size_t s = static_cast<std::size_t>(scale);

  text = platform::Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  // When there is no point, npos makes this the whole text. A second point stays in the fraction
  // and fails the digit test.
  std::string_view integer = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if ((integer.empty() && fraction.empty()) || !AllDigits(integer) || !AllDigits(fraction))
    return ValueStatus::kInvalidText;
  while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
  // Leading zeros are already gone, so 0012 still fits two integer digits.
  if (integer.size() > p - s) return ValueStatus::kOutOfRange;

  // The zeros set here fill the unused places on both sides. For -12.345 with precision 6 and
  // scale 2, integerStart is 2 and the array becomes 0 0 1 2 3 4 and the negative sign; the 5 is
  // cut.
  digits.assign(p + 1, 0);
  const std::size_t integerStart = p - s - integer.size();
  for (std::size_t i = 0; i < integer.size(); ++i)
    digits[integerStart + i] = static_cast<std::uint8_t>(integer[i] - '0');
  for (std::size_t i = 0; i < fraction.size() && i < s; ++i)
    digits[p - s + i] = static_cast<std::uint8_t>(fraction[i] - '0');
  digits[p] = negative ? kNegative : kPositive;
  return ValueStatus::kOk;
}

ValueStatus NumberToDecimalDigits(const void* value, SQLSMALLINT cType, int precision, int scale,
                                  std::vector<std::uint8_t>& digits) {
  digits.clear();
  if (!value) return ValueStatus::kInvalidArgument;
  double number = 0;
  switch (cType) {
    case SQL_C_LONG:
    case SQL_C_SLONG: number = Load<std::int32_t>(value); break;
    case SQL_C_ULONG: number = Load<std::uint32_t>(value); break;
    case SQL_C_SHORT:
    case SQL_C_SSHORT: number = Load<std::int16_t>(value); break;
    case SQL_C_USHORT: number = Load<std::uint16_t>(value); break;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT: number = Load<std::int8_t>(value); break;
    case SQL_C_UTINYINT:
    case SQL_C_BIT: number = Load<std::uint8_t>(value); break;
    // Widening a REAL directly would carry its binary error into the digits: 0.7 would read
    // 0.699999988 and be cut to 0.6 at scale 1.
    case SQL_C_FLOAT: {
      float f;
      std::memcpy(&f, value, sizeof(f));
      number = RoundRealToPrecision(f);
      break;
    }
    case SQL_C_DOUBLE: number = Load<double>(value); break;
    default: return ValueStatus::kNotConvertible;
  }
  if (precision < 0 || precision > kMaxPrecision) return ValueStatus::kOutOfRange;
  std::string text;
  // Rounding to p places, never fewer than an accepted scale, comes before the cut. The double for
  // 0.29 lies slightly below it, yet precision 5 gives the text 0.29, so scale 2 keeps both
  // digits.
  if (ValueStatus s = DoubleToDecimalText(number, precision, text); s != ValueStatus::kOk) return s;
  return TextToDecimalDigits(text, precision, scale, digits);
}

ValueStatus DigitsToPacked(const std::vector<std::uint8_t>& digits, std::vector<std::uint8_t>& field) {
  field.clear();
  if (digits.empty()) return ValueStatus::kInvalidArgument;
  const std::size_t p = digits.size() - 1;
  const std::uint8_t sign = digits[p];
  if (sign < 0x0A || sign > 0x0F) return ValueStatus::kInvalidText;
  // An entry above 9 could spill into the neighbouring nibble when packed.
  for (std::size_t i = 0; i < p; ++i)
    if (digits[i] > 9) return ValueStatus::kInvalidText;
  // The p digits and the sign need p + 1 nibbles: precision 5 fills three bytes, and precision 4
  // takes three with one spare nibble in front.
  field.assign(p / 2 + 1, 0);
  // Nibble j of the field: byte j / 2, the high nibble for an even j. An even precision
  // leaves the first nibble 0.
  const std::size_t first = p % 2 == 0 ? 1 : 0;
  // Combines with OR, so it relies on the field being zeroed and on each nibble being written
  // once.
  auto put = [&field](std::size_t nibble, std::uint8_t value) {
    field[nibble / 2] = static_cast<std::uint8_t>(field[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
  };
  for (std::size_t i = 0; i < p; ++i) put(first + i, digits[i]);
  // first + p is odd for every precision, which puts the sign in the low nibble of the last byte.
  put(first + p, sign);
  return ValueStatus::kOk;
}

ValueStatus TextToPacked(std::string_view text, int precision, int scale, std::vector<std::uint8_t>& field) {
  field.clear();
  std::vector<std::uint8_t> digits;
  if (ValueStatus s = TextToDecimalDigits(text, precision, scale, digits); s != ValueStatus::kOk) return s;
  return DigitsToPacked(digits, field);
}

ValueStatus NumberToPacked(const void* value, SQLSMALLINT cType, int precision, int scale,
                           std::vector<std::uint8_t>& field) {
  field.clear();
  std::vector<std::uint8_t> digits;
  if (ValueStatus s = NumberToDecimalDigits(value, cType, precision, scale, digits); s != ValueStatus::kOk) return s;
  return DigitsToPacked(digits, field);
}

}  // namespace hostvalues
