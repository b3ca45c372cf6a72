// Bounds that outside text cannot push the translator past: the length of names and literals,
// REPEAT's expansion, the size of the program and of the replayed text. Each ends in the
// diagnostic, quickly, and never in an overflow. Also WEEK's arithmetic, checked against the
// calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "driver/base/ODBCException.h"
#include "driver/sql/SqlTranslator.h"
#include "driver/sql/tests/FakeTranslationContext.h"

namespace {

// Gives the SQLSTATE of the last diagnostic, an empty text on success, and "?" if an exception
// came without a diagnostic. The errors are cleared first because the tests reuse one context, and
// an earlier refusal must not be reported again.
std::string Translate(CFakeTranslationContext& ctx, const std::string& text) {
  ctx.text = text;
  ctx.errors.clear();
  try {
    TranslateStatement(ctx);
    return "";
  } catch (const CODBCException&) {
    return ctx.errors.empty() ? "?" : ctx.errors.back().state;
  }
}

TEST(Limits, NamesOfTheHostsLengthAreTranslatedLongerOnesRefused) {
  CFakeTranslationContext ctx;
  const std::string name(128, 'N');
  EXPECT_EQ(Translate(ctx, "SELECT " + name + " FROM LIB." + name), "");
  // The table name is written a second time as its own correlation name, so both copies have to
  // keep all 128 characters.
  EXPECT_EQ(ctx.Output(), " SELECT " + name + " FROM LIB." + name + " " + name);
  EXPECT_EQ(Translate(ctx, "SELECT " + name + "N FROM T"), "37000");
  // The refused name has 129 characters, but the message is only 128 longer than its fixed part:
  // the quoted token is cut.
  EXPECT_EQ(ctx.errors.back().message.size(),
            std::string("[Dorvane][DV/DVODBC] Syntax error or access violation - Error found on "
                        "token: ")
                    .size() +
                128);
  // The limit holds for a qualifier as well, even if the name after it has an allowed length.
  EXPECT_EQ(Translate(ctx, "SELECT A FROM " + name + "N." + name), "37000");
}

TEST(Limits, LongLiteralsAreTranslatedWhole) {
  CFakeTranslationContext ctx;
  const std::string literal = "'" + std::string(32000, 'q') + "'";
  EXPECT_EQ(Translate(ctx, "SELECT A FROM T WHERE B = " + literal), "");
  EXPECT_EQ(ctx.Output(), " SELECT A FROM SALES.T T WHERE B = " + literal);
  // The contrast to the case above: 40000 characters exceed the lexer's limit for one literal, and
  // the refusal is a syntax error.
  EXPECT_EQ(Translate(ctx, "SELECT A FROM T WHERE B = '" + std::string(40000, 'q') + "'"), "37000");
}

TEST(Limits, RepeatExpandsOnlyUpToTheLongestHostText) {
  CFakeTranslationContext ctx;
  EXPECT_EQ(Translate(ctx, "SELECT {fn REPEAT('ab', 1000)} FROM T"), "");
  // The fixed text has 23 characters, the 1000 copies of 'ab' have 4 each and the 999 operators
  // between them 8 each. With the last 2 that makes 23 + 4000 + 7992 + 2 = 12017.
  EXPECT_EQ(ctx.Output().size(), std::string(" SELECT  FROM SALES.T T").size() + 1000 * std::string("'ab'").size() +
                                     999 * std::string(" CONCAT ").size() + 2);
  // The time limit is part of the test: the refusals must come before the expansion is built. The
  // first one alone would need more than 16 GB for its copies.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Translate(ctx, "SELECT {fn REPEAT('ab', 4294967295)} FROM T"), "37000");
  // The inner call would give 30000 * 10 + 29999 * 8 = 539992 characters, and 30000 times that no
  // longer fits in 32 bits.
  EXPECT_EQ(Translate(ctx, "SELECT {fn REPEAT({fn REPEAT('abcdefgh', 30000)}, 30000)} FROM T"), "37000");
  // A count of 20 digits is too large for the lexer's plain integer token. The call is not
  // expanded but passed on as written.
  EXPECT_EQ(Translate(ctx, "SELECT {fn REPEAT('x', 99999999999999999999)} FROM T"), "");
  EXPECT_NE(ctx.Output().find("REPEAT ('x', 99999999999999999999)"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Limits, AProgramLargerThanItsLimitIsASyntaxError) {
  CFakeTranslationContext ctx;
  std::string text = "SELECT A FROM T WHERE B IN ('" + std::string(32000, 'v') + "'";
  const std::string item = ", '" + std::string(32000, 'v') + "'";
  // Each literal is within its own limit, so only the sum can cause the refusal. The margin puts
  // the text clearly past the bound.
  while (text.size() < CTranslationBuffer::kMaxProgramBytes + 100000) {
    text += item;
  }
  text += ")";
  EXPECT_EQ(Translate(ctx, text), "37000");
}

TEST(Limits, ATextLongerThanTheHostAcceptsIsRefusedAtReplay) {
  CFakeTranslationContext ctx;
  std::string text = "SELECT A FROM T WHERE B IN ('" + std::string(32000, 'v') + "'";
  const std::string item = ", '" + std::string(32000, 'v') + "'";
  while (text.size() < CTranslationBuffer::kMaxOutputBytes + 100000) {
    text += item;
  }
  text += ")";
  // The state differs from the 37000 of a syntax error: the statement was parsed, and the refusal
  // came when its text was written out.
  EXPECT_EQ(Translate(ctx, text), "S1001");
}

// WEEK(d) = (DAYS(d) - DAYS(j) + MOD(DAYS(j), 7)) / 7 + 1 with j the year's first day and DAYS
// the host's day number (0001-01-01 is day 1, a Monday): week 1 holds January 1 and every week
// begins on a Sunday.
TEST(WeekFunction, TheRebuiltArithmeticGivesTheWeekOfTheYear) {
  using namespace std::chrono;
  auto dayNumber = [](year_month_day date) { return (sys_days(date) - sys_days(year{1} / January / 1)).count() + 1; };
  // Three leap years and three common ones. 1995 and 2023 begin on a Sunday and 2000 on a
  // Saturday, the two edges of the formula.
  for (int y : {1995, 1996, 2000, 2023, 2024, 2027}) {
    int week = 1;
    for (sys_days day = sys_days(year{y} / January / 1); year_month_day(day).year() == year{y}; day += days{1}) {
      // January 1 is left out because week 1 already holds it; otherwise a year beginning on a
      // Sunday would start with week 2.
      if (day != sys_days(year{y} / January / 1) && weekday(day) == Sunday) {
        ++week;
      }
      year_month_day date(day);
      long long j = dayNumber(year{y} / January / 1);
      // For January 1, 2000, a Saturday, the remainder is 6 and the result (0 + 6) / 7 + 1 = 1.
      // The next day, a Sunday, gives (1 + 6) / 7 + 1 = 2.
      long long rebuilt = (dayNumber(date) - j + j % 7) / 7 + 1;
      ASSERT_EQ(rebuilt, week) << static_cast<int>(date.year()) << "-" << static_cast<unsigned>(date.month()) << "-"
                               << static_cast<unsigned>(date.day());
    }
  }
  CFakeTranslationContext ctx;
  // The loop above proves only the formula as written in this test. This part ties it to the
  // translator's output, so a change to one needs the same change to the other. The year's first
  // day is built there as text, '1996001' for 1996.
  EXPECT_EQ(Translate(ctx, "SELECT {fn WEEK(D)} FROM T"), "");
  EXPECT_NE(ctx.Output().find("INTEGER ((DAYS (D) - DAYS (STRIP (DIGITS (YEAR (D)),L,'0') "
                              "CONCAT '001') + MOD (DAYS (STRIP (DIGITS (YEAR (D)),L,'0') "
                              "CONCAT '001'),7))/7)+1"),
            std::string::npos);
}

}  // namespace
