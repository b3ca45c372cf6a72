// Packed and zoned decimal: the host's examples, the integer decoders' bit widths, the sign
// normalisers and round trips through the packing of parameters.
#include <gtest/gtest.h>

#include <limits>

#include "driver/engine/values/DecimalPacking.h"
#include "driver/engine/values/HostDecimal.h"
#include "driver/engine/values/tests/ValuesTestSupport.h"

namespace hostvalues {
namespace {

using valuestest::Hex;
using valuestest::ToHex;

// One table row: the same bytes, read at one scale, must agree through the double, float, text,
// 16-bit and 32-bit forms. The packed flag picks the decoder family, because the two formats keep
// their sign in different places.
struct DecodeCase {
  bool packed;
  const char* bytes;
  int scale;
  double value;
  const char* text;
  std::int16_t shortValue;
  std::int32_t longValue;
};

TEST(HostDecimal, DecodesValueTextAndIntegerPart) {
  // Packed bytes hold two digits each, except that the last low nibble is the sign: 01 23 4D is
  // 01234 with sign D, so scale 2 gives -12.34. B and D mean minus; A, C and F mean plus. Zoned
  // bytes hold one digit in the low nibble, and the high nibble of the last byte is the sign,
  // where 7 also counts as minus and 3 as plus. A negative scale multiplies: 123 at scale -2 is
  // 12300.
  const DecodeCase cases[] = {
      {true, "01 23 4D", 2, -12.34, "-12.34", -12, -12},
      {true, "01 23 4D", 0, -1234, "-1234", -1234, -1234},
      {true, "01 23 4C", 2, 12.34, "12.34", 12, 12},
      {true, "01 23 4F", 2, 12.34, "12.34", 12, 12},
      {true, "01 23 4B", 2, -12.34, "-12.34", -12, -12},
      {true, "01 23 4A", 2, 12.34, "12.34", 12, 12},
      {true, "00 00 0D", 2, 0, "0", 0, 0},
      {true, "00 05 0C", 2, 0.5, "0.5", 0, 0},
      {true, "00 00 5C", 3, 0.005, "0.005", 0, 0},
      {true, "9C", 0, 9, "9", 9, 9},
      {true, "12 3C", -2, 12300, "12300", 12300, 12300},
      {false, "F1 F2 D3", 0, -123, "-123", -123, -123},
      {false, "F1 F2 F3", 0, 123, "123", 123, 123},
      {false, "F1 F2 C3", 0, 123, "123", 123, 123},
      {false, "F1 F2 B3", 0, -123, "-123", -123, -123},
      {false, "F1 F2 73", 0, -123, "-123", -123, -123},
      {false, "F1 F2 33", 0, 123, "123", 123, 123},
      {false, "F1 F2 D3", 2, -1.23, "-1.23", -1, -1},
      {false, "F0 F0 F7", 1, 0.7, "0.7", 0, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.packed ? "packed " : "zoned ") + c.bytes + " scale " + std::to_string(c.scale));
    const auto bytes = Hex(c.bytes);
    EXPECT_DOUBLE_EQ(c.packed ? PackedToDouble(bytes, c.scale) : ZonedToDouble(bytes, c.scale), c.value);
    EXPECT_FLOAT_EQ(c.packed ? PackedToFloat(bytes, c.scale) : ZonedToFloat(bytes, c.scale),
                    static_cast<float>(c.value));
    // The text form drops trailing zeros and the sign of zero: 00 05 0C at scale 2 is "0.5", not
    // "0.50", and 00 00 0D is "0", not "-0".
    EXPECT_EQ(DecimalToText(c.packed ? DecodePacked(bytes, c.scale) : DecodeZoned(bytes, c.scale)), c.text);
    // The integer forms cut the fraction off towards zero: -12.34 gives -12 and 0.7 gives 0.
    EXPECT_EQ(c.packed ? PackedToShort(bytes, c.scale) : ZonedToShort(bytes, c.scale), c.shortValue);
    EXPECT_EQ(c.packed ? PackedToLong(bytes, c.scale) : ZonedToLong(bytes, c.scale), c.longValue);
  }
  EXPECT_EQ(ZonedToByte(Hex("F1 F2 D3"), 0), 123) << "the byte form ignores the sign";
  // Unlike the zoned byte form, the packed one keeps the sign, so -12 wraps to 244 in an unsigned
  // byte.
  EXPECT_EQ(PackedToByte(Hex("01 2D"), 0), static_cast<std::uint8_t>(-12));
}

TEST(HostDecimal, IntegerDecodersKeepTheLowBitsOfLargeValues) {
  // 99999999999 (11 digits) does not fit 32 bits; the integer forms keep its low bits.
  const auto packed = Hex("99 99 99 99 99 9F");
  // 99999999999 is 0x174876E7FF, so the 32-bit result is 0x4876E7FF (1215752191) and the 16-bit
  // one is 0xE7FF, which reads as -6145.
  EXPECT_EQ(PackedToLong(packed, 0), static_cast<std::int32_t>(99999999999LL));
  EXPECT_EQ(PackedToShort(packed, 0), static_cast<std::int16_t>(99999999999LL));
  // The checked integer part refuses what does not fit 64 bits.
  EXPECT_EQ(IntegerPart(DecodePacked(Hex("99 99 99 99 99 99 99 99 99 99 9C"), 0)), std::nullopt);
  EXPECT_EQ(IntegerPart(DecodePacked(Hex("00 92 23 37 20 36 85 47 75 80 7D"), 0)),
            std::numeric_limits<std::int64_t>::min() + 1);
  // The magnitude 9223372036854775808 fits 64 signed bits only as a negative number, so the range
  // check has to take the sign into account. The same digits with sign C are refused below.
  EXPECT_EQ(IntegerPart(DecodePacked(Hex("00 92 23 37 20 36 85 47 75 80 8D"), 0)),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(IntegerPart(DecodePacked(Hex("00 92 23 37 20 36 85 47 75 80 8C"), 0)), std::nullopt);
}

TEST(HostDecimal, ThirtyOneDigitsStayExactAsText) {
  // Sixteen bytes carry 31 digits and a sign, far more digits than a double can hold, so the text
  // is what proves that none is lost. The scale only moves the point: 31 puts all digits behind
  // "0." and 35 adds four zeros in front of them.
  const auto bytes = Hex("12 34 56 78 90 12 34 56 78 90 12 34 56 78 90 1D");
  EXPECT_EQ(DecimalToText(DecodePacked(bytes, 0)), "-1234567890123456789012345678901");
  EXPECT_EQ(DecimalToText(DecodePacked(bytes, 10)), "-123456789012345678901.2345678901");
  EXPECT_EQ(DecimalToText(DecodePacked(bytes, 31)), "-0.1234567890123456789012345678901");
  EXPECT_EQ(DecimalToText(DecodePacked(bytes, 35)), "-0.00001234567890123456789012345678901");
}

TEST(HostDecimal, NibblesThatAreNoDigitsAreReported) {
  // The digits here are 1, A and 2, with sign C. The checked route reports the A, while
  // PackedToLong still returns a number, 202, and gives no sign of trouble.
  const HostDecimal value = DecodePacked(Hex("1A 2C"), 0);
  EXPECT_FALSE(value.AllDigitsValid());
  EXPECT_EQ(IntegerPart(value), std::nullopt);
  EXPECT_EQ(PackedToLong(Hex("1A 2C"), 0), 1 * 100 + 10 * 10 + 2) << "the decoders count nibbles by weight";
}

TEST(ZonedToText, IdentifiersWithoutLeadingZeros) {
  // Zone 7 reads as plus here, although the numeric decoders take it as minus, so the two are not
  // interchangeable on fields that FixZonedSign has rewritten. An empty field gives "0" rather
  // than an empty text.
  const std::pair<const char*, const char*> cases[] = {
      {"F0 F0 F7", "7"},   {"F0 F1 D2", "-12"}, {"F0 F0 F0", "0"},
      {"F1 F0 F0", "100"}, {"F0 F0 B5", "-5"},  {"F0 F0 75", "5"},  // only B and D make the text negative
      {"", "0"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ZonedToText(Hex(bytes)), text) << bytes;
}

TEST(SignNormalisers, KeepTheDigitAndAreIdempotent) {
  // Only the high nibble of the last byte changes: minus becomes 7 and plus becomes 3, while the
  // digit below it stays.
  const std::pair<const char*, const char*> zoned[] = {
      {"F1 D2", "F1 72"}, {"F1 B2", "F1 72"}, {"F1 72", "F1 72"}, {"F1 F2", "F1 32"}, {"F1 C2", "F1 32"}};
  for (const auto& [before, after] : zoned) {
    auto bytes = Hex(before);
    FixZonedSign(bytes);
    EXPECT_EQ(ToHex(bytes), after) << before;
    // The second call proves that the normaliser understands its own output. If it took 7 for a
    // plus sign, F1 72 would turn into F1 32 and the number would change sign.
    FixZonedSign(bytes);
    EXPECT_EQ(ToHex(bytes), after) << before << " twice";
  }
  // In packed fields the sign is the last low nibble, so that is the one rewritten: B for minus
  // and 3 for plus.
  const std::pair<const char*, const char*> packed[] = {
      {"12 3D", "12 3B"}, {"12 3B", "12 3B"}, {"12 3C", "12 33"}, {"12 3F", "12 33"}};
  for (const auto& [before, after] : packed) {
    auto bytes = Hex(before);
    FixPackedSign(bytes);
    EXPECT_EQ(ToHex(bytes), after) << before;
    FixPackedSign(bytes);
    EXPECT_EQ(ToHex(bytes), after) << before << " twice";
  }
  // Normalised values decode to the same numbers.
  auto zonedValue = Hex("F1 F2 D3");
  FixZonedSign(zonedValue);
  EXPECT_EQ(ZonedToLong(zonedValue, 0), -123);
  auto packedValue = Hex("01 23 4D");
  FixPackedSign(packedValue);
  EXPECT_DOUBLE_EQ(PackedToDouble(packedValue, 2), -12.34);
  std::vector<std::uint8_t> empty;
  // An empty field has no last byte to rewrite. There is nothing to compare afterwards; the calls
  // just have to return without reaching outside the vector.
  FixZonedSign(empty);
  FixPackedSign(empty);
}

TEST(ByteSwaps, ReverseTheirWidth) {
  std::uint8_t four[] = {1, 2, 3, 4};
  SwapLongBytes(four);
  EXPECT_EQ(ToHex({four, four + 4}), "04 03 02 01");
  std::uint8_t two[] = {1, 2};
  SwapShortBytes(two);
  EXPECT_EQ(ToHex({two, two + 2}), "02 01");
}

TEST(PackedDecimal, RoundTripsThroughParameterPacking) {
  struct Case {
    const char* text;
    int precision;
    int scale;
    const char* decoded;
  };
  const Case cases[] = {
      {"-12.34", 5, 2, "-12.34"},
      {"12.3", 5, 2, "12.3"},
      {"0", 1, 0, "0"},
      {"-0.01", 3, 2, "-0.01"},
      {"99999", 5, 0, "99999"},
      {"1234567890123456789012345678901", 31, 0, "1234567890123456789012345678901"},
      {"-123456789012345678901.2345678901", 31, 10, "-123456789012345678901.2345678901"},
      {"1.5", 4, 1, "1.5"},
      {"12", 2, 0, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::uint8_t> field;
    // This has to be an ASSERT, since a field that failed to pack has no meaningful size or digits
    // to check below.
    ASSERT_EQ(TextToPacked(c.text, c.precision, c.scale, field), ValueStatus::kOk);
    // The field needs one nibble per digit and one for the sign, rounded up to whole bytes.
    // Precision 5 fills 3 bytes exactly; precision 4 also takes 3 and leaves a zero nibble in
    // front.
    EXPECT_EQ(field.size(), static_cast<std::size_t>(c.precision / 2 + 1));
    // The value is stored at the declared scale, so 12.3 with scale 2 is packed as 1230 and comes
    // back as "12.3" because the decoder's text drops the trailing zero.
    EXPECT_EQ(DecimalToText(DecodePacked(field, c.scale)), c.decoded);
  }
}

}  // namespace
}  // namespace hostvalues
