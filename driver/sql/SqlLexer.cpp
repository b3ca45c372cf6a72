/*
 * Cuts SQL text into grammar tokens, one per ScanToken call, which skips blanks and picks a scan
 * method by the leading characters. pos_ is the shared read position, and override_ can put one
 * forced character in front of it. A token's value is an offset and a length, into the input when
 * the text can be used as written, or into pool_ when it had to be rebuilt. Names are also judged
 * by levels_ at the moment of the call, so the context must be up to date before the next token is
 * read.
 */
#include "driver/sql/SqlLexer.h"

#include <cstring>

#include "SqlGrammar.hpp"
#include "driver/sql/KeywordMap.h"
#include "driver/sql/TextRules.h"
#include "driver/sql/TranslationBuffer.h"
#include "platform/AsciiText.h"

using platform::AsciiUpper;
using text_rules::IsBlankChar;
using text_rules::IsDecimalDigit;
using text_rules::IsHexDigit;
using text_rules::IsNameChar;
using text_rules::IsSpecialChar;

namespace {

// Returned at the end of the text and also for a malformed number or literal, so in both cases the
// grammar sees the input stop there.
constexpr int kEnd = 0;

// Callers also pass Lookahead's -1, so a number that ends the text is accepted only if one of the
// two rules takes -1.
bool EndsToken(int c) { return IsBlankChar(c) || IsSpecialChar(c); }

}  // namespace

// The text is cut at its first NUL; when there is none, find gives npos and the minimum keeps the
// whole length.
CSqlLexer::CSqlLexer(std::string_view text, const TranslationLevels& levels, std::string_view databaseText,
                     const CKeywordMap& keywords, std::string& pool)
    : text_(text.substr(0, std::min(text.size(), text.find('\0')))),
      levels_(levels),
      database_(databaseText),
      keywords_(keywords),
      pool_(pool) {
  for (char c : database_) {
    // Records that SkipNameChars would stop inside the database name, so ScanName must try
    // MatchesDatabase even when no '.' follows the first run of name characters.
    if (!IsNameChar(static_cast<unsigned char>(c))) {
      databaseHasBreak_ = true;
    }
  }
}

// The forced character wins over the text. Bytes go through unsigned char so that a high byte
// cannot be mistaken for -1, the end of the text.
int CSqlLexer::Lookahead() const {
  if (override_ != kNoOverride) {
    return override_;
  }
  return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
}

void CSqlLexer::Next() {
  if (override_ != kNoOverride) {
    // pos_ stays where it is, because ForcePercent has already stepped past the character that the
    // forced one replaces.
    override_ = kNoOverride;
  } else if (pos_ < text_.size()) {
    ++pos_;
  }
}

// Counts from pos_ and ignores override_; Peek(0) is the character at pos_ itself.
int CSqlLexer::Peek(std::size_t n) const {
  std::size_t at = pos_ + n;
  return at < text_.size() ? static_cast<unsigned char>(text_[at]) : -1;
}

// An over-long fraction or exponent: the character after it is replaced by '%', which no
// statement accepts, so the statement fails at the next token.
void CSqlLexer::ForcePercent() {
  if (pos_ < text_.size()) {
    ++pos_;
  }
  override_ = '%';
}

// Appends the text to the pool and points the value at it. An offset, unlike a pointer, stays
// right when the pool grows and moves. When the pool would exceed its limit, nothing is changed
// and the callers return TOK_ERROR.
bool CSqlLexer::SetValue(SqlValue& value, std::string_view text) const {
  if (pool_.size() + text.size() > kMaxPoolBytes) {
    return false;
  }
  value.offset = static_cast<std::uint32_t>(pool_.size()) | SqlValue::kInPool;
  value.length = static_cast<std::uint32_t>(text.size());
  pool_.append(text);
  return true;
}

// Covers the input from start up to pos_, so it must be called after the token is consumed.
// Without kInPool the offset counts from the start of text_.
void CSqlLexer::SetInputValue(SqlValue& value, std::size_t start) const {
  value.offset = static_cast<std::uint32_t>(start);
  value.length = static_cast<std::uint32_t>(pos_ - start);
}

