// The keyword map, the keyword table, and the three lists of keywords that the grammar accepts
// as names.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SqlGrammar.hpp"
#include "driver/base/ODBCException.h"
#include "driver/sql/KeywordMap.h"
#include "driver/sql/KeywordTable.h"
#include "driver/sql/SqlTranslator.h"
#include "driver/sql/tests/FakeTranslationContext.h"

namespace {

// Splits at whitespace, so a list may run over several adjacent string literals as long as each
// piece but the last ends with a space. Without that space the last word of one piece and the
// first of the next would fuse into one. The order of the words is kept, and the keyword table
// test compares by position.
std::vector<std::string> Words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

// The keyword table, group by group.
const char* const kTableGroups[] = {
    "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z",
    "ACTION ADD ALL ALLOCATE ALTER AND ANY AS ASC AUTHORIZATION AVG BETWEEN BIT BOTH BY CASCADE "
    "CASCADED CHAR CHARACTER CHECK COALESCE CONSTRAINT COUNT CREATE CURRENT CURSOR DATE DAY DEC "
    "DECIMAL DECLARE DEFAULT DELETE DESC DISTINCT DOUBLE DROP ESCAPE EXCEPTION EXECUTE EXISTS "
    "FIRST FLOAT FOR FOREIGN FROM FULL GRANT GROUP HAVING HOUR IN INDEX INNER INSERT INT INTEGER "
    "INTO IS JOIN KEY LEADING LEFT LIKE MAX MIN MINUTE MONTH NO NOT NULL NUMERIC OF ON ONLY "
    "OPTION OR ORDER OUTER PRECISION PRIMARY PRIVILEGES PUBLIC REAL REFERENCES RESTRICT REVOKE "
    "RIGHT SCHEMA SECOND SELECT SET SMALLINT SOME SUBSTRING SUM TABLE TIME TIMESTAMP TO TRAILING "
    "TRIM UNION UNIQUE UPDATE USER USING VALUE VALUES VARCHAR VARYING VIEW WHERE WITH YEAR",
    "DATA LENGTH BIGINT TINYINT BINARY VARBINARY LONG CCSID SBCS MIXED GRAPHIC VARGRAPHIC SERVER "
    "TIMEZONE SYSTEM COLLECTION DATABASE CONCAT DAYS MICROSECOND PARTOUT ISNOT PACKAGE PROGRAM "
    "RUN RRN ASP DICTIONARY",
    "ASCII LTRIM LOCATE LCASE REPEAT REPLACE RTRIM UCASE SUBSTR DIGITS HEX LAND LNOT LOR STRIP "
    "ABS ACOS ASIN ATAN ATAN2 CEILING COS COT EXP FLOOR LOG MOD PI RAND SIGN SIN SQRT TAN ABSVAL "
    "ANTILOG ATANH COSH LN SINH TANH ZONED NOW CURTIME CURDATE DAYOFMONTH DAYOFWEEK DAYOFYEAR "
    "QUARTER WEEK ISO USA EUR JIS",
    "TS FN CALL OJ VENDOR MICROSOFT PRODUCT ODBC",
    "DQ_CANCELREQUEST DQ_CANCELREQUESTKEYED DQ_CLEAR DQ_CREATE DQ_CREATEKEYED DQ_DELETE DQ_PUT "
    "DQ_PUTKEYED DQ_QUERY DQ_RECEIVE DQ_RECEIVEDATA DQ_RECEIVEDATAKEYED DQ_RECEIVEKEYED "
    "DQ_RECEIVEREQUEST DQ_RECEIVEREQUESTKEYED DQ_SEND DQ_SENDKEYED DQ_SETMODE DQ_STOP INVOKE "
    "CLIPBOARD PGM SUBMIT FILE DOWNLOAD UPLOAD",
};

// Keywords usable as table or column names.
const char* const kTableAndColumnNames =
    "ACTION ADD ALLOCATE ALTER AND ANY AS ASC AUTHORIZATION BETWEEN BIGINT BIT BY CALL CASCADE "
    "CASCADED CHARACTER CHECK COALESCE CONSTRAINT CREATE DEFAULT DELETE DEC DESC DOUBLE DROP "
    "ESCAPE EXCEPTION EXECUTE EXISTS FIRST FOR FOREIGN FROM FULL GRANT GROUP HAVING IN INDEX "
    "INNER INT INTO IS ISNOT JOIN KEY LIKE NO NUMERIC OF ON ONLY OPTION OR ORDER OUTER PRECISION "
    "PRIMARY PRIVILEGES REAL REFERENCES RESTRICT REVOKE SCHEMA SET SMALLINT SOME TABLE TINYINT "
    "TO TRIM UNION UNIQUE USING VALUES VARYING VIEW WHERE WITH DATA CCSID SBCS MIXED GRAPHIC "
    "VARGRAPHIC SYSTEM COLLECTION DATABASE DECLARE CURSOR PARTOUT DQ_CANCELREQUEST "
    "DQ_CANCELREQUESTKEYED DQ_CLEAR DQ_CREATE DQ_CREATEKEYED DQ_DELETE DQ_PUT DQ_PUTKEYED "
    "DQ_QUERY DQ_RECEIVE DQ_RECEIVEDATA DQ_RECEIVEDATAKEYED DQ_RECEIVEKEYED DQ_RECEIVEREQUEST "
    "DQ_RECEIVEREQUESTKEYED DQ_SEND DQ_SENDKEYED DQ_SETMODE DQ_STOP INVOKE CLIPBOARD PGM SUBMIT "
    "FILE DOWNLOAD UPLOAD VENDOR MICROSOFT PRODUCT ODBC OJ PACKAGE RUN PROGRAM ASP DICTIONARY "
    "BINARY VARBINARY LONG TS FN";

// Function and register words, usable as names of every kind.
const char* const kFunctionWords =
    "ALL ASCII AVG BOTH CHAR COUNT CURRENT DATE DAY DAYS DECIMAL DIGITS DISTINCT FLOAT HOUR HEX "
    "INTEGER LAND LCASE LEADING LOCATE LNOT LOR MAX MICROSECOND MIN MINUTE MONTH REPLACE RIGHT "
    "SECOND SERVER STRIP SUBSTRING SUBSTR SUM TIME TIMEZONE TIMESTAMP TRAILING USER VALUE "
    "VARCHAR YEAR LENGTH ABS ACOS ASIN ATAN ATAN2 CEILING COS COT EXP FLOOR LOG MOD PI RAND SIGN "
    "SIN SQRT TAN ABSVAL ANTILOG ATANH COSH LN SINH TANH ZONED NOW CURTIME CURDATE DAYOFMONTH "
    "DAYOFWEEK DAYOFYEAR QUARTER WEEK ISO USA EUR JIS REPEAT LTRIM RTRIM UCASE RRN";

// The table and column names that cannot follow a table reference or a select item.
const char* const kNotAliases =
    "DECLARE FULL FROM JOIN BY AS HAVING GRANT ORDER IN WHERE DELETE UNION ALTER WITH EXCEPTION "
    "BETWEEN GROUP FOR DROP CREATE ON REVOKE";

// These words stand in the keyword table but in neither of the two name lists above. A word moved
// into or out of this list must move there as well, because the tests expect opposite results for
// the two.
const char* const kNeverNames = "CONCAT INSERT LEFT NOT NULL PUBLIC SELECT UPDATE";

// Runs the whole translation in a fresh context, so no state passes from one statement to the
// next. Only a CODBCException counts as a refusal; an exception of another type leaves this
// function and fails the test.
bool Accepted(const std::string& text) {
  CFakeTranslationContext ctx;
  ctx.text = text;
  try {
    TranslateStatement(ctx);
    return true;
  } catch (const CODBCException&) {
    return false;
  }
}

// A miss gives -1 only while the map has no entry named $EOT$. Once that entry is added, its token
// is the answer for every unknown word.
TEST(KeywordMap, UpperCasesAndFallsBackToTheEndOfTableEntry) {
  CKeywordMap map;
  EXPECT_TRUE(map.IsKeywordMapEmpty());
  EXPECT_EQ(map.LookupKeyword("SELECT"), -1);
  // Added in lower case and found in mixed case: the case of the stored word matters as little as
  // that of the word looked up.
  map.AddKeyword("select", 7);
  EXPECT_EQ(map.LookupKeyword("SeLeCt"), 7);
  EXPECT_EQ(map.LookupKeyword("other"), -1);
  map.AddKeyword("$EOT$", 99);
  EXPECT_EQ(map.LookupKeyword("other"), 99);
  // A word far longer than any keyword takes the same fallback as a short unknown one.
  EXPECT_EQ(map.LookupKeyword(std::string(500, 'S')), 99);
  // Only ASCII letters change case: the same bytes match in every locale.
  map.AddKeyword("\xE9T\xC9", 5);
  // The letter t is folded to T, while the bytes E9 and C9 are compared as they stand.
  EXPECT_EQ(map.LookupKeyword("\xE9t\xC9"), 5);
  // In Latin-1 these two bytes are the upper and lower case of one letter, so folding by locale
  // could match here. The expected answer is the miss, 99.
  EXPECT_EQ(map.LookupKeyword("\xC9T\xC9"), 99);
  // Adding a word a second time replaces its token, here 7 by 8.
  map.AddKeyword("SELECT", 8);
  EXPECT_EQ(map.LookupKeyword("select"), 8);
  map.Clear();
  EXPECT_TRUE(map.IsKeywordMapEmpty());
}

TEST(KeywordTable, HoldsEveryKeywordWithATokenOfItsOwn) {
  std::vector<std::string> expected;
  for (const char* group : kTableGroups) {
    for (const std::string& word : Words(group)) {
      expected.push_back(word);
    }
  }
  auto table = SqlKeywordTable();
  // The extra entry is $EOT$, which the groups do not list. This has to be an ASSERT: the loop
  // below indexes the table by the expected count and would read past the end of a shorter table.
  ASSERT_EQ(table.size(), expected.size() + 1);
  std::set<int> tokens;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(table[i].word, expected[i]);
    // TOK_IDENT is what a lookup gives for a word that is no keyword, so a keyword carrying it
    // could not be told from an ordinary name.
    EXPECT_NE(table[i].token, TOK_IDENT) << expected[i];
    tokens.insert(table[i].token);
  }
  // The set drops duplicates, so it reaches the full count only if no two words share a token.
  EXPECT_EQ(tokens.size(), expected.size());
  EXPECT_EQ(table.back().word, "$EOT$");
  EXPECT_EQ(table.back().token, TOK_IDENT);

