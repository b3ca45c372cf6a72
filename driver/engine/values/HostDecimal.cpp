// Packed and zoned decimal: decoding, decoders to C numbers, normalisers, zoned identifiers.
#include "driver/engine/values/HostDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace hostvalues {

namespace {

// Zone 7 counts as negative only in the zoned form. The packed test below leaves it out, so a last
// nibble of 7 reads as positive there. Any nibble not named in these two tests means positive,
// which makes the sign defined for every input byte.
bool IsNegativeZone(std::uint8_t nibble) { return nibble == 0x7 || nibble == 0xB || nibble == 0xD; }
bool IsNegativePackedSign(std::uint8_t nibble) { return nibble == 0xB || nibble == 0xD; }

// The integer part modulo 2^64, negated by the sign: what the integer decoders keep the low
// bits of. Defined for any nibbles.
std::uint64_t WrappedIntegerPart(const HostDecimal& value) {
  // Digits 1 2 3 4 5 at scale 2 give n - scale = 3 integer digits, so acc ends as 123. A scale of
  // n or more leaves no integer digit and the result is 0; the comparison comes before the
  // subtraction because the unsigned difference would wrap.
  const std::size_t n = value.digits.size();
  const std::size_t integerDigits =
      value.scale >= 0 ? (static_cast<std::size_t>(value.scale) >= n ? 0 : n - static_cast<std::size_t>(value.scale))
                       : n;
  std::uint64_t acc = 0;
  for (std::size_t i = 0; i < integerDigits; ++i) acc = acc * 10 + value.digits[i];
  // A negative scale appends zeros. Each multiplication by 10 brings in a factor of 2, so acc is 0
  // modulo 2^64 after at most 64 rounds and the loop ends early even for a very large negative
  // scale.
  for (int i = value.scale; i < 0 && acc != 0; ++i) acc *= 10;
  // Unsigned negation wraps, so the low bits are the two's complement form: -123 keeps its value
  // when the caller narrows it to 16 or 32 bits.
  return value.negative ? 0 - acc : acc;
}

// The value as text for std::from_chars: the digits with an exponent.
std::string ScientificText(const HostDecimal& value) {
  std::string text;
  // The 16 extra characters hold the minus sign, the 'e' and the longest int exponent with its own
  // sign.
  text.reserve(value.digits.size() + 16);
  if (value.negative) text.push_back('-');
  // Valid only for digits 0 to 9, since a larger nibble would become a character that from_chars
  // stops at. DecimalToFloating handles such values before it comes here.
  for (std::uint8_t d : value.digits) text.push_back(static_cast<char>('0' + d));
  if (value.digits.empty()) text.push_back('0');
  text.push_back('e');
  // Digits 1 2 3 4 5 at scale 2 become "12345e-2". The scale is widened before the negation so
  // that the lowest int can be negated too.
  text += std::to_string(-static_cast<long long>(value.scale));
  return text;
}

// True when a value whose conversion fell outside the floating range is too large (rather
// than too small): its leading digit stands at a positive power of ten.
bool MagnitudeAboveOne(const HostDecimal& value) {
  // The value must not be zero: the search needs a non-zero digit to find the leading position.
  // The caller has already returned for zero.
  const auto first = std::find_if(value.digits.begin(), value.digits.end(), [](std::uint8_t d) { return d != 0; });
  const long long position = static_cast<long long>(value.digits.end() - first) - 1;
  // A digit 5 at scale -400 stands at 10^400, which is too large; a digit 5 at scale 400 stands at
  // 10^-400, which is too small.
  return position - value.scale > 0;
}

template <class Float>
Float DecimalToFloating(const HostDecimal& value) {
  // Zero is returned without its sign, so a negative zero from the host becomes plain 0. A value
  // without digits takes this path as well.
  if (value.IsZero()) return 0;
  if (!value.AllDigitsValid()) {
    // Nibbles above 9 count with their value, as the weights say.
    Float acc = 0;
    // The nibbles 1 and A give 1 * 10 + 10 = 20.
    for (std::uint8_t d : value.digits) acc = acc * 10 + static_cast<Float>(d);
    acc *= static_cast<Float>(std::pow(10.0, -static_cast<double>(value.scale)));
    return value.negative ? -acc : acc;
  }
  // Going through text lets from_chars round once from the exact decimal, where repeated
  // multiplication in floating point would round at several steps.
  const std::string text = ScientificText(value);
  Float result = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  (void)end;
  // On this error from_chars leaves result as it was and does not tell overflow from underflow, so
  // the side is worked out from the digits and the sign is applied here.
  if (ec == std::errc::result_out_of_range) {
    result = MagnitudeAboveOne(value) ? std::numeric_limits<Float>::infinity() : 0;
    if (value.negative) result = -result;
  }
  return result;
}

}  // namespace