int CSqlLexer::ScanToken(SqlValue& value) {
  value = SqlValue{};
  // A '%' left by an over-long number is handed out as a token of its own before any more text is
  // read.
  if (override_ != kNoOverride) {
    const int forced = override_;
    Next();
    return forced;
  }
  pos_ = SkipBlanks(pos_);
  if (pos_ >= text_.size()) {
    return kEnd;
  }
  const int c = static_cast<unsigned char>(text_[pos_]);
  if (c == '\'') {
    return ScanQuotedString(value);
  }
  if (c == '"') {
    return ScanDoubleQuotedString(value);
  }
  if (c == '*') {
    // The four-character marks *)-- and --(* have to be tested before the single characters, or
    // they would fall apart into separate tokens.
    if (Peek(1) == ')' && Peek(2) == '-' && Peek(3) == '-') {
      pos_ += 4;
      return TOK_VENDOR_CLOSE;
    }
    if (Peek(1) == '*') {
      pos_ += 2;
      return TOK_POWER;
    }
    Next();
    return '*';
  }
  if (c == '-' && Peek(1) == '-' && Peek(2) == '(' && Peek(3) == '*') {
    pos_ += 4;
    return TOK_VENDOR_OPEN;
  }
  if (IsSpecialChar(c)) {
    Next();
    return c;
  }
  int token;
  if (c == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
    token = ScanZeroXLiteral(value);
  } else if (c == '.' || IsDecimalDigit(c)) {
    token = ScanNumber(value);
  } else if (!IsNameChar(c)) {
    Next();
    // The unknown character is consumed first, so a further call moves on instead of meeting it
    // again.
    return TOK_ERROR;
  } else if ((c == 'B' || c == 'X') && Peek(1) == '\'') {
    // These prefixes count in upper case only, while 0x above takes either case; a lower-case x
    // before a quote goes on to ScanName.
    token = ScanBitOrHexLiteral(value, false);
  } else if (c == 'G' && Peek(1) == 'X' && Peek(2) == '\'') {
    token = ScanBitOrHexLiteral(value, true);
  } else {
    return ScanName(value);
  }
  // A lone '.' leaves tokenText_ untouched, so copying it here would show the text of an earlier
  // token.
  if (token != '.') {
    tokenView_ = tokenText_;
  }
  return token;
}

// 'text' with doubled quotes kept. A literal without its closing quote is refused.
int CSqlLexer::ScanQuotedString(SqlValue& value) {
  const std::size_t start = pos_;
  Next();
  for (;;) {
    int c = Lookahead();
    if (c == -1) {
      return TOK_ERROR;
    }
    Next();
    if (c == '\'') {
      // Two quotes in a row are one quote of the content, so both are passed over: 'a''b' is a
      // single token of six characters, outer quotes included.
      if (Lookahead() != '\'') {
        break;
      }
      Next();
    }
    if (pos_ - start > kMaxLiteralLength) {
      return TOK_ERROR;
    }
  }
  // The break above skips the check inside the loop, so the length is tested again with the
  // closing quote counted.
  if (pos_ - start > kMaxLiteralLength) {
    return TOK_ERROR;
  }
  SetInputValue(value, start);
  return TOK_STRING;
}

// "text" becomes the string literal 'text'. The closing double quote is one followed by a
// blank, a special character or the end; single quotes inside are doubled, so the host reads
// the same single literal that the translator read.
int CSqlLexer::ScanDoubleQuotedString(SqlValue& value) {
  scratch_.assign(1, '\'');
  Next();
  for (;;) {
    int c = Lookahead();
    if (c == -1) {
      return TOK_ERROR;
    }
    // A double quote followed by anything else belongs to the content: "a"b" gives 'a"b', and
    // "it's" gives 'it''s'.
    if (c == '"' && EndsToken(Peek(1))) {
      scratch_.push_back('\'');
      Next();
      break;
    }
    if (c == '\'') {
      scratch_.append("''");
    } else {
      scratch_.push_back(static_cast<char>(c));
    }
    Next();
    if (scratch_.size() > kMaxLiteralLength) {
      return TOK_ERROR;
    }
  }
  if (scratch_.size() > kMaxLiteralLength) {
    return TOK_ERROR;
  }
  if (!SetValue(value, scratch_)) {
    return TOK_ERROR;
  }
  return TOK_STRING;
}

