// Transfer record fields: locating a field with every offset checked, preparing it once per
// record, and converting it to each C type.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/engine/values/HostTypes.h"
#include "driver/engine/values/TransferField.h"
#include "driver/engine/values/tests/ValuesTestSupport.h"

namespace hostvalues {
namespace {

using valuestest::Converted;
using valuestest::ConvertInto;
using valuestest::Ebcdic;
using valuestest::Hex;
using valuestest::ToHex;
using valuestest::ValueOf;

// A record as KTF_Fetch code 3 hands it back, built from field descriptions and values.
struct Record {
  // The three vectors run in parallel: index i in each describes the same field. Add is the place
  // that grows them, one entry each per call, and Bytes relies on that.
  std::vector<TransferFieldLayout> layouts;
  std::vector<std::vector<std::uint8_t>> values;
  std::vector<bool> nulls;

  // Fields must be added in record order, because each offset is worked out from the layouts
  // already present. The value is given without its length prefix and may be shorter than length;
  // Bytes supplies both prefix and padding.
  void Add(std::uint8_t code, std::int32_t length, const std::vector<std::uint8_t>& value, std::int32_t scale = 0,
           bool varying = false, bool null = false) {
    TransferFieldLayout layout;
    layout.typeCode = code;
    layout.length = length;
    layout.scale = scale;
    layout.varying = varying;
    layout.offset = 0;
    // The offset is the total width of the earlier fields, where a varying field takes 2 bytes
    // more for its prefix: after one of length 50 the next field starts at 52.
    for (const TransferFieldLayout& l : layouts)
      layout.offset += static_cast<std::uint32_t>(l.length + (l.varying ? 2 : 0));
    layouts.push_back(layout);
    values.push_back(value);
    nulls.push_back(null);
  }
  std::size_t Length() const {
    // Counting starts at one null indicator byte per field, then the field widths are added.
    std::size_t n = layouts.size();
    for (const TransferFieldLayout& l : layouts) n += static_cast<std::size_t>(l.length + (l.varying ? 2 : 0));
    return n;
  }
  // Builds the record image: all fields at their full width, in order, then the block of null
  // indicators.
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      std::vector<std::uint8_t> field = values[i];
      if (layouts[i].varying) {
        // The prefix is big-endian and holds the length of the value itself, so it has to go in
        // before the padding below: a 7-byte value gets 00 07.
        field.insert(field.begin(),
                     {static_cast<std::uint8_t>(values[i].size() >> 8), static_cast<std::uint8_t>(values[i].size())});
      }
      // 0x40 is the EBCDIC blank. A short value is padded to the full width, "AB" in a field of 3
      // becoming C1 C2 40, and a longer one would be cut.
      field.resize(static_cast<std::size_t>(layouts[i].length + (layouts[i].varying ? 2 : 0)), 0x40);
      bytes.insert(bytes.end(), field.begin(), field.end());
    }
    // The indicators are the EBCDIC digits: F1 marks a null field, F0 one with a value.
    for (bool null : nulls) bytes.push_back(null ? 0xF1 : 0xF0);
    return bytes;
  }
};

// Locates, prepares once and converts field 1 of a one-field record.
Converted Convert(std::uint8_t code, std::int32_t length, const std::vector<std::uint8_t>& value, SQLSMALLINT cType,
                  std::int32_t scale = 0, SQLLEN bufferLength = 64, bool varying = false) {
  // The order matters here: the layout gives the record, the located bytes are then rewritten in
  // place by PrepareTransferField, and the conversion reads the rewritten bytes.
  Record record;
  record.Add(code, length, value, scale, varying);
  std::vector<std::uint8_t> bytes = record.Bytes();
  LocatedField field;
  // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be used
  // in a function that returns Converted.
  EXPECT_EQ(LocateTransferField(bytes, record.Length(), 1, 1, record.layouts[0], field), ValueStatus::kOk);
  PrepareTransferField(code, field.bytes);
  return ConvertInto(cType, bufferLength, 0, [&](const CTarget& target) {
    return ConvertTransferField(record.layouts[0], field, valuestest::ToAnsi(), target);
  });
}

