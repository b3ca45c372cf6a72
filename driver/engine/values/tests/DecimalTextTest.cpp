// Decimal text of doubles and the widening of REAL values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "driver/engine/values/DecimalText.h"

namespace hostvalues {
namespace {

TEST(DoubleToDecimalText, WritesTheRoundedDigitsWithoutTrailingZeros) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  // The count is the most fraction digits to write; the integer part is written in full, without
  // an exponent. 0.125 and 0.375 are exact in binary, so at two digits they are true ties and go
  // to the even digit. 0.1 is not exact, which shows at 20 digits.
  const Case cases[] = {
      {12.5, 3, "12.5"},
      {0.05, 2, "0.05"},
      {7.0, 2, "7"},
      {-12.5, 1, "-12.5"},
      {-0.001, 2, "0"},  // rounds to zero: no sign
      {0.0, 5, "0"},
      {-0.0, 5, "0"},
      {0.125, 2, "0.12"},  // exact binary value, ties to even
      {0.375, 2, "0.38"},
      {1234.5678, 0, "1235"},
      {1234.5678, -1, "1235"},  // a negative count is 0
      {0.1, 20, "0.10000000000000000555"},
      {1e30, 2, "1000000000000000019884624838656"},
      {-1e-5, 10, "-0.00001"},
      {123456789.0, 10, "123456789"},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(DoubleToDecimalText(c.value, c.digits, text), ValueStatus::kOk);
    EXPECT_EQ(text, c.text) << c.value << " with " << c.digits;
  }
}

TEST(DoubleToDecimalText, LargestValuesWithManyDigitsAndNonFiniteValues) {
  std::string text;
  // The largest double has 309 integer digits, and its fraction zeros are dropped. The smallest
  // one has its first digit at place 324, so 400 digits keep it from becoming 0 and losing its
  // sign.
  EXPECT_EQ(DoubleToDecimalText(std::numeric_limits<double>::max(), 255, text), ValueStatus::kOk);
  EXPECT_EQ(text.size(), 309u);
  EXPECT_EQ(DoubleToDecimalText(-std::numeric_limits<double>::denorm_min(), 400, text), ValueStatus::kOk);
  EXPECT_EQ(text.substr(0, 6), "-0.000");
  EXPECT_EQ(DoubleToDecimalText(0.5, std::numeric_limits<int>::max(), text), ValueStatus::kOk);
  EXPECT_EQ(text, "0.5") << "a huge count asks for no more than a double has";
  EXPECT_EQ(DoubleToDecimalText(std::numeric_limits<double>::infinity(), 2, text), ValueStatus::kOutOfRange);
  EXPECT_EQ(text, "");
  EXPECT_EQ(DoubleToDecimalText(std::nan(""), 2, text), ValueStatus::kOutOfRange);
}

TEST(RoundRealToPrecision, GivesTheDoubleOfTheRealsDecimalDigits) {
  // Plain widening of 0.1f gives about 0.10000000149. The expected doubles are written with the
  // same decimal digits as the reals, so they match only if the value goes through those digits.
  const std::pair<float, double> cases[] = {
      {0.1f, 0.1},         {0.15f, 0.15}, {573.793f, 573.793},   {-573.793f, -573.793},
      {689.772f, 689.772}, {1.0f, 1.0},   {-2.5f, -2.5},         {3.4028235e38f, 3.4028235e38},
      {1e-45f, 1e-45},     {0.0f, 0.0},   {123456.7f, 123456.7},
  };
  for (const auto& [real, expected] : cases) EXPECT_EQ(RoundRealToPrecision(real), expected) << real;
  EXPECT_TRUE(std::isinf(RoundRealToPrecision(std::numeric_limits<float>::infinity())));
  // NaN doesn't compare equal to itself, so it can't be a row of the table.
  EXPECT_TRUE(std::isnan(RoundRealToPrecision(std::numeric_limits<float>::quiet_NaN())));
}

TEST(RoundRealToPrecision, IsSymmetricAndReadsBackAsTheSameReal) {
  // The fixed seed gives the same reals on each run, between about -10000 and 10000 with three
  // decimals.
  std::mt19937 random(42);
  std::uniform_int_distribution<int> thousandths(-9999999, 9999999);
  for (int i = 0; i < 200000; ++i) {
    const float f = static_cast<float>(thousandths(random)) / 1000.0f;
    const double rounded = RoundRealToPrecision(f);
    ASSERT_EQ(RoundRealToPrecision(-f), -rounded) << f;
    ASSERT_EQ(static_cast<float>(rounded), f) << f;
  }
}

}  // namespace
}  // namespace hostvalues