  CKeywordMap map;
  LoadKeywords(map);
  // The sizes agree only if the $EOT$ entry was loaded along with the words; the lookup of
  // CUSTOMER below depends on it.
  EXPECT_EQ(map.Size(), table.size());
  EXPECT_EQ(map.LookupKeyword("dq_send"), TOK_DQ_SEND);
  EXPECT_EQ(map.LookupKeyword("CUSTOMER"), TOK_IDENT);
}

TEST(KeywordNames, EveryWordOfTheListsIsATableAndColumnNameInAQuery) {
  for (const char* list : {kTableAndColumnNames, kFunctionWords}) {
    for (const std::string& word : Words(list)) {
      // For the word DATE this reads SELECT DATE FROM DATE, which tries it as a column and as a
      // table at once.
      EXPECT_TRUE(Accepted("SELECT " + word + " FROM " + word)) << word;
      // The left side of a condition is a position of its own: a word could pass as a select item
      // and still fail here.
      EXPECT_TRUE(Accepted("SELECT X FROM T WHERE " + word + " = 1")) << word;
    }
  }
}

// The excluded words are tried first and must fail, then the remaining words of both lists must
// pass, with and without AS.
TEST(KeywordNames, AliasesAndCorrelationNamesAreTheWordsThatCannotContinueAStatement) {
  std::set<std::string> excluded;
  for (const std::string& word : Words(kNotAliases)) {
    excluded.insert(word);
    // After a table reference such a word opens the next clause, as in SELECT A FROM T WHERE, and
    // the statement then stops short. Were the word taken as a correlation name, the text would be
    // complete and accepted.
    EXPECT_FALSE(Accepted("SELECT A FROM T " + word)) << word;
  }
  for (const char* list : {kTableAndColumnNames, kFunctionWords}) {
    for (const std::string& word : Words(list)) {
      // Excluded words are skipped for the AS forms too, so this test says nothing about them
      // after AS.
      if (excluded.contains(word)) {
        continue;
      }
      EXPECT_TRUE(Accepted("SELECT A " + word + " FROM T " + word)) << word;
      EXPECT_TRUE(Accepted("SELECT A AS " + word + " FROM T AS " + word)) << word;
    }
  }
}

