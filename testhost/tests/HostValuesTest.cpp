// The host's value forms: packed and zoned decimal, and the ISO date and time texts.
#include <gtest/gtest.h>

#include "testhost/data/HostCodePage.h"
#include "testhost/data/HostTypes.h"

using namespace testhost;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the conversions between text and the host's value forms: decimals to packed and zoned
// bytes and back, date and time texts to ISO, type names to descriptors, and UTF-8 to EBCDIC.
// Refused values and type names come back as an empty result, which is tested before it is
// dereferenced. An unsupported CCSID throws instead. The tests share no state.
TEST(HostValuesTest, DecimalsPackAndZoneWithTheHostsSigns) {
  struct Case {
    const char* text;
    int precision, scale;
    Bytes packed, zoned;
  } cases[] = {
      {"-12.34", 5, 2, {0x01, 0x23, 0x4D}, {0xF0, 0xF1, 0xF2, 0xF3, 0xD4}},
      {"12.34", 4, 2, {0x01, 0x23, 0x4C}, {0xF1, 0xF2, 0xF3, 0xF4}},
      {"0", 1, 0, {0x0C}, {0xF0}},
      {"-0.00", 3, 2, {0x00, 0x0C}, {0xF0, 0xF0, 0xF0}},  // no negative zero
      {"1.239", 5, 2, {0x00, 0x12, 0x4C}, {0xF0, 0xF0, 0xF1, 0xF2, 0xF4}},  // rounded at the scale
      {"9999999999999.99", 15, 2, {0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9C}, {}},
  };
  // For -12.34 with precision 5 and scale 2 the digits are 01234. Packed puts two digits in a byte
  // and the sign in the last nibble, giving 01 23 4D. Zoned spends a byte on each digit and puts
  // the sign in the last zone, giving F0 F1 F2 F3 D4.
  for (const auto& k : cases) {
    auto d = DecimalFromText(k.text, k.precision, k.scale);
    ASSERT_TRUE(d) << k.text;
    Bytes packed, zoned;
    AppendPacked(*d, packed);
    EXPECT_EQ(packed, k.packed) << k.text;
    // An empty zoned list means the case checks the packed form only.
    if (!k.zoned.empty()) {
      AppendZoned(*d, zoned);
      EXPECT_EQ(zoned, k.zoned) << k.text;
    }
    // Packed bytes do not carry their scale, so it is given again when the text is made.
    auto back = DecodePacked(packed, k.precision);
    ASSERT_TRUE(back);
    // The comparison uses the converted value, not k.text, because 1.239 has already become 1.24.
    EXPECT_EQ(DecimalText(*back, k.scale), DecimalText(*d, k.scale));
  }
  EXPECT_FALSE(DecimalFromText("1000", 3, 0));   // too many digits
  EXPECT_FALSE(DecimalFromText("12a", 5, 0));
  // 1e20 has 21 integer digits, and precision 15 with scale 2 leaves room for 13.
  EXPECT_FALSE(DecimalFromDouble(1e20, 15, 2));
  // -0.125 is exact in binary, so this is a true tie, and it rounds away from zero.
  EXPECT_EQ(DecimalText(*DecimalFromDouble(-0.125, 5, 2), 2), "-0.13");
}

TEST(HostValuesTest, DecodingAcceptsTheRequestersSignsAndRejectsBadDigits) {
  EXPECT_EQ(DecimalText(*DecodePacked(Bytes{0x01, 0x23, 0x0B}, 5), 2), "-12.30");  // the driver writes B
  EXPECT_EQ(DecimalText(*DecodePacked(Bytes{0x01, 0x23, 0x0A}, 5), 2), "12.30");   // and A
  EXPECT_EQ(DecimalText(*DecodeZoned(Bytes{0xF1, 0xF2, 0xD3}), 0), "-123");
  // The zone of the last byte holds the sign, and 7 counts as negative just as D does.
  EXPECT_EQ(DecimalText(*DecodeZoned(Bytes{0xF1, 0xF2, 0x73}), 0), "-123");
  EXPECT_FALSE(DecodePacked(Bytes{0x1A, 0x0C}, 3));  // a nibble that is not a digit
  EXPECT_FALSE(DecodePacked(Bytes{0x12, 0x34}, 3));  // a digit where the sign belongs
  // Three digits and a sign fill two bytes.
  EXPECT_FALSE(DecodePacked(Bytes{0x12}, 3));        // the wrong length
}

