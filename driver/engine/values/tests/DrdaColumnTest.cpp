// DRDA columns: locating a column in a fetched row with every offset checked, and converting
// its value to each C type.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "driver/engine/values/DrdaColumn.h"
#include "driver/engine/values/HostTypes.h"
#include "driver/engine/values/tests/ValuesTestSupport.h"
#include "platform/ByteOrder.h"

namespace hostvalues {
namespace {

using valuestest::Converted;
using valuestest::ConvertInto;
using valuestest::Ebcdic;
using valuestest::Hex;
using valuestest::ToHex;
using valuestest::ValueOf;

ColumnDescription Describe(std::int16_t type, std::int32_t length, std::int16_t precision = 0, std::int16_t scale = 0,
                           std::int16_t ccsid = 37) {
  // Nullable and varying are derived from the type code so that they agree with it: 497 is the
  // nullable form of 496. Row::Add depends on both flags for the bytes it puts before a value. The
  // braces zero the fields not set here, such as the name and the label.
  ColumnDescription d{};
  d.sqlType = type;
  d.length = length;
  d.precision = precision;
  d.scale = scale;
  d.ccsid = ccsid;
  d.nullable = drdatype::IsNullableCode(type) ? 1 : 0;
  const int code = drdatype::BaseCode(type);
  d.varying = code == drdatype::kVarchar || code == drdatype::kLongVarchar || code == drdatype::kVargraphic ||
              code == drdatype::kLongVargraphic;
  return d;
}

std::vector<std::uint8_t> BigEndian16(std::int16_t v) {
  std::vector<std::uint8_t> b(2);
  // The cast to unsigned keeps the bit pattern, so -1 is stored as FF FF.
  platform::StoreBigEndian16(b.data(), static_cast<std::uint16_t>(v));
  return b;
}
std::vector<std::uint8_t> BigEndian32(std::int32_t v) {
  std::vector<std::uint8_t> b(4);
  platform::StoreBigEndian32(b.data(), static_cast<std::uint32_t>(v));
  return b;
}
// The float's bits are passed on as an integer, not converted to one: 0.1f gives 3D CC CC CD.
std::vector<std::uint8_t> Real(float f) { return BigEndian32(std::bit_cast<std::int32_t>(f)); }
std::vector<std::uint8_t> Double(double v) {
  std::vector<std::uint8_t> b(8);
  platform::StoreBigEndian64(b.data(), std::bit_cast<std::uint64_t>(v));
  return b;
}

// A row of columns as DRDA_Fetch hands it back: bytes and column-end offsets.
struct Row {
  std::vector<std::uint8_t> bytes;
  // The list starts with 0, so column n, counted from 1, lies between ends[n - 1] and ends[n] and
  // the first column needs no special case.
  std::vector<std::uint16_t> ends{0};

