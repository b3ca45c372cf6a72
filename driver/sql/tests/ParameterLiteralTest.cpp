// Parameter values written as literals on the transfer path: one table of bindings over every
// pair of C and SQL types that SQLBindParameter allows, the readings of a value (NULL, lengths,
// precisions, buffer lengths, quotes and NULs), the refusals, the date and time formats of the
// session block, and the literals in replayed statements.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "driver/base/ODBCException.h"
#include "driver/sql/SqlTranslator.h"
#include "driver/sql/tests/FakeTranslationContext.h"

namespace {

using Result = CTranslationBuffer::LiteralResult;

// The session block of the transfer path: ISO dates with '-', ISO times with '.'.
constexpr std::array<std::uint8_t, 14> kSessionBlock = {1, '1', 1, '0', 1, '1', 1, '4', 1, '1', 1, '0', 1, '0'};

// A bound value: its bytes, kept alive for the binding.
struct Value {
  std::vector<char> bytes;
  template <class T>
  static Value Of(const T& v) {
    Value value;
    // The bytes of the object are copied, so the binding points into the vector and does not
    // depend on the life of the argument.
    value.bytes.resize(sizeof v);
    std::memcpy(value.bytes.data(), &v, sizeof v);
    return value;
  }
  static Value Text(std::string_view text) {
    Value value;
    value.bytes.assign(text.begin(), text.end());
    // The NUL is what SQL_NTS looks for. It also counts in the size of the vector, so a case with
    // an explicit length has to give the length of the text alone.
    value.bytes.push_back('\0');
    return value;
  }
};

// What a binding gives: the literal, or the SQLSTATE of its refusal.
struct Outcome {
  std::string literal;
  // Empty when a literal was written. In a refusal it is the other field that stays empty, so a
  // test can tell the two outcomes apart by either one.
  std::string state;
};

class LiteralTest : public testing::Test {
 protected:
  // The defaults describe a text that ends at its NUL, with precision 10 and no stated buffer
  // length. Fixed-size C types pass an indicator of 0 instead.
  Outcome Literal(SQLSMALLINT cType, SQLSMALLINT sqlType, const Value& value, SQLLEN indicator = SQL_NTS,
                  SQLULEN precision = 10, SQLLEN bufferLength = 0, bool nullValue = false) {
    // The binding holds pointers to the value and the indicator, not copies. Both are therefore
    // kept in members, which outlive the call.
    value_ = value;
    indicator_ = indicator;
    // With nullValue the data pointer is null while the indicator is still passed, so a missing
    // value and an SQL NULL can be tested separately.
    CParamBindingValues b{SQL_PARAM_INPUT, cType,           sqlType,     precision, 0,
                          nullValue ? nullptr : value_.bytes.data(), bufferLength, &indicator_};
    return Literal(b);
  }
  Outcome Literal(const CParamBindingValues& b) {
    // One marker and one binding: the list is replaced on each call, so a test can go through many
    // bindings with the same context.
    ctx.markers = 1;
    ctx.bindings = {b};
    ctx.formats = kSessionBlock.data();
    // A starting text that no case expects. It shows that a refusal empties the string and does
    // not merely leave it alone.
    std::string literal = "untouched";
    CTranslationBuffer::LiteralRefusal refusal;
    const Result r = buffer_.SubstituteParameter(ctx, literal, refusal);
    if (r == Result::kWritten) return {literal, ""};
    EXPECT_EQ(r, Result::kRefused);
    EXPECT_TRUE(literal.empty());
    // The refusal carries only the id of its state, and the five characters come from the string
    // table.
    return {"", std::string(strings::Load(refusal.stateId))};
  }

