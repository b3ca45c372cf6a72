// Date and time texts: normalising the application's texts for the host, formatting the ODBC
// structures, reading the host's texts, and the day of the year.
#include <gtest/gtest.h>

#include "driver/engine/values/DateTimeText.h"

namespace hostvalues {
namespace {

struct NormalizeCase {
  const char* value;
  ValueStatus status;
  const char* text;
};

// The output starts as a non-empty word on purpose: a normaliser that returned an error without
// clearing it would fail against the empty text that refused rows expect.
void ExpectNormalized(ValueStatus (*normalize)(std::string_view, std::string&), const NormalizeCase& c) {
  std::string out = "unchanged";
  EXPECT_EQ(normalize(c.value, out), c.status) << c.value;
  EXPECT_EQ(out, c.text) << c.value;
}

TEST(NormalizeDateText, MakesTheHostsDate) {
  // The two refusals differ by cause. A text of the wrong shape, with a part missing, another
  // separator or something left over, is kInvalidText; a field out of range is kDatetimeOverflow.
  // Too many digits count as out of range even if the value is small: 1996-001-01 overflows
  // although its month is 1. Short fields are padded on the left, so 96-1-2 becomes the year 0096
  // and no century is added.
  const NormalizeCase cases[] = {
      {"1996-7-4", ValueStatus::kOk, "1996-07-04"},        {"1996-07-04", ValueStatus::kOk, "1996-07-04"},
      {"  1996-07-04  ", ValueStatus::kOk, "1996-07-04"},  {"{d '1996-07-04'}", ValueStatus::kOk, "1996-07-04"},
      {"'1996-7-4'", ValueStatus::kOk, "1996-07-04"},      {"96-1-2", ValueStatus::kOk, "0096-01-02"},
      {"19960704", ValueStatus::kInvalidText, ""},         {"1996-07", ValueStatus::kInvalidText, ""},
      {"1996-07-", ValueStatus::kInvalidText, ""},         {"1996--04", ValueStatus::kInvalidText, ""},
      {"-07-04", ValueStatus::kInvalidText, ""},           {"1996-07-04x", ValueStatus::kInvalidText, ""},
      {"1996/07/04", ValueStatus::kInvalidText, ""},       {"", ValueStatus::kInvalidText, ""},
      {"1996-13-01", ValueStatus::kDatetimeOverflow, ""},  {"1996-00-01", ValueStatus::kDatetimeOverflow, ""},
      {"1996-01-32", ValueStatus::kDatetimeOverflow, ""},  {"19960-01-01", ValueStatus::kDatetimeOverflow, ""},
      {"1996-001-01", ValueStatus::kDatetimeOverflow, ""},
  };
  for (const NormalizeCase& c : cases) ExpectNormalized(NormalizeDateText, c);
}

TEST(NormalizeTimeText, MakesTheHostsTime) {
  // The application's colons become the host's dots, and a text that already has dots is refused.
  // 24:00:00 is let through while hour 25 overflows. Seconds are required and may have no
  // fraction.
  const NormalizeCase cases[] = {
      {"9:5:3", ValueStatus::kOk, "09.05.03"},          {"10:00:00", ValueStatus::kOk, "10.00.00"},
      {"{t '23:59:59'}", ValueStatus::kOk, "23.59.59"}, {"24:00:00", ValueStatus::kOk, "24.00.00"},
      {"9:5", ValueStatus::kInvalidText, ""},           {"9:5:", ValueStatus::kInvalidText, ""},
      {"090503", ValueStatus::kInvalidText, ""},        {"10.00.00", ValueStatus::kInvalidText, ""},
      {"10:00:00.5", ValueStatus::kInvalidText, ""},    {"25:00:00", ValueStatus::kDatetimeOverflow, ""},
      {"10:60:00", ValueStatus::kDatetimeOverflow, ""}, {"10:00:100", ValueStatus::kDatetimeOverflow, ""},
  };
  for (const NormalizeCase& c : cases) ExpectNormalized(NormalizeTimeText, c);
}

TEST(NormalizeTimestampText, MakesTheHostsTimestamp) {
  // The fraction is padded on the right to six digits, because .5 means 500000 microseconds and
  // .25 means 250000. A seventh digit overflows instead of being cut. Date and time must be joined
  // by a blank: the host's own dash form is refused, so a normalised text can't go through a
  // second time.
  const NormalizeCase cases[] = {
      {"1996-07-04 10:00:00.5", ValueStatus::kOk, "1996-07-04-10.00.00.500000"},
      {"1996-07-04 10:00:00", ValueStatus::kOk, "1996-07-04-10.00.00.000000"},
      {"1996-7-4 9:5:3.123456", ValueStatus::kOk, "1996-07-04-09.05.03.123456"},
      {"{ts '1996-07-04 10:00:00'}", ValueStatus::kOk, "1996-07-04-10.00.00.000000"},
      {"'1996-07-04 10:00:00.25'", ValueStatus::kOk, "1996-07-04-10.00.00.250000"},
      {"1996-07-04 10:00:00.1234567", ValueStatus::kDatetimeOverflow, ""},
      {"1996-07-04 10:00:00.", ValueStatus::kInvalidText, ""},
      {"1996-07-04 10:00:00.5x", ValueStatus::kInvalidText, ""},
      {"1996-07-04", ValueStatus::kInvalidText, ""},
      {"1996-07-04 10:00", ValueStatus::kInvalidText, ""},
      {"1996-07-04T10:00:00", ValueStatus::kInvalidText, ""},
      {"1996-07-04-10.00.00.000000", ValueStatus::kInvalidText, ""},
      {"19960704100000", ValueStatus::kInvalidText, ""},
      {"1996-07-04 10:61:00", ValueStatus::kDatetimeOverflow, ""},
  };
  for (const NormalizeCase& c : cases) ExpectNormalized(NormalizeTimestampText, c);
}

TEST(FormatStructs, WriteTheHostsFormsAndRefuseFieldsOutOfRange) {
  std::string text;
  EXPECT_EQ(FormatDateStruct(DATE_STRUCT{1996, 7, 4}, text), ValueStatus::kOk);
  EXPECT_EQ(text, "1996-07-04");
  // The string still holds 1996-07-04 from the call before, so the empty text checked next proves
  // that a refusal clears it.
  EXPECT_EQ(FormatDateStruct(DATE_STRUCT{1996, 13, 4}, text), ValueStatus::kDatetimeOverflow);
  EXPECT_EQ(text, "");
  // The host's date has four year digits. 10000 would need five and -1 a sign, and either would
  // move the month and day from their positions.
  EXPECT_EQ(FormatDateStruct(DATE_STRUCT{10000, 1, 1}, text), ValueStatus::kDatetimeOverflow);
  EXPECT_EQ(FormatDateStruct(DATE_STRUCT{-1, 1, 1}, text), ValueStatus::kDatetimeOverflow);
  EXPECT_EQ(FormatTimeStruct(TIME_STRUCT{9, 5, 3}, text), ValueStatus::kOk);
  EXPECT_EQ(text, "09.05.03");
  EXPECT_EQ(FormatTimeStruct(TIME_STRUCT{9, 60, 3}, text), ValueStatus::kDatetimeOverflow);

  struct Case {
    SQLUINTEGER fraction;
    ValueStatus status;
    const char* text;
  };
  // The fraction is divided by 1000 to get microseconds: 123456789 gives 123456 and 999 gives 0. A
  // value of 1000000000 would be a whole second; it is refused, not carried into the seconds.
  const Case cases[] = {
      {0, ValueStatus::kOk, "1996-01-31-12.30.00.000000"},
      {500000000, ValueStatus::kOk, "1996-01-31-12.30.00.500000"},  // nanoseconds
      {123456789, ValueStatus::kOk, "1996-01-31-12.30.00.123456"},  // cut, not rounded
      {999999999, ValueStatus::kOk, "1996-01-31-12.30.00.999999"},
      {1000, ValueStatus::kOk, "1996-01-31-12.30.00.000001"},
      {999, ValueStatus::kOk, "1996-01-31-12.30.00.000000"},
      {1000000000, ValueStatus::kDatetimeOverflow, ""},
      {4294967295u, ValueStatus::kDatetimeOverflow, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTimestampStruct(TIMESTAMP_STRUCT{1996, 1, 31, 12, 30, 0, c.fraction}, text), c.status);
    EXPECT_EQ(text, c.text) << c.fraction;
    // 26 is the full form: 10 for the date, a dash, 8 for the time, a dot and 6 digits of
    // fraction.
    EXPECT_LE(text.size(), 26u);
  }
}

TEST(DayOfYear, CountsLeapYearsByTheGregorianRule) {
  // The arguments are day, month, year. 1 March is 31 + 28 + 1 = 60 in a common year and 61 in a
  // leap year; 1900 divides by 100 but not by 400 and so is common, while 2000 is leap.
  EXPECT_EQ(DayOfYear(1, 3, 1900), 60);
  EXPECT_EQ(DayOfYear(1, 3, 2000), 61);
  EXPECT_EQ(DayOfYear(1, 3, 1996), 61);
  EXPECT_EQ(DayOfYear(31, 2, 1996), 62);  // the day is not checked against its month
  EXPECT_EQ(DayOfYear(31, 12, 1996), 366);
  EXPECT_EQ(DayOfYear(1, 1, 0), 1);
  // -1 can't be mistaken for a result, since days count from 1. A negative year is refused, while
  // year 0 is taken.
  EXPECT_EQ(DayOfYear(1, 13, 1996), -1);
  EXPECT_EQ(DayOfYear(1, 0, 1996), -1);
  EXPECT_EQ(DayOfYear(0, 1, 1996), -1);
  EXPECT_EQ(DayOfYear(32, 1, 1996), -1);
  EXPECT_EQ(DayOfYear(1, 1, -1), -1);
}

TEST(ReadHostTexts, ReadTheFieldsAtTheirPositions) {
  DATE_STRUCT date{};
  ASSERT_EQ(ReadHostDate("1996-07-04", date), ValueStatus::kOk);
  EXPECT_EQ(date.year, 1996);
  EXPECT_EQ(date.month, 7);
  EXPECT_EQ(date.day, 4);
  TIME_STRUCT time{};
  ASSERT_EQ(ReadHostTime("13.45.10", 0, time), ValueStatus::kOk);
  EXPECT_EQ(time.hour, 13);
  EXPECT_EQ(time.minute, 45);
  EXPECT_EQ(time.second, 10);
  TIMESTAMP_STRUCT ts{};
  ASSERT_EQ(ReadHostTimestamp("1996-07-04-10.11.12.123456", ts), ValueStatus::kOk);
  EXPECT_EQ(ts.year, 1996);
  EXPECT_EQ(ts.hour, 10);
  EXPECT_EQ(ts.minute, 11);
  EXPECT_EQ(ts.second, 12);
  EXPECT_EQ(ts.fraction, 123456000u) << "microseconds become nanoseconds";
  // The blank and colon form is read as well as the host's dashes and dots. The structure still
  // holds the fraction 123456000, so this also shows that a missing fraction is written as 0.
  ASSERT_EQ(ReadHostTimestamp("1996-07-04 10:11:12", ts), ValueStatus::kOk);
  EXPECT_EQ(ts.fraction, 0u);
  ASSERT_EQ(ReadHostTimestamp("1996-07-04 10:11:12.5", ts), ValueStatus::kOk);
  EXPECT_EQ(ts.fraction, 500000000u);

  EXPECT_EQ(ReadHostDate("1996-07", date), ValueStatus::kInvalidText);
  EXPECT_EQ(ReadHostDate("", date), ValueStatus::kInvalidText);
  EXPECT_EQ(ReadHostDate("ABCD-EF-GH", date), ValueStatus::kInvalidText);
  EXPECT_EQ(ReadHostTime("13.45", 0, time), ValueStatus::kInvalidText);
  EXPECT_EQ(ReadHostTimestamp("1996-07-04", ts), ValueStatus::kInvalidText);
}

}  // namespace
}  // namespace hostvalues