  // A column is written as its null byte if the type is nullable, then a two-byte length if it
  // varies, then the value. The length counts the value alone, without its own two bytes. A null
  // column ends after the null byte.
  void Add(const ColumnDescription& d, const std::vector<std::uint8_t>& value, bool null = false) {
    if (d.nullable) bytes.push_back(null ? 0xFF : 0x00);
    if (!null) {
      if (d.varying) {
        const auto prefix = BigEndian16(static_cast<std::int16_t>(value.size()));
        bytes.insert(bytes.end(), prefix.begin(), prefix.end());
      }
      bytes.insert(bytes.end(), value.begin(), value.end());
    }
    // Offsets are 16 bits wide, so a test row has to stay below 65536 bytes or the ends would wrap
    // around.
    ends.push_back(static_cast<std::uint16_t>(bytes.size()));
  }
};

// The value takes the path of a fetched one: it is put into a row of one column, located there and
// converted into a buffer of the given length, from the given offset on. Locating is checked with
// EXPECT, because ASSERT returns without a value and can't be used in a function that returns one.
Converted Convert(const ColumnDescription& d, const std::vector<std::uint8_t>& value, SQLSMALLINT cType,
                  SQLLEN bufferLength = 64, std::size_t offset = 0) {
  Row row;
  row.Add(d, value);
  LocatedValue located;
  EXPECT_EQ(LocateDrdaColumn(row.bytes, row.ends, 1, d, located), ValueStatus::kOk);
  return ConvertInto(cType, bufferLength, offset, [&](const CTarget& target) {
    return ConvertDrdaColumn(d, located, valuestest::ToAnsi(), target);
  });
}

// 31 digits and the sign fill 32 half bytes, 16 bytes in all. The D at the end makes the number
// negative.
const std::vector<std::uint8_t> kThirtyOneNines = Hex("99 99 99 99 99 99 99 99 99 99 99 99 99 99 99 9D");

TEST(ConvertDrdaColumn, ToText) {
  struct Case {
    const char* name;
    ColumnDescription d;
    std::vector<std::uint8_t> value;
    SQLLEN bufferLength;
    ValueStatus status;
    std::string text;
    // The full length of the text even when it was cut, so an application can see how much it
    // misses.
    SQLLEN length;
  };
  // A character buffer gives up one byte to the closing NUL: -2.5 in 3 bytes comes out as -2, with
  // kTruncated and the length 4. Trailing blanks of CHAR columns are dropped, but a column of
  // nothing but blanks keeps one. FOR BIT DATA is neither translated nor trimmed. In NUMERIC the
  // sign sits in the upper half of the last byte: C8 is +8 and D2 is -2.
  const Case cases[] = {
      {"SMALLINT -1", Describe(500, 2), BigEndian16(-1), 64, ValueStatus::kOk, "-1", 2},
      {"INTEGER -1", Describe(497, 4), BigEndian32(-1), 64, ValueStatus::kOk, "-1", 2},
      {"INTEGER max", Describe(496, 4), BigEndian32(2147483647), 64, ValueStatus::kOk, "2147483647", 10},
      {"DECIMAL(5,2)", Describe(484, 3, 5, 2), Hex("01 23 4D"), 64, ValueStatus::kOk, "-12.34", 6},
      {"DECIMAL(5,2) 0.50", Describe(484, 3, 5, 2), Hex("00 05 0C"), 64, ValueStatus::kOk, "0.5", 3},
      {"DECIMAL(31,0)", Describe(484, 16, 31, 0), kThirtyOneNines, 64, ValueStatus::kOk,
       "-9999999999999999999999999999999", 32},
      {"DECIMAL(31,10)", Describe(484, 16, 31, 10), kThirtyOneNines, 64, ValueStatus::kOk,
       "-999999999999999999999.9999999999", 33},
      {"NUMERIC(18,2)", Describe(488, 18, 18, 2), Hex("F1 F2 F3 F4 F5 F6 F7 F8 F9 F0 F1 F2 F3 F4 F5 F6 F7 C8"), 64,
       ValueStatus::kOk, "1234567890123456.78", 19},
      {"NUMERIC(3,0) negative", Describe(489, 3, 3, 0), Hex("F0 F1 D2"), 64, ValueStatus::kOk, "-12", 3},
      // Floats as the shortest text that reads back as the same value.
      {"REAL", Describe(480, 4), Real(0.1f), 64, ValueStatus::kOk, "0.1", 3},
      {"DOUBLE", Describe(480, 8), Double(0.1), 64, ValueStatus::kOk, "0.1", 3},
      {"DOUBLE with an exponent", Describe(480, 8), Double(-1.7976931348623157e308), 64, ValueStatus::kOk,
       "-1.7976931348623157e+308", 24},
      {"REAL at its limit", Describe(480, 4), Real(-3.4028235e38f), 64, ValueStatus::kOk, "-3.4028235e+38", 14},
      {"DOUBLE truncated", Describe(480, 8), Double(-2.5), 3, ValueStatus::kTruncated, "-2", 4},
      {"TIME", Describe(388, 8), Ebcdic("13.45.10"), 9, ValueStatus::kOk, "13:45:10", 8},
      {"TIME truncated", Describe(388, 8), Ebcdic("13.45.10"), 6, ValueStatus::kTruncated, "13:45", 8},
      {"TIMESTAMP", Describe(392, 26), Ebcdic("1996-07-04-10.11.12.123456"), 64, ValueStatus::kOk,
       "1996-07-04 10:11:12.123456", 26},
      {"DATE", Describe(384, 10), Ebcdic("1996-07-04"), 64, ValueStatus::kOk, "1996-07-04", 10},
      {"CHAR(10) blanks", Describe(452, 10), Ebcdic("          "), 64, ValueStatus::kOk, " ", 1},
      {"CHAR(10)", Describe(453, 10), Ebcdic("Smith     "), 64, ValueStatus::kOk, "Smith", 5},
      {"CHAR(10) truncated", Describe(452, 10), Ebcdic("Smith Jone"), 6, ValueStatus::kTruncated, "Smith", 10},
      {"VARCHAR", Describe(449, 20), Ebcdic("O'Hara"), 64, ValueStatus::kOk, "O'Hara", 6},
      {"LONG VARCHAR", Describe(456, 1000), Ebcdic(std::string(500, 'x')), 1000, ValueStatus::kOk,
       std::string(500, 'x'), 500},
      {"GRAPHIC", Describe(468, 4), Ebcdic("ABCD"), 64, ValueStatus::kOk, "ABCD", 4},
      {"FOR BIT DATA", Describe(452, 3, 0, 0, drdatype::kBitDataCcsid), Hex("C1 02 40"), 64, ValueStatus::kOk,
       "\xC1\x02\x40", 3},
      {"FOR BIT DATA blanks kept", Describe(452, 3, 0, 0, drdatype::kBitDataCcsid), Hex("41 20 20"), 64,
       ValueStatus::kOk, "A  ", 3},
  };
  for (const Case& c : cases) {
    const Converted r = Convert(c.d, c.value, SQL_C_CHAR, c.bufferLength);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.text(), c.text) << c.name;
    EXPECT_EQ(r.length, c.length) << c.name;
  }
}

TEST(ConvertDrdaColumn, ToNumericCTypesWithTheirRanges) {
  struct Case {
    const char* name;
    ColumnDescription d;
    std::vector<std::uint8_t> value;
    SQLSMALLINT cType;
    ValueStatus status;
    // A double holds all 32-bit integers exactly, signed or unsigned, so one field serves all the
    // C types. For refused rows it isn't read.
    double expected;
  };
  // Ranges depend on the sign as well as the size: 60000 fits USHORT but 70000 fits no 16-bit
  // type, and -1 fits no unsigned one. 200 fits UTINYINT, but TINYINT counts as signed and ends at
  // 127. Fractions are cut towards zero, so -12.34 gives -12 and -7.9 gives -7. A packed field
  // with a letter where a digit belongs is bad host data, not a range error.
  const Case cases[] = {
      {"SMALLINT -1 double", Describe(500, 2), BigEndian16(-1), SQL_C_DOUBLE, ValueStatus::kOk, -1.0},
      {"INTEGER -1 double", Describe(496, 4), BigEndian32(-1), SQL_C_DOUBLE, ValueStatus::kOk, -1.0},
      {"INTEGER 70000 long", Describe(496, 4), BigEndian32(70000), SQL_C_LONG, ValueStatus::kOk, 70000},
      {"INTEGER 70000 slong", Describe(496, 4), BigEndian32(70000), SQL_C_SLONG, ValueStatus::kOk, 70000},
      {"INTEGER 70000 ulong", Describe(496, 4), BigEndian32(70000), SQL_C_ULONG, ValueStatus::kOk, 70000},
      {"INTEGER 70000 short", Describe(496, 4), BigEndian32(70000), SQL_C_SHORT, ValueStatus::kOutOfRange, 0},
      {"INTEGER 70000 sshort", Describe(496, 4), BigEndian32(70000), SQL_C_SSHORT, ValueStatus::kOutOfRange, 0},
      {"INTEGER 70000 ushort", Describe(496, 4), BigEndian32(70000), SQL_C_USHORT, ValueStatus::kOutOfRange, 0},
      {"INTEGER 60000 ushort", Describe(496, 4), BigEndian32(60000), SQL_C_USHORT, ValueStatus::kOk, 60000},
      {"INTEGER -1 ulong", Describe(496, 4), BigEndian32(-1), SQL_C_ULONG, ValueStatus::kOutOfRange, 0},
      {"INTEGER -1 stinyint", Describe(496, 4), BigEndian32(-1), SQL_C_STINYINT, ValueStatus::kOk, -1},
      {"INTEGER -1 tinyint", Describe(496, 4), BigEndian32(-1), SQL_C_TINYINT, ValueStatus::kOk, -1},
      {"INTEGER -1 utinyint", Describe(496, 4), BigEndian32(-1), SQL_C_UTINYINT, ValueStatus::kOutOfRange, 0},
      {"INTEGER 200 utinyint", Describe(496, 4), BigEndian32(200), SQL_C_UTINYINT, ValueStatus::kOk, 200},
      {"INTEGER 200 tinyint", Describe(496, 4), BigEndian32(200), SQL_C_TINYINT, ValueStatus::kOutOfRange, 0},
      {"SMALLINT 1 bit", Describe(500, 2), BigEndian16(1), SQL_C_BIT, ValueStatus::kOk, 1},
      {"DECIMAL(5,2) long", Describe(484, 3, 5, 2), Hex("01 23 4D"), SQL_C_LONG, ValueStatus::kOk, -12},
      {"DECIMAL(5,2) short", Describe(484, 3, 5, 2), Hex("01 23 4D"), SQL_C_SHORT, ValueStatus::kOk, -12},
      {"DECIMAL(5,2) double", Describe(484, 3, 5, 2), Hex("01 23 4D"), SQL_C_DOUBLE, ValueStatus::kOk, -12.34},
      {"DECIMAL(5,2) float", Describe(484, 3, 5, 2), Hex("01 23 4D"), SQL_C_FLOAT, ValueStatus::kOk, -12.34f},
      {"DECIMAL(31,0) long", Describe(484, 16, 31, 0), kThirtyOneNines, SQL_C_LONG, ValueStatus::kOutOfRange, 0},
      {"DECIMAL(31,0) double", Describe(484, 16, 31, 0), kThirtyOneNines, SQL_C_DOUBLE, ValueStatus::kOk, -1e31},
      {"NUMERIC long", Describe(488, 9, 9, 0), Hex("F1 F2 F3 F4 F5 F6 F7 F8 D9"), SQL_C_LONG, ValueStatus::kOk,
       -123456789},
      {"REAL double", Describe(480, 4), Real(0.1f), SQL_C_DOUBLE, ValueStatus::kOk, 0.1},
      {"REAL float", Describe(480, 4), Real(0.1f), SQL_C_FLOAT, ValueStatus::kOk, 0.1f},
      {"REAL long", Describe(480, 4), Real(-7.9f), SQL_C_LONG, ValueStatus::kOk, -7},
      {"DOUBLE float", Describe(480, 8), Double(1e10), SQL_C_FLOAT, ValueStatus::kOk, 1e10f},
      {"DOUBLE big float", Describe(480, 8), Double(1e300), SQL_C_FLOAT, ValueStatus::kOutOfRange, 0},
      {"DOUBLE long", Describe(480, 8), Double(1e10), SQL_C_LONG, ValueStatus::kOutOfRange, 0},
      {"CHAR long", Describe(452, 3), Ebcdic("123"), SQL_C_LONG, ValueStatus::kNotConvertible, 0},
      {"DATE double", Describe(384, 10), Ebcdic("1996-07-04"), SQL_C_DOUBLE, ValueStatus::kNotConvertible, 0},
      {"packed nibble no digit", Describe(484, 2, 3, 0), Hex("1A 2C"), SQL_C_LONG, ValueStatus::kInvalidHostData, 0},
  };
  for (const Case& c : cases) {
    const Converted r = Convert(c.d, c.value, c.cType);
    ASSERT_EQ(r.status, c.status) << c.name;
    if (r.status != ValueStatus::kOk) {
      EXPECT_EQ(r.length, -99) << c.name << ": a refused value writes no length";
      continue;
    }
    // The buffer has to be read back with the width and sign of the C type; a wider read would
    // take in bytes the conversion didn't write.
    switch (c.cType) {
      case SQL_C_DOUBLE: EXPECT_EQ(ValueOf<double>(r), c.expected) << c.name; break;
      case SQL_C_FLOAT: EXPECT_EQ(ValueOf<float>(r), static_cast<float>(c.expected)) << c.name; break;
      case SQL_C_LONG:
      case SQL_C_SLONG: EXPECT_EQ(ValueOf<std::int32_t>(r), c.expected) << c.name; break;
      case SQL_C_ULONG: EXPECT_EQ(ValueOf<std::uint32_t>(r), c.expected) << c.name; break;
      case SQL_C_SHORT:
      case SQL_C_SSHORT: EXPECT_EQ(ValueOf<std::int16_t>(r), c.expected) << c.name; break;
      case SQL_C_USHORT: EXPECT_EQ(ValueOf<std::uint16_t>(r), c.expected) << c.name; break;
      case SQL_C_TINYINT:
      case SQL_C_STINYINT: EXPECT_EQ(ValueOf<std::int8_t>(r), c.expected) << c.name; break;
      // UTINYINT and BIT end up here; both are one unsigned byte.
      default: EXPECT_EQ(ValueOf<std::uint8_t>(r), c.expected) << c.name; break;
    }
  }
}

TEST(ConvertDrdaColumn, ToDateTimeStructures) {
  const auto timestamp = Ebcdic("1996-07-04-10.11.12.123456");
  // One timestamp column can fill a time, a date or a full timestamp; parts the structure has no
  // field for are dropped.
  Converted r = Convert(Describe(392, 26), timestamp, SQL_C_TIME);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  TIME_STRUCT time = ValueOf<TIME_STRUCT>(r);
  EXPECT_EQ(time.hour, 10);
  EXPECT_EQ(time.minute, 11);
  EXPECT_EQ(time.second, 12);
  EXPECT_EQ(r.length, 6);

  r = Convert(Describe(392, 26), timestamp, SQL_C_TIMESTAMP);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  TIMESTAMP_STRUCT ts = ValueOf<TIMESTAMP_STRUCT>(r);
  EXPECT_EQ(ts.year, 1996);
  EXPECT_EQ(ts.second, 12);
  EXPECT_EQ(ts.fraction, 123456000u) << "nanoseconds";
  // Six 16-bit fields and the 32-bit fraction make 16 bytes.
  EXPECT_EQ(r.length, 16);

  r = Convert(Describe(392, 26), timestamp, SQL_C_DATE);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<DATE_STRUCT>(r).day, 4);