// True for a decimal without digits, so an empty field counts as valid and as zero.
bool HostDecimal::AllDigitsValid() const {
  return std::all_of(digits.begin(), digits.end(), [](std::uint8_t d) { return d <= 9; });
}

bool HostDecimal::IsZero() const {
  return std::all_of(digits.begin(), digits.end(), [](std::uint8_t d) { return d == 0; });
}

// Sets the scale, sign and digits on every path, so a caller can reuse one decimal for many values
// without anything left over from the last.
void DecodePackedInto(std::span<const std::uint8_t> bytes, int scale, HostDecimal& value) {
  value.scale = scale;
  value.negative = false;
  // Must come before the size computation and bytes.back(): with no bytes, size * 2 - 1 would wrap
  // and there would be no last byte.
  if (bytes.empty()) {
    value.digits.Resize(0);
    return;
  }
  // Each byte holds two digits except the last, whose low nibble is the sign. The bytes 12 3D
  // (hex) give 2 * 2 - 1 = 3 digits, 1 2 3, and the value is negative.
  std::uint8_t* d = value.digits.Resize(bytes.size() * 2 - 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    *d++ = static_cast<std::uint8_t>(bytes[i] >> 4);
    // Skips the sign nibble of the last byte; storing it would write one past the digits made room
    // for.
    if (i + 1 < bytes.size()) *d++ = static_cast<std::uint8_t>(bytes[i] & 0x0F);
  }
  value.negative = IsNegativePackedSign(bytes.back() & 0x0F);
}

void DecodeZonedInto(std::span<const std::uint8_t> bytes, int scale, HostDecimal& value) {
  value.scale = scale;
  value.negative = false;
  if (bytes.empty()) {
    value.digits.Resize(0);
    return;
  }
  // One digit per byte, with the zones of all bytes but the last ignored. The bytes F1 F2 D3 (hex)
  // give 1 2 3, negative.
  std::uint8_t* d = value.digits.Resize(bytes.size());
  for (std::uint8_t b : bytes) *d++ = static_cast<std::uint8_t>(b & 0x0F);
  value.negative = IsNegativeZone(static_cast<std::uint8_t>(bytes.back() >> 4));
}

HostDecimal DecodePacked(std::span<const std::uint8_t> bytes, int scale) {
  HostDecimal value;
  DecodePackedInto(bytes, scale, value);
  return value;
}

HostDecimal DecodeZoned(std::span<const std::uint8_t> bytes, int scale) {
  HostDecimal value;
  DecodeZonedInto(bytes, scale, value);
  return value;
}

// Unlike WrappedIntegerPart, this refuses a value that does not fit instead of keeping its low
// bits. An invalid digit gives the same null, so a caller that must tell the two apart checks
// AllDigitsValid first.
std::optional<std::int64_t> IntegerPart(const HostDecimal& value) {
  if (!value.AllDigitsValid()) return std::nullopt;
  if (value.IsZero()) return 0;
  // The negative side reaches one further, to 2^63, because the magnitude is accumulated unsigned
  // and the sign is applied at the end.
  const std::uint64_t limit =
      value.negative ? std::uint64_t{1} << 63 : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::size_t n = value.digits.size();
  const std::size_t integerDigits =
      value.scale >= 0 ? (static_cast<std::size_t>(value.scale) >= n ? 0 : n - static_cast<std::size_t>(value.scale))
                       : n;
  std::uint64_t acc = 0;
  auto push = [&](std::uint8_t d) {
    // Tests before multiplying that acc * 10 + d stays within limit, so acc cannot overflow. With
    // acc at 922337203685477580, a next digit 7 is accepted for a positive value and 8 is refused,
    // while a negative value still accepts the 8.
    if (acc > (limit - d) / 10) return false;
    acc = acc * 10 + d;
    return true;
  };
  for (std::size_t i = 0; i < integerDigits; ++i)
    if (!push(value.digits[i])) return std::nullopt;
  // Ends quickly whatever the scale: a non-zero acc outgrows the limit within 19 zeros, and a zero
  // acc needs none.
  for (int i = value.scale; i < 0 && acc != 0; ++i)
    if (!push(0)) return std::nullopt;
  // The magnitude 2^63 has no positive int64 form to negate, so it is answered as the minimum
  // directly.
  if (value.negative)
    return acc == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(acc);
  return static_cast<std::int64_t>(acc);
}

