// A number on its way from a host column, a C value or an application's text to a C type:
// kept exact (a decimal, an integer) where its source is exact, and converted to every C type
// with range checks, so that a value that does not fit its target is refused rather than cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/engine/values/CTarget.h"
#include "driver/engine/values/HostDecimal.h"
#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

class HostNumber {
 public:
  HostNumber() = default;
  static HostNumber Decimal(HostDecimal value);
  static HostNumber Integer(std::int64_t value);
  // A REAL: as a double it is widened through RoundRealToPrecision. A REAL or a DOUBLE as text
  // is the shortest text that reads back as the same value (at most 14 and 24 characters).
  static HostNumber Real(float value);
  static HostNumber Double(double value);

  // Decimal text (the form of DecimalToText / DoubleToDecimalText). kInvalidHostData for a
  // decimal with a nibble that is no digit; kOutOfRange for infinity and NaN.
  ValueStatus ToText(std::string& text) const;
  ValueStatus ToDouble(double& value) const;
  // kOutOfRange for a finite value beyond the float range.
  ValueStatus ToFloat(float& value) const;
  // The value truncated toward zero; kOutOfRange outside min..max.
  ValueStatus ToInteger(std::int64_t min, std::int64_t max, std::int64_t& value) const;
  // Makes the number a decimal and answers it, for the caller to fill.
  HostDecimal& SetDecimal() {
    kind_ = Kind::kDecimal;
    return decimal_;
  }
  // The decimal it holds; null for the other kinds.
  const HostDecimal* AsDecimal() const { return kind_ == Kind::kDecimal ? &decimal_ : nullptr; }

 private:
  enum class Kind : std::uint8_t { kDecimal, kInteger, kReal, kDouble };
  Kind kind_ = Kind::kInteger;
  HostDecimal decimal_;
  std::int64_t integer_ = 0;
  float real_ = 0;
  double double_ = 0;
};

// An application's number text: blanks around it, an optional sign, digits with an optional
// point, an optional exponent. Exact unless it has an exponent. kInvalidText otherwise.
ValueStatus ParseNumberText(std::string_view text, HostNumber& number);

// The number into a C target: SQL_C_CHAR its text with a NUL, SQL_C_BINARY its text without,
// SQL_C_DOUBLE, SQL_C_FLOAT, and the integer types by their ranges. The date and time types:
// kNotConvertible; any other C type: kUnknownCType.
ConversionResult WriteNumber(const HostNumber& number, const CTarget& target);

}  // namespace hostvalues