  r = Convert(Describe(384, 10), Ebcdic("1996-07-04"), SQL_C_TIMESTAMP);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  ts = ValueOf<TIMESTAMP_STRUCT>(r);
  EXPECT_EQ(ts.year, 1996);
  EXPECT_EQ(ts.month, 7);
  EXPECT_EQ(ts.day, 4);
  EXPECT_EQ(ts.hour + ts.minute + ts.second, 0);
  EXPECT_EQ(ts.fraction, 0u);

  // A time carries no date. The conversion puts in the fixed day 1 January 1994, so the result
  // doesn't depend on the day the test is run.
  r = Convert(Describe(388, 8), Ebcdic("13.45.10"), SQL_C_TIMESTAMP);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  ts = ValueOf<TIMESTAMP_STRUCT>(r);
  EXPECT_EQ(ts.year, 1994);
  EXPECT_EQ(ts.month, 1);
  EXPECT_EQ(ts.day, 1);
  EXPECT_EQ(ts.hour, 13);
  EXPECT_EQ(ts.minute, 45);
  EXPECT_EQ(ts.second, 10);

  // A CHAR column can be read as a date if its text is one. The garbage text at the end is
  // kInvalidText instead of kNotConvertible, because there the type would do and the content
  // doesn't.
  r = Convert(Describe(452, 10), Ebcdic("1996-07-04"), SQL_C_DATE);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<DATE_STRUCT>(r).year, 1996);

  // These are refused for their types: a date has no time of day, a time has no date, and neither
  // an integer nor bit data is read as a date text.
  EXPECT_EQ(Convert(Describe(384, 10), Ebcdic("1996-07-04"), SQL_C_TIME).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(Describe(388, 8), Ebcdic("13.45.10"), SQL_C_DATE).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(Describe(496, 4), BigEndian32(5), SQL_C_DATE).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(Describe(452, 3, 0, 0, drdatype::kBitDataCcsid), Hex("F1 F2 F3"), SQL_C_DATE).status,
            ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(Describe(452, 7), Ebcdic("garbage"), SQL_C_DATE).status, ValueStatus::kInvalidText);
}

