// The rows of query data: each column type's value bytes as the host encodes them from what
// storage holds (and the other forms it converts), and the errors of values that do not fit.
#include <gtest/gtest.h>

#include "testhost/fdoca/RowEncoder.h"
#include "testhost/store/HostDatabase.h"
#include "testhost/store/SqlError.h"

using namespace testhost;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The database holds no tables: a test selects literals or a bound value, so the encoder meets
// exactly the integer, real, text or null that SQLite makes of them. A statement belongs to its
// connection, and the tests keep theirs as locals, which go before db_ does. Expected bytes
// written out in hex hold for page_, CCSID 37, only.
class RowEncoderTest : public ::testing::Test {
 protected:
  RowEncoderTest() {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    db_.reset(db);
  }
  // The statement of "SELECT <items>", on its row.
  SqliteStatement Row(const std::string& items) {
    // The checks are EXPECT and not ASSERT because a fatal assertion cannot stand in a function
    // that returns a value. The statement comes back still on its row, since the encoder reads the
    // column values through it.
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_.get(), ("SELECT " + items).c_str(), -1, &s, nullptr), SQLITE_OK) << items;
    SqliteStatement stmt(s);
    EXPECT_EQ(sqlite3_step(s), SQLITE_ROW) << items;
    return stmt;
  }

  std::unique_ptr<sqlite3, SqliteCloser> db_;
  std::shared_ptr<const CHostCodePage> page_ = CHostCodePage::ForCcsid(37);
};

