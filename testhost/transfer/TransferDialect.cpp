/*
 * Turns a transfer SELECT into SQL the store can run, working on tokens rather than on raw text.
 * IsSqlText looks only at the first word and tells the caller whether the text belongs here at
 * all. RewriteTransferSelect then tokenizes the text, refuses what it does not carry, notes
 * whether columns are qualified by place, and copies the tokens with each FROM list passed through
 * RewriteFromList. Serialize joins the result into text again. Nothing is kept between calls
 * except the constant word sets.
 */
#include "testhost/transfer/TransferDialect.h"

#include <set>
#include <vector>

#include "platform/AsciiText.h"
#include "testhost/store/SqlTranslator.h"
#include "testhost/transfer/ServiceMessages.h"

namespace testhost::transfer {
namespace {

using K = SqlToken::Kind;

// Read in two places: IsSqlText accepts these words as SQL, so that RewriteTransferSelect can
// refuse them by name. A word missing here is reported as an unrecognized request instead.
const std::set<std::string>& StatementWords() {
  static const std::set<std::string> words = {
      "INSERT",  "UPDATE",   "DELETE",   "CREATE",  "DROP",  "ALTER",   "GRANT", "REVOKE", "CALL",
      "DECLARE", "COMMIT",   "ROLLBACK", "LOCK",    "LABEL", "COMMENT", "SET",   "RENAME", "CONNECT",
      "RELEASE", "DESCRIBE", "EXECUTE",  "PREPARE", "OPEN",  "CLOSE",   "FETCH"};
  return words;
}

// Words that end a FROM list.
const std::set<std::string>& FromListEnd() {
  // Without these, the WHERE of FROM A WHERE would be taken for A's correlation name. Only plain
  // identifiers are compared, so a delimited "WHERE" can still be a name.
  static const std::set<std::string> words = {"WHERE", "GROUP", "HAVING", "ORDER", "FOR", "FETCH", "OPTIMIZE", "WITH"};
  return words;
}

// An index past the end answers false, so callers may look ahead with i + 1 unchecked. The
// comparison is exact, hence w is given in upper case.
bool IsWord(const std::vector<SqlToken>& t, std::size_t i, const char* w) {
  return i < t.size() && t[i].kind == K::Identifier && t[i].text == w;
}
bool IsOp(const std::vector<SqlToken>& t, std::size_t i, const char* op) {
  return i < t.size() && t[i].kind == K::Operator && t[i].text == op;
}
bool IsName(const std::vector<SqlToken>& t, std::size_t i) {
  return i < t.size() && (t[i].kind == K::Identifier || t[i].kind == K::Delimited);
}

// A correlation name T1, T2, ... of the transfer dialect.
bool IsPlaceQualifier(const SqlToken& t) {
  // T1 and T12 pass; a lone T, TX1 and a delimited "T1" do not.
  if (t.kind != K::Identifier || t.text.size() < 2 || t.text[0] != 'T') return false;
  for (std::size_t i = 1; i < t.text.size(); ++i)
    if (!platform::IsAsciiDigit(t.text[i])) return false;
  return true;
}

// Doubles each quote inside the value, so O'Brien becomes 'O''Brien' and reads back as one
// literal.
std::string Quoted(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    if (c == quote) out.push_back(quote);
    out.push_back(c);
  }
  out.push_back(quote);
  return out;
}

// Tokens are parted by one blank, so T1.NAME comes out as T1 . NAME. Literals and delimited names
// need their quotes put back, since the token holds only the inner text.
std::string Serialize(const std::vector<SqlToken>& tokens) {
  std::string out;
  for (const SqlToken& t : tokens) {
    if (!out.empty()) out.push_back(' ');
    switch (t.kind) {
      case K::String: out += Quoted(t.text, '\''); break;
      case K::Delimited: out += Quoted(t.text, '"'); break;
      case K::Hex: out += "X'" + t.text + "'"; break;
      default: out += t.text; break;
    }
  }
  return out;
}

// Rewrites the FROM list that starts at tokens[i] (after FROM): member names and
// *PARTOUT/*INNER dropped, and, when `places`, each file without a correlation name given the
// name of its place. Answers the index after the list.
std::size_t RewriteFromList(const std::vector<SqlToken>& in, std::size_t i, bool places, std::vector<SqlToken>& out) {
  // With places, LIB/A(M1), LIB/B becomes LIB / A T1 , LIB / B T2. Files that have their own name
  // are counted too: in A X, B the second file is still T2.
  int place = 0;
  for (;;) {
    ++place;
    if (!IsName(in, i)) return i;
    out.push_back(in[i++]);
    if ((IsOp(in, i, "/") || IsOp(in, i, ".")) && IsName(in, i + 1)) {
      out.push_back(in[i]);
      out.push_back(in[i + 1]);
      i += 2;
    }
    if (IsOp(in, i, "(")) {  // a member: (MEMBER), (*FIRST), (MEMBER, *ONLY), ...
      int depth = 0;
      // Skips to the matching parenthesis without copying; an unclosed one consumes the rest of
      // the tokens.
      do {
        if (IsOp(in, i, "(")) ++depth;
        if (IsOp(in, i, ")")) --depth;
        ++i;
      } while (i < in.size() && depth > 0);
    }
    if (IsOp(in, i, "*") && (IsWord(in, i + 1, "PARTOUT") || IsWord(in, i + 1, "INNER"))) i += 2;
    bool named = false;
    // AS has to be tried first, because it is an identifier itself and the next branch would take
    // it for the correlation name.
    if (IsWord(in, i, "AS") && IsName(in, i + 1)) {
      out.push_back(in[i++]);
      out.push_back(in[i++]);
      named = true;
    } else if (IsName(in, i) && !(in[i].kind == K::Identifier && FromListEnd().count(in[i].text))) {
      out.push_back(in[i++]);
      named = true;
    }
    // Added only on demand: a correlation name hides the file's own name, so SELECT A.X FROM A
    // would no longer resolve once A were called T1.
    if (!named && places) out.push_back({K::Identifier, "T" + std::to_string(place)});
    if (!IsOp(in, i, ",")) return i;
    out.push_back(in[i++]);
  }
}

}  // namespace

