// Numbers converted to C types with range checks.
#include "driver/engine/values/HostNumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "driver/engine/values/CopyOut.h"
#include "driver/engine/values/DecimalText.h"
#include "platform/AsciiText.h"

namespace hostvalues {

namespace {

// The shortest text that reads back as the same float or double (as std::to_chars gives it,
// fixed or with an exponent, whichever is shorter): the digits the value has, and no more.
template <class Float>
ValueStatus ShortestText(Float value, std::string& text) {
  // std::to_chars would write infinity and NaN as words, which are not number text, so they are
  // refused first.
  if (!std::isfinite(value)) return ValueStatus::kOutOfRange;
  char buffer[64];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (r.ec != std::errc()) return ValueStatus::kOutOfRange;
  // std::to_chars adds no NUL, so the length comes from r.ptr. The float nearest to 0.1 gives
  // "0.1", not the longer digits of its widened double.
  text.assign(buffer, r.ptr);
  return ValueStatus::kOk;
}

}  // namespace

// Each factory sets kind_ together with the one member that belongs to it. The other members keep
// their defaults and mean nothing, so readers must switch on kind_ first.
HostNumber HostNumber::Decimal(HostDecimal value) {
  HostNumber n;
  n.kind_ = Kind::kDecimal;
  n.decimal_ = std::move(value);
  return n;
}

HostNumber HostNumber::Integer(std::int64_t value) {
  HostNumber n;
  n.kind_ = Kind::kInteger;
  n.integer_ = value;
  return n;
}

HostNumber HostNumber::Real(float value) {
  HostNumber n;
  n.kind_ = Kind::kReal;
  n.real_ = value;
  return n;
}

HostNumber HostNumber::Double(double value) {
  HostNumber n;
  n.kind_ = Kind::kDouble;
  n.double_ = value;
  return n;
}

// On any status but kOk the caller's text is left as it was.
ValueStatus HostNumber::ToText(std::string& text) const {
  switch (kind_) {
    case Kind::kDecimal:
      // DecimalToText does not check its digits: a nibble of A would come out as ':' instead of an
      // error.
      if (!decimal_.AllDigitsValid()) return ValueStatus::kInvalidHostData;
      text = DecimalToText(decimal_);
      return ValueStatus::kOk;
    case Kind::kInteger: text = std::to_string(integer_); return ValueStatus::kOk;
    case Kind::kReal: return ShortestText(real_, text);
    case Kind::kDouble: return ShortestText(double_, text);
  }
  return ValueStatus::kNotConvertible;
}

ValueStatus HostNumber::ToDouble(double& value) const {
  switch (kind_) {
    case Kind::kDecimal:
      if (!decimal_.AllDigitsValid()) return ValueStatus::kInvalidHostData;
      value = DecimalToDouble(decimal_);
      return ValueStatus::kOk;
    // Integers beyond 2^53 in magnitude may be rounded to the nearest double; ToInteger and ToText
    // keep them exact.
    case Kind::kInteger: value = static_cast<double>(integer_); return ValueStatus::kOk;
    case Kind::kReal: value = RoundRealToPrecision(real_); return ValueStatus::kOk;
    case Kind::kDouble: value = double_; return ValueStatus::kOk;
  }
  return ValueStatus::kNotConvertible;
}

ValueStatus HostNumber::ToFloat(float& value) const {
  switch (kind_) {
    case Kind::kReal: value = real_; return ValueStatus::kOk;
    case Kind::kDecimal:
      if (!decimal_.AllDigitsValid()) return ValueStatus::kInvalidHostData;
      // Converts straight to float, so the decimal is rounded once. A double in between could
      // round a second time and give a neighbouring float.
      value = DecimalToFloat(decimal_);
      // A decimal is finite, so infinity can only mean that it overflowed the float.
      return std::isinf(value) ? ValueStatus::kOutOfRange : ValueStatus::kOk;
    default: {
      double wide = 0;
      ToDouble(wide);
      // Only finite values are refused: 1e39 is out of range, while an infinity or NaN already in
      // the source passes through. A value too small for a float, such as 1e-50, becomes 0 with
      // kOk.
      if (std::isfinite(wide) && std::fabs(wide) > std::numeric_limits<float>::max()) return ValueStatus::kOutOfRange;
      value = static_cast<float>(wide);
      return ValueStatus::kOk;
    }
  }
}

ValueStatus HostNumber::ToInteger(std::int64_t min, std::int64_t max, std::int64_t& value) const {
  std::int64_t whole = 0;
  switch (kind_) {
    case Kind::kDecimal: {
      // Checked apart from IntegerPart, whose null would otherwise report bad host data as a range
      // error.
      if (!decimal_.AllDigitsValid()) return ValueStatus::kInvalidHostData;
      const auto part = IntegerPart(decimal_);
      if (!part) return ValueStatus::kOutOfRange;
      whole = *part;
      break;
    }
    case Kind::kInteger: whole = integer_; break;
    default: {
      // Truncating before the range test lets 127.9 fit a maximum of 127. The test is written as a
      // negated "inside", so NaN, which fails every comparison, is refused as well.
      const double v = std::trunc(kind_ == Kind::kReal ? static_cast<double>(real_) : double_);
      // Every range asked here lies within 32 bits, so its bounds are exact doubles.
      if (!(v >= static_cast<double>(min) && v <= static_cast<double>(max))) return ValueStatus::kOutOfRange;
      // Defined only because the range test came first; converting a double outside the int64
      // range is undefined.
      whole = static_cast<std::int64_t>(v);
      break;
    }
  }
  // The actual range check for decimals and integers; floating values have already passed theirs.
  if (whole < min || whole > max) return ValueStatus::kOutOfRange;
  value = whole;
  return ValueStatus::kOk;
}

ValueStatus ParseNumberText(std::string_view text, HostNumber& number) {
  text = platform::Trim(text);
  std::size_t i = 0;
  HostDecimal decimal;
  // The sign is consumed whether it is '+' or '-', but only '-' sets negative.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) decimal.negative = text[i++] == '-';
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (platform::IsAsciiDigit(c)) {
      decimal.digits.push_back(static_cast<std::uint8_t>(c - '0'));
      // Each digit after the point raises the scale: "12.50" becomes the digits 1 2 5 0 at scale
      // 2, with the closing zero kept. A second point ends the scan and is then refused as
      // invalid.
      if (point) ++decimal.scale;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Refuses an empty text, a lone sign or point, and an exponent without digits before it. ".5"
  // and "5." both pass.
  if (decimal.digits.empty()) return ValueStatus::kInvalidText;
  if (i == text.size()) {
    number = HostNumber::Decimal(std::move(decimal));
    return ValueStatus::kOk;
  }
  // An exponent: the whole text read as a double.
  if (text[i] != 'e' && text[i] != 'E') return ValueStatus::kInvalidText;
  std::size_t e = i + 1;
  if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
  // "1e" and "1e+" have no exponent digits. This check also guarantees that text[i + 1] exists
  // when the exponent's sign is looked at below.
  if (e == text.size()) return ValueStatus::kInvalidText;
  // Refuses anything after the exponent digits, such as "1e5x", before the conversion.
  for (std::size_t k = e; k < text.size(); ++k)
    if (!platform::IsAsciiDigit(text[k])) return ValueStatus::kInvalidText;
  std::string_view body = text;
  if (body.front() == '+') body.remove_prefix(1);  // from_chars takes no '+'
  double value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // The error does not tell too large from too small, so the exponent's sign decides: "1e-400"
  // gives 0 and "1e400" gives kOutOfRange.
  if (ec == std::errc::result_out_of_range) {
    // Too small is 0; too large is out of range for every target.
    const bool negativeExponent = text[i + 1] == '-';
    if (!negativeExponent) return ValueStatus::kOutOfRange;
    value = 0;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return ValueStatus::kInvalidText;
  }
  // The number is assigned only on success; a refused text leaves the caller's number unchanged.
  number = HostNumber::Double(value);
  return ValueStatus::kOk;
}

ConversionResult WriteNumber(const HostNumber& number, const CTarget& target) {
  switch (target.cType) {
    case SQL_C_CHAR:
    case SQL_C_BINARY: {
      // The text of a decimal of the host's usual sizes is made on the stack.
      if (const HostDecimal* decimal = number.AsDecimal()) {
        // DecimalToChars needs valid digits, so this cannot wait for the check in ToText.
        if (!decimal->AllDigitsValid()) return {ValueStatus::kInvalidHostData, 0};
        char text[64];
        // An answer of 0 means the text is longer than 64 characters, as a large scale can make
        // it; control then falls through to the string below, which has no such limit.
        if (const std::size_t n = DecimalToChars(*decimal, text, sizeof text); n != 0)
          return CopyOutToTarget(std::string_view(text, n), false, target);
      }
      // Integers, REALs and DOUBLEs take this path, as do decimals too long for the stack buffer.
      std::string text;
      if (ValueStatus s = number.ToText(text); s != ValueStatus::kOk) return {s, 0};
      return CopyOutToTarget(text, false, target);
    }
    case SQL_C_DOUBLE: {
      double value = 0;
      if (ValueStatus s = number.ToDouble(value); s != ValueStatus::kOk) return {s, 0};
      return WriteFixed(target, value);
    }
    case SQL_C_FLOAT: {
      float value = 0;
      if (ValueStatus s = number.ToFloat(value); s != ValueStatus::kOk) return {s, 0};
      return WriteFixed(target, value);
    }
    case SQL_C_DATE:
    case SQL_C_TIME:
    case SQL_C_TIMESTAMP: return {ValueStatus::kNotConvertible, 0};
    default: break;
  }
  // Reached for C types without a case above. One that is no integer type either is reported as
  // unknown before the number is looked at.
  const auto integerType = IntegerCTypeOf(target.cType);
  if (!integerType) return {ValueStatus::kUnknownCType, 0};
  std::int64_t value = 0;
  // The bounds come from the target type, so 300 for a type whose maximum is 255 gives
  // kOutOfRange, and WriteInteger is not called.
  if (ValueStatus s = number.ToInteger(integerType->min, integerType->max, value); s != ValueStatus::kOk) return {s, 0};
  return WriteInteger(target, *integerType, value);
}

}  // namespace hostvalues
