// Parameter entries: every C/SQL pair that SQLBindParameter accepts, NULL and unbound markers,
// lengths, and the refusal of values that cannot be sent.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/engine/values/ParameterMarshalling.h"
#include "driver/engine/values/tests/ValuesTestSupport.h"

namespace hostvalues {
namespace {

using valuestest::ToHex;

// The value bytes an entry points at: its length for binary forms, the text and its NUL for
// texts.
std::string EntryBytes(const ParameterEntry& entry, std::size_t count) {
  // The caller passes the count because an entry's own length leaves out the NUL of a text. The
  // value must not be null and the count must stay within what was written for that entry.
  return ToHex(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(entry.value),
                                         reinterpret_cast<const std::uint8_t*>(entry.value) + count));
}

std::string TextHex(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // The value buffer ends each text with a NUL, so the expected bytes need one as well.
  bytes.push_back(0);
  return ToHex(bytes);
}

// The pointer list is gone when this returns, yet callers go on reading the block. That works
// because the entries point into the block's own buffer and not at the list.
ValueStatus BuildOne(const ParameterValue& p, ParameterBlock& block) {
  const ParameterValue* list[] = {&p};
  return BuildParameterEntries(list, 1, block);
}

// One sample value per C type; a text sample by the SQL type it is bound to.
struct Samples {
  // The numeric samples all hold 42, so one expected byte string per SQL type serves every numeric
  // C type. The bit is the exception with 1, which is why the expectations come in pairs.
  std::int32_t slong = 42;
  std::int16_t sshort = 42;
  float real = 42.0f;
  double dbl = 42.0;
  std::uint8_t bit = 1;
  std::int8_t tiny = 42;
  DATE_STRUCT date{1996, 7, 4};
  TIME_STRUCT time{9, 5, 3};
  // The fraction counts nanoseconds: 500000000 is half a second and is sent as .500000.
  TIMESTAMP_STRUCT timestamp{1996, 7, 4, 10, 0, 0, 500000000};
  const char binary[3] = "AB";

