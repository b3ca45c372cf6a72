// The engine's C-type conversion: catalog integers into every C type, parameter values into
// the C types the host fields take, signedness, range and text checks, and the same-buffer rule.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstring>
#include <limits>
#include <string>

#include "driver/engine/values/CValueConversion.h"

namespace hostvalues {
namespace {

// A target buffer with guard bytes after the C type's width.
struct Target {
  // Larger than the default bufferLength of 32, so a write past the stated buffer by up to eight
  // bytes still lands in the array, where GuardedAfter can see it.
  unsigned char bytes[40];
  // No conversion here reports -99, so finding it afterwards shows that the length was not
  // written.
  SQLLEN length = -99;
  Target() { std::memset(bytes, 0xEE, sizeof(bytes)); }
  // The result points into this object, so the Target must outlive the call. A Target used again
  // keeps the bytes and length of the earlier conversion.
  CTarget For(SQLSMALLINT cType, SQLLEN bufferLength = 32) { return CTarget{cType, bytes, bufferLength, &length, 0}; }
  template <class T>
  T As() const {
    // Copied instead of cast, because a plain byte array promises no alignment for T.
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
  }
  // GuardedAfter(0) asks whether the buffer was left untouched altogether. A stray write of the
  // value 0xEE itself would go unnoticed.
  bool GuardedAfter(std::size_t width) const {
    for (std::size_t i = width; i < sizeof(bytes); ++i)
      if (bytes[i] != 0xEE) return false;
    return true;
  }
};

// The unsigned values lie above the signed maximum of their width, so a wrong sign shows in the
// text: 4000000000 would read as -294967296, 65535 as -1 and 200 as -56.
TEST(ConvertCValue, IntegerSourcesToText) {
  const std::int16_t minusOne16 = -1;
  const std::int32_t minusOne32 = -1;
  const std::uint32_t big = 4000000000u;
  const std::uint16_t ushort = 65535;
  const std::int8_t tiny = -5;
  const std::uint8_t utiny = 200;
  struct Case {
    SQLSMALLINT source;
    // ConvertCValue gets an untyped pointer and learns width and sign from the source code alone,
    // so the variable's type has to match it.
    const void* value;
    const char* text;
  };
  const Case cases[] = {
      {SQL_C_SHORT, &minusOne16, "-1"}, {SQL_C_SSHORT, &minusOne16, "-1"}, {SQL_C_LONG, &minusOne32, "-1"},
      {SQL_C_SLONG, &minusOne32, "-1"}, {SQL_C_ULONG, &big, "4000000000"}, {SQL_C_USHORT, &ushort, "65535"},
      {SQL_C_TINYINT, &tiny, "-5"},     {SQL_C_UTINYINT, &utiny, "200"},
  };
  for (const Case& c : cases) {
    Target t;
    const ConversionResult r = ConvertCValue(c.source, c.value, nullptr, t.For(SQL_C_CHAR));
    EXPECT_EQ(r.status, ValueStatus::kOk) << c.source;
    EXPECT_STREQ(reinterpret_cast<const char*>(t.bytes), c.text) << c.source;
    // The reported length leaves out the terminating NUL.
    EXPECT_EQ(t.length, static_cast<SQLLEN>(std::strlen(c.text)));
  }
  Target small;
  const std::int32_t value = 123456;
  // Four bytes hold three digits and the NUL. The length still reports all six digits, which tells
  // the caller how large a buffer the value needs.
  EXPECT_EQ(ConvertCValue(SQL_C_LONG, &value, nullptr, small.For(SQL_C_CHAR, 4)).status, ValueStatus::kTruncated);
  EXPECT_STREQ(reinterpret_cast<const char*>(small.bytes), "123");
  EXPECT_EQ(small.length, 6);
  EXPECT_TRUE(small.GuardedAfter(4));
}

TEST(ConvertCValue, NumbersBetweenIntegerTypesByTheirOwnRanges) {
  struct Case {
    SQLSMALLINT source;
    std::int64_t value;
    SQLSMALLINT target;
    ValueStatus status;
    // Compared for kOk rows only; the 0 in refused rows is filler.
    std::int64_t result;
  };
  const Case cases[] = {
      {SQL_C_SHORT, -1, SQL_C_LONG, ValueStatus::kOk, -1},  // sign-extended
      {SQL_C_SHORT, -1, SQL_C_SLONG, ValueStatus::kOk, -1},
      {SQL_C_SHORT, -1, SQL_C_ULONG, ValueStatus::kOutOfRange, 0},
      {SQL_C_LONG, 70000, SQL_C_SHORT, ValueStatus::kOutOfRange, 0},
      {SQL_C_LONG, 70000, SQL_C_USHORT, ValueStatus::kOutOfRange, 0},
      {SQL_C_LONG, 65535, SQL_C_USHORT, ValueStatus::kOk, 65535},
      {SQL_C_LONG, -32768, SQL_C_SSHORT, ValueStatus::kOk, -32768},
      {SQL_C_USHORT, 40000, SQL_C_SHORT, ValueStatus::kOutOfRange, 0},
      {SQL_C_STINYINT, -1, SQL_C_SHORT, ValueStatus::kOk, -1},
      {SQL_C_UTINYINT, 255, SQL_C_SHORT, ValueStatus::kOk, 255},
      {SQL_C_UTINYINT, 255, SQL_C_LONG, ValueStatus::kOk, 255},
      {SQL_C_SHORT, 300, SQL_C_TINYINT, ValueStatus::kOutOfRange, 0},
      {SQL_C_SHORT, 127, SQL_C_STINYINT, ValueStatus::kOk, 127},
      {SQL_C_SHORT, 255, SQL_C_UTINYINT, ValueStatus::kOk, 255},
      {SQL_C_SHORT, -1, SQL_C_UTINYINT, ValueStatus::kOutOfRange, 0},
      {SQL_C_SHORT, 1, SQL_C_BIT, ValueStatus::kOk, 1},
      {SQL_C_SHORT, 2, SQL_C_BIT, ValueStatus::kOutOfRange, 0},
      {SQL_C_ULONG, 4294967295, SQL_C_LONG, ValueStatus::kOutOfRange, 0},
      {SQL_C_LONG, 7, SQL_C_DEFAULT, ValueStatus::kOk, 7},  // the source's own type
  };
  for (const Case& c : cases) {
    // Only the source type's own bytes are filled and the rest stay zero. A read that is too wide
    // would then show: four bytes for a SHORT of -1 give 65535 on a little-endian machine.
    unsigned char source[8] = {};
    switch (c.source) {
      case SQL_C_SHORT: {
        const std::int16_t v = static_cast<std::int16_t>(c.value);
        std::memcpy(source, &v, 2);
        break;
      }
      case SQL_C_USHORT: {
        const std::uint16_t v = static_cast<std::uint16_t>(c.value);
        std::memcpy(source, &v, 2);
        break;
      }
      case SQL_C_LONG: {
        const std::int32_t v = static_cast<std::int32_t>(c.value);
        std::memcpy(source, &v, 4);
        break;
      }
      case SQL_C_ULONG: {
        const std::uint32_t v = static_cast<std::uint32_t>(c.value);
        std::memcpy(source, &v, 4);
        break;
      }
      // Serves both one-byte sources. 255 for SQL_C_UTINYINT is stored as the byte 0xFF, and the
      // source code decides that it is read back as 255 and not as -1.
      default: {
        const std::int8_t v = static_cast<std::int8_t>(c.value);
        std::memcpy(source, &v, 1);
        break;
      }
    }
    Target t;
    const ConversionResult r = ConvertCValue(c.source, source, nullptr, t.For(c.target));
    // Names the row in every failure below, since the checks themselves print only the values they
    // compare.
    SCOPED_TRACE(std::to_string(c.source) + " " + std::to_string(c.value) + " to " + std::to_string(c.target));
    ASSERT_EQ(r.status, c.status);
    // SQL_C_DEFAULT has no width of its own, so the row that converts LONG 7 to it is checked as a
    // four-byte LONG.
    const SQLSMALLINT effective = c.target == SQL_C_DEFAULT ? c.source : c.target;
    // The lookup is dereferenced unchecked because each target in the table is an integer C type,
    // or the default for one. A row with another kind of target would need its own handling.
    const std::size_t width = IntegerCTypeOf(effective)->width;
    if (c.status != ValueStatus::kOk) {
      EXPECT_TRUE(t.GuardedAfter(0)) << "a refused value writes nothing";
      EXPECT_EQ(t.length, -99);
      continue;
    }
    EXPECT_EQ(t.length, static_cast<SQLLEN>(width));
    EXPECT_TRUE(t.GuardedAfter(width));
    // The sign comes from the type's lower limit, so an SQL_C_UTINYINT holding 0xFF is compared as
    // 255.
    const bool isSigned = IntegerCTypeOf(effective)->min < 0;
    std::int64_t got = 0;
    switch (width) {
      case 1: got = isSigned ? std::int64_t{t.As<std::int8_t>()} : std::int64_t{t.As<std::uint8_t>()}; break;
      case 2: got = isSigned ? std::int64_t{t.As<std::int16_t>()} : std::int64_t{t.As<std::uint16_t>()}; break;
      default: got = isSigned ? std::int64_t{t.As<std::int32_t>()} : std::int64_t{t.As<std::uint32_t>()}; break;
    }
    EXPECT_EQ(got, c.result);
  }
}

// Blanks around a number are ignored, and fractions are cut toward zero, so 12.9 gives 12 and
// -12.9 gives -12. Trailing letters or an exponent without digits make the text invalid. A value
// too small for a double, 1e-400, succeeds as 0, while one too large is out of range.
TEST(ConvertCValue, TextsAreParsedAsNumbersOrRefused) {
  struct Case {
    const char* text;
    SQLSMALLINT target;
    ValueStatus status;
    double result;
  };
  const Case cases[] = {
      {"123", SQL_C_SHORT, ValueStatus::kOk, 123},
      {"  -42  ", SQL_C_LONG, ValueStatus::kOk, -42},
      {"12.9", SQL_C_LONG, ValueStatus::kOk, 12},
      {"-12.9", SQL_C_LONG, ValueStatus::kOk, -12},
      {"1.5e3", SQL_C_LONG, ValueStatus::kOk, 1500},
      {"2.5", SQL_C_DOUBLE, ValueStatus::kOk, 2.5},
      {"1e-400", SQL_C_DOUBLE, ValueStatus::kOk, 0},
      {"0.1", SQL_C_FLOAT, ValueStatus::kOk, 0.1f},
      {"abc", SQL_C_SHORT, ValueStatus::kInvalidText, 0},
      {"", SQL_C_LONG, ValueStatus::kInvalidText, 0},
      {"12abc", SQL_C_LONG, ValueStatus::kInvalidText, 0},
      {"1e", SQL_C_DOUBLE, ValueStatus::kInvalidText, 0},
      {"inf", SQL_C_DOUBLE, ValueStatus::kInvalidText, 0},
      {"70000", SQL_C_SHORT, ValueStatus::kOutOfRange, 0},
      {"99999999999999999999999", SQL_C_LONG, ValueStatus::kOutOfRange, 0},
      {"1e400", SQL_C_DOUBLE, ValueStatus::kOutOfRange, 0},
      {"1e39", SQL_C_FLOAT, ValueStatus::kOutOfRange, 0},
      {"1e10", SQL_C_LONG, ValueStatus::kOutOfRange, 0},
  };
  for (const Case& c : cases) {
    Target t;
    // With a null length pointer the text runs to its NUL.
    const ConversionResult r = ConvertCValue(SQL_C_CHAR, c.text, nullptr, t.For(c.target));
    ASSERT_EQ(r.status, c.status) << c.text;
    if (r.status != ValueStatus::kOk) continue;
    switch (c.target) {
      case SQL_C_SHORT: EXPECT_EQ(t.As<std::int16_t>(), c.result) << c.text; break;
      case SQL_C_LONG: EXPECT_EQ(t.As<std::int32_t>(), c.result) << c.text; break;
      // The table widened 0.1f to double without loss, so casting it back gives the same float and
      // an exact comparison works.
      case SQL_C_FLOAT: EXPECT_EQ(t.As<float>(), static_cast<float>(c.result)) << c.text; break;
      default: EXPECT_EQ(t.As<double>(), c.result) << c.text; break;
    }
  }
  // A text with an explicit length ends there.
  const SQLLEN two = 2;
  Target t;
  EXPECT_EQ(ConvertCValue(SQL_C_CHAR, "12345", &two, t.For(SQL_C_LONG)).status, ValueStatus::kOk);
  EXPECT_EQ(t.As<std::int32_t>(), 12);
}

TEST(ConvertCValue, FloatsAndDoubles) {
  const float real = 0.1f;
  const double big = 1e40;
  const double fraction = -3.99;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Shared by all the conversions below, so a value is read back only after a successful one;
  // after a refusal it would still be the earlier result.
  Target t;
  ASSERT_EQ(ConvertCValue(SQL_C_FLOAT, &real, nullptr, t.For(SQL_C_DOUBLE)).status, ValueStatus::kOk);
  // A plain cast of 0.1f gives about 0.100000001490, so equality with 0.1 holds only if the value
  // is first rounded to the digits a float really carries.
  EXPECT_EQ(t.As<double>(), 0.1) << "widened through RoundRealToPrecision";
  // 1e40 is beyond the largest float, about 3.4e38.
  EXPECT_EQ(ConvertCValue(SQL_C_DOUBLE, &big, nullptr, t.For(SQL_C_FLOAT)).status, ValueStatus::kOutOfRange);
  ASSERT_EQ(ConvertCValue(SQL_C_DOUBLE, &fraction, nullptr, t.For(SQL_C_SHORT)).status, ValueStatus::kOk);
  EXPECT_EQ(t.As<std::int16_t>(), -3);
  EXPECT_EQ(ConvertCValue(SQL_C_DOUBLE, &big, nullptr, t.For(SQL_C_LONG)).status, ValueStatus::kOutOfRange);
  // NaN compares false with both limits, so a range check that only asks "below the minimum or
  // above the maximum" would let it through to the integer cast.
  EXPECT_EQ(ConvertCValue(SQL_C_DOUBLE, &nan, nullptr, t.For(SQL_C_LONG)).status, ValueStatus::kOutOfRange);
  const std::int16_t small = -7;
  ASSERT_EQ(ConvertCValue(SQL_C_SHORT, &small, nullptr, t.For(SQL_C_DOUBLE)).status, ValueStatus::kOk);
  EXPECT_EQ(t.As<double>(), -7.0);
  EXPECT_EQ(t.length, 8);
  const std::uint8_t byte = 200;
  ASSERT_EQ(ConvertCValue(SQL_C_UTINYINT, &byte, nullptr, t.For(SQL_C_FLOAT)).status, ValueStatus::kOk);
  EXPECT_EQ(t.As<float>(), 200.0f);
}

// A date becomes a timestamp at midnight, and a timestamp can give up either its date or its time.
// Between date and time there is no conversion, and numbers and texts do not mix with them either.
TEST(ConvertCValue, DatesTimesAndTimestamps) {
  const DATE_STRUCT date{1996, 7, 4};
  const TIME_STRUCT time{13, 45, 10};
  const TIMESTAMP_STRUCT ts{1996, 7, 4, 13, 45, 10, 500000000};
  Target t;
  ASSERT_EQ(ConvertCValue(SQL_C_DATE, &date, nullptr, t.For(SQL_C_TIMESTAMP)).status, ValueStatus::kOk);
  TIMESTAMP_STRUCT got = t.As<TIMESTAMP_STRUCT>();
  EXPECT_EQ(got.year, 1996);
  EXPECT_EQ(got.day, 4);
  // The buffer started as 0xEE bytes, so these zeros show that the time part is written and not
  // just left alone.
  EXPECT_EQ(got.hour, 0);
  EXPECT_EQ(got.fraction, 0u);
  // Six two-byte fields and a four-byte fraction.
  EXPECT_EQ(t.length, 16);
  ASSERT_EQ(ConvertCValue(SQL_C_TIME, &time, nullptr, t.For(SQL_C_TIMESTAMP)).status, ValueStatus::kOk);
  got = t.As<TIMESTAMP_STRUCT>();
  // A time carries no date, so the conversion supplies the fixed date of 1 January 1994, not the
  // current day.
  EXPECT_EQ(got.year, 1994);
  EXPECT_EQ(got.month, 1);
  EXPECT_EQ(got.day, 1);
  EXPECT_EQ(got.hour, 13);
  EXPECT_EQ(got.second, 10);
  // A fresh Target is needed because t already has 16 written bytes, which would fail the guard
  // check after byte 6.
  Target dateOnly;
  ASSERT_EQ(ConvertCValue(SQL_C_TIMESTAMP, &ts, nullptr, dateOnly.For(SQL_C_DATE)).status, ValueStatus::kOk);
  EXPECT_EQ(dateOnly.As<DATE_STRUCT>().month, 7);
  EXPECT_EQ(dateOnly.length, 6);
  EXPECT_TRUE(dateOnly.GuardedAfter(6));
  ASSERT_EQ(ConvertCValue(SQL_C_TIMESTAMP, &ts, nullptr, t.For(SQL_C_TIME)).status, ValueStatus::kOk);
  EXPECT_EQ(t.As<TIME_STRUCT>().minute, 45);
  ASSERT_EQ(ConvertCValue(SQL_C_TIMESTAMP, &ts, nullptr, t.For(SQL_C_TIMESTAMP)).status, ValueStatus::kOk);
  EXPECT_EQ(t.As<TIMESTAMP_STRUCT>().fraction, 500000000u);

  // One Target takes all the refused conversions, so the two checks at the end prove that none of
  // them wrote a byte or a length.
  Target refused;
  const std::int32_t number = 5;
  EXPECT_EQ(ConvertCValue(SQL_C_TIME, &time, nullptr, refused.For(SQL_C_DATE)).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(ConvertCValue(SQL_C_DATE, &date, nullptr, refused.For(SQL_C_TIME)).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(ConvertCValue(SQL_C_LONG, &number, nullptr, refused.For(SQL_C_DATE)).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(ConvertCValue(SQL_C_DATE, &date, nullptr, refused.For(SQL_C_LONG)).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(ConvertCValue(SQL_C_DATE, &date, nullptr, refused.For(SQL_C_CHAR)).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(ConvertCValue(SQL_C_CHAR, "1996-07-04", nullptr, refused.For(SQL_C_DATE)).status,
            ValueStatus::kNotConvertible);
  // An unknown C type, whether target or source, has a status of its own, apart from two known
  // types with no conversion between them.
  EXPECT_EQ(ConvertCValue(SQL_C_LONG, &number, nullptr, refused.For(77)).status, ValueStatus::kUnknownCType);
  EXPECT_EQ(ConvertCValue(77, &number, nullptr, refused.For(SQL_C_LONG)).status, ValueStatus::kUnknownCType);
  EXPECT_EQ(ConvertCValue(SQL_C_LONG, nullptr, nullptr, refused.For(SQL_C_LONG)).status, ValueStatus::kInvalidArgument);
  EXPECT_TRUE(refused.GuardedAfter(0));
  EXPECT_EQ(refused.length, -99);
}

TEST(ConvertCValue, SameBufferIsReadBeforeItIsWritten) {
  // A catalog SMALLINT left in the application's buffer, converted in place.
  unsigned char buffer[16];
  std::memset(buffer, 0xEE, sizeof(buffer));
  const std::int16_t value = -2;
  std::memcpy(buffer, &value, 2);
  SQLLEN length = 0;
  // Eight bytes replace the two-byte source although the buffer length is 0: for a fixed-width C
  // type that length is not consulted. Writing before the source was read would destroy the -2.
  ASSERT_EQ(ConvertCValue(SQL_C_SHORT, buffer, nullptr, CTarget{SQL_C_DOUBLE, buffer, 0, &length, 0}).status,
            ValueStatus::kOk);
  double d;
  std::memcpy(&d, buffer, 8);
  EXPECT_EQ(d, -2.0);
  EXPECT_EQ(buffer[8], 0xEE);

  const std::int32_t wide = 654321;
  std::memcpy(buffer, &wide, 4);
  // The text needs seven bytes with its NUL and covers the four source bytes, so the number has to
  // be taken out first.
  ASSERT_EQ(ConvertCValue(SQL_C_LONG, buffer, nullptr, CTarget{SQL_C_CHAR, buffer, 16, &length, 0}).status,
            ValueStatus::kOk);
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "654321");

  char text[16] = "  12  ";
  // The two bytes of the result land on the leading blanks at index 0 and 1, so the digit at index
  // 2 survives.
  ASSERT_EQ(ConvertCValue(SQL_C_CHAR, text, nullptr, CTarget{SQL_C_SHORT, text, 16, &length, 0}).status,
            ValueStatus::kOk);
  std::int16_t parsed;
  std::memcpy(&parsed, text, 2);
  EXPECT_EQ(parsed, 12);
  EXPECT_EQ(text[2], '1') << "only the target's width is written";
}

}  // namespace
}  // namespace hostvalues