// 0x1f is written X'1f'. Only hexadecimal digits may follow 0x; anything else is malformed.
int CSqlLexer::ScanZeroXLiteral(SqlValue& value) {
  tokenText_.assign("X'");
  Next();
  Next();
  while (!EndsToken(Lookahead())) {
    int c = Lookahead();
    if (!IsHexDigit(c)) {
      return kEnd;
    }
    // The digits keep the case they were written in, unlike those of ScanBitOrHexLiteral.
    tokenText_.push_back(static_cast<char>(c));
    Next();
    if (tokenText_.size() >= kMaxLiteralLength) {
      return TOK_ERROR;
    }
  }
  tokenText_.push_back('\'');
  if (!SetValue(value, tokenText_)) {
    return TOK_ERROR;
  }
  return TOK_HEXLIT;
}

// B'0101', X'0A1F' and GX'....': digits checked, hexadecimal digits upper-cased.
int CSqlLexer::ScanBitOrHexLiteral(SqlValue& value, bool graphic) {
  const char prefix = static_cast<char>(Lookahead());
  tokenText_.assign(graphic ? "GX'" : std::string{prefix, '\''});
  // Steps over the prefix and the opening quote: three characters for GX', two for B' or X'.
  pos_ += graphic ? 3 : 2;
  std::size_t digits = 0;
  for (;;) {
    int c = Lookahead();
    if (c == -1) {
      return kEnd;
    }
    Next();
    if (c == '\'') {
      break;
    }
    bool valid = (prefix == 'B' && !graphic) ? (c == '0' || c == '1') : IsHexDigit(c);
    if (!valid) {
      return kEnd;
    }
    tokenText_.push_back(AsciiUpper(static_cast<char>(c)));
    ++digits;
    if (tokenText_.size() >= kMaxLiteralLength) {
      return TOK_ERROR;
    }
  }
  // The literal must end right here; a second quote is tested by itself because EndsToken may
  // accept it as a special character.
  if (Lookahead() == '\'' || !EndsToken(Lookahead())) {
    return kEnd;
  }
  // X'0A1' is refused for its three digits, and GX'0A1F' passes with four. No digits at all also
  // pass, since the remainder is 0.
  if (graphic ? (digits % 4 != 0) : (digits % 2 != 0)) {
    return kEnd;
  }
  tokenText_.push_back('\'');
  if (!SetValue(value, tokenText_)) {
    return TOK_ERROR;
  }
  return TOK_HEXLIT;
}