TEST(LocateTransferField, OffsetsFollowTheDescription) {
  // A varying field of length 50 followed by a field of length 10: offsets 0 and 52, record
  // length 2 + 50 + 2 + 10 = 64.
  Record record;
  record.Add(xfercode::kChar, 50, Ebcdic("VARYING"), 0, true);
  record.Add(xfercode::kChar, 10, Ebcdic("FIXED"));
  EXPECT_EQ(record.layouts[1].offset, 52u);
  EXPECT_EQ(record.Length(), 64u);
  std::vector<std::uint8_t> bytes = record.Bytes();
  LocatedField field;
  ASSERT_EQ(LocateTransferField(bytes, 64, 2, 1, record.layouts[0], field), ValueStatus::kOk);
  // 7 is the count in the prefix, so neither the prefix nor the 43 blanks behind the text belong
  // to the located bytes.
  EXPECT_EQ(field.bytes.size(), 7u);
  ASSERT_EQ(LocateTransferField(bytes, 64, 2, 2, record.layouts[1], field), ValueStatus::kOk);
  // A fixed field has no count of its own and keeps its padding: 5 letters and 5 blanks.
  EXPECT_EQ(field.bytes.size(), 10u);
  EXPECT_FALSE(field.isNull);
}

TEST(LocateTransferField, NullIndicatorsFollowTheFields) {
  // The record is 4 + 2 bytes of fields and 2 indicators, F0 F1 at positions 6 and 7. Field 2 must
  // take the one at 7 to be seen as null.
  Record record;
  record.Add(xfercode::kBin, 4, Hex("00 00 00 01"));
  record.Add(xfercode::kBin, 2, Hex("00 02"), 0, false, true);
  std::vector<std::uint8_t> bytes = record.Bytes();
  LocatedField field;
  ASSERT_EQ(LocateTransferField(bytes, record.Length(), 2, 2, record.layouts[1], field), ValueStatus::kOk);
  EXPECT_TRUE(field.isNull);
  // 77 is a sentinel: a null field reports SQL_NULL_DATA through the length and must leave the
  // target as it was, while the status is still kOk.
  std::int16_t untouched = 77;
  SQLLEN length = 0;
  EXPECT_EQ(
      ConvertTransferField(record.layouts[1], field, valuestest::ToAnsi(), {SQL_C_SHORT, &untouched, 2, &length, 0})
          .status,
      ValueStatus::kOk);
  EXPECT_EQ(length, SQL_NULL_DATA);
  EXPECT_EQ(untouched, 77);
}

TEST(LocateTransferField, RefusesLayoutsOutsideTheRecord) {
  Record record;
  record.Add(xfercode::kChar, 10, Ebcdic("ABC"), 0, true);
  std::vector<std::uint8_t> bytes = record.Bytes();  // 2 + 10 + 1 indicator
  LocatedField field;
  // Each case below spoils a single thing in a layout or record that is otherwise right, which is
  // why the layout is copied afresh before the next change.
  TransferFieldLayout layout = record.layouts[0];
  // The claimed length is 14, but just 13 bytes are there.
  EXPECT_EQ(LocateTransferField(bytes, 14, 1, 1, layout, field), ValueStatus::kInvalidHostData) << "record too short";
  EXPECT_EQ(LocateTransferField(bytes, 13, 1, 2, layout, field), ValueStatus::kInvalidHostData) << "field 2 of 1";
  EXPECT_EQ(LocateTransferField(bytes, 13, 1, 0, layout, field), ValueStatus::kInvalidHostData) << "field 0";
  // 14 fields would need 14 indicator bytes, more than the whole record of 13.
  EXPECT_EQ(LocateTransferField(bytes, 13, 14, 1, layout, field), ValueStatus::kInvalidHostData) << "more fields";
  // The field is 12 bytes wide with its prefix, so from offset 1 it would end at 13, over the
  // indicator at position 12.
  layout.offset = 1;
  EXPECT_EQ(LocateTransferField(bytes, 13, 1, 1, layout, field), ValueStatus::kInvalidHostData) << "into indicators";
  layout = record.layouts[0];
  layout.length = -1;
  EXPECT_EQ(LocateTransferField(bytes, 13, 1, 1, layout, field), ValueStatus::kInvalidHostData) << "negative";
  layout = record.layouts[0];
  // The prefix becomes 00 0B, 11 bytes in a field that holds at most 10.
  bytes[1] = 11;  // a prefix beyond the field's maximum
  EXPECT_EQ(LocateTransferField(bytes, 13, 1, 1, layout, field), ValueStatus::kInvalidHostData) << "prefix";
  // FF 0B is 65291 unsigned and negative as a signed 16-bit number; it has to be refused under
  // either reading.
  bytes[0] = 0xFF;
  EXPECT_EQ(LocateTransferField(bytes, 13, 1, 1, layout, field), ValueStatus::kInvalidHostData) << "prefix";
  // The same LocatedField went through every refused call, so its being empty shows that none of
  // them left bytes behind.
  EXPECT_TRUE(field.bytes.empty());
}