TEST(ConvertDrdaColumn, BinaryTargetsGetTheHostBytes) {
  // Character bytes go out as the host sent them: C1 C2 40 is still EBCDIC and keeps its trailing
  // blank.
  Converted r = Convert(Describe(452, 3), Ebcdic("AB "), SQL_C_BINARY);
  EXPECT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ToHex(r.bytes), "C1 C2 40");
  r = Convert(Describe(452, 3, 0, 0, drdatype::kBitDataCcsid), Hex("00 01 02"), SQL_C_BINARY, 2);
  EXPECT_EQ(r.status, ValueStatus::kTruncated);
  EXPECT_EQ(r.length, 3);
  // A DECIMAL column behaves differently: a binary target gets its text, not the packed bytes.
  r = Convert(Describe(484, 3, 5, 2), Hex("01 23 4D"), SQL_C_BINARY);
  EXPECT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(r.text(), "-12.34");
}

TEST(ConvertDrdaColumn, DefaultCTypeAndNull) {
  // SQL_C_DEFAULT takes the C type from the column: INTEGER gives a 32-bit integer, SMALLINT a
  // 16-bit one, DOUBLE a double and DATE a DATE_STRUCT. DECIMAL gives text, which is why its bytes
  // are compared as characters.
  Converted r = Convert(Describe(496, 4), BigEndian32(-5), SQL_C_DEFAULT);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<std::int32_t>(r), -5);
  r = Convert(Describe(500, 2), BigEndian16(9), SQL_C_DEFAULT);
  EXPECT_EQ(ValueOf<std::int16_t>(r), 9);
  r = Convert(Describe(480, 8), Double(2.5), SQL_C_DEFAULT);
  EXPECT_EQ(ValueOf<double>(r), 2.5);
  r = Convert(Describe(384, 10), Ebcdic("1996-07-04"), SQL_C_DEFAULT);
  EXPECT_EQ(ValueOf<DATE_STRUCT>(r).month, 7);
  r = Convert(Describe(484, 3, 5, 2), Hex("01 23 4D"), SQL_C_DEFAULT, 64);
  EXPECT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.begin() + 6), "-12.34");
  // Type 460 is refused for the default type and for text alike. An unknown C type such as 77 has
  // its own status, so a wrong argument can be told from a pair that doesn't convert.
  EXPECT_EQ(Convert(Describe(460, 4), Hex("01 02 03 04"), SQL_C_DEFAULT).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(Describe(460, 4), Hex("01 02 03 04"), SQL_C_CHAR).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(Describe(496, 4), BigEndian32(1), 77).status, ValueStatus::kUnknownCType);

  const ColumnDescription nullable = Describe(497, 4);
  Row row;
  row.Add(nullable, {}, true);
  LocatedValue located;
  ASSERT_EQ(LocateDrdaColumn(row.bytes, row.ends, 1, nullable, located), ValueStatus::kOk);
  EXPECT_TRUE(located.isNull);
  // A null is a success: the length says so with SQL_NULL_DATA, and the buffer keeps what it had.
  // An application that doesn't look at the length would take 12345 for the value.
  std::int32_t untouched = 12345;
  SQLLEN length = 0;
  EXPECT_EQ(ConvertDrdaColumn(nullable, located, valuestest::ToAnsi(), {SQL_C_LONG, &untouched, 4, &length, 0}).status,
            ValueStatus::kOk);
  EXPECT_EQ(length, SQL_NULL_DATA);
  EXPECT_EQ(untouched, 12345);
}

