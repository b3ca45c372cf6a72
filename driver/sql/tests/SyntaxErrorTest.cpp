// Texts outside the statement language: the 37000 diagnostic names the last name, keyword,
// qualifier or number read, and the statement keeps a program that cannot be run.
#include <gtest/gtest.h>

#include <string>

#include "driver/base/ODBCException.h"
#include "driver/sql/SqlTranslator.h"
#include "driver/sql/tests/FakeTranslationContext.h"

namespace {

// The expected token is appended straight to this text. With an empty token, as for an empty or
// all-blank statement, the message ends at the trailing blank.
constexpr std::string_view kSyntaxMessage =
    "[Dorvane][DV/DVODBC] Syntax error or access violation - Error found on token: ";

struct ErrorCase {
  // The statement as passed to the translator; it also serves as the printed name of the case.
  std::string text;
  // The last token the scan had accepted when it stopped, which need not be the one at fault. In
  // SELECT A FROM T; it is T, because the semicolon never becomes a token.
  std::string token;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.text; }

class SyntaxErrors : public testing::TestWithParam<ErrorCase> {};

// FAIL returns from the test body, so an accepted statement skips the checks below. Another
// exception type passes the catch and fails the test as uncaught.
TEST_P(SyntaxErrors, PostThe37000DiagnosticAndThrow) {
  CFakeTranslationContext ctx;
  ctx.text = GetParam().text;
  try {
    TranslateStatement(ctx);
    FAIL() << "accepted";
  } catch (const CODBCException& e) {
    EXPECT_EQ(e.GetRetCode(), SQL_ERROR);
  }
  ASSERT_EQ(ctx.errors.size(), 1u);
  EXPECT_EQ(ctx.errors[0].state, "37000");
  EXPECT_EQ(ctx.errors[0].native, 0);
  EXPECT_EQ(ctx.errors[0].message, std::string(kSyntaxMessage) + GetParam().token);
  // The partly written program is never replayed.
  ASSERT_NE(ctx.buffer, nullptr);
  // Translation stopped before the program was complete, so replaying it has to throw. That adds
  // S1010 behind the 37000 entry, which is why the next line looks at the last error and not the
  // first.
  EXPECT_THROW(ctx.Buffer().ReplayProgram(ctx), CODBCException);
  EXPECT_EQ(ctx.errors.back().state, "S1010");
}

// Overlong numbers are reported as far as they were read: 1.5E1234 gives 1.5E123, and fourteen
// decimals give thirteen. The 250 brackets fail before the A inside them is read, so the token is
// still the keyword in front of them.
const ErrorCase kErrors[] = {
    {"", ""},
    {"   \t ", ""},
    {"SELECT * FROM T;", "T"},
    {"SELECT * FROM T ; SELECT * FROM U", "T"},
    {"SELECT COUNT(DISTINCT A) FROM T", "A"},
    {"SELECT SUM(ALL A) FROM T", "A"},
    {"SELECT DISTINCT * FROM T", "T"},
    {"SELECT A FROM T1 CROSS JOIN T2", "T2"},
    {"SELECT A FROM T1 JOIN T2", "T2"},
    {"CREATE VIEW VV AS SELECT A FROM T WITH LOCAL CHECK OPTION", "LOCAL"},
    {"SELECT A FROM T WHERE D > CURRENT DATE - 1 DAYS", "DAYS"},
    {"CREATE TABLE TT (C1 FOR COLUMN S1 INT)", "S1"},
    {"CREATE TABLE T (C1 INT)", "T"},
    {"SELECT . FROM T", "SELECT."},
    {"SELECT A FROM T WHERE B = 1.5E1234", "1.5E123"},
    {"SELECT A FROM T WHERE B = 1.12345678901234", "1.1234567890123"},
    {"SELECT A FROM T WHERE A ! 1", "A"},
    {"SELECT A FROM T X Y", "Y"},
    {"SELECT A FROM T WHERE A = 'abc", "A"},
    {"SELECT A FROM T WHERE A = 12AB OR B = 1", "12"},
    {"SELECT A FROM T WHERE", "WHERE"},
    {"SELECT A, FROM T", "T"},
    {"SELECT {fn CHAR(65, ISO)} FROM T", "ISO"},
    {"SELECT {d 96-01-31} FROM T", "31"},
    {"SELECT {t 12:30:0} FROM T", "0"},
    {"SELECT {ts 1996-01-31 12:30:00.1234} FROM T", "00.1234"},
    {"SELECT {fn UCASE(A) *)-- FROM T", "A"},
    {"SELECT --(*VENDOR(MICROSOFT),PRODUCT(ODBC) fn UCASE(A)} FROM T", "A"},
    {"SELECT A FROM T WHERE {fn LCASE(?)} = 'x'", "LCASE"},
    {"SELECT {fn RIGHT(?, 1)} FROM T", "RIGHT"},
    {"{CALL DQ_SEND(5)}", "5"},
    {"{CALL DOWNLOAD(FILE(?))}", "FILE"},
    {"SELECT A FROM T {CALL DQ_STOP()}", "T"},
    {"SELECT A FROM T CALL P", "P"},
    {"ALTER TABLE TT ADD", "ADD"},
    {"SELECT A FROM T WHERE A IN ()", "IN"},
    {"SELECT A FROM T ORDER BY 1, A", "A"},
    {"SELECT A FROM T GROUP BY A FOR UPDATE OF A", "FOR"},
    {"INSERT INTO T VALUES", "VALUES"},
    {"SELECT " + std::string(250, '(') + "A" + std::string(250, ')') + " FROM T", "SELECT"},
    {"SELECT A FROM T WHERE " + std::string(250, '(') + "A = 1" + std::string(250, ')'), "WHERE"},
};

INSTANTIATE_TEST_SUITE_P(Parser, SyntaxErrors, testing::ValuesIn(kErrors));

// Thirty levels must pass while the 250 in the error cases must fail, so a change to the limit has
// to stay between the two. An opening bracket is written with a blank before it and a closing one
// with a blank after it, which leaves two blanks before FROM.
TEST(Parser, NestingWellInsideTheStackLimitIsAccepted) {
  CFakeTranslationContext ctx;
  ctx.text = "SELECT " + std::string(30, '(') + "A" + std::string(30, ')') + " FROM T";
  ASSERT_NO_THROW(TranslateStatement(ctx));
  std::string expected = " SELECT ";
  for (int i = 0; i < 30; ++i) {
    expected += " (";
  }
  expected += "A";
  for (int i = 0; i < 30; ++i) {
    expected += ") ";
  }
  EXPECT_EQ(ctx.Output(), expected + " FROM SALES/T");
}

// The text breaks off inside the VALUES list. By then the kind has been set to 2 for INSERT, and
// the exception does not reset it.
TEST(Parser, KindAndExtensionKindStayAsFarAsTheParseGot) {
  CFakeTranslationContext ctx;
  ctx.text = "INSERT INTO T VALUES (1,";
  EXPECT_THROW(TranslateStatement(ctx), CODBCException);
  EXPECT_EQ(ctx.kind, 2);
}

}  // namespace