TEST(PrepareTransferField, NormalisesNumbersOnlyAndOnceGivesStableReads) {
  struct Case {
    std::uint8_t code;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
  };
  // BIN values of 2 and 4 bytes are reversed from big-endian to little-endian. In zoned and packed
  // numbers just the negative sign changes: zone D becomes 7 (D2 to 72) and sign nibble D becomes
  // B (2D to 2B).
  const Case cases[] = {
      {xfercode::kBin, Hex("12 34"), Hex("34 12")},
      {xfercode::kBin, Hex("01 02 03 04"), Hex("04 03 02 01")},
      {xfercode::kBin, Hex("01 02 03"), Hex("01 02 03")},  // no BIN of that length
      {xfercode::kZoned, Hex("F1 D2"), Hex("F1 72")},
      {xfercode::kPacked, Hex("01 2D"), Hex("01 2B")},
      {xfercode::kChar, Ebcdic("AB"), Ebcdic("AB")},  // text is translated as it is copied out
      {xfercode::kDate, Ebcdic("1996-07-04"), Ebcdic("1996-07-04")},
  };
  for (const Case& c : cases) {
    // A copy, since the bytes are rewritten in place and the original is needed for the failure
    // message.
    std::vector<std::uint8_t> bytes = c.before;
    PrepareTransferField(c.code, bytes);
    // The unary plus prints the code as a number; a uint8_t would otherwise be streamed as a
    // character.
    EXPECT_EQ(ToHex(bytes), ToHex(c.after)) << +c.code << " " << ToHex(c.before);
  }

  // The same field read twice in one record gives the same value.
  Record record;
  record.Add(xfercode::kPacked, 3, Hex("01 23 4D"), 2);
  std::vector<std::uint8_t> bytes = record.Bytes();
  LocatedField field;
  ASSERT_EQ(LocateTransferField(bytes, record.Length(), 1, 1, record.layouts[0], field), ValueStatus::kOk);
  // Preparation stays outside the loop because it is not repeatable for every type: a BIN 12 34
  // prepared twice would be back at 12 34.
  PrepareTransferField(xfercode::kPacked, field.bytes);
  for (int read = 0; read < 2; ++read) {
    char buffer[16];
    SQLLEN length = 0;
    ASSERT_EQ(ConvertTransferField(record.layouts[0], field, valuestest::ToAnsi(),
                                   {SQL_C_CHAR, buffer, sizeof(buffer), &length, 0})
                  .status,
              ValueStatus::kOk);
    EXPECT_STREQ(buffer, "-12.34") << "read " << read;
  }
}