// Keeps the number's text in tokenText_ and, for an integer, also its 32-bit value. The token
// depends on what stops the digits: a '.' leads to TOK_DECNUM, an exponent to TOK_FLOATNUM,
// anything else to an integer token. A '.' without a digit after it is returned as plain
// punctuation.
int CSqlLexer::ScanNumber(SqlValue& value) {
  if (Lookahead() == '.' && !IsDecimalDigit(Peek(1))) {
    Next();
    return '.';
  }
  tokenText_.clear();
  bool tooLong = false;
  // Past the limit characters are dropped but scanning goes on, so the whole number is consumed
  // before tooLong refuses it.
  auto keep = [&](int c) {
    if (tokenText_.size() < kMaxNumberLength) {
      tokenText_.push_back(static_cast<char>(c));
    } else {
      tooLong = true;
    }
  };
  std::uint32_t number = 0;
  bool overflow = false;
  std::size_t digits = 0;
  while (IsDecimalDigit(Lookahead())) {
    unsigned digit = static_cast<unsigned>(Lookahead() - '0');
    // Tests before multiplying, so number never wraps: 429496729 followed by 5 gives 4294967295,
    // the largest 32-bit value, while a following 6 sets overflow.
    if (number > 429496729u || (number == 429496729u && digit > 5)) {
      overflow = true;
    }
    if (!overflow) {
      number = number * 10 + digit;
    }
    keep(Lookahead());
    ++digits;
    Next();
  }
  int c = Lookahead();
  if (c == '.') {
    keep('.');
    Next();
    int fraction = 0;
    while (IsDecimalDigit(Lookahead())) {
      // Thirteen fraction digits are kept. The fourteenth is skipped by Next, then ForcePercent
      // replaces the character behind it, or adds the '%' at the end of the text.
      if (fraction == 13) {
        Next();
        ForcePercent();
        break;
      }
      keep(Lookahead());
      ++fraction;
      Next();
    }
    c = Lookahead();
    if (c == 'E' || c == 'e') {
      keep(c);
      Next();
      ScanExponent();
      // With a decimal point, a floating number may have at most 24 characters, counting the
      // point, the 'E' and the exponent's sign; the form without a point below has no such test.
      if (tooLong || !EndsToken(Lookahead()) || tokenText_.size() >= 25) {
        return kEnd;
      }
      if (!SetValue(value, tokenText_)) {
        return TOK_ERROR;
      }
      return TOK_FLOATNUM;
    }
    // The 32 characters allowed here include the point, whereas the integer case below counts
    // digits alone.
    if (tooLong || !EndsToken(c) || tokenText_.size() > 32) {
      return kEnd;
    }
    if (!SetValue(value, tokenText_)) {
      return TOK_ERROR;
    }
    return TOK_DECNUM;
  }
  if (c == 'E' || c == 'e') {
    keep(c);
    Next();
    ScanExponent();
    if (tooLong || !EndsToken(Lookahead())) {
      return kEnd;
    }
    if (!SetValue(value, tokenText_)) {
      return TOK_ERROR;
    }
    return TOK_FLOATNUM;
  }
  if (!EndsToken(c) || digits > 32 || tooLong) {
    return kEnd;
  }
  if (!SetValue(value, tokenText_)) {
    return TOK_ERROR;
  }
  // The value does not fit 32 bits, so value.number stays unset and the token carries only its
  // text.
  if (overflow) {
    return TOK_LONGNUM;
  }
  value.number = number;
  return TOK_INTNUM;
}

// After the 'E': an optional sign and at most three digits; a fourth digit forces '%'.
void CSqlLexer::ScanExponent() {
  int c = Lookahead();
  if (c == '+' || c == '-') {
    tokenText_.push_back(static_cast<char>(c));
    Next();
  }
  int digits = 0;
  while (IsDecimalDigit(Lookahead())) {
    if (digits == 3) {
      Next();
      ForcePercent();
      return;
    }
    tokenText_.push_back(static_cast<char>(Lookahead()));
    ++digits;
    Next();
  }
}

std::size_t CSqlLexer::SkipNameChars(std::size_t at) const {
  while (at < text_.size() && IsNameChar(static_cast<unsigned char>(text_[at]))) {
    ++at;
  }
  return at;
}

std::size_t CSqlLexer::SkipBlanks(std::size_t at) const {
  while (at < text_.size() && IsBlankChar(static_cast<unsigned char>(text_[at]))) {
    ++at;
  }
  return at;
}

// The text at `at` starts with the connection's database name, followed by a character that is
// not a name character and then (after blanks) a '.'.
bool CSqlLexer::MatchesDatabase(std::size_t at) const {
  // The empty test comes first because database_[0] is read in the same condition. The comparison
  // ignores ASCII case.
  if (database_.empty() || text_.size() - at < database_.size() || AsciiUpper(text_[at]) != AsciiUpper(database_[0])) {
    return false;
  }
  for (std::size_t i = 0; i < database_.size(); ++i) {
    if (AsciiUpper(text_[at + i]) != AsciiUpper(database_[i])) {
      return false;
    }
  }
  std::size_t after = at + database_.size();
  if (after < text_.size() && IsNameChar(static_cast<unsigned char>(text_[after]))) {
    return false;
  }
  after = SkipBlanks(after);
  return after < text_.size() && text_[after] == '.';
}

