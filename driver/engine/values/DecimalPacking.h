// Application values packed for a DECIMAL or NUMERIC parameter of precision p and scale s. The
// digit array has p + 1 bytes: one digit (0-9) per byte, most significant first, then the sign
// entry (0x0A positive, 0x0B negative). The packed field has p / 2 + 1 bytes.
//
// Precision 0 to 255 and scale 0 to p are accepted (others: kOutOfRange); a value whose integer
// part has more than p - s digits is kOutOfRange, a text that is no number kInvalidText.
// Fraction digits beyond the scale are cut, not rounded. Nothing is ever written outside the
// digit array or the field.
#pragma once

#include <sql.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

// A number text: blanks around it, an optional sign, digits with an optional point.
ValueStatus TextToDecimalDigits(std::string_view text, int precision, int scale, std::vector<std::uint8_t>& digits);

// A C value (SQL_C_LONG, SQL_C_SLONG, SQL_C_ULONG, SQL_C_SHORT, SQL_C_SSHORT, SQL_C_USHORT,
// SQL_C_TINYINT, SQL_C_STINYINT, SQL_C_UTINYINT, SQL_C_BIT, SQL_C_FLOAT, SQL_C_DOUBLE; others
// kNotConvertible) written as decimal text with p fraction digits, then as TextToDecimalDigits.
// A REAL is first widened through RoundRealToPrecision.
ValueStatus NumberToDecimalDigits(const void* value, SQLSMALLINT cType, int precision, int scale,
                                  std::vector<std::uint8_t>& digits);

// The digit array packed: with an even p the first byte holds the first digit in its low
// nibble, with an odd p the digits go two per byte from the first; the sign entry goes into
// the low nibble of byte p / 2. kInvalidText when an entry is not a digit or a sign.
ValueStatus DigitsToPacked(const std::vector<std::uint8_t>& digits, std::vector<std::uint8_t>& field);

ValueStatus TextToPacked(std::string_view text, int precision, int scale, std::vector<std::uint8_t>& field);
ValueStatus NumberToPacked(const void* value, SQLSMALLINT cType, int precision, int scale,
                           std::vector<std::uint8_t>& field);

}  // namespace hostvalues