TEST(ConvertTransferField, ToText) {
  struct Case {
    const char* name;
    std::uint8_t code;
    std::int32_t length;
    std::int32_t scale;
    std::vector<std::uint8_t> value;
    ValueStatus status;
    std::string text;
  };
  // Scale places the decimal point: 00 00 04 D2 is 1234, with scale 2 "12.34", and FF 85 is -123,
  // with scale 1 "-12.3". CHAR loses its trailing blanks but keeps one if there is nothing else,
  // while HEX bytes pass untranslated and untrimmed. The 31 packed digits exceed a 64-bit integer.
  const Case cases[] = {
      {"DECIMAL(5,2)", xfercode::kPacked, 3, 2, Hex("01 23 4D"), ValueStatus::kOk, "-12.34"},
      {"packed 31 digits", xfercode::kPacked, 16, 0, Hex("12 34 56 78 90 12 34 56 78 90 12 34 56 78 90 1C"),
       ValueStatus::kOk, "1234567890123456789012345678901"},
      {"zoned", xfercode::kZoned, 3, 1, Hex("F1 F2 D3"), ValueStatus::kOk, "-12.3"},
      {"zoned 7 zone", xfercode::kZoned, 2, 0, Hex("F4 72"), ValueStatus::kOk, "-42"},
      {"BIN 2", xfercode::kBin, 2, 0, Hex("FF FE"), ValueStatus::kOk, "-2"},
      {"BIN 4", xfercode::kBin, 4, 0, Hex("00 01 00 00"), ValueStatus::kOk, "65536"},
      {"BIN 4 scale 2", xfercode::kBin, 4, 2, Hex("00 00 04 D2"), ValueStatus::kOk, "12.34"},
      {"BIN 2 scale 1 negative", xfercode::kBin, 2, 1, Hex("FF 85"), ValueStatus::kOk, "-12.3"},
      {"BIN 8", xfercode::kBin, 8, 0, Hex("7F FF FF FF FF FF FF FF"), ValueStatus::kOk, "9223372036854775807"},
      {"BIN 3", xfercode::kBin, 3, 0, Hex("00 00 01"), ValueStatus::kNotConvertible, ""},
      {"CHAR", xfercode::kChar, 10, 0, Ebcdic("Smith"), ValueStatus::kOk, "Smith"},
      {"CHAR blanks", xfercode::kChar, 10, 0, Ebcdic("          "), ValueStatus::kOk, " "},
      {"graphic", 5, 4, 0, Ebcdic("ABCD"), ValueStatus::kOk, "ABCD"},
      {"HEX", xfercode::kHex, 3, 0, Hex("C1 20 20"), ValueStatus::kOk, "\xC1  "},
      {"long HEX", xfercode::kLongHex, 2, 0, Hex("01 C1"), ValueStatus::kOk, "\x01\xC1"},
      {"DATE", xfercode::kDate, 10, 0, Ebcdic("1996-07-04"), ValueStatus::kOk, "1996-07-04"},
      {"TIME with the ODBC separators", xfercode::kTime, 8, 0, Ebcdic("13.45.10"), ValueStatus::kOk, "13:45:10"},
      {"TIMESTAMP", xfercode::kTimestamp, 26, 0, Ebcdic("1996-07-04-10.11.12.123456"), ValueStatus::kOk,
       "1996-07-04 10:11:12.123456"},
      {"code 9", 9, 4, 0, Hex("00 00 00 00"), ValueStatus::kNotConvertible, ""},
      {"code 14", 14, 1, 0, Hex("00"), ValueStatus::kNotConvertible, ""},
  };
  for (const Case& c : cases) {
    const Converted r = Convert(c.code, c.length, c.value, SQL_C_CHAR, c.scale);
    EXPECT_EQ(r.status, c.status) << c.name;
    // A refused row has no text to compare. For the others the reported length leaves out the
    // terminating NUL.
    if (c.status == ValueStatus::kOk) {
      EXPECT_EQ(r.text(), c.text) << c.name;
      EXPECT_EQ(r.length, static_cast<SQLLEN>(c.text.size())) << c.name;
    }
  }
}