// Looks ahead over the whole dotted name, counts its dots and decides what the first part is. pos_
// moves only when a leading part is dropped, so the later parts are classified again on the next
// calls.
CSqlLexer::NameClass CSqlLexer::ClassifyQualifiedName() {
  const bool databasePart = MatchesDatabase(pos_);
  std::size_t firstEnd = databasePart ? pos_ + database_.size() : SkipNameChars(pos_);
  int dots = 0;
  std::size_t at = firstEnd;
  for (;;) {
    std::size_t dot = SkipBlanks(at);
    if (dot >= text_.size() || text_[dot] != '.') {
      break;
    }
    // A dot counts even when no name follows it, so T.* has one dot and T is still seen as a
    // qualifier.
    ++dots;
    std::size_t next = SkipBlanks(dot + 1);
    if (next >= text_.size() || !IsNameChar(static_cast<unsigned char>(text_[next]))) {
      break;
    }
    at = SkipNameChars(next);
  }
  // Steps over the first part, its '.' and the blanks around it.
  auto consumeFirstPart = [&] {
    std::size_t dot = SkipBlanks(firstEnd);
    pos_ = SkipBlanks(dot + 1);
  };
  if (dots == 0) {
    return NameClass::kPlain;
  }
  // Here the last part is a column: T.COL makes T a table qualifier, and C.T.COL makes C a
  // collection qualifier, after which T.COL is scanned as the one-dot case. With three dots, only
  // a leading database name is dropped; otherwise the first part is read as a plain name.
  if (levels_.selectList > 0 || levels_.clause > 0) {
    if (dots == 1) {
      return NameClass::kTableQualifier;
    }
    if (dots == 2) {
      return NameClass::kCollectionQualifier;
    }
    if (dots == 3 && databasePart) {
      consumeFirstPart();
      return NameClass::kCollectionQualifier;
    }
    return NameClass::kPlain;
  }
  // Outside those contexts the last part is the table: in C.T, C is the collection, and in D.C.T
  // the first part is dropped and C is returned.
  if (dots == 1) {
    return NameClass::kCollectionQualifier;
  }
  if (dots == 2) {
    consumeFirstPart();
    return NameClass::kCollectionQualifier;
  }
  return NameClass::kTableQualifier;
}

int CSqlLexer::ScanName(SqlValue& value) {
  // A name that no '.' follows is plain unless the database name, which may hold characters
  // that end a name, starts here; only then is the dotted name classified.
  const std::size_t end = SkipNameChars(pos_);
  const std::size_t after = SkipBlanks(end);
  const bool dotted = after < text_.size() && text_[after] == '.';
  NameClass kind = NameClass::kPlain;
  std::size_t nameEnd = end;
  if (dotted || (databaseHasBreak_ && MatchesDatabase(pos_))) {
    kind = ClassifyQualifiedName();
    // ClassifyQualifiedName may have moved pos_ past a leading part, so the end is measured again,
    // and start is taken only after that.
    nameEnd = SkipNameChars(pos_);
  }
  const std::size_t start = pos_;
  if (nameEnd - start > kMaxNameLength) {
    tokenView_ = text_.substr(start, kMaxNameLength);
    pos_ += kMaxNameLength;
    return TOK_ERROR;
  }
  pos_ = nameEnd;
  // A qualifier's value includes its '.', which is consumed with it, so the next call starts at
  // the following part. Qualifiers are not looked up as keywords.
  if (kind != NameClass::kPlain) {
    const int token = kind == NameClass::kTableQualifier ? TOK_TABQUAL : TOK_COLLQUAL;
    if (Lookahead() == '.') {
      // name. as written
      Next();
      SetInputValue(value, start);
      tokenView_ = text_.substr(start, pos_ - start);
      return token;
    }
    // Blanks stand between the name and its dot, so the input cannot be used as it is: "T .COL"
    // puts "T." into the pool.
    tokenText_.assign(text_.substr(start, nameEnd - start));
    tokenText_.push_back('.');
    tokenView_ = tokenText_;
    pos_ = SkipBlanks(pos_);
    if (Lookahead() == '.') {
      Next();
    }
    return SetValue(value, tokenText_) ? token : TOK_ERROR;
  }
  tokenView_ = text_.substr(start, nameEnd - start);
  SetInputValue(value, start);
  // While a correlation name is expected, a word that is also a keyword stays an identifier.
  if (levels_.correlationName > 0) {
    return TOK_IDENT;
  }
  const int token = keywords_.LookupKeyword(tokenView_);
  return token < 0 ? TOK_IDENT : token;
}