TEST(ConvertDrdaColumn, TextInPiecesEndsWithNoMoreData) {
  const ColumnDescription d = Describe(448, 40);
  const auto value = Ebcdic("HELLO WORLD");
  std::size_t offset = 0;
  std::string whole;
  // Five bytes hold four characters and the NUL, so the pieces are HELL, O WO and RLD. The length
  // is what was left before the call: 11, then 7, then 3.
  for (const SQLLEN available : {11, 7, 3}) {
    const Converted r = Convert(d, value, SQL_C_CHAR, 5, offset);
    EXPECT_EQ(r.length, available);
    whole += r.text();
    // The caller keeps the position, and it moves by the characters received. Counting the NUL as
    // well would skip a character between pieces.
    offset += r.text().size();
  }
  EXPECT_EQ(whole, "HELLO WORLD");
  // At offset 11 nothing is left, and the separate status tells a reading loop to stop.
  EXPECT_EQ(Convert(d, value, SQL_C_CHAR, 5, offset).status, ValueStatus::kNoMoreData);
}

TEST(LocateDrdaColumn, ChecksEveryOffsetAgainstTheRow) {
  const ColumnDescription smallint = Describe(501, 2);
  const ColumnDescription varchar = Describe(448, 10);
  const ColumnDescription fixed = Describe(452, 3);
  Row row;
  // The finished row has 10 bytes and the ends 0, 3, 7 and 10. The located bytes begin behind the
  // null byte of the first column and behind the length of the second.
  row.Add(smallint, BigEndian16(7));
  row.Add(varchar, Ebcdic("AB"));
  row.Add(fixed, Ebcdic("XYZ"));
  LocatedValue v;
  ASSERT_EQ(LocateDrdaColumn(row.bytes, row.ends, 1, smallint, v), ValueStatus::kOk);
  EXPECT_EQ(ToHex({v.bytes.begin(), v.bytes.end()}), "00 07");
  ASSERT_EQ(LocateDrdaColumn(row.bytes, row.ends, 2, varchar, v), ValueStatus::kOk);
  EXPECT_EQ(v.bytes.size(), 2u);
  ASSERT_EQ(LocateDrdaColumn(row.bytes, row.ends, 3, fixed, v), ValueStatus::kOk);
  EXPECT_EQ(v.bytes.size(), 3u);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> ends;
    std::size_t column;
    ColumnDescription d;
  };
  // The rows break the relations between the ends, the row and the description. The last is the
  // subtle one: a length of 5 stays inside the 7 bytes of the row, but the column ends at 4 and
  // has just 2 bytes after the length, so the value would run into the next column.
  const Case bad[] = {
      {"column 0", row.bytes, row.ends, 0, smallint},
      {"column past the ends", row.bytes, row.ends, 4, fixed},
      {"no ends", row.bytes, {}, 1, smallint},
      {"ends decreasing", row.bytes, {0, 3, 2, 10}, 2, varchar},
      {"end beyond the row", {0x00, 0x00}, {0, 3}, 1, smallint},
      {"nullable column without its null byte", row.bytes, {0, 0}, 1, smallint},
      {"prefix cut", Hex("00"), {0, 1}, 1, varchar},
      {"prefix beyond the column", Hex("00 09 C1 C2"), {0, 4}, 1, varchar},
      {"fixed length beyond the column", Ebcdic("XY"), {0, 2}, 1, fixed},
      {"value beyond the column end though inside the row", Hex("00 05 C1 C2 C3 C4 C5"), {0, 4, 7}, 1, varchar},
  };
  for (const Case& c : bad) {
    LocatedValue out;
    EXPECT_EQ(LocateDrdaColumn(c.bytes, c.ends, c.column, c.d, out), ValueStatus::kInvalidHostData) << c.name;
    EXPECT_TRUE(out.bytes.empty()) << c.name;
  }
}