// Hour 24 is valid only as 24.00.00. A short fraction is padded on the right, so .5 becomes
// .500000, while a seventh digit is refused and not cut off. A date alone becomes midnight of that
// day.
TEST(HostValuesTest, DateAndTimeTextsNormalizeToIsoOrAreRefused) {
  struct Case {
    HostType type;
    const char* in;
    const char* out;  // nullptr: refused
  } cases[] = {
      {HostType::Date, "1996-07-04", "1996-07-04"},  {HostType::Date, "07/04/1996", "1996-07-04"},
      {HostType::Date, "04.07.1996", "1996-07-04"},  {HostType::Date, "2001-02-29", nullptr},
      {HostType::Date, "2000-02-29", "2000-02-29"},  {HostType::Date, "1996-7-4", nullptr},
      {HostType::Time, "10:00:00", "10.00.00"},      {HostType::Time, "24.00.00", "24.00.00"},
      {HostType::Time, "24.00.01", nullptr},         {HostType::Time, "12.60.00", nullptr},
      {HostType::Timestamp, "1996-07-04 10:00:00.5", "1996-07-04-10.00.00.500000"},
      {HostType::Timestamp, "1996-07-04-10.00.00.123456", "1996-07-04-10.00.00.123456"},
      {HostType::Timestamp, "1996-07-04", "1996-07-04-00.00.00.000000"},
      {HostType::Timestamp, "1996-07-04-10.00.00.1234567", nullptr},
  };
  for (const auto& k : cases) {
    auto r = NormalizeDateTime(k.type, k.in);
    if (k.out) {
      ASSERT_TRUE(r) << k.in;
      EXPECT_EQ(*r, k.out);
    } else {
      EXPECT_FALSE(r) << k.in;
    }
  }
  // Day 1 is 0001-01-01, the same count that DAYS and DATE use in SQL.
  EXPECT_EQ(DayNumber(1, 1, 1), 1);
  EXPECT_EQ(DayNumber(1970, 1, 1), 719163);
}

TEST(HostValuesTest, TypeNamesParseToTheirDescriptors) {
  struct Case {
    const char* name;
    const char* canonical;
    std::uint8_t drdaType;
    std::uint16_t descriptorLength;
  } cases[] = {{"char(10)", "CHAR(10)", 0x30, 10},        {"VARCHAR(50)", "VARCHAR(50)", 0x32, 50},
               {"DEC(9,2)", "DECIMAL(9,2)", 0x0E, 0x0902}, {"NUMERIC(6)", "NUMERIC(6,0)", 0x10, 0x0600},
               {"INT", "INTEGER", 0x02, 4},               {"SMALLINT", "SMALLINT", 0x04, 2},
               {"DOUBLE", "FLOAT", 0x0A, 8},              {"FLOAT(20)", "REAL", 0x0C, 4},
               {"DATE", "DATE", 0x20, 10},                {"TIMESTMP", "TIMESTAMP", 0x24, 26}};
  for (const auto& k : cases) {
    auto t = HostColumnType::Parse(k.name);
    ASSERT_TRUE(t) << k.name;
    EXPECT_EQ(t->Name(), k.canonical);
    EXPECT_EQ(t->DrdaType(false), k.drdaType);
    // In DRDA the odd code after each type is its nullable form.
    EXPECT_EQ(t->DrdaType(true), k.drdaType + 1);
    // For decimals this is not a byte count: precision is the high byte and scale the low one, so
    // DEC(9,2) gives 0x0902.
    EXPECT_EQ(t->DescriptorLength(), k.descriptorLength);
  }
  for (const char* bad : {"CHAR(0)", "DECIMAL(32,0)", "DECIMAL(5,6)", "VARCHAR", "BLOB(10)", "INT(3)"})
    EXPECT_FALSE(HostColumnType::Parse(bad)) << bad;
}

TEST(HostValuesTest, CodePageConvertsLatin1AndSubstitutesTheRest) {
  auto page = CHostCodePage::ForCcsid(37);
  EXPECT_EQ(page->ToEbcdic("A1 "), (Bytes{0xC1, 0xF1, 0x40}));
  EXPECT_EQ(page->ToUtf8(Bytes{0xC1, 0x51}), "A\xC3\xA9");
  // Three UTF-8 bytes form one character, so they yield a single substitute byte.
  EXPECT_EQ(page->ToEbcdic("\xE2\x82\xAC"), Bytes{0x3F});  // the euro sign is not in CCSID 37
  Bytes padded;
  // Text longer than the field is cut, so exactly four bytes are appended.
  page->AppendEbcdicPadded("ABCDEF", 4, padded);
  EXPECT_EQ(padded, (Bytes{0xC1, 0xC2, 0xC3, 0xC4}));
  EXPECT_THROW(CHostCodePage::ForCcsid(1), std::runtime_error);
}

}  // namespace