namespace {

// Where the text of a decimal comes from: its digits and the zeros around them.
struct DecimalTextParts {
  long long integerEnd, firstInteger, fractionEnd, trailingZeros, leadingZeros;
  bool negative, hasInteger, hasFraction;
  // Must count exactly the characters WriteDecimalText puts out, since the writer checks no
  // bounds. The 1 without integer digits is the single '0', and the 1 in the fraction is the
  // point.
  std::size_t Length() const {
    std::size_t n = negative ? 1 : 0;
    n += hasInteger ? static_cast<std::size_t>(integerEnd - firstInteger + trailingZeros) : 1;
    if (hasFraction) n += 1 + static_cast<std::size_t>(leadingZeros + fractionEnd - integerEnd);
    return n;
  }
};

DecimalTextParts PartsOf(const HostDecimal& value) {
  const std::uint8_t* d = value.digits.begin();
  const long long n = static_cast<long long>(value.digits.size());
  const long long s = value.scale;
  // Digit i has the weight 10^(n - 1 - i - s): the integer digits are those before n - s, the
  // fraction digits those from there on (after s - n zeros when the scale exceeds the digits).
  DecimalTextParts p{};
  // Digits 0 0 1 2 0 at scale 2 give integerEnd 3, firstInteger 2 and fractionEnd 4, so the text
  // is "1.2". The clamp covers scales that put the point outside the digits.
  p.integerEnd = std::clamp(n - s, 0LL, n);
  while (p.firstInteger < p.integerEnd && d[p.firstInteger] == 0) ++p.firstInteger;
  p.fractionEnd = n;
  while (p.fractionEnd > p.integerEnd && d[p.fractionEnd - 1] == 0) --p.fractionEnd;
  p.hasInteger = p.firstInteger < p.integerEnd;
  p.hasFraction = p.fractionEnd > p.integerEnd;
  // A digit 5 at scale -2 gets two trailing zeros and reads "500"; at scale 3 it gets two leading
  // zeros and reads "0.005". A zero value gets neither.
  p.trailingZeros = p.hasInteger && s < 0 ? -s : 0;
  p.leadingZeros = p.hasFraction && s > n ? s - n : 0;
  // Decided last because it depends on whether any non-zero digit was found; zero never shows a
  // minus.
  p.negative = value.negative && (p.hasInteger || p.hasFraction);
  return p;
}

void WriteDecimalText(const HostDecimal& value, const DecimalTextParts& p, char* out) {
  const std::uint8_t* d = value.digits.begin();
  if (p.negative) *out++ = '-';
  if (p.hasInteger) {
    for (long long i = p.firstInteger; i < p.integerEnd; ++i) *out++ = static_cast<char>('0' + d[i]);
    out = std::fill_n(out, p.trailingZeros, '0');
  } else {
    *out++ = '0';
  }
  if (p.hasFraction) {
    *out++ = '.';
    out = std::fill_n(out, p.leadingZeros, '0');
    for (long long i = p.integerEnd; i < p.fractionEnd; ++i) *out++ = static_cast<char>('0' + d[i]);
  }
}

}  // namespace

std::string DecimalToText(const HostDecimal& value) {
  const DecimalTextParts parts = PartsOf(value);
  std::string text(parts.Length(), '\0');
  WriteDecimalText(value, parts, text.data());
  return text;
}

std::size_t DecimalToChars(const HostDecimal& value, char* out, std::size_t capacity) {
  const DecimalTextParts parts = PartsOf(value);
  const std::size_t length = parts.Length();
  // Checked before anything is written. The 0 cannot be mistaken for a length, as the shortest
  // text is "0". No NUL is added.
  if (length > capacity) return 0;
  WriteDecimalText(value, parts, out);
  return length;
}

void DecimalDigitArray::PushToHeap(std::uint8_t digit) {
  // The inline digits move over once, on the first digit past the array. From then on a non-empty
  // heap_ is what begin() reads, so its size must stay equal to size_.
  if (heap_.empty()) heap_.assign(inline_, inline_ + size_);
  heap_.push_back(digit);
  ++size_;
}