// A nullable column starts with an indicator, 00 before a value and FF alone for NULL; a NOT NULL
// column has none. 'abc' in a nullable CHAR(10) is 00, 81 82 83 and seven blanks 40. VARCHAR puts
// a two-byte count of encoded characters first, so 17 letters start with 0011. -1234.5 as
// DECIMAL(11,2) is the digits 00000123450 and the sign D, in six bytes, while NUMERIC keeps the
// sign in the last digit's high half: -5 ends in D5.
TEST_F(RowEncoderTest, EachTypeEncodesItsValuesOrRefusesThem) {
  using T = HostColumnType;
  // The value is SQL text, so quotes decide what SQLite hands over: '42' arrives as text and 32767
  // as an integer. 12345678901234567.25 arrives as a double, and doubles of that size lie 2 apart,
  // which is why its expected digits end in 6800 and not in 6725.
  struct Case {
    const char* value;
    HostColumnType type;
    bool nullable;
    const char* hex;  // the null indicator and the value
    // 0 expects success. Otherwise hex stays empty and the code must be thrown: -407 for NULL in a
    // NOT NULL column, -802 for a number out of range, -181 for a text that is no date.
    int sqlcode = 0;
  } cases[] = {
      {"NULL", T::Integer(), true, "FF"},
      {"NULL", T::Integer(), false, "", -407},
      {"'abc'", T::Char(10), true, "0081828340404040404040"},
      {"'abcdefgh'", T::Char(5), false, "8182838485"},
      {"'ÄÖÜ'", T::Char(4), false, "63ECFC40"},
      {"'€uro'", T::Char(4), false, "3FA49996"},
      {"'1234567'", T::Char(7), false, "F1F2F3F4F5F6F7"},
      {"'12345678'", T::Char(8), false, "F1F2F3F4F5F6F7F8"},
      {"'123456789'", T::Char(9), false, "F1F2F3F4F5F6F7F8F9"},
      {"'ABCDEFGHIJKLMNOPQ'", T::Varchar(40), false, "0011C1C2C3C4C5C6C7C8C9D1D2D3D4D5D6D7D8"},
      {"'ABCDEFGHIJKLMNOé'", T::Varchar(40), false, "0010C1C2C3C4C5C6C7C8C9D1D2D3D4D5D651"},
      {"'ABCDEFGéHIJKLMNOP'", T::Varchar(40), false, "0011C1C2C3C4C5C6C751C8C9D1D2D3D4D5D6D7"},
      {"'éABCDEFGHIJ'", T::Varchar(40), false, "000B51C1C2C3C4C5C6C7C8C9D1"},
      {"'ABCDEFGHIJKLMNOPQRS'", T::Varchar(12), false, "000CC1C2C3C4C5C6C7C8C9D1D2D3"},
      {"'ABCDEFGHIJé'", T::Varchar(11), false, "000BC1C2C3C4C5C6C7C8C9D151"},  // the last character takes two bytes
      {"CAST(X'41C3' AS TEXT)", T::Varchar(5), false, "0002C13F"},             // a sequence cut short
      {"CAST(X'414280434445464748' AS TEXT)", T::Varchar(9), false, "0009C1C23FC3C4C5C6C7C8"},
      {"''", T::Varchar(5), true, "000000"},
      {"32767", T::Smallint(), false, "7FFF"},
      {"-32768", T::Smallint(), true, "008000"},
      {"32768", T::Smallint(), false, "", -802},
      {"2147483647", T::Integer(), false, "7FFFFFFF"},
      {"-2147483649", T::Integer(), false, "", -802},
      {"-1.9", T::Integer(), false, "FFFFFFFF"},  // truncated
      {"1e19", T::Integer(), false, "", -802},
      {"'42'", T::Integer(), false, "0000002A"},
      {"1.5", T::Float(8), false, "3FF8000000000000"},
      {"1.5", T::Float(4), false, "3FC00000"},
      {"-1234.5", T::Decimal(11, 2), true, "0000000123450D"},
      {"7919", T::Decimal(11, 2), false, "00000791900C"},
      {"0.125", T::Decimal(5, 2), false, "00013C"},  // rounded half away from zero
      {"1000", T::Decimal(5, 2), false, "", -802},
      {"'-12.345'", T::Decimal(7, 3), false, "0012345D"},
      {"12345678901234567.25", T::Decimal(19, 2), false, "1234567890123456800C"},  // beyond 18 digits
      {"123456789", T::Numeric(9, 0), true, "00F1F2F3F4F5F6F7F8F9"},
      {"-104729", T::Numeric(9, 0), false, "F0F0F0F1F0F4F7F2D9"},
      {"-5", T::Numeric(2, 0), false, "F0D5"},
      {"1000000000", T::Numeric(9, 0), false, "", -802},
      {"0.5", T::Numeric(3, 2), false, "F0F5F0"},
      {"'2001-01-01'", T::Date(), true, "00F2F0F0F160F0F160F0F1"},
      {"'01/02/2003'", T::Date(), false, "F2F0F0F360F0F160F0F2"},  // another form, converted
      {"'2001-13-45'", T::Date(), false, "F2F0F0F160F1F360F4F5"},  // the host's form is taken as it is
      {"'20é-01-01'", T::Date(), false, "", -181},                 // the host's shape, but not ten characters
      {"'yesterday'", T::Date(), false, "", -181},
      {"'12:34:56'", T::Time(), false, "F1F24BF3F44BF5F6"},
      {"'2001-01-01-12.34.56.000037'", T::Timestamp(), true, "00F2F0F0F160F0F160F0F160F1F24BF3F44BF5F64BF0F0F0F0F3F7"},
      {"'2001-01-01 12:34:56'", T::Timestamp(), false, "F2F0F0F160F0F160F0F160F1F24BF3F44BF5F64BF0F0F0F0F0F0"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.value) + " as " + k.type.Name() + (k.nullable ? "" : " NOT NULL"));
    auto row = Row(k.value);
    std::vector<ResultColumn> columns = {{"C", k.type, k.nullable, "", ""}};
    fdoca::CRowEncoder encoder(columns, *page_);
    // The byte already there shows that Append adds behind what the buffer holds, and lets the
    // error path prove that it takes back only its own bytes.
    Bytes out = {0xAA};
    if (k.sqlcode) {
      try {
        encoder.Append(row.get(), out);
        // Records the failure without leaving the loop, so the remaining cases still run.
        ADD_FAILURE() << "no error";
      } catch (const CSqlError& e) {
        EXPECT_EQ(e.SqlCode(), k.sqlcode);
        // The token is the name of the column at fault, here the only one.
        EXPECT_EQ(e.Tokens(), std::vector<std::string>{"C"});
      }
      EXPECT_EQ(out, Bytes{0xAA});  // nothing of the row that failed stays
      continue;
    }
    encoder.Append(row.get(), out);
    Bytes expected = {0xAA, 0xFF, 0x00};  // no SQLCA, the data group
    // Two hex digits make one byte, so "F0D5" adds F0 and D5.
    for (const char* h = k.hex; h[0] && h[1]; h += 2)
      expected.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h, 2), nullptr, 16)));
    EXPECT_EQ(out, expected);
    // The 0xAA is not part of the row and is taken off before the comparison. For 'abc' in the
    // nullable CHAR(10) the row is 2 + 1 + 10 = 13 bytes.
    EXPECT_LE(out.size() - 1, encoder.RowBound());
  }
}

