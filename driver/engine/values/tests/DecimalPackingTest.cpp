// Packing application values for DECIMAL and NUMERIC parameters, and the refusal of values
// that do not fit instead of writes outside the digit array.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "driver/engine/values/DecimalPacking.h"
#include "driver/engine/values/HostDecimal.h"
#include "driver/engine/values/tests/ValuesTestSupport.h"

namespace hostvalues {
namespace {

using valuestest::Hex;
using valuestest::ToHex;

TEST(TextToDecimalDigits, FillsTheDigitArrayRightAligned) {
  std::vector<std::uint8_t> digits;
  // The array has one entry per digit of the precision and a last one for the sign, 0x0A for plus
  // and 0x0B for minus. With precision 5 and scale 2, -12.3 gets three integer places, 0 1 2, and
  // two fraction places, 3 0.
  ASSERT_EQ(TextToDecimalDigits("-12.3", 5, 2, digits), ValueStatus::kOk);
  EXPECT_EQ(digits, (std::vector<std::uint8_t>{0, 1, 2, 3, 0, 0x0B}));
  ASSERT_EQ(TextToDecimalDigits("7", 3, 1, digits), ValueStatus::kOk);
  EXPECT_EQ(digits, (std::vector<std::uint8_t>{0, 7, 0, 0x0A}));
}

TEST(TextToPacked, PacksTextsOfTheForms) {
  struct Case {
    const char* text;
    int precision;
    int scale;
    const char* field;
  };
  // Digits and sign take precision + 1 half bytes in a field of precision / 2 + 1 bytes. An even
  // precision leaves one half byte over, so 123 at precision 4 becomes 00 12 3A. Precision 0 still
  // gives one byte, a zero and the sign, and -0 keeps its minus.
  const Case cases[] = {
      {"-12.3", 5, 2, "01 23 0B"},
      {"1.239", 5, 2, "00 12 3A"},  // extra fraction digits are cut, not rounded
      {"123", 4, 0, "00 12 3A"},    // even precision: the first digit in the low nibble
      {"12.34", 7, 2, "00 01 23 4A"},
      {"  -12.5 ", 5, 1, "00 12 5B"},
      {"+7", 1, 0, "7A"},
      {"007.5", 3, 1, "07 5A"},  // leading zeros do not count against the integer digits
      {".5", 2, 1, "00 5A"},
      {"5.", 2, 0, "00 5A"},
      {"0", 0, 0, "0A"},
      {"-0", 1, 0, "0B"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> field;
    ASSERT_EQ(TextToPacked(c.text, c.precision, c.scale, field), ValueStatus::kOk) << c.text;
    EXPECT_EQ(ToHex(field), c.field) << c.text;
  }
}

TEST(TextToPacked, RefusesValuesThatDoNotFitAndTextsThatAreNoNumbers) {
  struct Case {
    const char* text;
    int precision;
    int scale;
    ValueStatus status;
  };
  // The integer part has precision - scale places: 12345 at (5,2) needs five and gets three. A
  // precision outside 0 to 255, or a scale that is negative or above the precision, is out of
  // range even for a small number.
  const Case cases[] = {
      {"12345", 5, 2, ValueStatus::kOutOfRange},  // integer part longer than p - s
      {"1000", 3, 0, ValueStatus::kOutOfRange},   {"1", 0, 0, ValueStatus::kOutOfRange},
      {"0.5", 2, 3, ValueStatus::kOutOfRange},  // scale above precision
      {"1", 256, 0, ValueStatus::kOutOfRange},    {"1", -1, 0, ValueStatus::kOutOfRange},
      {"1", 5, -1, ValueStatus::kOutOfRange},     {"12a", 5, 0, ValueStatus::kInvalidText},
      {"1.2.3", 5, 2, ValueStatus::kInvalidText}, {"1-2", 5, 0, ValueStatus::kInvalidText},
      {"--1", 5, 0, ValueStatus::kInvalidText},   {"", 5, 0, ValueStatus::kInvalidText},
      {"   ", 5, 0, ValueStatus::kInvalidText},   {".", 5, 0, ValueStatus::kInvalidText},
      {"-", 5, 0, ValueStatus::kInvalidText},     {"1e5", 9, 0, ValueStatus::kInvalidText},
      {"12.3x", 5, 2, ValueStatus::kInvalidText},  // beyond the scale, still checked
  };
  for (const Case& c : cases) {
    // The field starts with a byte in it, so the check below proves that a refused call empties it
    // and leaves no old value behind.
    std::vector<std::uint8_t> field{0xEE};
    EXPECT_EQ(TextToPacked(c.text, c.precision, c.scale, field), c.status) << c.text;
    EXPECT_TRUE(field.empty()) << c.text;
  }
}

TEST(TextToPacked, EveryPrecisionUpToTheLimitIsSafe) {
  for (int precision = 0; precision <= 255; ++precision) {
    // The three scales put all digits before the point, split them, or put all behind it; for
    // precision 5 they are 0, 2 and 5. Where no integer place is left, the text starts with a 0,
    // which takes up none.
    for (int scale : {0, precision / 2, precision}) {
      const std::string nines(static_cast<std::size_t>(precision - scale), '9');
      const std::string text = (nines.empty() ? "0" : nines) + "." + std::string(static_cast<std::size_t>(scale), '9');
      std::vector<std::uint8_t> field;
      ASSERT_EQ(TextToPacked(text, precision, scale, field), ValueStatus::kOk) << precision << "," << scale;
      ASSERT_EQ(field.size(), static_cast<std::size_t>(precision / 2 + 1));
      // One integer digit more than there is room for. At a scale equal to the precision this is
      // just 1, which needs a place the column doesn't have.
      const std::string tooLong = "1" + nines;
      EXPECT_EQ(TextToPacked(tooLong, precision, scale, field), ValueStatus::kOutOfRange) << precision << "," << scale;
    }
  }
}

TEST(NumberToPacked, PacksCValuesByTheirType) {
  // The values are passed as untyped pointers and the C type alone says how to read them, so each
  // variable must have the width of the types it is paired with below.
  const std::int32_t slong = -1234;
  const std::uint32_t ulong = 4294967295u;
  const std::int16_t sshort = -32768;
  const std::uint16_t ushort = 65535;
  const std::int8_t stiny = -1;
  const std::uint8_t utiny = 255;
  const float real = 0.1f;
  const double dbl = 2.5;
  struct Case {
    const void* value;
    SQLSMALLINT cType;
    int precision;
    int scale;
    const char* decoded;
  };
  // The packed field is decoded again and compared as text, so trailing zeros of the scale don't
  // show. SQL_C_BIT is read as a plain unsigned byte: 255 stays 255.
  const Case cases[] = {
      {&slong, SQL_C_LONG, 7, 2, "-1234"},        {&slong, SQL_C_SLONG, 7, 2, "-1234"},
      {&ulong, SQL_C_ULONG, 10, 0, "4294967295"}, {&sshort, SQL_C_SHORT, 5, 0, "-32768"},
      {&sshort, SQL_C_SSHORT, 5, 0, "-32768"},    {&ushort, SQL_C_USHORT, 5, 0, "65535"},
      {&stiny, SQL_C_TINYINT, 3, 0, "-1"},        {&stiny, SQL_C_STINYINT, 3, 0, "-1"},
      {&utiny, SQL_C_UTINYINT, 3, 0, "255"},      {&utiny, SQL_C_BIT, 3, 0, "255"},
      {&real, SQL_C_FLOAT, 15, 12, "0.1"},  // not 0.100000001490
      {&dbl, SQL_C_DOUBLE, 5, 2, "2.5"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> field;
    ASSERT_EQ(NumberToPacked(c.value, c.cType, c.precision, c.scale, field), ValueStatus::kOk) << c.cType;
    EXPECT_EQ(DecimalToText(DecodePacked(field, c.scale)), c.decoded) << c.cType;
  }
  // A round trip would miss an error made alike in packing and decoding, so one field is checked
  // by its bytes: a leading zero, 1234, two zeros for the scale, then the minus.
  std::vector<std::uint8_t> field;
  ASSERT_EQ(NumberToPacked(&slong, SQL_C_LONG, 7, 2, field), ValueStatus::kOk);
  EXPECT_EQ(ToHex(field), "01 23 40 0B");
}

TEST(NumberToPacked, RefusesNumbersTooLargeForTheColumn) {
  const double big = 1e30;
  const double negativeBig = -1e300;
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const std::int32_t large = 100000;
  std::vector<std::uint8_t> field;
  // At (5,2) three integer digits fit, so 1e30 is refused; -1e300 has 301 and is too long even for
  // precision 255. NaN and infinity have no digits and count as out of range too. 100000 at (5,1)
  // has six digits for four places.
  EXPECT_EQ(NumberToPacked(&big, SQL_C_DOUBLE, 5, 2, field), ValueStatus::kOutOfRange);
  EXPECT_EQ(NumberToPacked(&negativeBig, SQL_C_DOUBLE, 255, 0, field), ValueStatus::kOutOfRange);
  EXPECT_EQ(NumberToPacked(&nan, SQL_C_DOUBLE, 5, 2, field), ValueStatus::kOutOfRange);
  EXPECT_EQ(NumberToPacked(&inf, SQL_C_DOUBLE, 5, 2, field), ValueStatus::kOutOfRange);
  EXPECT_EQ(NumberToPacked(&large, SQL_C_LONG, 5, 1, field), ValueStatus::kOutOfRange);
  EXPECT_EQ(NumberToPacked(&large, SQL_C_LONG, 256, 1, field), ValueStatus::kOutOfRange);
  EXPECT_EQ(NumberToPacked(&large, SQL_C_CHAR, 9, 0, field), ValueStatus::kNotConvertible);
  EXPECT_EQ(NumberToPacked(&large, SQL_C_DATE, 9, 0, field), ValueStatus::kNotConvertible);
  EXPECT_EQ(NumberToPacked(nullptr, SQL_C_LONG, 9, 0, field), ValueStatus::kInvalidArgument);
  EXPECT_TRUE(field.empty());
  // A double at full precision: its digits are cut at the scale.
  const double third = 1.0 / 3.0;
  ASSERT_EQ(NumberToPacked(&third, SQL_C_DOUBLE, 255, 250, field), ValueStatus::kOk);
  EXPECT_EQ(field.size(), 128u);
}

TEST(DigitsToPacked, RefusesEntriesThatAreNoDigits) {
  // The last entry must be a sign and those before it digits from 0 to 9. Here 12 fails as a digit
  // and 5 as a sign. An empty list has no sign at all, which is a bad argument, not bad text.
  std::vector<std::uint8_t> field;
  EXPECT_EQ(DigitsToPacked({1, 12, 0x0A}, field), ValueStatus::kInvalidText);
  EXPECT_EQ(DigitsToPacked({1, 2, 0x05}, field), ValueStatus::kInvalidText);
  EXPECT_EQ(DigitsToPacked({}, field), ValueStatus::kInvalidArgument);
  ASSERT_EQ(DigitsToPacked({1, 2, 0x0B}, field), ValueStatus::kOk);
  EXPECT_EQ(ToHex(field), "01 2B");
}

}  // namespace
}  // namespace hostvalues