TEST(ConvertTransferField, ToNumericCTypes) {
  // -12.34 into an integer drops the fraction toward zero and still counts as kOk.
  Converted r = Convert(xfercode::kPacked, 3, Hex("01 23 4D"), SQL_C_LONG, 2);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<std::int32_t>(r), -12);
  EXPECT_EQ(r.length, 4);
  r = Convert(xfercode::kBin, 2, Hex("FF FE"), SQL_C_SHORT);
  EXPECT_EQ(ValueOf<std::int16_t>(r), -2);
  // 0x00011170 is 70000, above the 32767 a short can hold.
  r = Convert(xfercode::kBin, 4, Hex("00 01 11 70"), SQL_C_SHORT);
  EXPECT_EQ(r.status, ValueStatus::kOutOfRange) << "70000";
  r = Convert(xfercode::kBin, 4, Hex("00 00 04 D2"), SQL_C_DOUBLE, 2);
  ASSERT_EQ(r.status, ValueStatus::kOk) << "a scaled BIN is a DOUBLE column";
  // The comparison is exact, so 1234 at scale 2 must give the very double the literal 12.34 stands
  // for.
  EXPECT_EQ(ValueOf<double>(r), 12.34);
  // SQL_C_DEFAULT on an 8-byte BIN delivers a double, not an integer.
  r = Convert(xfercode::kBin, 8, Hex("00 00 00 00 00 00 00 2A"), SQL_C_DEFAULT);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<double>(r), 42.0);
  r = Convert(xfercode::kZoned, 3, Hex("F1 F2 D3"), SQL_C_TINYINT);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<std::int8_t>(r), -123);
  // -129 is one below the signed minimum of -128, whereas the unsigned target in the next case
  // takes 129.
  r = Convert(xfercode::kZoned, 3, Hex("F1 F2 D9"), SQL_C_TINYINT);
  EXPECT_EQ(r.status, ValueStatus::kOutOfRange);
  r = Convert(xfercode::kZoned, 3, Hex("F1 F2 F9"), SQL_C_UTINYINT);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<std::uint8_t>(r), 129);
  r = Convert(xfercode::kPacked, 3, Hex("01 23 4C"), SQL_C_FLOAT, 2);
  EXPECT_EQ(ValueOf<float>(r), 12.34f);
  // Character, date and hex fields are refused for numeric targets even when the text consists of
  // digits.
  EXPECT_EQ(Convert(xfercode::kChar, 3, Ebcdic("123"), SQL_C_LONG).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(xfercode::kDate, 10, Ebcdic("1996-07-04"), SQL_C_LONG).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(xfercode::kHex, 2, Hex("00 01"), SQL_C_SHORT).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(xfercode::kBin, 2, Hex("00 01"), 77).status, ValueStatus::kUnknownCType);
}

TEST(ConvertTransferField, ToDateTimeStructures) {
  Converted r = Convert(xfercode::kDate, 10, Ebcdic("1996-07-04"), SQL_C_DATE);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<DATE_STRUCT>(r).year, 1996);
  // Three 16-bit members make up the 6 bytes.
  EXPECT_EQ(r.length, 6);
  // A time has no date part, so the timestamp receives the fixed date 1994-01-01.
  r = Convert(xfercode::kTime, 8, Ebcdic("13.45.10"), SQL_C_TIMESTAMP);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  TIMESTAMP_STRUCT ts = ValueOf<TIMESTAMP_STRUCT>(r);
  EXPECT_EQ(ts.year, 1994);
  EXPECT_EQ(ts.month, 1);
  EXPECT_EQ(ts.day, 1);
  EXPECT_EQ(ts.hour, 13);
  r = Convert(xfercode::kDate, 10, Ebcdic("1996-07-04"), SQL_C_TIMESTAMP);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<TIMESTAMP_STRUCT>(r).hour, 0);
  r = Convert(xfercode::kTimestamp, 26, Ebcdic("1996-07-04-10.11.12.000001"), SQL_C_TIMESTAMP);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  // The fraction counts nanoseconds: .000001 of a second is 1000.
  EXPECT_EQ(ValueOf<TIMESTAMP_STRUCT>(r).fraction, 1000u);
  r = Convert(xfercode::kTimestamp, 26, Ebcdic("1996-07-04-10.11.12.000001"), SQL_C_TIME);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<TIME_STRUCT>(r).second, 12);
  r = Convert(xfercode::kTimestamp, 26, Ebcdic("1996-07-04-10.11.12.000001"), SQL_C_DATE);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<DATE_STRUCT>(r).month, 7);
  // Character text in date form is parsed as a date; the same bytes in a HEX field are refused
  // further down.
  r = Convert(xfercode::kChar, 10, Ebcdic("1996-07-04"), SQL_C_DATE);
  ASSERT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(ValueOf<DATE_STRUCT>(r).day, 4);
  EXPECT_EQ(Convert(xfercode::kDate, 10, Ebcdic("1996-07-04"), SQL_C_TIME).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(xfercode::kTime, 8, Ebcdic("13.45.10"), SQL_C_DATE).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(xfercode::kPacked, 3, Hex("01 23 4D"), SQL_C_DATE, 2).status, ValueStatus::kNotConvertible);
  EXPECT_EQ(Convert(xfercode::kHex, 10, Ebcdic("1996-07-04"), SQL_C_DATE).status, ValueStatus::kNotConvertible);
  // A CHAR field may be converted to a timestamp, so text that does not parse gives kInvalidText
  // and not kNotConvertible.
  EXPECT_EQ(Convert(xfercode::kChar, 5, Ebcdic("hello"), SQL_C_TIMESTAMP).status, ValueStatus::kInvalidText);
}