TEST(KeywordNames, EightWordsAreNeverNames) {
  for (const std::string& word : Words(kNeverNames)) {
    // The two statements try the word as a column and as a table, so a word allowed in just one of
    // these places fails the test.
    EXPECT_FALSE(Accepted("SELECT " + word + " FROM T")) << word;
    EXPECT_FALSE(Accepted("SELECT A FROM " + word)) << word;
  }
}

TEST(KeywordNames, SingleLettersAreNamesInQueriesButNotInDefinitions) {
  // A is a column, B a table, C its correlation name and D an operand, which covers four places
  // for a name in one statement.
  EXPECT_TRUE(Accepted("SELECT A FROM B C WHERE D = 1"));
  EXPECT_TRUE(Accepted("UPDATE T SET A = 1"));
  EXPECT_TRUE(Accepted("DELETE FROM T"));
  EXPECT_TRUE(Accepted("INSERT INTO T (A) VALUES (1)"));
  // Only the table name is a single letter here, as C1 has two characters. The next statement
  // turns this round, with TT for the table and A for the column, so each place is shown to refuse
  // on its own.
  EXPECT_FALSE(Accepted("CREATE TABLE T (C1 INT)"));
  EXPECT_FALSE(Accepted("CREATE TABLE TT (A INT)"));
  EXPECT_FALSE(Accepted("DROP TABLE T"));
}

}  // namespace