  // The result points at a member or a string literal and is not a copy, so the Samples object
  // must outlive each ParameterValue that uses it.
  const void* For(SQLSMALLINT cType, SQLSMALLINT sqlType) const {
    switch (cType) {
      case SQL_C_CHAR:
        switch (sqlType) {
          case SQL_CHAR:
          case SQL_VARCHAR:
          case SQL_LONGVARCHAR: return "O'Hara";
          // The date and time texts lack leading zeros on purpose: "1996-7-4" must be sent as
          // 1996-07-04 and "9:5:3" as 09.05.03, which shows that texts are parsed and written anew
          // rather than passed through.
          case SQL_DATE: return "1996-7-4";
          case SQL_TIME: return "9:5:3";
          case SQL_TIMESTAMP: return "1996-07-04 10:00:00.5";
          case SQL_BINARY:
          case SQL_VARBINARY:
          case SQL_LONGVARBINARY: return "AB";
          default: return "42";
        }
      case SQL_C_LONG: return &slong;
      case SQL_C_SHORT: return &sshort;
      case SQL_C_FLOAT: return &real;
      case SQL_C_DOUBLE: return &dbl;
      case SQL_C_BIT: return &bit;
      case SQL_C_TINYINT: return &tiny;
      case SQL_C_DATE: return &date;
      case SQL_C_TIME: return &time;
      case SQL_C_TIMESTAMP: return &timestamp;
      default: return binary;
    }
  }
};

TEST(BuildParameterEntries, EveryPairOfTheBindMatrix) {
  // NUMERIC and DECIMAL are bound as (7,2). A status other than kOk: the pair is refused.
  const std::string n42 = "00 04 20 0A", n1 = "00 00 10 0A";
  // These are the native little-endian bytes of the numbers: 42 is 2A 00 00 00 as a 32-bit integer
  // and 0x4045000000000000 as a double, lowest byte first.
  const std::string l42 = "2A 00 00 00", l1 = "01 00 00 00";
  const std::string s42 = "2A 00", s1 = "01 00";
  const std::string d42 = "00 00 00 00 00 00 45 40", d1 = "00 00 00 00 00 00 F0 3F";
  const std::string r42 = "00 00 28 42", r1 = "00 00 80 3F";
  // Length and bytes count only for accepted pairs; refused rows fill them with 0 and an empty
  // text that the loop does not look at.
  struct Case {
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    ValueStatus status;
    std::int16_t length;
    std::string bytes;
  };
  std::vector<Case> cases;
  const SQLSMALLINT characterTypes[] = {SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR};
  const SQLSMALLINT binaryTypes[] = {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY};
  const SQLSMALLINT numericCTypes[] = {SQL_C_LONG, SQL_C_SHORT, SQL_C_FLOAT, SQL_C_DOUBLE, SQL_C_BIT, SQL_C_TINYINT};
  for (SQLSMALLINT sql : characterTypes) {
    // The length 6 leaves out the NUL, while the expected bytes include it and are seven long.
    cases.push_back({SQL_C_CHAR, sql, ValueStatus::kOk, 6, TextHex("O'Hara")});
    // Numbers are not turned into text for character columns; the pair is refused instead.
    for (SQLSMALLINT c : numericCTypes) cases.push_back({c, sql, ValueStatus::kNotConvertible, 0, ""});
    for (SQLSMALLINT c : {SQL_C_DATE, SQL_C_TIME, SQL_C_TIMESTAMP, SQL_C_BINARY})
      cases.push_back({c, sql, ValueStatus::kNotConvertible, 0, ""});
  }
  for (SQLSMALLINT sql : binaryTypes) {
    // Text bound to a binary type is sent as its plain characters, not read as hex digits.
    // SQL_C_BINARY is refused even for the binary SQL types.
    cases.push_back({SQL_C_CHAR, sql, ValueStatus::kOk, 2, TextHex("AB")});
    cases.push_back({SQL_C_BINARY, sql, ValueStatus::kNotConvertible, 0, ""});
  }
  for (SQLSMALLINT sql : {SQL_NUMERIC, SQL_DECIMAL}) {
    // At (7,2) the value 42 is 4200 hundredths, padded to seven digits and closed with the plus
    // sign A: 0004200A. The bit's 1 becomes 0000100A in the same way.
    cases.push_back({SQL_C_CHAR, sql, ValueStatus::kOk, 4, n42});
    for (SQLSMALLINT c : numericCTypes) cases.push_back({c, sql, ValueStatus::kOk, 4, c == SQL_C_BIT ? n1 : n42});
    cases.push_back({SQL_C_BINARY, sql, ValueStatus::kNotConvertible, 0, ""});
  }
  struct Fixed {
    SQLSMALLINT sqlType;
    std::int16_t length;
    std::string v42, v1;
  };
  // The width sent need not be that of the SQL type: BIT and TINYINT travel as 2-byte integers and
  // BIGINT as an 8-byte double. BIT is not reduced to 0 or 1 either, so a 42 stays 42.
  const Fixed fixed[] = {{SQL_INTEGER, 4, l42, l1}, {SQL_SMALLINT, 2, s42, s1}, {SQL_BIT, 2, s42, s1},
                         {SQL_TINYINT, 2, s42, s1}, {SQL_REAL, 4, r42, r1},     {SQL_FLOAT, 8, d42, d1},
                         {SQL_DOUBLE, 8, d42, d1},  {SQL_BIGINT, 8, d42, d1}};
  for (const Fixed& f : fixed) {
    cases.push_back({SQL_C_CHAR, f.sqlType, ValueStatus::kOk, f.length, f.v42});
    for (SQLSMALLINT c : numericCTypes)
      cases.push_back({c, f.sqlType, ValueStatus::kOk, f.length, c == SQL_C_BIT ? f.v1 : f.v42});
    cases.push_back({SQL_C_BINARY, f.sqlType, ValueStatus::kNotConvertible, 0, ""});
  }
  cases.push_back({SQL_C_CHAR, SQL_DATE, ValueStatus::kOk, 10, TextHex("1996-07-04")});
  cases.push_back({SQL_C_DATE, SQL_DATE, ValueStatus::kOk, 10, TextHex("1996-07-04")});
  // A timestamp bound to DATE loses its time of day without an error. Bound to TIME it likewise
  // loses its date and its half second.
  cases.push_back({SQL_C_TIMESTAMP, SQL_DATE, ValueStatus::kOk, 10, TextHex("1996-07-04")});
  cases.push_back({SQL_C_BINARY, SQL_DATE, ValueStatus::kNotConvertible, 0, ""});
  cases.push_back({SQL_C_CHAR, SQL_TIME, ValueStatus::kOk, 8, TextHex("09.05.03")});
  cases.push_back({SQL_C_TIME, SQL_TIME, ValueStatus::kOk, 8, TextHex("09.05.03")});
  cases.push_back({SQL_C_TIMESTAMP, SQL_TIME, ValueStatus::kOk, 8, TextHex("10.00.00")});
  cases.push_back({SQL_C_BINARY, SQL_TIME, ValueStatus::kNotConvertible, 0, ""});
  cases.push_back({SQL_C_CHAR, SQL_TIMESTAMP, ValueStatus::kOk, 26, TextHex("1996-07-04-10.00.00.500000")});
  // A date alone becomes midnight of that day.
  cases.push_back({SQL_C_DATE, SQL_TIMESTAMP, ValueStatus::kOk, 26, TextHex("1996-07-04-00.00.00.000000")});
  // A time alone needs some date to form a timestamp. The expected one is the fixed 1994-01-01,
  // not the current day, so the result does not depend on when the test runs.
  cases.push_back({SQL_C_TIME, SQL_TIMESTAMP, ValueStatus::kOk, 26, TextHex("1994-01-01-09.05.03.000000")});
  cases.push_back({SQL_C_TIMESTAMP, SQL_TIMESTAMP, ValueStatus::kOk, 26, TextHex("1996-07-04-10.00.00.500000")});
  cases.push_back({SQL_C_BINARY, SQL_TIMESTAMP, ValueStatus::kNotConvertible, 0, ""});

  // Declared outside the loop because the parameter values keep pointers into it.
  const Samples samples;
  for (const Case& c : cases) {
    SCOPED_TRACE("C type " + std::to_string(c.cType) + ", SQL type " + std::to_string(c.sqlType));
    ParameterValue p;
    p.cType = c.cType;
    p.sqlType = c.sqlType;
    // Precision and scale are set for all pairs, which lets the checks at the end of the loop show
    // that entries other than decimals are sent with 0 for both.
    p.precision = 7;
    p.scale = 2;
    p.value = samples.For(c.cType, c.sqlType);
    ParameterBlock block;
    ASSERT_EQ(BuildOne(p, block), c.status);
    // A refused pair leaves no entry, so the loop must move on before it reads entries[0].
    if (c.status != ValueStatus::kOk) {
      EXPECT_TRUE(block.entries.empty()) << "a refused value is never sent";
      continue;
    }
    ASSERT_EQ(block.entries.size(), 1u);
    const ParameterEntry& e = block.entries[0];
    // NUMERIC is sent under the DECIMAL code. The cast matters for the negative ODBC codes:
    // SQL_TINYINT, -6, appears as 65530 in the unsigned field.
    EXPECT_EQ(e.sqlType, static_cast<std::uint16_t>(c.sqlType == SQL_NUMERIC ? SQL_DECIMAL : c.sqlType));
    EXPECT_EQ(e.length, c.length);
    EXPECT_EQ(e.nullFlag, 0);
    // Hex text takes two digits per byte and one space between bytes, so n bytes are 3n - 1
    // characters: "2A 00" has 5, and (5 + 1) / 3 is 2. Counting this way also covers the NUL that
    // the entry's length omits.
    EXPECT_EQ(EntryBytes(e, (c.bytes.size() + 1) / 3), c.bytes);
    const bool decimal = c.sqlType == SQL_NUMERIC || c.sqlType == SQL_DECIMAL;
    EXPECT_EQ(e.precision, decimal ? 7 : 0);
    EXPECT_EQ(e.scale, decimal ? 2 : 0);
  }
}

TEST(BuildParameterEntries, NumericSevenTwoIsPackedDecimal) {
  ParameterValue p;
  p.cType = SQL_C_CHAR;
  p.sqlType = SQL_NUMERIC;
  p.precision = 7;
  p.scale = 2;
  p.value = "-12.34";
  ParameterBlock block;
  ASSERT_EQ(BuildOne(p, block), ValueStatus::kOk);
  const ParameterEntry& e = block.entries[0];
  EXPECT_EQ(e.sqlType, drdarec::kSqlDecimal);
  // Seven digits and a sign nibble make 7 / 2 + 1 = 4 bytes.
  EXPECT_EQ(e.length, 4);
  EXPECT_EQ(e.precision, 7);
  EXPECT_EQ(e.scale, 2);
  // -12.34 at scale 2 is 1234, padded to 0001234. The minus sign is sent as B, where the positive
  // values of the bind matrix end in A.
  EXPECT_EQ(EntryBytes(e, 4), "00 01 23 4B");
}

TEST(BuildParameterEntries, NullUnboundAndLengths) {
  // The indicators are named variables because a ParameterValue holds a pointer to its length,
  // which has to stay valid until the entries are built.
  const SQLLEN nullData = SQL_NULL_DATA;
  const SQLLEN nts = SQL_NTS;
  const SQLLEN three = 3;
  // No value pointer is set here: the NULL indicator must decide the outcome before the value is
  // looked at.
  ParameterValue null;
  null.sqlType = SQL_INTEGER;
  null.cType = SQL_C_LONG;
  null.lengthOrIndicator = &nullData;
  ParameterValue ntsText;
  ntsText.value = "HELLO";
  ntsText.lengthOrIndicator = &nts;
  ParameterValue counted;
  counted.value = "HELLO";
  counted.lengthOrIndicator = &three;
  // Without a length pointer the text is taken up to its NUL, the same as with SQL_NTS.
  ParameterValue noLength;
  noLength.sqlType = SQL_VARCHAR;
  noLength.value = "WORLD";
  const ParameterValue* list[] = {&null, nullptr, &ntsText, &counted, &noLength};
  ParameterBlock block;
  // The list has five items but the statement has seven markers. Markers 5 and 6, beyond the end
  // of the list, must count as unbound just like the null pointer at index 1.
  ASSERT_EQ(BuildParameterEntries(list, 7, block), ValueStatus::kOk);
  ASSERT_EQ(block.entries.size(), 7u);
  // A NULL keeps its SQL type, while an unbound marker has type 0. Both have the null flag set, so
  // the type is what tells them apart.
  EXPECT_EQ(block.entries[0].sqlType, drdarec::kSqlInteger);
  EXPECT_EQ(block.entries[0].nullFlag, 1);
  EXPECT_EQ(block.entries[0].length, 0);
  for (std::size_t unbound : {1u, 5u, 6u}) {
    EXPECT_EQ(block.entries[unbound].nullFlag, 1) << unbound;
    EXPECT_EQ(block.entries[unbound].sqlType, 0) << unbound;
    EXPECT_EQ(block.entries[unbound].length, 0) << unbound;
    EXPECT_EQ(block.entries[unbound].value, nullptr) << unbound;
  }
  EXPECT_EQ(block.entries[2].length, 5);
  EXPECT_STREQ(block.entries[2].value, "HELLO");
  EXPECT_EQ(block.entries[3].length, 3);
  // A NUL follows the three counted characters, so the comparison ends there and "LO" is not sent.
  EXPECT_STREQ(block.entries[3].value, "HEL");
  EXPECT_EQ(block.entries[4].length, 5);
  EXPECT_EQ(block.entries[4].sqlType, drdarec::kSqlVarchar);
  EXPECT_STREQ(block.entries[4].value, "WORLD");
}

TEST(BuildParameterEntries, BlocksAreFullWidthAndPointIntoTheirBuffer) {
  constexpr std::size_t kMarkers = 6000;  // more than a 16-bit size of 12-byte entries holds
  // Both vectors get their full size before the loop takes addresses of their elements. Growing
  // them with push_back could move the elements and leave the list with dangling pointers.
  std::vector<std::int16_t> numbers(kMarkers);
  std::vector<ParameterValue> values(kMarkers);
  std::vector<const ParameterValue*> list;
  for (std::size_t i = 0; i < kMarkers; ++i) {
    numbers[i] = static_cast<std::int16_t>(i);
    values[i].cType = SQL_C_SHORT;
    values[i].sqlType = SQL_SMALLINT;
    values[i].value = &numbers[i];
    list.push_back(&values[i]);
  }
  ParameterBlock block;
  ASSERT_EQ(BuildParameterEntries(list, kMarkers, block), ValueStatus::kOk);
  ASSERT_EQ(block.entries.size(), kMarkers);
  // The entries hold raw pointers into the value buffer, so a move must carry the buffer's storage
  // along. Copying the bytes elsewhere would leave all 6000 pointers aimed at the old place.
  const ParameterBlock moved = std::move(block);
  for (std::size_t i = 0; i < kMarkers; ++i) {
    std::int16_t sent;
    // The value is a byte pointer with no promise of 2-byte alignment, so the number is copied out
    // instead of read through a cast.
    std::memcpy(&sent, moved.entries[i].value, 2);
    ASSERT_EQ(sent, static_cast<std::int16_t>(i));
    ASSERT_GE(reinterpret_cast<const std::uint8_t*>(moved.entries[i].value), moved.values.Data());
    ASSERT_LE(reinterpret_cast<const std::uint8_t*>(moved.entries[i].value) + 2,
              moved.values.Data() + moved.values.Size());
  }
}

TEST(BuildParameterEntries, RefusedValuesNameTheirMarker) {
  const SQLLEN negative = -7;
  const SQLLEN longText = 40000;
  const std::string forty(40000, 'x');
  // A fraction of 1000000000 nanoseconds is a whole second, one more than the largest valid
  // fraction of 999999999.
  const TIMESTAMP_STRUCT overflow{1996, 7, 4, 10, 0, 0, 1000000000};
  const double huge = 1e30;
  struct Case {
    const char* name;
    ParameterValue p;
    ValueStatus status;
  };
  // The helper stores the pointers as given, so the constants above have to live as long as the
  // case table.
  auto value = [](SQLSMALLINT c, SQLSMALLINT sql, const void* v, const SQLLEN* length = nullptr, SQLULEN precision = 0,
                  SQLSMALLINT scale = 0) {
    ParameterValue p;
    p.cType = c;
    p.sqlType = sql;
    p.value = v;
    p.lengthOrIndicator = length;
    p.precision = precision;
    p.scale = scale;
    return p;
  };
  // Text that is no number gives kInvalidText, while a number that does not fit gives kOutOfRange:
  // "abc" against 70000 for SMALLINT. DECIMAL(5,2) leaves three digits before the point, so 12345
  // is too large. Length -7 is neither a count nor SQL_NTS or SQL_NULL_DATA. The last row is
  // accepted and shows that SQL_C_SLONG works like SQL_C_LONG.
  const Case cases[] = {
      {"LONG to CHAR", value(SQL_C_LONG, SQL_CHAR, &negative), ValueStatus::kNotConvertible},
      {"text too long", value(SQL_C_CHAR, SQL_VARCHAR, forty.c_str(), &longText), ValueStatus::kStringTooLong},
      {"negative length", value(SQL_C_CHAR, SQL_CHAR, "x", &negative), ValueStatus::kInvalidLength},
      {"null text", value(SQL_C_CHAR, SQL_CHAR, nullptr), ValueStatus::kInvalidArgument},
      {"SMALLINT 70000", value(SQL_C_CHAR, SQL_SMALLINT, "70000"), ValueStatus::kOutOfRange},
      {"SMALLINT abc", value(SQL_C_CHAR, SQL_SMALLINT, "abc"), ValueStatus::kInvalidText},
      {"DECIMAL(5,2) 12345", value(SQL_C_CHAR, SQL_DECIMAL, "12345", nullptr, 5, 2), ValueStatus::kOutOfRange},
      {"DECIMAL(5,2) 1e30", value(SQL_C_DOUBLE, SQL_DECIMAL, &huge, nullptr, 5, 2), ValueStatus::kOutOfRange},
      {"DECIMAL(300)", value(SQL_C_CHAR, SQL_DECIMAL, "1", nullptr, 300, 0), ValueStatus::kOutOfRange},
      {"DECIMAL 12a", value(SQL_C_CHAR, SQL_DECIMAL, "12a", nullptr, 5, 0), ValueStatus::kInvalidText},
      {"DATE 19960704", value(SQL_C_CHAR, SQL_DATE, "19960704"), ValueStatus::kInvalidText},
      {"DATE from TIME", value(SQL_C_TIME, SQL_DATE, &overflow), ValueStatus::kNotConvertible},
      {"TIMESTAMP fraction", value(SQL_C_TIMESTAMP, SQL_TIMESTAMP, &overflow), ValueStatus::kDatetimeOverflow},
      {"unknown SQL type", value(SQL_C_CHAR, 77, "1"), ValueStatus::kNotConvertible},
      {"signed C type", value(SQL_C_SLONG, SQL_INTEGER, &longText), ValueStatus::kOk},
  };
  for (const Case& c : cases) {
    const std::int32_t first = 1;
    ParameterValue good = value(SQL_C_LONG, SQL_INTEGER, &first);
    // Two good values come first, so the reported index must be 2 and cannot be a leftover 0, and
    // there are finished entries that the failure has to throw away.
    const ParameterValue* list[] = {&good, &good, &c.p};
    ParameterBlock block;
    // 99 is no valid marker here, so the later check for 2 proves that the call wrote the index.
    std::size_t failed = 99;
    EXPECT_EQ(BuildParameterEntries(list, 3, block, &failed), c.status) << c.name;
    if (c.status == ValueStatus::kOk) continue;
    EXPECT_EQ(failed, 2u) << c.name;
    // A failure leaves no entries at all, not even the two that were good, so a half-built block
    // cannot be sent.
    EXPECT_TRUE(block.entries.empty()) << c.name;
  }
}

TEST(BuildParameterEntries, DefaultCTypeAndRebuilds) {
  ParameterValue p;
  // SQL_C_DEFAULT takes the C type from the SQL type; INTEGER gives a 32-bit integer, so -5 is
  // sent as FB FF FF FF.
  p.cType = SQL_C_DEFAULT;
  p.sqlType = SQL_INTEGER;
  const std::int32_t v = -5;
  p.value = &v;
  ParameterBlock block;
  ASSERT_EQ(BuildOne(p, block), ValueStatus::kOk);
  EXPECT_EQ(EntryBytes(block.entries[0], 4), "FB FF FF FF");
  // A rebuild starts from zeroed entries and an empty buffer.
  ParameterValue text;
  text.value = "AB";
  ASSERT_EQ(BuildOne(text, block), ValueStatus::kOk);
  // "AB" and its NUL take 3 bytes. Had the 4 bytes of the first build stayed in the reused block,
  // the size would be 7.
  EXPECT_EQ(block.values.Size(), 3u);
  EXPECT_EQ(block.entries[0].precision, 0);
}

}  // namespace
}  // namespace hostvalues