// Opening parentheses count as blanks here, and the word ends at the first non-letter, so both
// (SELECT and SELECT* are recognized.
bool IsSqlText(std::string_view utf8Text) {
  std::size_t i = 0;
  while (i < utf8Text.size() && (platform::IsWhiteSpace(utf8Text[i]) || utf8Text[i] == '(')) ++i;
  std::size_t start = i;
  while (i < utf8Text.size() && platform::IsAsciiAlpha(utf8Text[i])) ++i;
  std::string w = platform::AsciiUpperCopy(utf8Text.substr(start, i - start));
  return w == "SELECT" || w == "WITH" || w == "VALUES" || StatementWords().count(w) > 0;
}

std::string RewriteTransferSelect(std::string_view utf8Text) {
  std::vector<SqlToken> in = TokenizeHostSql(utf8Text);
  for (const SqlToken& t : in)
    if (t.kind == K::Parameter) throw CRefusal{5, messages::ParameterMarkers()};
  // Index of the statement's own verb. A SELECT beyond it is a subquery, while the one in ((SELECT
  // ... is not.
  std::size_t first = 0;
  while (IsOp(in, first, "(")) ++first;
  std::string verb = first < in.size() && in[first].kind == K::Identifier ? in[first].text : "";
  if (verb == "WITH") throw CRefusal{5, messages::StatementForm("common table expressions")};
  if (verb == "VALUES") throw CRefusal{5, messages::StatementForm("VALUES")};
  if (StatementWords().count(verb)) throw CRefusal{5, messages::NotAQuery(verb)};
  // Needs a full pass before any copying, because the qualifiers may stand after the FROM list, as
  // in WHERE T1.X = T2.X. Looking only at identifiers also keeps a literal 'UNION' or a delimited
  // "JOIN" from being refused.
  bool places = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const SqlToken& t = in[i];
    if (t.kind != K::Identifier) continue;
    if (t.text == "JOIN") throw CRefusal{5, messages::StatementForm("joins written with JOIN")};
    if (t.text == "UNION" || t.text == "EXCEPT" || t.text == "INTERSECT")
      throw CRefusal{5, messages::StatementForm(t.text)};
    if (t.text == "SELECT" && i > first) throw CRefusal{5, messages::StatementForm("subqueries")};
    if (IsPlaceQualifier(t) && IsOp(in, i + 1, ".")) places = true;
  }
  std::vector<SqlToken> out;
  out.reserve(in.size() + 8);
  for (std::size_t i = 0; i < in.size();) {
    if (IsWord(in, i, "FROM")) {
      out.push_back(in[i]);
      i = RewriteFromList(in, i + 1, places, out);
      continue;
    }
    out.push_back(in[i++]);
  }
  return Serialize(out);
}

}  // namespace testhost::transfer