TEST(ConvertTransferField, BinaryTargetsAndPieces) {
  Converted r = Convert(xfercode::kChar, 3, Ebcdic("AB"), SQL_C_BINARY);
  // A binary target receives the host bytes as they are, EBCDIC and padding included.
  EXPECT_EQ(ToHex(r.bytes), "C1 C2 40");
  r = Convert(xfercode::kHex, 4, Hex("00 01 02 03"), SQL_C_BINARY, 0, 3);
  EXPECT_EQ(r.status, ValueStatus::kTruncated);
  // The length is that of the whole value, 4, though the buffer takes 3.
  EXPECT_EQ(r.length, 4);
  // A buffer of 6 holds 5 characters and the NUL. The length 11 comes from the prefix, not from
  // the field width of 20.
  r = Convert(xfercode::kChar, 20, Ebcdic("HELLO WORLD"), SQL_C_CHAR, 0, 6, true);
  EXPECT_EQ(r.status, ValueStatus::kTruncated);
  EXPECT_EQ(r.text(), "HELLO");
  EXPECT_EQ(r.length, 11);
}

TEST(HostTo, NumbersOfTheTransferCodes) {
  double d = 0;
  float f = 0;
  std::int32_t l = 0;
  std::int16_t s = 0;
  std::int8_t b = 0;
  // The HostTo functions take prepared bytes, a scale and a type code without any layout, so each
  // number is prepared first and may then be read as several C types.
  auto bin2 = Hex("FF FE");
  PrepareTransferField(xfercode::kBin, bin2);
  EXPECT_EQ(HostToDouble(bin2, 0, xfercode::kBin, d), ValueStatus::kOk);
  EXPECT_EQ(d, -2.0);
  EXPECT_EQ(HostToFloat(bin2, 0, xfercode::kBin, f), ValueStatus::kOk);
  EXPECT_EQ(f, -2.0f);
  EXPECT_EQ(HostToLong(bin2, 0, xfercode::kBin, l), ValueStatus::kOk);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(HostToShort(bin2, 0, xfercode::kBin, s), ValueStatus::kOk);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(HostToByte(bin2, 0, xfercode::kBin, b), ValueStatus::kOk);
  EXPECT_EQ(b, -2);
  auto bin4 = Hex("00 01 11 70");
  PrepareTransferField(xfercode::kBin, bin4);
  EXPECT_EQ(HostToShort(bin4, 0, xfercode::kBin, s), ValueStatus::kOutOfRange);
  EXPECT_EQ(HostToLong(bin4, 0, xfercode::kBin, l), ValueStatus::kOk);
  EXPECT_EQ(l, 70000);
  auto zoned = Hex("F1 F2 D3");
  PrepareTransferField(xfercode::kZoned, zoned);
  EXPECT_EQ(HostToByte(zoned, 0, xfercode::kZoned, b), ValueStatus::kOk);
  EXPECT_EQ(b, -123);
  auto packed = Hex("01 23 4D");
  PrepareTransferField(xfercode::kPacked, packed);
  EXPECT_EQ(HostToLong(packed, 2, xfercode::kPacked, l), ValueStatus::kOk);
  EXPECT_EQ(l, -12);
  EXPECT_EQ(HostToDouble(packed, 2, xfercode::kPacked, d), ValueStatus::kOk);
  EXPECT_EQ(d, -12.34);
  // The digits are good, but a scale of 40000 is refused as bad host data.
  EXPECT_EQ(HostToDouble(packed, 40000, xfercode::kPacked, d), ValueStatus::kInvalidHostData) << "scale";
  EXPECT_EQ(HostToDouble(Ebcdic("12"), 0, xfercode::kChar, d), ValueStatus::kNotConvertible);
  EXPECT_EQ(HostToDouble(Hex("01 02 03"), 0, xfercode::kBin, d), ValueStatus::kNotConvertible);
}

}  // namespace
}  // namespace hostvalues
