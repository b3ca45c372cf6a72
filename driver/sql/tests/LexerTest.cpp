// The lexer: token classes, literals, numbers and their limits, and the qualified names, read
// with and without the connection's database name in front.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "SqlGrammar.hpp"
#include "driver/sql/KeywordMap.h"
#include "driver/sql/KeywordTable.h"
#include "driver/sql/SqlLexer.h"
#include "driver/sql/TranslationBuffer.h"

namespace {

// Each value but kElsewhere raises one of the lexer's levels to 1. The choice matters most for
// qualified names: A.B begins with a collection qualifier elsewhere, but with a table qualifier in
// a select list or a clause.
enum class Where { kElsewhere, kSelectList, kClause, kCorrelationName };

// The tokens of `text`, each written as CLASS:text, up to and including the end.
std::vector<std::string> Tokens(std::string_view text, Where where = Where::kElsewhere,
                                std::string_view database = "SALES") {
  // Built on the first call and shared by all later ones, so the keyword table is loaded once for
  // the whole run of cases.
  static CKeywordMap keywords = [] {
    CKeywordMap map;
    LoadKeywords(map);
    return map;
  }();
  TranslationLevels levels;
  levels.selectList = where == Where::kSelectList ? 1 : 0;
  levels.clause = where == Where::kClause ? 1 : 0;
  levels.correlationName = where == Where::kCorrelationName ? 1 : 0;
  // Receives the text of tokens that are not a plain slice of the input, and has to live as long
  // as the offsets into it are read.
  std::string pool;
  CSqlLexer lexer(text, levels, database, keywords, pool);
  std::vector<std::string> tokens;
  // A lexer that never returned 0 would hang the test. After 100 tokens the loop gives up, and the
  // missing END shows in the comparison.
  for (int guard = 0; guard < 100; ++guard) {
    SqlValue value;
    int token = lexer.ScanToken(value);
    // The kInPool bit of the offset tells where the text lies. If it is set, the other bits are a
    // position in the pool, otherwise the offset counts from the start of the input. The input
    // "word" in double quotes comes back in single quotes, which no slice of the input could give.
    std::string valueText((value.offset & SqlValue::kInPool) != 0
                              ? pool.substr(value.offset & ~SqlValue::kInPool, value.length)
                              : std::string(text.substr(value.offset, value.length)));
    std::string shown;
    switch (token) {
      case 0:
        shown = "END";
        break;
      case TOK_IDENT:
        shown = "ID:" + valueText;
        break;
      case TOK_COLLQUAL:
        shown = "CQ:" + valueText;
        break;
      case TOK_TABQUAL:
        shown = "TQ:" + valueText;
        break;
      case TOK_STRING:
        shown = "STR:" + valueText;
        break;
      case TOK_INTNUM:
        // Shows the converted value and not the text, so 007 appears as INT:7. Long, decimal and
        // floating numbers are shown by their text.
        shown = "INT:" + std::to_string(value.number);
        break;
      case TOK_LONGNUM:
        shown = "LONG:" + valueText;
        break;
      case TOK_DECNUM:
        shown = "DEC:" + valueText;
        break;
      case TOK_FLOATNUM:
        shown = "FLT:" + valueText;
        break;
      case TOK_HEXLIT:
        shown = "HEX:" + valueText;
        break;
      case TOK_POWER:
        shown = "**";
        break;
      case TOK_VENDOR_OPEN:
        shown = "--(*";
        break;
      case TOK_VENDOR_CLOSE:
        shown = "*)--";
        break;
      case TOK_ERROR:
        shown = "ERR";
        break;
      default:
        // Following the parser generator's convention, a token below 256 is the character itself,
        // and named tokens have higher numbers.
        if (token < 256) {
          shown = std::string(1, static_cast<char>(token));
        } else if (token >= TOK_A && token <= TOK_Z) {
          // The range check needs the tokens from TOK_A to TOK_Z to be consecutive. The text keeps
          // its case, so x is shown as L:x.
          shown = "L:" + valueText;
        } else {
          // A token class without a case of its own above also ends up here and is shown as a
          // keyword.
          shown = "KW:" + valueText;
        }
    }
    tokens.push_back(shown);
    // Only the end stops the loop. An error does not, so "! [" gives ERR twice and then END.
    if (token == 0) {
      break;
    }
  }
  return tokens;
}

using V = std::vector<std::string>;

struct LexCase {
  const char* text;
  Where where;
  V tokens;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of LexCase.
// A failing case is then named by its text instead of its bytes.
void PrintTo(const LexCase& c, std::ostream* os) { *os << c.text; }

class LexerCases : public testing::TestWithParam<LexCase> {};

TEST_P(LexerCases, ScansTheTokens) {
  const LexCase& c = GetParam();
  EXPECT_EQ(Tokens(c.text, c.where), c.tokens) << c.text;
}

// Bad input shows in two ways. An unknown character or a string without an end gives ERR and
// scanning goes on, whereas a malformed number or hexadecimal literal ends the text: 12AB gives
// END alone. Digits beyond a limit are a third case. 1.5E1234 keeps three exponent digits, giving
// 1.5E123, and a % token follows in place of the 4; a fraction is cut in the same way after 13
// digits.
const LexCase kLexCases[] = {
    // Strings: doubled quotes kept; double quotes make a string literal.
    {"'it''s'", Where::kElsewhere, {"STR:'it''s'", "END"}},
    {"\"word\" \"a\"b\"", Where::kElsewhere, {"STR:'word'", "STR:'a\"b'", "END"}},
    {"\"O'Hara\"", Where::kElsewhere, {"STR:'O''Hara'", "END"}},
    {"'no end", Where::kElsewhere, {"ERR", "END"}},
    {"\"no end", Where::kElsewhere, {"ERR", "END"}},
    {"''", Where::kElsewhere, {"STR:''", "END"}},
    // Integers, long integers and the 33-digit number that ends the text.
    {"4294967295 4294967296", Where::kElsewhere, {"INT:4294967295", "LONG:4294967296", "END"}},
    {"12345678901234567890123456789012",
     Where::kElsewhere,
     {"LONG:12345678901234567890123456789012", "END"}},
    {"123456789012345678901234567890123 A", Where::kElsewhere, {"END"}},
    {"0 007", Where::kElsewhere, {"INT:0", "INT:7", "END"}},
    // Decimal and floating numbers.
    {"1.5E3 1E-3 .5 2. 1e+10",
     Where::kElsewhere,
     {"FLT:1.5E3", "FLT:1E-3", "DEC:.5", "DEC:2.", "FLT:1e+10", "END"}},
    {"1.5E1234 A", Where::kElsewhere, {"FLT:1.5E123", "%", "L:A", "END"}},
    {"1.12345678901234 AB", Where::kElsewhere, {"DEC:1.1234567890123", "%", "ID:AB", "END"}},
    {"1.1234567890123", Where::kElsewhere, {"DEC:1.1234567890123", "END"}},
    {"12AB", Where::kElsewhere, {"END"}},
    {"1.5X", Where::kElsewhere, {"END"}},
    {"1.5E3X", Where::kElsewhere, {"END"}},
    {"123456789012345678901234.5E1", Where::kElsewhere, {"END"}},
    {". A", Where::kElsewhere, {".", "L:A", "END"}},
    // Hexadecimal, bit and graphic literals.
    {"X'0a' X'0A1F'", Where::kElsewhere, {"HEX:X'0A'", "HEX:X'0A1F'", "END"}},
    {"X'0a1'", Where::kElsewhere, {"END"}},
    {"X'0g'", Where::kElsewhere, {"END"}},
    {"X'0a'' ", Where::kElsewhere, {"END"}},
    {"X'0a'B", Where::kElsewhere, {"END"}},
    {"X'0a", Where::kElsewhere, {"END"}},
    {"0x1f 0X0A", Where::kElsewhere, {"HEX:X'1f'", "HEX:X'0A'", "END"}},
    {"0x1g", Where::kElsewhere, {"END"}},
    {"0x41'--", Where::kElsewhere, {"END"}},
    {"x'0a'", Where::kElsewhere, {"L:x", "STR:'0a'", "END"}},
    {"b'01'", Where::kElsewhere, {"L:b", "STR:'01'", "END"}},
    {"B'0101' B'012'", Where::kElsewhere, {"HEX:B'0101'", "END"}},
    {"GX'0a1f' GX'0A1F2B3C'", Where::kElsewhere, {"HEX:GX'0A1F'", "HEX:GX'0A1F2B3C'", "END"}},
    {"GX'0a'", Where::kElsewhere, {"END"}},
    // Special characters and the escape delimiters.
    {"%()*+,-/:;<=>?{|}",
     Where::kElsewhere,
     {"%", "(", ")", "*", "+", ",", "-", "/", ":", ";", "<", "=", ">", "?", "{", "|", "}", "END"}},
    {"A**B --(*X*)-- -- *)",
     Where::kElsewhere,
     {"L:A", "**", "L:B", "--(*", "L:X", "*)--", "-", "-", "*", ")", "END"}},
    {"! [", Where::kElsewhere, {"ERR", "ERR", "END"}},
    // Names, keywords and single letters; keywords in any case, names of every name character.
    {"select Select a Z", Where::kElsewhere, {"KW:select", "KW:Select", "L:a", "L:Z", "END"}},
    {"A#$&@_9 \xA3X \xA7\xC7", Where::kElsewhere, {"ID:A#$&@_9", "ID:\xA3X", "ID:\xA7\xC7", "END"}},
    {"DQ_SEND FN OJ TS", Where::kElsewhere, {"KW:DQ_SEND", "KW:FN", "KW:OJ", "KW:TS", "END"}},
    // While a correlation name is read every word is a name.
    {"DATE WHERE A", Where::kCorrelationName, {"ID:DATE", "ID:WHERE", "ID:A", "END"}},
    // Qualified names in FROM lists and statement targets.
    {"A.B", Where::kElsewhere, {"CQ:A.", "L:B", "END"}},
    {"SALES.LIB.TAB", Where::kElsewhere, {"CQ:LIB.", "ID:TAB", "END"}},
    {"sales . LIB . TAB", Where::kElsewhere, {"CQ:LIB.", "ID:TAB", "END"}},
    {"SALESREP.TAB", Where::kElsewhere, {"CQ:SALESREP.", "ID:TAB", "END"}},
    {"OTHER.LIB.TAB", Where::kElsewhere, {"CQ:LIB.", "ID:TAB", "END"}},
    {"A.B.C.D", Where::kElsewhere, {"TQ:A.", "CQ:C.", "L:D", "END"}},
    {"ORDER.T", Where::kElsewhere, {"CQ:ORDER.", "L:T", "END"}},
    // Qualified names in select lists and clauses.
    {"A.B", Where::kSelectList, {"TQ:A.", "L:B", "END"}},
    {"A . B", Where::kClause, {"TQ:A.", "L:B", "END"}},
    {"T.*", Where::kSelectList, {"TQ:T.", "*", "END"}},
    {"LIB.T.*", Where::kSelectList, {"CQ:LIB.", "TQ:T.", "*", "END"}},
    {"LIB.T.C", Where::kClause, {"CQ:LIB.", "TQ:T.", "L:C", "END"}},
    {"SALES.LIB.T.C", Where::kSelectList, {"CQ:LIB.", "TQ:T.", "L:C", "END"}},
    {"OTHER.LIB.T.C", Where::kSelectList, {"ID:OTHER", ".", "CQ:LIB.", "TQ:T.", "L:C", "END"}},
};

INSTANTIATE_TEST_SUITE_P(Lexer, LexerCases, testing::ValuesIn(kLexCases));

TEST(Lexer, TheTextEndsAtItsNulOrItsLength) {
  // The explicit length keeps the NUL and the B in the string. Without it the string would end at
  // the NUL and the case would prove nothing.
  std::string text("A\0B", 3);
  EXPECT_EQ(Tokens(text), (V{"L:A", "END"}));
  // The view ends inside the word, and SEL is no keyword. Reading on to the NUL of the literal
  // would give SELECT.
  EXPECT_EQ(Tokens(std::string_view("SELECT", 3)), (V{"ID:SEL", "END"}));
  EXPECT_EQ(Tokens("  \t\r\n "), (V{"END"}));
}

TEST(Lexer, NamesUpToTheirLimitAreNamesLongerOnesAreRefused) {
  const std::string longest(CSqlLexer::kMaxNameLength, 'N');
  // The X after the name shows that scanning resumes at the right place behind a name of full
  // length.
  EXPECT_EQ(Tokens(longest + " X"), (V{"ID:" + longest, "L:X", "END"}));
  // Only the first token is compared, so the test leaves open what follows the error.
  EXPECT_EQ(Tokens(longest + "NN").front(), "ERR");
  // The dot is part of the token's text but does not count towards the limit of the name.
  EXPECT_EQ(Tokens(longest + ".T"), (V{"CQ:" + longest + ".", "L:T", "END"}));
}

TEST(Lexer, LiteralsUpToTheirLimitAreLiteralsLongerOnesAreRefused) {
  // The two characters taken off are the enclosing quotes, which count towards the limit.
  const std::string content(CSqlLexer::kMaxLiteralLength - 2, 'x');
  EXPECT_EQ(Tokens("'" + content + "'"), (V{"STR:'" + content + "'", "END"}));
  // One character too many. The whole literal is passed over, as END follows the error directly
  // and no rest of it is scanned as names.
  EXPECT_EQ(Tokens("'" + content + "x'"), (V{"ERR", "END"}));
  // Doubled quotes count as written.
  const std::string quotes(CSqlLexer::kMaxLiteralLength, '\'');
  // If each doubled quote counted as one character, this text would be about half the limit and
  // would pass.
  EXPECT_EQ(Tokens("'" + quotes + "'").front(), "ERR");
}

TEST(Lexer, AnEndlessDigitRunIsMalformed) {
  // The A is never reached: a run of digits this long ends the text just as one of 33 digits does.
  EXPECT_EQ(Tokens(std::string(100000, '7') + " A"), (V{"END"}));
  // A long fraction is cut and not refused: 13 of the 1000 digits stay in the token.
  EXPECT_EQ(Tokens("1." + std::string(1000, '7')).front(), "DEC:1.7777777777777");
}

TEST(Lexer, TokenTextNamesTheLastNameOrNumberNotTheSpecialCharacter) {
  static CKeywordMap keywords = [] {
    CKeywordMap map;
    LoadKeywords(map);
    return map;
  }();
  TranslationLevels levels;
  std::string pool;
  CSqlLexer lexer("FROM T ; 'x' 12 LIB.", levels, "", keywords, pool);
  SqlValue value;
  std::vector<std::string> texts;
  // The loop ends before the final 0 is recorded, so the list holds one text for each real token.
  while (lexer.ScanToken(value) != 0) {
    texts.emplace_back(lexer.TokenText());
  }
  // Neither the semicolon nor the string 'x' replaces T, so T appears three times. A qualifier
  // keeps its dot.
  EXPECT_EQ(texts, (V{"FROM", "T", "T", "T", "12", "LIB."}));
}

}  // namespace
