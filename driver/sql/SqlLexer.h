// The SQL lexer: cuts a statement's text into the parser's tokens, one per call. It reads the
// parser's context (select list, clause, correlation name) to classify qualified names, and
// strips the connection's database name from the front of a dotted name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "driver/sql/SqlValue.h"

class CKeywordMap;
struct TranslationLevels;

class CSqlLexer {
 public:
  // Limits of what the lexer accepts; a longer name or literal is refused as a syntax error.
  static constexpr std::size_t kMaxNameLength = 128;
  static constexpr std::size_t kMaxLiteralLength = 32767;  // quotes included
  static constexpr std::size_t kMaxNumberLength = 127;
  // The texts of one parse's token values (their offsets are 32-bit).
  static constexpr std::size_t kMaxPoolBytes = 0x7FFFFFF0u;

  // `text` ends at its first NUL. Token texts are appended to `pool`.
  CSqlLexer(std::string_view text, const TranslationLevels& levels, std::string_view databaseText,
            const CKeywordMap& keywords, std::string& pool);

  // The next token (0 at the end) with its value.
  int ScanToken(SqlValue& value);
  // The text of the last name, keyword, qualifier, number or hexadecimal literal scanned.
  std::string_view TokenText() const { return tokenView_; }

 private:
  enum class NameClass { kPlain, kTableQualifier, kCollectionQualifier };

  int Lookahead() const;
  void Next();
  int Peek(std::size_t n) const;
  void ForcePercent();
  // A value whose text is written into the pool, or the text from `start` to the lookahead.
  bool SetValue(SqlValue& value, std::string_view text) const;
  void SetInputValue(SqlValue& value, std::size_t start) const;

  int ScanQuotedString(SqlValue& value);
  int ScanDoubleQuotedString(SqlValue& value);
  int ScanZeroXLiteral(SqlValue& value);
  int ScanBitOrHexLiteral(SqlValue& value, bool graphic);
  int ScanNumber(SqlValue& value);
  void ScanExponent();
  int ScanName(SqlValue& value);
  NameClass ClassifyQualifiedName();
  bool MatchesDatabase(std::size_t at) const;
  std::size_t SkipNameChars(std::size_t at) const;
  std::size_t SkipBlanks(std::size_t at) const;

  std::string_view text_;
  std::size_t pos_ = 0;         // index of the lookahead character
  int override_ = kNoOverride;  // a lookahead put in place of the text's ('%')
  const TranslationLevels& levels_;
  std::string_view database_;
  bool databaseHasBreak_ = false;  // the database name holds a character that ends a name
  const CKeywordMap& keywords_;
  std::string& pool_;
  std::string tokenText_;       // a token text that is not the input's own
  std::string_view tokenView_;  // the token text of error messages
  std::string scratch_;

  static constexpr int kNoOverride = -2;
};