TEST(DrdaValueTo, DoubleFloatAndLong) {
  double d = 0;
  float f = 0;
  std::int32_t l = 0;
  // These functions take the value bytes directly, without a row or a null flag.
  EXPECT_EQ(DrdaValueToDouble(Describe(484, 3, 5, 2), Hex("01 23 4D"), d), ValueStatus::kOk);
  EXPECT_EQ(d, -12.34);
  EXPECT_EQ(DrdaValueToFloat(Describe(480, 8), Double(0.5), f), ValueStatus::kOk);
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(DrdaValueToLong(Describe(480, 4), Real(-3.5f), l), ValueStatus::kOk);
  EXPECT_EQ(l, -3);
  // Ten nines are above 2147483647, the largest 32-bit integer.
  EXPECT_EQ(DrdaValueToLong(Describe(484, 6, 11, 0), Hex("09 99 99 99 99 9C"), l), ValueStatus::kOutOfRange);
  EXPECT_EQ(DrdaValueToLong(Describe(452, 2), Ebcdic("12"), l), ValueStatus::kNotConvertible);
  // An INTEGER with 2 bytes contradicts its description and is bad host data. A float column
  // described with 2 bytes is no float format to convert from, so it is kNotConvertible.
  EXPECT_EQ(DrdaValueToLong(Describe(496, 4), Hex("00 01"), l), ValueStatus::kInvalidHostData);
  EXPECT_EQ(DrdaValueToDouble(Describe(480, 2), Hex("00 01"), d), ValueStatus::kNotConvertible);
}