double DecimalToDouble(const HostDecimal& value) { return DecimalToFloating<double>(value); }
float DecimalToFloat(const HostDecimal& value) { return DecimalToFloating<float>(value); }

std::uint8_t ZonedToByte(std::span<const std::uint8_t> bytes, int scale) {
  HostDecimal value = DecodeZoned(bytes, scale);
  // With the sign cleared, -5 gives 5; PackedToByte keeps the sign and gives 251 for the same
  // value.
  value.negative = false;
  return static_cast<std::uint8_t>(WrappedIntegerPart(value));
}
std::int16_t ZonedToShort(std::span<const std::uint8_t> bytes, int scale) {
  // Narrowing keeps the low bits without a range check: 40000 comes out as -25536.
  return static_cast<std::int16_t>(WrappedIntegerPart(DecodeZoned(bytes, scale)));
}
std::int32_t ZonedToLong(std::span<const std::uint8_t> bytes, int scale) {
  return static_cast<std::int32_t>(WrappedIntegerPart(DecodeZoned(bytes, scale)));
}
float ZonedToFloat(std::span<const std::uint8_t> bytes, int scale) { return DecimalToFloat(DecodeZoned(bytes, scale)); }
double ZonedToDouble(std::span<const std::uint8_t> bytes, int scale) {
  return DecimalToDouble(DecodeZoned(bytes, scale));
}
std::uint8_t PackedToByte(std::span<const std::uint8_t> bytes, int scale) {
  return static_cast<std::uint8_t>(WrappedIntegerPart(DecodePacked(bytes, scale)));
}
std::int16_t PackedToShort(std::span<const std::uint8_t> bytes, int scale) {
  return static_cast<std::int16_t>(WrappedIntegerPart(DecodePacked(bytes, scale)));
}
std::int32_t PackedToLong(std::span<const std::uint8_t> bytes, int scale) {
  return static_cast<std::int32_t>(WrappedIntegerPart(DecodePacked(bytes, scale)));
}
float PackedToFloat(std::span<const std::uint8_t> bytes, int scale) {
  return DecimalToFloat(DecodePacked(bytes, scale));
}
double PackedToDouble(std::span<const std::uint8_t> bytes, int scale) {
  return DecimalToDouble(DecodePacked(bytes, scale));
}

void SwapLongBytes(std::span<std::uint8_t, 4> bytes) { std::reverse(bytes.begin(), bytes.end()); }
void SwapShortBytes(std::span<std::uint8_t, 2> bytes) { std::swap(bytes[0], bytes[1]); }

void FixZonedSign(std::span<std::uint8_t> bytes) {
  if (bytes.empty()) return;
  std::uint8_t& last = bytes.back();
  // The byte D5 (hex) becomes 75 and F5 becomes 35. Since 7 itself is a negative zone, a second
  // pass changes nothing.
  const std::uint8_t zone = IsNegativeZone(static_cast<std::uint8_t>(last >> 4)) ? 0x70 : 0x30;
  last = static_cast<std::uint8_t>(zone | (last & 0x0F));
}

void FixPackedSign(std::span<std::uint8_t> bytes) {
  if (bytes.empty()) return;
  std::uint8_t& last = bytes.back();
  // The byte 5D (hex) becomes 5B and 5C becomes 53; B is itself negative, so the sign survives
  // another pass.
  const std::uint8_t sign = IsNegativePackedSign(last & 0x0F) ? 0x0B : 0x03;
  last = static_cast<std::uint8_t>((last & 0xF0) | sign);
}

std::string ZonedToText(std::span<const std::uint8_t> bytes) {
  std::string digits;
  digits.reserve(bytes.size());
  for (std::uint8_t b : bytes) digits.push_back(static_cast<char>('0' + (b & 0x0F)));
  const std::size_t first = digits.find_first_not_of('0');
  // Also covers an empty input, and so must stay ahead of bytes.back().
  if (first == std::string::npos) return "0";
  const std::uint8_t zone = static_cast<std::uint8_t>(bytes.back() >> 4);
  // Zone 7 gives no minus here, although DecodeZonedInto takes it as negative.
  return (zone == 0xB || zone == 0xD ? "-" : "") + digits.substr(first);
}

}  // namespace hostvalues
