// Floating-point numbers as exact decimal text, independent of the C locale, and the widening
// of a 4-byte REAL to the double its decimal digits mean.
#pragma once

#include <string>

#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

// The double nearest to the shortest decimal text that reads back as f: a REAL 0.1 becomes
// the double closest to 0.1, not 0.100000001490116. Symmetric in the sign; infinities and
// NaN stay what they are.
double RoundRealToPrecision(float f);

// value rounded to fractionDigits digits after the point (exact binary value, ties to even),
// written as: "-" for a negative value that does not round to 0; the integer digits, or "0";
// then, when fractionDigits > 0 and a fraction digit is not 0, "." and the fraction digits up
// to the last one that is not 0. 12.5 with 3 digits gives "12.5", 0.05 with 2 gives "0.05",
// 7.0 with 2 gives "7". A negative count is taken as 0, a count above 1074 (where every
// double's digits have ended) as 1074. Infinity and NaN: kOutOfRange and an
// empty text.
ValueStatus DoubleToDecimalText(double value, int fractionDigits, std::string& text);

}  // namespace hostvalues