TEST(ColumnDescriptions, SlotsAreZeroedAndNamesBounded) {
  ColumnDescriptions block;
  block.Reset(3);
  ColumnDescription* slot = block.Slot(2);
  ASSERT_NE(slot, nullptr);
  // Filling the whole slot leaves no NUL in the name or the label, so a reader that relied on one
  // would run past the field.
  std::memset(slot, 'A', sizeof(*slot));
  EXPECT_EQ(DrdaColumnName(*slot).size(), sizeof(slot->name)) << "a name without NUL ends with its field";
  EXPECT_EQ(DrdaColumnLabel(*slot).size(), sizeof(slot->label));
  // A reset to the same count must still clear the slots; otherwise the old columns would show
  // through in the new description.
  block.Reset(3);
  EXPECT_EQ(block.Find(2)->sqlType, 0);
  EXPECT_EQ(DrdaColumnName(*block.Find(2)), "");
  // Columns count from 1, so with three slots both 0 and 4 are outside and give a null pointer.
  EXPECT_EQ(block.Slot(0), nullptr);
  EXPECT_EQ(block.Slot(4), nullptr);
  EXPECT_EQ(block.Find(4), nullptr);
  EXPECT_EQ(block.Count(), 3u);
}

}  // namespace
}  // namespace hostvalues
