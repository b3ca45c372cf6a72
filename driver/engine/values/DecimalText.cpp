// Exact decimal text of floating-point values and the widening of REAL values.
#include "driver/engine/values/DecimalText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace hostvalues {

double RoundRealToPrecision(float f) {
  if (!std::isfinite(f)) return static_cast<double>(f);
  char shortest[64];
  const auto written = std::to_chars(shortest, shortest + sizeof(shortest), f);
  double result = static_cast<double>(f);
  if (written.ec == std::errc()) std::from_chars(shortest, written.ptr, result);
  return result;
}

ValueStatus DoubleToDecimalText(double value, int fractionDigits, std::string& text) {
  text.clear();
  if (!std::isfinite(value)) return ValueStatus::kOutOfRange;
  // No double has non-zero digits beyond the 1074th after the point.
  fractionDigits = std::clamp(fractionDigits, 0, 1074);
  // At most 309 integer digits, the sign, the point and the fraction digits.
  std::vector<char> fixed(static_cast<std::size_t>(fractionDigits) + 320);
  const auto written =
      std::to_chars(fixed.data(), fixed.data() + fixed.size(), value, std::chars_format::fixed, fractionDigits);
  if (written.ec != std::errc()) return ValueStatus::kOutOfRange;
  std::string_view digits(fixed.data(), static_cast<std::size_t>(written.ptr - fixed.data()));

  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  std::string_view integer = digits.substr(0, digits.find('.'));
  std::string_view fraction = integer.size() < digits.size() ? digits.substr(integer.size() + 1) : std::string_view();
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  while (integer.size() > 1 && integer.front() == '0') integer.remove_prefix(1);
  if (integer.empty()) integer = "0";

  if (negative && !(integer == "0" && fraction.empty())) text.push_back('-');
  text.append(integer);
  if (!fraction.empty()) {
    text.push_back('.');
    text.append(fraction);
  }
  return ValueStatus::kOk;
}

}  // namespace hostvalues