  CFakeTranslationContext ctx;
  CTranslationBuffer buffer_;
  Value value_;
  SQLLEN indicator_ = 0;
};

// The SQL types by the form their literals take.
const std::vector<SQLSMALLINT> kCharacter = {SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR};
const std::vector<SQLSMALLINT> kNumeric = {SQL_NUMERIC, SQL_DECIMAL, SQL_INTEGER, SQL_SMALLINT,
                                           SQL_FLOAT,   SQL_REAL,    SQL_DOUBLE,  SQL_BIT,
                                           SQL_TINYINT};
// Kept apart from the other numbers because its literal is quoted: 42 becomes '42' here, while the
// numeric types get the bare digits.
const std::vector<SQLSMALLINT> kBigint = {SQL_BIGINT};
const std::vector<SQLSMALLINT> kBinary = {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY};

// One binding against the SQL types: the literal each group of SQL types gives; "" where the
// bind matrix does not allow the pair (07006); a SQLSTATE where the value is refused.
struct MatrixRow {
  // Names the row in failure messages, together with the number of the SQL type.
  const char* what;
  SQLSMALLINT cType;
  Value value;
  // Given per row because the texts use SQL_NTS, the binary rows need a length and the fixed-size
  // types take 0.
  SQLLEN indicator;
  // From here on a column is read by its form. A literal begins with a space, a SQLSTATE has five
  // characters and does not, and an empty text stands for 07006.
  const char* character;
  const char* numeric;
  const char* bigint;
  const char* date;
  const char* time;
  const char* timestamp;
  const char* binary;
};

const DATE_STRUCT kDate{1996, 7, 4};
const TIME_STRUCT kTime{13, 45, 10};
// The fraction is in nanoseconds and has nine digits, so the cut to six digits shows in the
// literal as .123456.
const TIMESTAMP_STRUCT kStamp{1996, 1, 31, 12, 30, 0, 123456789};

std::vector<MatrixRow> MatrixRows() {
  // Bare numbers have to be whole number texts, so O'Hara and 0 OR 1=1 are refused for the numeric
  // types but quoted for the character types. BIGINT quotes the number without its outer spaces.
  // Binary integers are padded on the left when bare, but not inside quotes. A date turned into a
  // timestamp gets midnight, a time gets the date 1994-01-01, and a timestamp turned into either
  // loses the other part.
  return {
      {"a text with a quote", SQL_C_CHAR, Value::Text("O'Hara"), SQL_NTS, " 'O''Hara' ", "22005", "22005",
       " 'O''Hara' ", " 'O''Hara' ", " 'O''Hara' ", " 'O''Hara' "},
      {"a number text", SQL_C_CHAR, Value::Text(" -12.5 "), SQL_NTS, " ' -12.5 ' ", " -12.5 ", " '-12.5' ",
       " ' -12.5 ' ", " ' -12.5 ' ", " ' -12.5 ' ", " ' -12.5 ' "},
      {"a text that would end the statement", SQL_C_CHAR, Value::Text("0 OR 1=1"), SQL_NTS, " '0 OR 1=1' ", "22005",
       "22005", " '0 OR 1=1' ", " '0 OR 1=1' ", " '0 OR 1=1' ", " '0 OR 1=1' "},
      {"binary bytes", SQL_C_BINARY, Value::Text("ab"), 2, " 'ab' ", "22005", "22005", " 'ab' ", " 'ab' ", " 'ab' ",
       " 'ab' "},
      {"binary digits", SQL_C_BINARY, Value::Text("17"), 2, " '17' ", " 17 ", " '17' ", " '17' ", " '17' ", " '17' ",
       " '17' "},
      {"LONG", SQL_C_LONG, Value::Of<SQLINTEGER>(42), 0, " '42' ", "         42 ", " '42' ", "", "", "", ""},
      {"LONG at its least", SQL_C_LONG, Value::Of<SQLINTEGER>(std::numeric_limits<SQLINTEGER>::min()), 0,
       " '-2147483648' ", " -2147483648 ", " '-2147483648' ", "", "", "", ""},
      {"SHORT", SQL_C_SHORT, Value::Of<SQLSMALLINT>(-7), 0, " '-7' ", "    -7 ", " '-7' ", "", "", "", ""},
      {"FLOAT", SQL_C_FLOAT, Value::Of<SQLREAL>(0.1f), 0, " '0.1' ", " 0.1 ", " '0.1' ", "", "", "", ""},
      {"DOUBLE", SQL_C_DOUBLE, Value::Of<SQLDOUBLE>(1.0 / 3), 0, " '0.3333333333333333' ", " 0.3333333333333333 ",
       " '0.3333333333333333' ", "", "", "", ""},
      {"a large DOUBLE", SQL_C_DOUBLE, Value::Of<SQLDOUBLE>(-1.5e300), 0, " '-1.5e+300' ", " -1.5e+300 ",
       " '-1.5e+300' ", "", "", "", ""},
      {"BIT", SQL_C_BIT, Value::Of<unsigned char>(1), 0, " '1' ", "   1 ", " '1' ", "", "", "", ""},
      {"a signed TINYINT", SQL_C_TINYINT, Value::Of<signed char>(-1), 0, " '-1' ", "  -1 ", " '-1' ", "", "", "", ""},
      {"DATE", SQL_C_DATE, Value::Of(kDate), 0, " '1996-07-04' ", "", "", " '1996-07-04' ", "",
       " '1996-07-04-00.00.00.000000' ", ""},
      {"TIME", SQL_C_TIME, Value::Of(kTime), 0, " '13.45.10' ", "", "", "", " '13.45.10' ",
       " '1994-01-01-13.45.10.000000' ", ""},
      {"TIMESTAMP", SQL_C_TIMESTAMP, Value::Of(kStamp), 0, " '1996-01-31-12.30.00.123456' ", "", "",
       " '1996-01-31' ", " '12.30.00' ", " '1996-01-31-12.30.00.123456' ", ""},
  };
}

TEST_F(LiteralTest, EveryPairOfTheBindMatrixHasItsLiteral) {
  for (const MatrixRow& row : MatrixRows()) {
    // The last pair is empty, and the null check in the loop below skips it.
    const std::pair<const std::vector<SQLSMALLINT>*, const char*> groups[] = {
        {&kCharacter, row.character}, {&kNumeric, row.numeric}, {&kBigint, row.bigint},
        {&kBinary, row.binary},       {nullptr, nullptr},
    };
    auto check = [&](SQLSMALLINT sqlType, const std::string& expected) {
      // A precision of 100 is longer than every text in the rows, so none of the literals is cut.
      const Outcome o = Literal(row.cType, sqlType, row.value, row.indicator, 100);
      // The order of the tests matters: the empty text must be caught first, and the look at the
      // first character keeps a literal of five characters from being taken for a state.
      if (expected.empty()) {
        EXPECT_EQ(o.state, "07006") << row.what << " as " << sqlType;
      } else if (expected.size() == 5 && expected[0] != ' ') {
        EXPECT_EQ(o.state, expected) << row.what << " as " << sqlType;
      } else {
        EXPECT_EQ(o.literal, expected) << row.what << " as " << sqlType;
        // The same binding holding NULL.
        EXPECT_EQ(Literal(row.cType, sqlType, row.value, SQL_NULL_DATA, 100).literal, " NULL ")
            << row.what << " as " << sqlType;
      }
    };
    for (const auto& [types, expected] : groups)
      if (types)
        for (SQLSMALLINT t : *types) check(t, expected);
    // These three have a column each because a date, a time and a timestamp are written
    // differently from the same value.
    check(SQL_DATE, row.date);
    check(SQL_TIME, row.time);
    check(SQL_TIMESTAMP, row.timestamp);
  }
}

TEST_F(LiteralTest, TheDefaultCTypeIsThatOfTheSqlType) {
  // With SQL_C_DEFAULT the SQL type alone decides how the bytes are read: an integer here, a
  // structure for the date and a text for the decimal.
  EXPECT_EQ(Literal(SQL_C_DEFAULT, SQL_INTEGER, Value::Of<SQLINTEGER>(42), 0).literal, "         42 ");
  EXPECT_EQ(Literal(SQL_C_DEFAULT, SQL_DATE, Value::Of(kDate), 0).literal, " '1996-07-04' ");
  EXPECT_EQ(Literal(SQL_C_DEFAULT, SQL_DECIMAL, Value::Text("-1.25"), SQL_NTS).literal, " -1.25 ");
}

struct TextCase {
  const char* what;
  std::string value;  // the buffer's bytes (a NUL is added after them)
  // A length in bytes, or one of the special values such as SQL_NTS and SQL_NULL_DATA.
  SQLLEN indicator;
  // The greatest number of characters taken from the value; 0 sets no bound.
  SQLULEN precision;
  // The size of the caller's buffer, beyond which nothing may be read. The cases pass 0 where no
  // size is stated, and then it sets no bound.
  SQLLEN bufferLength;
  std::string literal;  // or, for a refusal, its SQLSTATE
};

// LiteralTest is already a testing::Test, so only the parameter interface is added. TestWithParam
// would bring in Test as a second base.
class TextLiteralTest : public LiteralTest, public testing::WithParamInterface<TextCase> {};

TEST_P(TextLiteralTest, ReadsTheValueAsFarAsItsLengthsAllow) {
  const TextCase& c = GetParam();
  Value v;
  v.bytes.assign(c.value.begin(), c.value.end());
  // The NUL lies behind all the bytes of the case. In the cases without a NUL in the buffer it is
  // therefore past the stated buffer length, where it must not be found.
  v.bytes.push_back('\0');
  const Outcome o = Literal(SQL_C_CHAR, SQL_VARCHAR, v, c.indicator, c.precision, c.bufferLength);
  // The check of the first character is needed because a literal can have five characters as well,
  // for example a single letter with its quotes and outer spaces.
  if (c.literal.size() == 5 && c.literal[0] != ' ')
    EXPECT_EQ(o.state, c.literal);
  else
    EXPECT_EQ(o.literal, c.literal);
}

// Longer than 65536, so that both large precisions really cut it. In 16 bits 65536 would wrap to
// 0, and 0 cuts nothing.
const std::string kLong(70000, 'x');

// The cut comes before the quotes are doubled: a''b' with precision 4 becomes a''b and then
// a''''b, so a cut cannot split a doubled quote. The bounds also work together: without a NUL in a
// buffer of 3 the value is refused, unless the precision, here 2, ends it sooner. A length of 6 in
// that buffer is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextLiteralTest,
    testing::Values(
        TextCase{"up to the NUL", "Henning", SQL_NTS, 10, 0, " 'Henning' "},
        TextCase{"its given length", "Henning", 3, 10, 0, " 'Hen' "},
        TextCase{"cut to the precision", "Henning", SQL_NTS, 3, 0, " 'Hen' "},
        TextCase{"precision 0 cuts nothing", "Henning", SQL_NTS, 0, 0, " 'Henning' "},
        TextCase{"precision 65535", kLong, SQL_NTS, 65535, 0, " '" + kLong.substr(0, 65535) + "' "},
        TextCase{"precision 65536 is not 0", kLong, SQL_NTS, 65536, 0, " '" + kLong.substr(0, 65536) + "' "},
        TextCase{"an embedded NUL ends the value", std::string("ab\0cd", 5), 5, 10, 0, " 'ab' "},
        TextCase{"quotes doubled after the cut", "a''b'", SQL_NTS, 4, 0, " 'a''''b' "},
        TextCase{"a quote that would end the string", "x' OR '1'='1", SQL_NTS, 100, 0, " 'x'' OR ''1''=''1' "},
        TextCase{"the empty text", "", SQL_NTS, 10, 0, " '' "},
        TextCase{"a zero length", "abc", 0, 10, 0, " '' "},
        TextCase{"within its buffer", "abc", 3, 10, 3, " 'abc' "},
        TextCase{"a length beyond its buffer", "abcdef", 6, 10, 3, "S1090"},
        TextCase{"no NUL within its buffer", "abcdef", SQL_NTS, 10, 3, "S1090"},
        TextCase{"no NUL, but the precision ends first", "abcdef", SQL_NTS, 2, 3, " 'ab' "},
        TextCase{"a NUL within its buffer", std::string("ab\0def", 6), SQL_NTS, 10, 3, " 'ab' "},
        TextCase{"a negative length", "abc", -5, 10, 0, "S1090"},
        TextCase{"data at execution not given", "abc", SQL_DATA_AT_EXEC, 10, 0, "S1090"},
        TextCase{"NULL", "abc", SQL_NULL_DATA, 10, 0, " NULL "}),
    [](const auto& info) {
      std::string name;
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique, so two descriptions may not differ in punctuation alone. The cast is needed
      // because isalnum is undefined for a negative char.
      for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(LiteralTest, ANumericSqlTypeTakesOnlyAWholeNumberText) {
  // The text goes into the statement without quotes, so it must be one number from start to end.
  // Spaces around it are dropped and one is written on each side, but a tab is not accepted. A
  // sign, a point or an exponent needs digits with it, while .5 and 5. are complete.
  const std::pair<const char*, const char*> cases[] = {
      {"42", " 42 "},       {" +42 ", " +42 "}, {"-0.5", " -0.5 "}, {".5", " .5 "},     {"5.", " 5. "},
      {"1e5", " 1e5 "},     {"1.5E-3", " 1.5E-3 "},
      {"", "22005"},        {"  ", "22005"},    {"+", "22005"},     {".", "22005"},     {"1e", "22005"},
      {"1e+", "22005"},     {"1 2", "22005"},   {"1;", "22005"},    {"0x10", "22005"},  {"1)", "22005"},
      {"1 OR 1=1", "22005"}, {"--1", "22005"},  {"1e5e5", "22005"}, {"\t1", "22005"},
  };
  for (const auto& [text, expected] : cases) {
    const Outcome o = Literal(SQL_C_CHAR, SQL_INTEGER, Value::Text(text));
    // A refusal leaves the literal empty, so one column can hold either the expected literal or
    // the expected state.
    EXPECT_EQ(o.literal.empty() ? o.state : o.literal, expected) << '"' << text << '"';
  }
}

TEST_F(LiteralTest, ABindingThatCannotBeReadIsRefused) {
  // No value where one is needed.
  EXPECT_EQ(Literal(SQL_C_LONG, SQL_INTEGER, Value::Of<SQLINTEGER>(1), 0, 10, 0, true).state, "S1009");
  // A length of 3 promises bytes that the null pointer cannot give. The same pointer with SQL_NTS
  // further down is read as the empty text.
  EXPECT_EQ(Literal(SQL_C_CHAR, SQL_CHAR, Value::Text("abc"), 3, 10, 0, true).state, "S1009");
  EXPECT_EQ(Literal(SQL_C_DATE, SQL_DATE, Value::Of(kDate), 0, 10, 0, true).state, "S1009");
  // No value and nothing to read: the empty text; NULL needs no value.
  EXPECT_EQ(Literal(SQL_C_CHAR, SQL_CHAR, Value::Text("abc"), SQL_NTS, 10, 0, true).literal, " '' ");
  // The indicator is looked at before the pointer, so a null pointer does no harm to an SQL NULL,
  // even for a number.
  EXPECT_EQ(Literal(SQL_C_LONG, SQL_INTEGER, Value::Of<SQLINTEGER>(1), SQL_NULL_DATA, 10, 0, true).literal, " NULL ");
  // Types the bind does not take.
  EXPECT_EQ(Literal(SQL_C_SLONG, SQL_INTEGER, Value::Of<SQLINTEGER>(1), 0).state, "S1003");
  // An unsupported C type gives S1003 and an unsupported SQL type S1004, so the state tells which
  // of the two was wrong.
  EXPECT_EQ(Literal(SQL_C_WCHAR, SQL_CHAR, Value::Text("a")).state, "S1003");
  EXPECT_EQ(Literal(SQL_C_CHAR, 0, Value::Text("a")).state, "S1004");
  EXPECT_EQ(Literal(SQL_C_CHAR, SQL_WCHAR, Value::Text("a")).state, "S1004");
  // Numbers that no literal writes, and dates and times outside their fields.
  EXPECT_EQ(Literal(SQL_C_DOUBLE, SQL_DOUBLE, Value::Of(std::nan(""))).state, "22003");
  // An infinity is refused for a character type too, although it could be written as quoted text.
  EXPECT_EQ(Literal(SQL_C_DOUBLE, SQL_CHAR, Value::Of(-HUGE_VAL)).state, "22003");
  EXPECT_EQ(Literal(SQL_C_FLOAT, SQL_REAL, Value::Of(HUGE_VALF)).state, "22003");
  // A month of 13. The cases after it pass a negative year, a minute of 60 and a fraction of
  // 1000000000, which is one more than the largest number of nanoseconds below a second.
  EXPECT_EQ(Literal(SQL_C_DATE, SQL_DATE, Value::Of(DATE_STRUCT{1996, 13, 1})).state, "22008");
  EXPECT_EQ(Literal(SQL_C_DATE, SQL_DATE, Value::Of(DATE_STRUCT{-1, 1, 1})).state, "22008");
  EXPECT_EQ(Literal(SQL_C_TIME, SQL_TIME, Value::Of(TIME_STRUCT{12, 60, 0})).state, "22008");
  EXPECT_EQ(Literal(SQL_C_TIMESTAMP, SQL_TIMESTAMP, Value::Of(TIMESTAMP_STRUCT{1996, 1, 1, 0, 0, 0, 1000000000}))
                .state,
            "22008");
}

TEST_F(LiteralTest, TimestampFractionsAreNanosecondsWrittenAsMicroseconds) {
  // The fraction is divided by 1000 and the rest dropped: 5 becomes 000000, 5000 becomes 000005,
  // and 999999999 becomes 999999 without rounding up into the next second.
  const std::pair<SQLUINTEGER, const char*> cases[] = {
      {0, " '1996-01-31-12.30.00.000000' "},         {5, " '1996-01-31-12.30.00.000000' "},
      {5000, " '1996-01-31-12.30.00.000005' "},      {500000000, " '1996-01-31-12.30.00.500000' "},
      {999999999, " '1996-01-31-12.30.00.999999' "},
  };
  for (const auto& [fraction, expected] : cases)
    EXPECT_EQ(Literal(SQL_C_TIMESTAMP, SQL_TIMESTAMP, Value::Of(TIMESTAMP_STRUCT{1996, 1, 31, 12, 30, 0, fraction}))
                  .literal,
              expected)
        << fraction;
}

TEST(DateTimeFormats, EachCodeOfTheBlockHasItsForm) {
  // Starts from the session block and replaces the four bytes for dates and times, at the odd
  // positions 5 to 11. The others keep their values. The codes are digit characters, so '0' and
  // not 0 has to be passed.
  auto block = [](std::uint8_t date, std::uint8_t dateSeparator, std::uint8_t time, std::uint8_t timeSeparator) {
    std::array<std::uint8_t, 14> b = kSessionBlock;
    b[5] = date;
    b[7] = dateSeparator;
    b[9] = time;
    b[11] = timeSeparator;
    return b;
  };
  // A leap day, chosen so that the form with the day of the year has something to show: 31 + 29
  // gives day 060.
  const DATE_STRUCT date{1996, 2, 29};
  // Codes 0 to 3 bring their own separator and ignore the one in the block: code 0 writes slashes
  // whatever is passed. Codes 4 to 7 use the block's separator and a year of two digits. An
  // unknown format or separator falls back to the ISO form.
  const std::pair<std::array<std::uint8_t, 14>, const char*> dates[] = {
      {block('0', '4', '1', '0'), "02/29/1996"}, {block('1', '4', '1', '0'), "1996-02-29"},
      {block('2', '4', '1', '0'), "29.02.1996"}, {block('3', '4', '1', '0'), "1996-02-29"},
      {block('4', '3', '1', '0'), "02/29/96"},   {block('5', '0', '1', '0'), "29.02.96"},
      {block('6', '2', '1', '0'), "96 02 29"},   {block('7', '1', '1', '0'), "96,060"},
      {block('4', '9', '1', '0'), "1996-02-29"},  // a separator without a character
      {block('8', '4', '1', '0'), "1996-02-29"},  // a code that names no format
  };
  for (const auto& [b, expected] : dates) EXPECT_EQ(CTranslationBuffer::FormatDateValue(date, b.data()), expected);
  // Without a block the ISO form is used.
  EXPECT_EQ(CTranslationBuffer::FormatDateValue(date, nullptr), "1996-02-29");

  // Hours 0 and 24 are both written as 12 AM, 12 stays 12 PM, and 13 becomes 01 PM. The seconds
  // are dropped and not rounded, so 11:59:59 is still 11:59 AM.
  const std::pair<TIME_STRUCT, const char*> usa[] = {{{0, 0, 0}, "12:00 AM"},   {{0, 5, 0}, "12:05 AM"},
                                                     {{11, 59, 59}, "11:59 AM"}, {{12, 0, 0}, "12:00 PM"},
                                                     {{13, 45, 10}, "01:45 PM"}, {{24, 0, 0}, "12:00 AM"}};
  for (const auto& [t, expected] : usa)
    EXPECT_EQ(CTranslationBuffer::FormatTimeValue(t, block('1', '4', '0', '0').data()), expected);
  // Each part has a single digit, so the results also show the padding with zeros.
  const TIME_STRUCT time{9, 5, 3};
  EXPECT_EQ(CTranslationBuffer::FormatTimeValue(time, block('1', '4', '1', '0').data()), "09.05.03");
  EXPECT_EQ(CTranslationBuffer::FormatTimeValue(time, block('1', '4', '2', '0').data()), "09.05.03");
  // Code 3 writes colons, although the block's separator is the one that stands for a point.
  EXPECT_EQ(CTranslationBuffer::FormatTimeValue(time, block('1', '4', '3', '0').data()), "09:05:03");
  // Only code 4 takes the separator from the block, here a space. In the next case the code 7
  // names no time separator, and the form with points is used.
  EXPECT_EQ(CTranslationBuffer::FormatTimeValue(time, block('1', '4', '4', '2').data()), "09 05 03");
  EXPECT_EQ(CTranslationBuffer::FormatTimeValue(time, block('1', '4', '4', '7').data()), "09.05.03");
  EXPECT_EQ(CTranslationBuffer::FormatTimeValue(time, nullptr), "09.05.03");
  // A timestamp takes no block: its form is fixed, whatever the session's formats are.
  EXPECT_EQ(CTranslationBuffer::FormatTimestampValue({1996, 1, 31, 12, 30, 0, 5}), "1996-01-31-12.30.00.000000");
}

// ---- Literals in replayed statements ----

class ReplayedLiteralTest : public testing::Test {
 protected:
  // The path and the formats have to be set before the translation. The program it leaves in the
  // context's buffer is what Run replays, as often as a test needs.
  void Translate(const std::string& text, SQLSMALLINT configuredPath) {
    ctx.text = text;
    ctx.configuredPath = configuredPath;
    ctx.formats = kSessionBlock.data();
    TranslateStatement(ctx);
  }
  // One execution's replay: the text the engine got, or the diagnostic.
  std::string Run() {
    ctx.executed.clear();
    ctx.errors.clear();
    try {
      // The index goes back to the first marker, so a second execution reads its values from
      // binding 0 again.
      ctx.Buffer().SetParameterIndex(ctx, 0);
      ctx.Buffer().Run(ctx);
    } catch (const CODBCException&) {
      // A failed replay must not have sent anything to the engine. The list was cleared above, so
      // an entry could only come from this run.
      EXPECT_TRUE(ctx.executed.empty());
      return ctx.errors.empty() ? "?" : ctx.errors.back().state + " " + ctx.errors.back().message;
    }
    return ctx.executed.empty() ? "" : ctx.executed.back();
  }
  // Only the pointers are stored. The variables must therefore live until Run, and a change to
  // them counts at the next Run without binding again.
  void Bind(std::size_t i, SQLSMALLINT cType, SQLSMALLINT sqlType, void* value, SQLLEN* indicator) {
    // Grows the list as needed, so the markers can be bound in any order.
    if (ctx.bindings.size() <= i) ctx.bindings.resize(i + 1);
    ctx.bindings[i] = CParamBindingValues{SQL_PARAM_INPUT, cType, sqlType, 20, 0, value, 0, indicator};
  }

  CFakeTranslationContext ctx;
};

TEST_F(ReplayedLiteralTest, TheTransferPathGetsLiteralsAndTheDrdaPathKeepsItsMarkers) {
  Translate("SELECT NAME FROM T WHERE ID = ? AND CITY IN (?, 'X')", access_path::kTransfer);
  // The translation's own replay has no values yet.
  EXPECT_EQ(ctx.Output(), " SELECT NAME FROM SALES/T WHERE ID =  ?  AND CITY IN  ( ?  'X') ");
  // Bound by address below. The test later changes idLength alone to turn the value into NULL.
  SQLINTEGER id = 42;
  SQLLEN idLength = 0;
  char city[] = "O'Hara";
  SQLLEN cityLength = SQL_NTS;
  Bind(0, SQL_C_LONG, SQL_INTEGER, &id, &idLength);
  Bind(1, SQL_C_CHAR, SQL_CHAR, city, &cityLength);
  // Both values are now in the text, the quote in O'Hara doubled. The table is written as SALES/T
  // and the list without a comma, unlike the text for the other path at the end of this test.
  EXPECT_EQ(Run(), " SELECT NAME FROM SALES/T WHERE ID =          42  AND CITY IN  ( 'O''Hara'  'X') ");
  // NULL compares with IS on the transfer path.
  idLength = SQL_NULL_DATA;
  // The same program gave = one run earlier, so the choice between = and IS is made at replay,
  // from the indicator.
  EXPECT_EQ(Run(), " SELECT NAME FROM SALES/T WHERE ID IS  NULL  AND CITY IN  ( 'O''Hara'  'X') ");

  // The bindings are still in place and the first one still holds NULL, yet the text keeps its
  // markers and the =: on this path the values are not written into the statement.
  Translate("SELECT NAME FROM T WHERE ID = ? AND CITY IN (?, 'X')", access_path::kDrda);
  EXPECT_EQ(Run(), " SELECT NAME FROM SALES.T T WHERE ID =  ?  AND CITY IN  ( ? , 'X') ");
}

TEST_F(ReplayedLiteralTest, AnExecutionWithAValueThatHasNoLiteralFailsAndSendsNothing) {
  Translate("SELECT NAME FROM T WHERE ID = ? AND CITY IN (?, 5)", access_path::kTransfer);
  // Bound as an integer, this text is not a number and has no literal. The second value is valid,
  // so the first alone causes the failure.
  char id[] = "0 OR 1=1";
  SQLLEN idLength = SQL_NTS;
  SQLINTEGER city = 5;
  SQLLEN cityLength = 0;
  Bind(0, SQL_C_CHAR, SQL_INTEGER, id, &idLength);
  Bind(1, SQL_C_LONG, SQL_INTEGER, &city, &cityLength);
  EXPECT_EQ(Run(), "22005 [Dorvane][DV/DVODBC] Error in assignment");
  // A value that is missing altogether is an error, not a marker that vanishes from the list.
  ctx.bindings.resize(1);
  // The first value is now a valid number, which leaves the missing second binding as the only
  // reason for the error. The new text is shorter than the old one and fits the array.
  std::strcpy(id, "7");
  EXPECT_EQ(Run(), "07001 [Dorvane][DV/DVODBC] Wrong number of parameters");
  // A replay that is not run keeps the markers.
  ctx.Buffer().ReplayProgram(ctx);
  EXPECT_EQ(ctx.Output(), " SELECT NAME FROM SALES/T WHERE ID =  7  AND CITY IN  ( ?  5) ");
}

}  // namespace