// A date, time or timestamp of the host's shape whose characters are all ASCII is its text in
// the page, digits or not, whatever stands where the shape does not look.
TEST_F(RowEncoderTest, DatesAndTimesOfTheHostsShapeAreTheirTextInThePage) {
  using T = HostColumnType;
  // No expected bytes are listed: they are computed from the text through the page under test, so
  // one table serves every CCSID of the loop.
  struct Case {
    HostColumnType type;
    const char* text;
  } cases[] = {
      {T::Date(), "2001-01-01"},
      {T::Date(), "9999-12-31"},
      {T::Date(), "0000-00-00"},
      {T::Date(), "2001-0a-01"},
      {T::Date(), "2O01-01-01"},
      {T::Date(), "2001-01-0:"},
      {T::Date(), "/001-01-01"},
      {T::Date(), "2001-01- 1"},
      {T::Date(), "2001-01-1\x7F"},
      {T::Time(), "12.34.56"},
      {T::Time(), "00.00.00"},
      {T::Time(), "1x.34.56"},
      {T::Time(), "12.34.5~"},
      {T::Timestamp(), "2001-01-01-12.34.56.000037"},
      {T::Timestamp(), "9999-12-31-23.59.59.999999"},
      {T::Timestamp(), "2001x01y01-12.34.56.000037"},  // places the shape does not look at
      {T::Timestamp(), "2001-01-01-12.34.56.00003A"},
      {T::Timestamp(), "2001-01-01-12.34.56.0000?7"},
      {T::Timestamp(), "2001-01-01-12.3;.56.000037"},
      {T::Timestamp(), "2001-01-01-12.34a56.000037"},
  };
  // Characters such as '~' have different codes in some of these pages, so bytes right for one
  // page would fail in another.
  for (std::uint16_t ccsid : {37, 273, 500, 871}) {
    auto page = CHostCodePage::ForCcsid(ccsid);
    for (const auto& k : cases) {
      const std::string text = k.text;
      SCOPED_TRACE(text + " as " + k.type.Name() + " in CCSID " + std::to_string(ccsid));
      sqlite3_stmt* s = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db_.get(), "SELECT ?", -1, &s, nullptr), SQLITE_OK);
      SqliteStatement stmt(s);
      // Binding keeps the text out of the SQL, so no character needs quoting and SQLite sees a
      // text value whatever it looks like. SQLITE_TRANSIENT makes SQLite take its own copy.
      sqlite3_bind_text(s, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
      std::vector<ResultColumn> columns = {{"C", k.type, false, "", ""}};
      Bytes out;
      fdoca::CRowEncoder(columns, *page).Append(s, out);
      // The buffer started empty and the column is NOT NULL, so the two lead bytes are followed
      // directly by the text, without an indicator.
      Bytes expected = {0xFF, 0x00};
      for (std::uint8_t b : page->ToEbcdic(text)) expected.push_back(b);
      EXPECT_EQ(out, expected);
    }
  }
}

// Uses Write, which fills memory the caller provides, where the other tests use Append on a
// growing vector. The caller must therefore have RowBound() bytes ready.
TEST_F(RowEncoderTest, TheColumnsOfARowFollowOneAnotherWithinItsBound) {
  using T = HostColumnType;
  std::vector<ResultColumn> columns = {{"A", T::Integer(), false, "", ""},
                                       {"B", T::Smallint(), true, "", ""},
                                       {"C", T::Varchar(3), true, "", ""},
                                       {"D", T::Numeric(1, 0), true, "", ""},
                                       {"E", T::Char(2), true, "", ""}};
  auto row = Row("1, NULL, 'x', 2, NULL");
  fdoca::CRowEncoder encoder(columns, *page_);
  // Two lead bytes, INTEGER 4, SMALLINT 1 + 2, VARCHAR(3) 1 + 2 + 3, NUMERIC(1,0) 1 + 1 and
  // CHAR(2) 1 + 2, the ones being null indicators: 20 in all.
  EXPECT_EQ(encoder.RowBound(), 2u + 4 + 3 + 6 + 2 + 3);
  Bytes out(encoder.RowBound(), 0xEE);
  std::uint8_t* end = encoder.Write(row.get(), out.data());
  // Write returns the position after its last byte. The row takes 14 of the 20 bytes, since a NULL
  // is its indicator alone and the VARCHAR carries one character instead of three; the 0xEE filler
  // behind it is cut off.
  out.resize(static_cast<std::size_t>(end - out.data()));
  EXPECT_EQ(out, (Bytes{0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x01, 0xA7, 0x00, 0xF2, 0xFF}));
}

}  // namespace
