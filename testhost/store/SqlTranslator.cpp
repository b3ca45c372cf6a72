/*
 * Turns one SQL statement in the host's dialect into SQLite text, together with the facts a caller
 * needs to run it: its kind, the files it touches and its result types. TranslateHostSql tokenizes
 * the text and hands the tokens to CTranslator, whose Run makes one pass from left to right,
 * keeping a stack with a Frame per open parenthesis and appending output pieces as it goes. File
 * names are resolved against the host database on the way, while GRANT and REVOKE are parsed into
 * lists instead of SQL. For a query, the pass also notes the token ranges of the outermost select
 * items and the files of the outermost FROM list. When the pass is done, CTyper reads those same
 * tokens again to work out the result types. Refused input leaves as a thrown CSqlError.
 */
#include "testhost/store/SqlTranslator.h"

#include <cctype>
#include <map>
#include <set>

#include "platform/AsciiText.h"
#include "testhost/store/SqlError.h"

namespace testhost {
namespace {

using K = SqlToken::Kind;

// Parentheses and nested expressions deeper than this make a statement too complex (-101);
// storage's own parser refuses statements long before.
constexpr std::size_t kMaxNestingDepth = 128;

// Takes an unsigned char because isalpha is undefined for negative values, which a plain char can
// hold for bytes above 127.
bool IdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '#' || c == '$' || c == '@'; }
bool IdentChar(unsigned char c) { return IdentStart(c) || std::isdigit(c); }

// IsName refuses these words as undelimited names, and Identifier emits them without quotes.
// Adding a word here therefore stops it from serving as a plain column or file name.
const std::set<std::string>& Keywords() {
  static const std::set<std::string> k = {
      "SELECT", "FROM", "WHERE", "GROUP", "BY", "HAVING", "ORDER", "ASC", "DESC", "UNION", "ALL", "DISTINCT",
      "AND", "OR", "NOT", "IN", "IS", "NULL", "LIKE", "ESCAPE", "BETWEEN", "EXISTS", "ANY", "SOME", "AS", "ON",
      "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "EXCEPTION", "CASE", "WHEN", "THEN", "ELSE",
      "END", "CAST", "INSERT", "INTO", "VALUES", "UPDATE", "SET", "DELETE", "INTERSECT", "EXCEPT", "USING",
      "WITH", "DEFAULT", "FETCH", "FIRST", "ROW", "ROWS", "ONLY", "OPTIMIZE", "FOR", "READ", "OF", "TABLE"};
  return k;
}

// The kind is tested as well as the text, so a delimited "ORDER" stays a name.
bool IsKeyword(const SqlToken& t) { return t.kind == K::Identifier && Keywords().count(t.text); }

// Words after a table reference that are not its correlation name.
const std::set<std::string>& TableStopWords() {
  static const std::set<std::string> k = {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT",
                                          "FETCH", "OPTIMIZE", "FOR", "WITH", "JOIN", "INNER", "LEFT", "RIGHT",
                                          "FULL", "OUTER", "CROSS", "EXCEPTION", "ON", "USING", "SET", "VALUES",
                                          "SELECT", "NATURAL"};
  return k;
}

// Words that end a FROM list. Run leaves fromMode on them, otherwise the comma in ORDER BY A, B
// would announce another table and B would be looked up as a file.
const std::set<std::string>& ClauseWords() {
  static const std::set<std::string> k = {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT",
                                          "FETCH", "OPTIMIZE", "FOR", "WITH", "SET", "VALUES", "SELECT"};
  return k;
}

// Host function name -> SQLite function name.
const std::map<std::string, std::string>& FunctionMap() {
  // The HOST_ names are not SQLite built-ins, so the connection that runs the text needs them
  // registered. A function added here also needs a branch in CTyper::Function, or its result type
  // stays unknown.
  static const std::map<std::string, std::string> m = {
      {"ABS", "abs"}, {"ABSVAL", "abs"}, {"ACOS", "acos"}, {"ASIN", "asin"}, {"ATAN", "atan"}, {"ATAN2", "atan2"},
      {"ATANH", "atanh"}, {"COS", "cos"}, {"COSH", "cosh"}, {"SIN", "sin"}, {"SINH", "sinh"}, {"TAN", "tan"},
      {"TANH", "tanh"}, {"SQRT", "sqrt"}, {"EXP", "exp"}, {"LN", "ln"}, {"LOG", "ln"}, {"LOG10", "log10"},
      {"POWER", "power"}, {"ANTILOG", "HOST_ANTILOG"}, {"AVG", "avg"}, {"COUNT", "count"}, {"MAX", "max"},
      {"MIN", "min"}, {"SUM", "sum"}, {"CHAR", "HOST_CHAR"}, {"VARCHAR", "HOST_CHAR"}, {"LENGTH", "length"},
      {"CHARACTER_LENGTH", "length"}, {"COALESCE", "coalesce"}, {"VALUE", "coalesce"}, {"IFNULL", "coalesce"},
      {"CONCAT", "HOST_CONCAT"}, {"DATE", "HOST_DATE"}, {"TIME", "HOST_TIME"}, {"TIMESTAMP", "HOST_TIMESTAMP"},
      {"YEAR", "HOST_YEAR"}, {"MONTH", "HOST_MONTH"}, {"DAY", "HOST_DAY"}, {"DAYOFMONTH", "HOST_DAY"},
      {"HOUR", "HOST_HOUR"}, {"MINUTE", "HOST_MINUTE"}, {"SECOND", "HOST_SECOND"},
      {"MICROSECOND", "HOST_MICROSECOND"}, {"DAYS", "HOST_DAYS"}, {"DAYOFWEEK", "HOST_DAYOFWEEK"},
      {"DAYOFYEAR", "HOST_DAYOFYEAR"}, {"QUARTER", "HOST_QUARTER"}, {"WEEK", "HOST_WEEK"},
      {"DECIMAL", "HOST_DECIMAL"}, {"DEC", "HOST_DECIMAL"}, {"ZONED", "HOST_DECIMAL"}, {"DIGITS", "HOST_DIGITS"},
      {"DOUBLE", "HOST_FLOAT"}, {"FLOAT", "HOST_FLOAT"}, {"REAL", "HOST_FLOAT"}, {"HEX", "HOST_HEX"},
      {"INTEGER", "HOST_INTEGER"}, {"INT", "HOST_INTEGER"}, {"SMALLINT", "HOST_SMALLINT"},
      {"LOCATE", "HOST_LOCATE"}, {"POSSTR", "instr"}, {"LOWER", "lower"}, {"LCASE", "lower"},
      {"UPPER", "upper"}, {"UCASE", "upper"}, {"MOD", "HOST_MOD"}, {"NULLIF", "nullif"}, {"ROUND", "round"},
      {"STRIP", "HOST_STRIP"}, {"TRIM", "HOST_STRIP"}, {"LTRIM", "ltrim"}, {"RTRIM", "rtrim"},
      {"SUBSTR", "substr"}, {"SUBSTRING", "substr"}, {"TRANSLATE", "HOST_TRANSLATE"}};
  return m;
}

// Function words that are followed by '(' without being functions.
const std::set<std::string>& NotFunctions() {
  // Both Identifier and CTyper::Primary consult this set. A word missing from it would be looked
  // up in FunctionMap when '(' follows, so IN (1, 2) would fail as an unknown function.
  static const std::set<std::string> k = {"IN", "EXISTS", "AND", "OR", "NOT", "VALUES", "AS", "ON", "USING",
                                          "SELECT", "FROM", "WHERE", "BY", "HAVING", "INTO", "SET", "JOIN", "ANY",
                                          "ALL", "SOME", "UNION", "WHEN", "THEN", "ELSE", "CASE", "LIKE",
                                          "BETWEEN", "IS", "DISTINCT", "TABLE", "WITH", "ESCAPE", "END", "OF",
                                          "INTERSECT", "EXCEPT", "OPTIMIZE", "FETCH"};
  return k;
}

// Doubles embedded quotes, which the tokenizer has reduced to one: the token O'Hara goes out as
// 'O''Hara'.
std::string SqlString(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

// The state of one parenthesis level, pushed at '(' and popped at ')'. The bottom frame is the
// statement itself, so a stack size of 1 means the outermost level.
struct Frame {
  bool selectList = false;
  // Inside a FROM list, where a comma introduces another table.
  bool fromMode = false;
  // The next token has to start a table reference; TableReference clears this.
  bool expectTable = false;
  // A table has just been emitted and its correlation name is still to be settled by AfterTable.
  bool afterTable = false;
  // Off after INSERT INTO, whose target is followed directly by its columns or rows; a later FROM
  // in the same frame turns it on again.
  bool aliasAllowed = true;
  bool derivedTable = false;  // a parenthesised table in a FROM list; a correlation name may follow
  bool castFrame = false;
  // Set from AS onwards inside a CAST, where the words are a type and go out unquoted.
  bool castType = false;
  bool keywordArguments = false;  // STRIP, TRIM, CHAR: L, T, B, ISO, USA, ... are values
  // The file whose name becomes the correlation name when the statement gives none; null for
  // derived tables and common table expressions.
  const HostFile* pendingFile = nullptr;
};

// Serves one statement: Run adds to the members without clearing them, so each statement needs an
// object of its own. The session names and the database are held by reference and have to outlive
// it.
class CTranslator {
 public:
  CTranslator(std::vector<SqlToken> tokens, const SessionNames& names, const CHostDatabase& db)
      : t_(std::move(tokens)), names_(names), db_(db) {}

  TranslatedStatement Run();

 private:
  // Answers null beyond the last token. That also covers a look back from the first token, since i
  // - 1 then wraps to the largest size_t, so callers may probe neighbours without a check of their
  // own.
  const SqlToken* At(std::size_t i) const { return i < t_.size() ? &t_[i] : nullptr; }
  bool IsOp(std::size_t i, const char* op) const {
    auto p = At(i);
    return p && p->kind == K::Operator && p->text == op;
  }
  bool IsWord(std::size_t i, const char* w) const {
    auto p = At(i);
    return p && p->kind == K::Identifier && p->text == w;
  }
  // A delimited token is a name whatever its text, an undelimited one only if it is no keyword.
  bool IsName(std::size_t i) const {
    auto p = At(i);
    return p && (p->kind == K::Delimited || (p->kind == K::Identifier && !IsKeyword(*p)));
  }
  // Run joins the pieces with blanks, so a piece must hold whole tokens.
  void Emit(const std::string& s) { out_.push_back(s); }
  std::string Quote(const SqlToken& tok) const { return QuoteIdentifier(tok.text); }
  // This method, AfterTable and Identifier take the index of the current token and return the
  // index of the first one they did not consume.
  std::size_t TableReference(std::size_t i, Frame& f);
  std::size_t AfterTable(std::size_t i, Frame& f);
  std::size_t Identifier(std::size_t i, Frame& f);
  void RecordUse(const HostFile* file, bool target);
  void ParseGrant(TranslatedStatement& st);
  void TypeSelectList(TranslatedStatement& st);
  std::size_t AfterCommonTableExpressions(std::size_t i) const;

  std::vector<SqlToken> t_;
  const SessionNames& names_;
  const CHostDatabase& db_;
  std::vector<std::string> out_;
  std::vector<Frame> stack_;
  StatementKind kind_ = StatementKind::NotSupported;
  // In order of appearance. While it is empty, Run knows that an outer FROM or INTO names the
  // target of a DELETE or INSERT.
  std::vector<FileUse> uses_;
  // True from the word that announces the changed file until TableReference resolves it, so that
  // just this one table is recorded as the target.
  bool targetPending_ = false;
  // One flag for the whole statement: once a LEFT, RIGHT or FULL join is seen, result columns
  // taken from files count as nullable, whichever side they come from.
  bool outerJoin_ = false;
  // Names defined by WITH, which TableReference accepts without looking for a file.
  std::set<std::string> tableExpressions_;
  // The outermost query's select items and FROM list, for the result types.
  std::vector<std::pair<std::size_t, std::size_t>> items_;
  std::size_t itemStart_ = 0;
  bool collectingItems_ = false;
  bool firstSelectSeen_ = false;
  std::vector<std::pair<std::string, const HostFile*>> topFrom_;  // exposed name, file
  // Closes topFrom_ when the first outer FROM list ends, so that the files of a later UNION branch
  // do not join it.
  bool topFromDone_ = false;

  friend class CTyper;
};

// A target's flags follow from kind_, which must therefore be set before tables are resolved. A
// file that is both the target and read in a subquery gets two entries, one for each use.
void CTranslator::RecordUse(const HostFile* file, bool target) {
  FileUse u;
  u.file = file;
  u.read = true;
  if (target) {
    u.read = false;
    u.add = kind_ == StatementKind::Insert;
    u.update = kind_ == StatementKind::Update;
    u.del = kind_ == StatementKind::Delete;
    // An UPDATE or DELETE with a condition reads the rows it changes.
    u.read = kind_ != StatementKind::Insert;
  }
  uses_.push_back(u);
}

std::size_t CTranslator::TableReference(std::size_t i, Frame& f) {
  f.expectTable = false;
  if (IsOp(i, "(")) {
    // A derived table or a parenthesised join.
    Frame inner;
    // SELECT or WITH after '(' starts a subquery, which sets its own modes. Anything else is a
    // join such as (A JOIN B ON ...), so its first token must already be read as a table.
    if (!IsWord(i + 1, "SELECT") && !IsWord(i + 1, "WITH")) {
      inner.fromMode = true;
      inner.expectTable = true;
    }
    Emit("(");
    // Stays on this outer frame until the matching ')', where Run turns it into afterTable so that
    // a correlation name may follow.
    f.derivedTable = true;
    stack_.push_back(inner);  // f is not used after this: the push may move the frames
    return i + 1;
  }
  if (!IsName(i)) throw sqlcodes::Syntax(At(i) ? At(i)->text : "<END-OF-STATEMENT>", "table name");
  std::string library = names_.defaultLibrary, name = t_[i].text;
  std::size_t next = i + 1;
  auto word = At(next + 1);
  // Both separators are taken, LIB.FILE and LIB/FILE. After one of them even a keyword passes as
  // the file name.
  if ((IsOp(next, ".") || IsOp(next, "/")) && word && (word->kind == K::Identifier || word->kind == K::Delimited)) {
    library = name;
    name = t_[next + 1].text;
    next += 2;
  } else if (tableExpressions_.count(name)) {
    // Reached by unqualified names only, so LIB.X is a file even when a common table expression is
    // called X.
    Emit(QuoteIdentifier(name));
    f.afterTable = true;
    f.pendingFile = nullptr;
    return next;
  }
  // The catalog files of QSYS are found without a library of that name.
  const HostFile* file = db_.FindFile(library, name);
  // Names the library as the absent object when it does not exist, instead of blaming the file.
  if (!file && library != kCatalogLibrary && !db_.FindLibrary(library))
    throw sqlcodes::NotFound(library, "QSYS", "LIB");
  if (!file) throw sqlcodes::NotFound(name, library, "FILE");
  RecordUse(file, targetPending_);
  targetPending_ = false;
  Emit(StorageTableName(library, name));
  f.afterTable = true;
  f.pendingFile = file;
  // Limited to the outermost level, because the select items that CTyper resolves belong to that
  // level. The file's own name is the exposed name until AfterTable finds another.
  if (stack_.size() == 1 && !topFromDone_ && f.fromMode) topFrom_.push_back({file->name, file});
  return next;
}

// Gives the table just emitted its correlation name. Clearing afterTable first matters: the method
// may return i unchanged, and Run would otherwise come back here forever.
std::size_t CTranslator::AfterTable(std::size_t i, Frame& f) {
  f.afterTable = false;
  const HostFile* file = f.pendingFile;
  f.pendingFile = nullptr;
  std::size_t aliasAt = std::string::npos;
  if (IsWord(i, "AS") && IsName(i + 1)) aliasAt = i + 1;
  else if (IsName(i) && !(At(i)->kind == K::Identifier && TableStopWords().count(At(i)->text))) aliasAt = i;
  if (aliasAt != std::string::npos && f.aliasAllowed) {
    Emit("AS");
    Emit(Quote(t_[aliasAt]));
    // The exposed name in topFrom_ changes along with the SQL, so that with FROM CUSTORD C the
    // item C.ORDNO finds its file. Comparing the file makes sure that the last entry is this
    // table's.
    if (stack_.size() == 1 && !topFromDone_ && file && !topFrom_.empty() && topFrom_.back().second == file)
      topFrom_.back().first = t_[aliasAt].text;
    return aliasAt + 1;
  }
  // Without a correlation name the file's own name becomes one, because the SQL refers to the
  // storage table, and a column qualified with the file name would otherwise not resolve.
  if (file && f.aliasAllowed) {
    Emit("AS");
    Emit(QuoteIdentifier(file->name));
  }
  return i;
}

// The order of the tests carries meaning: a type word or a word after a qualifier must be settled
// before registers and functions are considered, and what matches nothing else ends as a quoted
// name.
std::size_t CTranslator::Identifier(std::size_t i, Frame& f) {
  const SqlToken& tok = t_[i];
  const std::string& w = tok.text;
  // In CAST(X AS DECIMAL(5, 2)) the word DECIMAL would otherwise be taken for the function of that
  // name.
  if (f.castType) {
    Emit(w);
    return i + 1;
  }
  if (IsOp(i - 1, ".")) {  // after a qualifier every word is a name
    Emit(Quote(tok));
    return i + 1;
  }
  // Special registers.
  if (w == "USER" && !IsOp(i + 1, ".") && !IsOp(i + 1, "(")) {
    Emit(SqlString(names_.user));
    return i + 1;
  }
  if (w == "SERVER" && !IsOp(i + 1, ".") && !IsOp(i + 1, "(")) {
    Emit(SqlString(names_.rdbName));
    return i + 1;
  }
  // "CURRENT_" is eight characters long, so substr(8) leaves DATE, TIME or TIMESTAMP.
  if (w == "CURRENT_DATE" || w == "CURRENT_TIME" || w == "CURRENT_TIMESTAMP") {
    Emit("HOST_CURRENT('" + w.substr(8) + "')");
    return i + 1;
  }
  if (w == "CURRENT") {
    std::size_t j = i + 1;
    bool paren = IsOp(j, "(");
    if (paren) ++j;
    if (auto p = At(j); p && p->kind == K::Identifier) {
      std::string reg = p->text;
      if (paren && !IsOp(j + 1, ")")) throw sqlcodes::Syntax(reg);
      // One past the register, or past its ')' in the form CURRENT(DATE): with CURRENT at token 4,
      // DATE is token 6 and the end is 8.
      std::size_t end = j + (paren ? 2 : 1);
      if (reg == "DATE" || reg == "TIME" || reg == "TIMESTAMP" || reg == "TIMEZONE") {
        Emit("HOST_CURRENT('" + reg + "')");
        return end;
      }
      if (reg == "SERVER") {
        Emit(SqlString(names_.rdbName));
        return end;
      }
      if (reg == "USER") {
        Emit(SqlString(names_.user));
        return end;
      }
    }
    throw sqlcodes::Syntax("CURRENT", "DATE TIME TIMESTAMP TIMEZONE SERVER");
  }
  if (w == "ISNOT") {
    Emit("IS NOT");
    return i + 1;
  }
  // Between two operands CONCAT is an operator; followed by '(' it goes on to the function lookup
  // below.
  if (w == "CONCAT" && !IsOp(i + 1, "(")) {
    Emit("||");
    return i + 1;
  }
  // A word counts as an option only after a comma and as a whole argument. STRIP(B, L) thus keeps
  // B as a column and passes L as 'L'.
  if (f.keywordArguments && IsOp(i - 1, ",") && (IsOp(i + 1, ")") || IsOp(i + 1, ","))) {
    static const std::set<std::string> words = {"B", "L", "T", "BOTH", "LEADING", "TRAILING", "ISO", "USA", "EUR", "JIS", "LOCAL"};
    if (words.count(w)) {
      // The long trim words shrink to their first letter, so LEADING and L reach the function as
      // the same value; ISO and the other formats stay whole.
      bool trimWord = w == "BOTH" || w == "LEADING" || w == "TRAILING";
      Emit(SqlString(trimWord ? w.substr(0, 1) : w));
      return i + 1;
    }
  }
  if (IsOp(i + 1, "(") && !NotFunctions().count(w)) {
    if (w == "CAST") {
      Emit("CAST");
      Emit("(");
      // The '(' is consumed here, not by Run, so that its frame can be marked as a CAST. The same
      // goes for function arguments below.
      Frame c;
      c.castFrame = true;
      stack_.push_back(c);
      return i + 2;
    }
    if (w == "RRN") {
      // RRN(table): the relative record number, SQLite's rowid of that table.
      std::size_t j = i + 2;
      // The last name wins, so RRN(QIWS.QCUSTCDT) becomes "QCUSTCDT".ROWID, which matches the
      // correlation name that AfterTable gives the table.
      std::string last;
      while (j < t_.size() && !IsOp(j, ")")) {
        if (IsName(j)) last = t_[j].text;
        ++j;
      }
      if (j >= t_.size() || last.empty()) throw sqlcodes::Syntax("RRN");
      Emit(QuoteIdentifier(last) + ".ROWID");
      return j + 1;
    }
    auto fn = FunctionMap().find(w);
    // An unmapped function is refused here and does not reach SQLite. For FOO the host's message
    // reads "FOO in *LIBL type *N not found."
    if (fn == FunctionMap().end()) throw sqlcodes::NotFound(w, "*LIBL", "N");
    Emit(fn->second);
    Emit("(");
    Frame a;
    a.keywordArguments = w == "STRIP" || w == "TRIM" || w == "CHAR";
    stack_.push_back(a);
    return i + 2;
  }
  if (IsKeyword(tok)) {
    Emit(w);
    return i + 1;
  }
  // A name: LIB.FILE.COLUMN loses its library (the file is its own correlation name).
  if (IsOp(i + 1, ".") && IsName(i + 2) && IsOp(i + 3, ".") && (IsName(i + 4) || IsOp(i + 4, "*"))) {
    // Returns at the second point, so the column that follows it is handled by the rule for words
    // after a qualifier.
    Emit(Quote(t_[i + 2]));
    return i + 3;
  }
  // Quoting lets a column use a word that SQLite reserves but the host does not list as a keyword,
  // such as INDEX.
  Emit(Quote(tok));
  return i + 1;
}

// Only finds where the body starts and checks the form on the way; it emits nothing. Run needs the
// answer to know the statement's kind before its main pass goes over the same tokens.
std::size_t CTranslator::AfterCommonTableExpressions(std::size_t i) const {
  // WITH name [(columns)] AS (fullselect) [, name ...]: i at WITH, the answer at the body.
  auto expected = [&](std::size_t at, const char* what) {
    return sqlcodes::Syntax(At(at) ? At(at)->text : "<END-OF-STATEMENT>", what);
  };
  auto closing = [&](std::size_t open) {  // open at '(' -> after its ')'
    // Unsigned, so open has to be at a '(': a ')' met first would wrap the count. Both calls below
    // test for it.
    std::size_t depth = 0;
    for (std::size_t k = open; k < t_.size(); ++k) {
      if (IsOp(k, "(")) ++depth;
      else if (IsOp(k, ")") && --depth == 0) return k + 1;
    }
    throw expected(t_.size(), ")");
  };
  ++i;
  for (;;) {
    if (!IsName(i)) throw expected(i, "table name");
    ++i;
    if (IsOp(i, "(")) i = closing(i);
    if (!IsWord(i, "AS")) throw expected(i, "AS");
    if (!IsOp(i + 1, "(")) throw expected(i + 1, "(");
    i = closing(i + 1);
    if (!IsOp(i, ",")) return i;
    ++i;
  }
}

// Settles the kind from the first word, then walks the tokens. In each round a pending correlation
// name or table reference goes first, and only then is the token treated by its kind. The checks
// after the loop catch statements that stop halfway.
TranslatedStatement CTranslator::Run() {
  TranslatedStatement st;
  if (t_.empty()) throw sqlcodes::Syntax("<END-OF-STATEMENT>", "SELECT INSERT UPDATE DELETE GRANT");
  // Leading parentheses are skipped only to find the first word, as in (SELECT ...) UNION ...; the
  // main loop starts at token 0 and emits them.
  std::size_t first = 0;
  while (IsOp(first, "(")) ++first;
  std::string w = At(first) && At(first)->kind == K::Identifier ? At(first)->text : "";
  if (w == "WITH") {
    // A statement's kind is what its body does: common table expressions lead a query only.
    std::size_t word = AfterCommonTableExpressions(first);
    while (IsOp(word, "(")) ++word;
    if (!IsWord(word, "SELECT")) throw sqlcodes::Syntax(At(word) ? At(word)->text : "<END-OF-STATEMENT>", "SELECT");
    kind_ = StatementKind::Query;
  } else if (w == "SELECT" || w == "VALUES") kind_ = StatementKind::Query;
  else if (w == "INSERT") kind_ = StatementKind::Insert;
  else if (w == "UPDATE") kind_ = StatementKind::Update;
  else if (w == "DELETE") kind_ = StatementKind::Delete;
  else if (w == "GRANT") kind_ = StatementKind::Grant;
  else if (w == "REVOKE") kind_ = StatementKind::Revoke;
  else if (w == "DECLARE") kind_ = StatementKind::DeclareCursor;
  else if (w.empty()) throw sqlcodes::Syntax(At(first) ? At(first)->text : "<END-OF-STATEMENT>", "SELECT INSERT UPDATE DELETE GRANT");
  else {
    // Statements the host knows but does not run here; any other word is not SQL.
    static const std::set<std::string> known = {"CREATE", "DROP", "ALTER", "SET", "CALL", "COMMIT", "ROLLBACK",
                                                "LOCK", "LABEL", "COMMENT", "RENAME", "CONNECT", "RELEASE",
                                                "DESCRIBE", "EXECUTE", "PREPARE", "OPEN", "CLOSE", "FETCH"};
    // A known but unsupported statement returns with its kind and no SQL, while an unknown word is
    // a syntax error.
    if (!known.count(w)) throw sqlcodes::Syntax(w, "SELECT INSERT UPDATE DELETE GRANT");
    kind_ = StatementKind::NotSupported;
  }
  st.kind = kind_;
  if (kind_ == StatementKind::Grant || kind_ == StatementKind::Revoke) {
    ParseGrant(st);
    return st;
  }
  if (kind_ == StatementKind::DeclareCursor || kind_ == StatementKind::NotSupported) return st;

  // Names of common table expressions are not files.
  if (w == "WITH") {
    // Has to run before the main loop, as TableReference would look these names up as files.
    for (std::size_t i = first + 1; i + 2 < t_.size(); ++i)
      if (IsName(i) && IsWord(i + 1, "AS") && IsOp(i + 2, "(") && (IsWord(i - 1, "WITH") || IsOp(i - 1, ",")))
        tableExpressions_.insert(t_[i].text);
  }

  stack_.push_back(Frame{});
  if (kind_ == StatementKind::Update) {
    Emit("UPDATE");
    // UPDATE has no FROM or INTO to announce its table, so the flags are set here and the loop
    // starts behind the word.
    targetPending_ = true;
    stack_.back().expectTable = true;
  }
  std::size_t i = kind_ == StatementKind::Update ? first + 1 : 0;
  while (i < t_.size()) {
    // The statement's own frame counts too, so 127 open parentheses pass and the 128th is refused.
    if (stack_.size() > kMaxNestingDepth) throw sqlcodes::TooComplex();
    // Taken anew in each round, because a push or pop on the stack can leave an earlier reference
    // dangling.
    Frame& f = stack_.back();
    const SqlToken& tok = t_[i];
    if (f.afterTable) {
      i = AfterTable(i, f);
      continue;
    }
    if (f.expectTable) {
      i = TableReference(i, f);
      continue;
    }
    // Commas inside parentheses sit in deeper frames and do not split an item. The ranges exclude
    // their end: SELECT A, B FROM T has its words at tokens 0 to 5 and yields {1, 2} and {3, 4}.
    if (collectingItems_ && stack_.size() == 1 && (IsOp(i, ",") || IsWord(i, "FROM"))) {
      items_.push_back({itemStart_, i});
      itemStart_ = i + 1;
      if (IsWord(i, "FROM")) collectingItems_ = false;
    }
    switch (tok.kind) {
      case K::Operator: {
        const std::string& op = tok.text;
        if (op == "(") {
          Emit("(");
          // A fresh frame is not in FROM mode, so the comma of IN (1, 2) in a join condition does
          // not announce a table.
          stack_.push_back(Frame{});
          ++i;
        } else if (op == ")") {
          // The bottom frame must stay, so a ')' without a partner is refused before the pop.
          if (stack_.size() <= 1) throw sqlcodes::Syntax(")");
          bool wasCast = f.castFrame;
          stack_.pop_back();
          Emit(")");
          ++i;
          Frame& outer = stack_.back();
          // This ')' closed a table in a FROM list. With pendingFile null a correlation name is
          // taken if one follows, but none is made up.
          if (outer.derivedTable && !wasCast) {
            outer.derivedTable = false;
            outer.afterTable = true;
            outer.pendingFile = nullptr;
          }
        } else if (op == ",") {
          Emit(",");
          if (f.fromMode) f.expectTable = true;
          ++i;
        } else if (op == ";") {
          // Accepted as the very last token only, and not emitted, so one text cannot hold two
          // statements.
          if (i + 1 != t_.size()) throw sqlcodes::Syntax(";");
          ++i;
        } else if (op == "^=" || op == "!=" || op == "\xC2\xAC=") {
          // The bytes C2 AC are the not sign in UTF-8. The negated comparisons turn into their
          // opposites: not equal into <>, not less into >=, not greater into <=.
          Emit("<>");
          ++i;
        } else if (op == "\xC2\xAC<" || op == "!<") {
          Emit(">=");
          ++i;
        } else if (op == "\xC2\xAC>" || op == "!>") {
          Emit("<=");
          ++i;
        } else if (op == "**" || op == "\xC2\xAC" || op == "|") {
          // Passed on, a single | would silently mean bitwise or in SQLite.
          throw sqlcodes::Syntax(op);
        } else {
          Emit(op);
          ++i;
        }
        break;
      }
      case K::String: Emit(SqlString(tok.text)); ++i; break;
      case K::Hex: {
        // A hex literal is text in the host's code page: with an EBCDIC page X'C1' becomes 'A'.
        // The tokenizer has already made sure that the digits come in pairs.
        std::vector<std::uint8_t> bytes;
        for (std::size_t k = 0; k + 1 < tok.text.size(); k += 2)
          bytes.push_back(static_cast<std::uint8_t>(std::stoi(tok.text.substr(k, 2), nullptr, 16)));
        Emit(SqlString(db_.CodePage().ToUtf8(bytes)));
        ++i;
        break;
      }
      case K::Number: Emit(tok.text); ++i; break;
      case K::Parameter: Emit("?"); ++i; break;
      case K::Delimited: Emit(Quote(tok)); ++i; break;
      case K::Identifier: {
        const std::string& word = tok.text;
        if (word == "SELECT") {
          f.selectList = true;
          f.fromMode = false;
          Emit("SELECT");
          ++i;
          // Only the first SELECT at the outermost level supplies the items, so a UNION takes its
          // types from its first branch. A query wrapped in parentheses has its SELECT deeper,
          // collects nothing and is reported with incomplete types.
          if (stack_.size() == 1 && !firstSelectSeen_) {
            firstSelectSeen_ = true;
            collectingItems_ = true;
            while (IsWord(i, "DISTINCT") || IsWord(i, "ALL")) Emit(t_[i++].text);
            // Set after DISTINCT and ALL are passed, so that neither becomes part of the first
            // item.
            itemStart_ = i;
          }
        } else if (word == "FROM") {
          Emit("FROM");
          f.selectList = false;
          f.fromMode = true;
          f.expectTable = true;
          // Needed for INSERT INTO A SELECT ... FROM B X, where INTO has switched correlation
          // names off in this same frame.
          f.aliasAllowed = true;
          // The level and the empty use list single out the DELETE's own FROM, so the files of a
          // subquery in its condition are recorded as read.
          if (kind_ == StatementKind::Delete && stack_.size() == 1 && uses_.empty()) targetPending_ = true;
          ++i;
        } else if (word == "INTO" && kind_ == StatementKind::Insert && stack_.size() == 1 && uses_.empty()) {
          Emit("INTO");
          targetPending_ = true;
          f.expectTable = true;
          f.aliasAllowed = false;
          ++i;
        } else if (word == "JOIN" && f.fromMode) {
          Emit("JOIN");
          f.expectTable = true;
          ++i;
        } else if (word == "EXCEPTION" && f.fromMode && IsWord(i + 1, "JOIN")) {
          throw sqlcodes::Syntax("EXCEPTION");
        } else if ((word == "LEFT" || word == "RIGHT" || word == "FULL") && f.fromMode) {
          outerJoin_ = true;
          Emit(word);
          ++i;
        } else if (word == "FETCH" && IsWord(i + 1, "FIRST")) {
          std::size_t j = i + 2;
          // The count is optional: FETCH FIRST ROW ONLY becomes LIMIT 1, and FETCH FIRST 10 ROWS
          // ONLY becomes LIMIT 10.
          std::string n = "1";
          if (At(j) && At(j)->kind == K::Number) n = t_[j++].text;
          if (!(IsWord(j, "ROW") || IsWord(j, "ROWS")) || !IsWord(j + 1, "ONLY")) throw sqlcodes::Syntax("FETCH");
          Emit("LIMIT " + n);
          i = j + 2;
        } else if (word == "OPTIMIZE" && IsWord(i + 1, "FOR")) {
          // The clause is a hint that does not change the result, so it is checked for form and
          // left out of the SQL.
          std::size_t j = i + 2;
          if (At(j) && (At(j)->kind == K::Number || IsWord(j, "ALL"))) ++j;
          if (!(IsWord(j, "ROW") || IsWord(j, "ROWS"))) throw sqlcodes::Syntax("OPTIMIZE");
          i = j + 1;
        } else if (word == "FOR" && (IsWord(i + 1, "READ") || IsWord(i + 1, "FETCH") || IsWord(i + 1, "UPDATE"))) {
          // FOR READ ONLY, FOR FETCH ONLY, FOR UPDATE [OF columns]: the host's cursors are read-only here.
          i += 2;
          if (IsWord(i, "ONLY")) ++i;
          if (IsWord(i, "OF"))
            for (++i; i < t_.size() && !IsWord(i, "OPTIMIZE") && !IsWord(i, "WITH"); ++i) {
            }
        } else if (word == "WITH" && stack_.size() == 1 && i > first) {
          // A WITH at this level that does not open the statement names an isolation level, which
          // is checked and dropped.
          static const std::set<std::string> levels = {"NC", "UR", "CS", "RS", "RR", "CHG", "ALL", "NONE"};
          if (At(i + 1) && levels.count(At(i + 1)->text)) i += 2;
          else throw sqlcodes::Syntax("WITH");
        } else {
          // Must come before the next line, which clears the fromMode tested here.
          if (ClauseWords().count(word) && stack_.size() == 1 && f.fromMode) topFromDone_ = !topFrom_.empty();
          if (ClauseWords().count(word)) f.fromMode = false;
          // Set ahead of the call, so that Identifier passes AS itself through and then treats the
          // words after it as a type.
          if (f.castFrame && word == "AS") f.castType = true;
          i = Identifier(i, f);
        }
        break;
      }
    }
  }
  // When the last token is a table name the loop ends before AfterTable runs, and SELECT * FROM T
  // would lose its AS "T".
  if (stack_.back().afterTable) AfterTable(t_.size(), stack_.back());
  if (stack_.back().expectTable) throw sqlcodes::Syntax("<END-OF-STATEMENT>", "table name");
  if (stack_.size() != 1) throw sqlcodes::Syntax("<END-OF-STATEMENT>", ")");
  // Still collecting means that no outer FROM came, so a bare SELECT 1 is refused here.
  if (collectingItems_) throw sqlcodes::Syntax("<END-OF-STATEMENT>", "FROM");
  if (!topFrom_.empty()) topFromDone_ = true;
  for (const auto& s : out_) {
    if (!st.sql.empty()) st.sql.push_back(' ');
    st.sql += s;
  }
  st.files = uses_;
  st.outerJoin = outerJoin_;
  if (kind_ == StatementKind::Query) TypeSelectList(st);
  return st;
}

// Reads privileges, ON, objects, TO or FROM, and users, in that order. No object is looked up, so
// a file that does not exist goes unnoticed at this stage.
void CTranslator::ParseGrant(TranslatedStatement& st) {
  std::size_t i = 1;
  bool grant = kind_ == StatementKind::Grant;
  auto name = [&](std::size_t k) -> std::string {
    // Keywords are let through, because privileges such as SELECT and UPDATE are keywords
    // themselves.
    if (!IsName(k) && !(At(k) && At(k)->kind == K::Identifier)) throw sqlcodes::Syntax(At(k) ? At(k)->text : "<END-OF-STATEMENT>");
    return t_[k].text;
  };
  while (i < t_.size() && !IsWord(i, "ON")) {
    if (IsOp(i, ",")) {
      ++i;
      continue;
    }
    std::string p = name(i++);
    if (p == "ALL" && IsWord(i, "PRIVILEGES")) ++i;
    static const std::set<std::string> known = {"SELECT", "INSERT", "UPDATE", "DELETE", "ALL", "EXECUTE"};
    if (!known.count(p)) throw sqlcodes::Syntax(p, "SELECT INSERT UPDATE DELETE ALL EXECUTE");
    st.privileges.push_back(p);
  }
  if (!IsWord(i, "ON") || st.privileges.empty()) throw sqlcodes::Syntax(At(i) ? At(i)->text : "<END-OF-STATEMENT>", "ON");
  ++i;
  st.objectType = ObjectType::File;
  if (IsWord(i, "PACKAGE")) {
    st.objectType = ObjectType::Package;
    ++i;
  } else if (IsWord(i, "TABLE")) {
    ++i;
  }
  for (;;) {
    std::string first = name(i++);
    std::string library = names_.defaultLibrary, object = first;
    if (IsOp(i, ".") || IsOp(i, "/")) {
      library = first;
      object = name(i + 1);
      i += 2;
    }
    st.objects.push_back({library, object});
    if (!IsOp(i, ",")) break;
    ++i;
  }
  if (!IsWord(i, grant ? "TO" : "FROM")) throw sqlcodes::Syntax(At(i) ? At(i)->text : "<END-OF-STATEMENT>", grant ? "TO" : "FROM");
  ++i;
  for (;;) {
    std::string user = name(i++);
    st.grantees.push_back(user == "PUBLIC" ? kPublicUser : user);
    if (!IsOp(i, ",")) break;
    ++i;
  }
  if (grant && IsWord(i, "WITH") && IsWord(i + 1, "GRANT") && IsWord(i + 2, "OPTION")) {
    st.withGrantOption = true;
    i += 3;
  }
  if (IsOp(i, ";")) ++i;
  if (i != t_.size()) throw sqlcodes::Syntax(t_[i].text);
  // Can be checked only once the object type is known. EXECUTE fits packages and nothing else
  // does, so GRANT ALL ON PACKAGE is refused too.
  for (const auto& p : st.privileges)
    if ((p == "EXECUTE") != (st.objectType == ObjectType::Package)) throw sqlcodes::Syntax(p);
}

// Types of the outermost select list.
class CTyper {
 public:
  // end is one past the item's last token, with any alias already cut off. An empty optional from
  // the methods below means that the type is unknown, which is not an error.
  CTyper(const CTranslator& tr, std::size_t end) : tr_(tr), end_(end) {}

  // Handles +, - and concatenation; Term below it handles * and /, Unary the signs and Primary
  // single operands, which gives the usual precedence. The index moves past what was read even if
  // the type is unknown, and the caller judges from it whether the whole item was understood.
  std::optional<ResultColumnType> Expression(std::size_t& i) {
    CNesting nested(depth_);
    auto left = Term(i);
    for (;;) {
      if (i >= end_) return left;
      const SqlToken& tok = tr_.t_[i];
      bool concat = (tok.kind == K::Operator && tok.text == "||") || (tok.kind == K::Identifier && tok.text == "CONCAT");
      bool add = tok.kind == K::Operator && (tok.text == "+" || tok.text == "-");
      if (!concat && !add) return left;
      ++i;
      auto right = Term(i);
      if (!left || !right) {
        // One unknown operand makes the result unknown, but reading goes on so that the index
        // still reaches the end.
        left.reset();
        continue;
      }
      if (concat) left = Text(HostColumnType::Varchar(std::min(kMaxVarcharLength, Length(*left) + Length(*right))),
                              left->nullable || right->nullable);
      else left = Arithmetic(*left, *right, '+');
    }
  }

 private:
  static ResultColumnType Text(HostColumnType t, bool nullable) { return {t, nullable, "", nullptr}; }
  // The most characters a value takes as text: -32768 needs 6, -2147483648 needs 11, and a
  // DECIMAL(5, 2) such as -123.45 needs 5 digits plus sign and point.
  static int Length(const ResultColumnType& r) {
    switch (r.type.type) {
      case HostType::Char:
      case HostType::Varchar: return r.type.length;
      case HostType::Decimal:
      case HostType::Numeric: return r.type.precision + 2;
      case HostType::Smallint: return 6;
      case HostType::Integer: return 11;
      case HostType::Float: return 24;
      default: return r.type.ByteLength();
    }
  }
  // A float operand makes the result float and two integers stay integer. Otherwise the result is
  // a decimal of the greatest precision, and the operator decides only its scale.
  static ResultColumnType Arithmetic(const ResultColumnType& a, const ResultColumnType& b, char op) {
    bool nullable = a.nullable || b.nullable;
    auto isInt = [](const HostColumnType& t) { return t.type == HostType::Integer || t.type == HostType::Smallint; };
    if (a.type.type == HostType::Float || b.type.type == HostType::Float) return {HostColumnType::Float(8), nullable, "", nullptr};
    if (isInt(a.type) && isInt(b.type)) return {HostColumnType::Integer(), nullable, "", nullptr};
    auto scaleOf = [&](const HostColumnType& t) { return t.IsDecimal() ? t.scale : 0; };
    auto precOf = [&](const HostColumnType& t) { return t.IsDecimal() ? t.precision : t.type == HostType::Smallint ? 5 : 11; };
    // For DECIMAL(5, 2) and DECIMAL(7, 3), multiplying gives scale 2 + 3 = 5, adding gives 3.
    // Division gives the quotient the digits the dividend's whole part leaves free, less the
    // divisor's scale, but not below 0.
    int s = 0;
    if (op == '*') s = std::min(kMaxDecimalPrecision, scaleOf(a.type) + scaleOf(b.type));
    else if (op == '/') s = std::max(0, std::min(kMaxDecimalPrecision, kMaxDecimalPrecision - precOf(a.type) + scaleOf(a.type) - scaleOf(b.type)));
    else s = std::max(scaleOf(a.type), scaleOf(b.type));
    return {HostColumnType::Decimal(kMaxDecimalPrecision, s), nullable, "", nullptr};
  }
  bool Op(std::size_t i, const char* op) const { return i < end_ && tr_.t_[i].kind == K::Operator && tr_.t_[i].text == op; }
  bool Word(std::size_t i, const char* w) const { return i < end_ && tr_.t_[i].kind == K::Identifier && tr_.t_[i].text == w; }

  std::optional<ResultColumnType> Term(std::size_t& i) {
    auto left = Unary(i);
    while (Op(i, "*") || Op(i, "/")) {
      char op = tr_.t_[i].text[0];
      ++i;
      auto right = Unary(i);
      if (left && right) left = Arithmetic(*left, *right, op);
      else left.reset();
    }
    return left;
  }
  std::optional<ResultColumnType> Unary(std::size_t& i) {
    while (Op(i, "-") || Op(i, "+")) ++i;  // a sign keeps the type
    return Primary(i);
  }
  // Returns end_ when the parenthesis is not closed, so the result is a valid bound in either
  // case.
  std::size_t SkipParens(std::size_t i) const {  // i at '(' -> after the matching ')'
    int depth = 0;
    for (; i < end_; ++i) {
      if (Op(i, "(")) ++depth;
      else if (Op(i, ")") && --depth == 0) return i + 1;
    }
    return end_;
  }
  // In QIWS.CUSTORD.ORDNO the last part is the column and the one before it the qualifier; the
  // library is not compared.
  std::optional<ResultColumnType> Column(std::size_t& i) {
    std::vector<std::string> parts{tr_.t_[i++].text};
    while (Op(i, ".") && i + 1 < end_ && (tr_.t_[i + 1].kind == K::Identifier || tr_.t_[i + 1].kind == K::Delimited)) {
      parts.push_back(tr_.t_[i + 1].text);
      i += 2;
    }
    std::string column = parts.back();
    std::string qualifier = parts.size() >= 2 ? parts[parts.size() - 2] : "";
    // The first file in FROM order that has the column wins. A qualifier may be the correlation
    // name or the file's own name.
    for (const auto& [exposed, file] : tr_.topFrom_) {
      if (!qualifier.empty() && exposed != qualifier && file->name != qualifier) continue;
      if (const HostColumn* c = file->FindColumn(column)) return ResultColumnType{c->type, c->nullable || tr_.outerJoin_, c->name, c};
    }
    return std::nullopt;
  }
  std::vector<std::optional<ResultColumnType>> Arguments(std::size_t& i) {
    std::vector<std::optional<ResultColumnType>> args;
    ++i;  // '('
    if (Op(i, ")")) {
      ++i;
      return args;
    }
    for (;;) {
      if (Word(i, "DISTINCT") || Word(i, "ALL")) ++i;
      if (Op(i, "*")) {
        ++i;
        // Keeps a place for the '*' of COUNT(*), so that argument positions stay right.
        args.push_back(std::nullopt);
      } else {
        args.push_back(Expression(i));
      }
      if (Op(i, ",")) {
        ++i;
        continue;
      }
      if (Op(i, ")")) ++i;
      else i = end_;
      return args;
    }
  }
  // Enters with i at '(' and leaves it behind the ')'. argStart is kept because argument types
  // carry no values, and integerLiteral has to go back to the tokens for lengths and scales.
  std::optional<ResultColumnType> Function(const std::string& name, std::size_t& i) {
    std::size_t argStart = i;
    auto args = Arguments(i);
    auto arg = [&](std::size_t k) -> std::optional<ResultColumnType> { return k < args.size() ? args[k] : std::nullopt; };
    auto integerLiteral = [&](std::size_t k) -> int {
      // The k-th argument as a literal integer, or -1.
      std::size_t j = argStart + 1, n = 0;
      int depth = 0;
      for (; j < i; ++j) {
        if (Op(j, "(")) ++depth;
        if (Op(j, ")")) --depth;
        if (depth == 0 && Op(j, ",")) {
          ++n;
          continue;
        }
        if (n == k && tr_.t_[j].kind == K::Number && (Op(j + 1, ",") || Op(j + 1, ")"))) return std::atoi(tr_.t_[j].text.c_str());
      }
      return -1;
    };
    bool nullable = false;
    // An argument of unknown type counts as nullable, the cautious choice.
    for (const auto& a : args) nullable = nullable || !a || a->nullable;
    auto t = [&](HostColumnType type, bool n) -> std::optional<ResultColumnType> { return ResultColumnType{type, n, "", nullptr}; };
    if (name == "COUNT") return t(HostColumnType::Integer(), false);
    if (name == "SUM" || name == "AVG" || name == "MIN" || name == "MAX") {
      auto a = arg(0);
      if (!a) return std::nullopt;
      HostColumnType type = a->type;
      // Sums and averages of decimals keep the scale but take the greatest precision, since a
      // total can outgrow its column.
      if ((name == "SUM" || name == "AVG") && type.IsDecimal()) type = HostColumnType::Decimal(kMaxDecimalPrecision, type.scale);
      if (name == "SUM" && type.type == HostType::Smallint) type = HostColumnType::Integer();
      // Nullable even for a NOT NULL column, because these functions return null when there are no
      // rows.
      return t(type, true);
    }
    if (name == "COALESCE" || name == "VALUE" || name == "IFNULL" || name == "NULLIF" || name == "ABS" ||
        name == "ABSVAL" || name == "ROUND") {
      auto a = arg(0);
      if (!a) return std::nullopt;
      bool n = name == "NULLIF" || name == "ROUND";
      if (name == "COALESCE" || name == "VALUE" || name == "IFNULL") {
        n = true;
        // One argument that cannot be null is enough: COALESCE(A, 0) is not nullable. The type is
        // still that of the first argument.
        for (const auto& x : args) n = n && (!x || x->nullable);
      } else {
        n = n || a->nullable;
      }
      return t(a->type, n);
    }
    if (name == "DATE") return t(HostColumnType::Date(), nullable);
    if (name == "TIME") return t(HostColumnType::Time(), nullable);
    if (name == "TIMESTAMP") return t(HostColumnType::Timestamp(), nullable);
    static const std::set<std::string> integers = {"YEAR", "MONTH", "DAY", "DAYOFMONTH", "HOUR", "MINUTE", "SECOND",
                                                   "MICROSECOND", "DAYS", "DAYOFWEEK", "DAYOFYEAR", "QUARTER", "WEEK",
                                                   "LENGTH", "CHARACTER_LENGTH", "LOCATE", "POSSTR", "INTEGER", "INT"};
    if (integers.count(name)) return t(HostColumnType::Integer(), nullable);
    if (name == "SMALLINT") return t(HostColumnType::Smallint(), nullable);
    if (name == "MOD") {
      auto a = arg(0), b = arg(1);
      if (a && b) return Arithmetic(*a, *b, '+');
      return std::nullopt;
    }
    static const std::set<std::string> floats = {"ACOS", "ASIN", "ATAN", "ATAN2", "ATANH", "COS", "COSH", "SIN", "SINH",
                                                 "TAN", "TANH", "SQRT", "EXP", "LN", "LOG", "LOG10", "POWER",
                                                 "ANTILOG", "DOUBLE", "FLOAT", "REAL"};
    if (floats.count(name)) return t(HostColumnType::Float(8), nullable);
    if (name == "DECIMAL" || name == "DEC" || name == "ZONED") {
      // A missing precision comes back as -1 and turns into 15, a missing scale into 0, so
      // DECIMAL(X) is DECIMAL(15, 0).
      int p = integerLiteral(1), s = integerLiteral(2);
      if (p < 1) p = 15;
      if (s < 0) s = 0;
      if (p > kMaxDecimalPrecision || s > p) return std::nullopt;
      return t(name == "ZONED" ? HostColumnType::Numeric(p, s) : HostColumnType::Decimal(p, s), nullable);
    }
    if (name == "DIGITS") {
      auto a = arg(0);
      // One character per digit with no sign or point, so DECIMAL(7, 2) gives CHAR(7). Other
      // types, and an unknown argument, get 10.
      int n = a && a->type.IsDecimal() ? a->type.precision : a && a->type.type == HostType::Smallint ? 5 : 10;
      return t(HostColumnType::Char(n), nullable);
    }
    if (name == "HEX") {
      auto a = arg(0);
      // Two hex digits per character position, so a CHAR(8) argument gives VARCHAR(16).
      return t(HostColumnType::Varchar(std::min(kMaxVarcharLength, 2 * (a ? Length(*a) : 127))), nullable);
    }
    if (name == "SUBSTR" || name == "SUBSTRING") {
      auto a = arg(0);
      int n = integerLiteral(2);
      int len = n > 0 ? n : a ? Length(*a) : 254;
      return t(HostColumnType::Varchar(std::max(1, len)), nullable);
    }
    if (name == "CHAR" || name == "VARCHAR") {
      auto a = arg(0);
      // The second argument of CHAR can be a format such as ISO, so a length is read for VARCHAR
      // alone.
      int n = name == "VARCHAR" ? integerLiteral(1) : -1;
      if (a && a->type.type == HostType::Date) return t(HostColumnType::Char(10), nullable);
      if (a && a->type.type == HostType::Time) return t(HostColumnType::Char(8), nullable);
      if (a && a->type.type == HostType::Timestamp) return t(HostColumnType::Char(26), nullable);
      int len = n > 0 ? n : a ? Length(*a) : 254;
      return t(name == "CHAR" ? HostColumnType::Char(std::max(1, len)) : HostColumnType::Varchar(std::max(1, len)), nullable);
    }
    static const std::set<std::string> texts = {"STRIP", "TRIM", "LTRIM", "RTRIM", "TRANSLATE", "UPPER", "UCASE",
                                                "LOWER", "LCASE"};
    if (texts.count(name)) {
      auto a = arg(0);
      return t(HostColumnType::Varchar(a ? std::max(1, Length(*a)) : 254), nullable);
    }
    if (name == "CONCAT") {
      auto a = arg(0), b = arg(1);
      if (!a || !b) return std::nullopt;
      return t(HostColumnType::Varchar(std::min(kMaxVarcharLength, Length(*a) + Length(*b))), nullable);
    }
    return std::nullopt;
  }
  std::optional<ResultColumnType> Primary(std::size_t& i) {
    if (i >= end_) return std::nullopt;
    const SqlToken& tok = tr_.t_[i];
    switch (tok.kind) {
      case K::Number: {
        ++i;
        const std::string& n = tok.text;
        if (n.find_first_of("Ee") != std::string::npos) return ResultColumnType{HostColumnType::Float(8), false, "", nullptr};
        auto dot = n.find('.');
        if (dot == std::string::npos) {
          // Nine digits fit a 32-bit integer whatever they are; ten may not, so longer literals
          // become decimals with as many digits.
          if (n.size() <= 9) return ResultColumnType{HostColumnType::Integer(), false, "", nullptr};
          return ResultColumnType{HostColumnType::Decimal(std::min<int>(kMaxDecimalPrecision, static_cast<int>(n.size())), 0), false, "", nullptr};
        }
        // For 12.345 the size is 6 and the point is at 2, so the precision is 6 - 1 = 5 and the
        // scale 6 - 2 - 1 = 3.
        int p = std::max(1, static_cast<int>(n.size()) - 1), s = static_cast<int>(n.size() - dot - 1);
        if (p > kMaxDecimalPrecision) return ResultColumnType{HostColumnType::Float(8), false, "", nullptr};
        return ResultColumnType{HostColumnType::Decimal(p, s), false, "", nullptr};
      }
      case K::String:
        ++i;
        // Counts characters, not bytes, and gives an empty literal length 1.
        return ResultColumnType{HostColumnType::Varchar(std::max<int>(1, static_cast<int>(Utf8Length(tok.text)))), false, "", nullptr};
      case K::Hex:
        ++i;
        return ResultColumnType{HostColumnType::Varchar(std::max<int>(1, static_cast<int>(tok.text.size() / 2))), false, "", nullptr};
      case K::Parameter: ++i; return std::nullopt;
      case K::Operator:
        if (tok.text == "(") {
          // A scalar subquery is skipped as a whole and its type left unknown, as its tables are
          // not in topFrom_.
          if (Word(i + 1, "SELECT")) {
            i = SkipParens(i);
            return std::nullopt;
          }
          ++i;
          auto inner = Expression(i);
          if (Op(i, ")")) ++i;
          else i = end_;
          return inner;
        }
        ++i;
        return std::nullopt;
      case K::Delimited: return Column(i);
      case K::Identifier: break;
    }
    const std::string& w = tok.text;
    if (w == "USER" || w == "SERVER") {
      ++i;
      return ResultColumnType{HostColumnType::Varchar(18), false, "", nullptr};
    }
    if (w == "CURRENT" || w == "CURRENT_DATE" || w == "CURRENT_TIME" || w == "CURRENT_TIMESTAMP") {
      // CURRENT alone has seven characters and leaves this empty, so the register is read from the
      // next token, with or without parentheses.
      std::string reg = w.size() > 8 ? w.substr(8) : "";
      ++i;
      if (reg.empty()) {
        if (Op(i, "(")) ++i;
        reg = i < end_ ? tr_.t_[i].text : "";
        ++i;
        if (Op(i, ")")) ++i;
      }
      if (reg == "DATE") return ResultColumnType{HostColumnType::Date(), false, "", nullptr};
      if (reg == "TIME") return ResultColumnType{HostColumnType::Time(), false, "", nullptr};
      if (reg == "TIMESTAMP") return ResultColumnType{HostColumnType::Timestamp(), false, "", nullptr};
      if (reg == "TIMEZONE") return ResultColumnType{HostColumnType::Decimal(6, 0), false, "", nullptr};
      return ResultColumnType{HostColumnType::Varchar(18), false, "", nullptr};
    }
    if (w == "NULL") {
      ++i;
      return std::nullopt;
    }
    if (w == "CASE") {
      std::size_t j = i + 1;
      // Counts CASE expressions nested in this one, so that their THEN, ELSE and END are not taken
      // for its own.
      int depth = 0;
      std::optional<ResultColumnType> result;
      for (; j < end_; ++j) {
        if (Word(j, "CASE")) ++depth;
        if (Word(j, "END")) {
          if (depth == 0) break;
          --depth;
        }
        // The first branch with a known type decides: in CASE WHEN A = 1 THEN NULL ELSE 0 END the
        // NULL has none, so the 0 makes it INTEGER.
        if (depth == 0 && (Word(j, "THEN") || Word(j, "ELSE")) && !result) {
          // A copy, so that the scan with j still passes over the branch and counts the nested
          // CASE and END words in it.
          std::size_t k = j + 1;
          result = Expression(k);
        }
      }
      i = j + 1;
      // The other branches are not examined, and a CASE without ELSE can yield null, so the result
      // counts as nullable.
      if (result) result->nullable = true;
      return result;
    }
    if (w == "CAST" && Op(i + 1, "(")) {
      std::size_t close = SkipParens(i + 1);
      std::size_t j = i + 2;
      auto inner = Expression(j);
      std::optional<ResultColumnType> r;
      if (Word(j, "AS")) {
        std::string type;
        // Joins the tokens between AS and the closing parenthesis without blanks, giving Parse a
        // text such as DECIMAL(7,2).
        for (std::size_t k = j + 1; k + 1 < close; ++k) type += tr_.t_[k].text;
        if (auto parsed = HostColumnType::Parse(type)) r = ResultColumnType{*parsed, !inner || inner->nullable, "", nullptr};
      }
      i = close;
      return r;
    }
    if (w == "RRN" && Op(i + 1, "(")) {
      i = SkipParens(i + 1);
      return ResultColumnType{HostColumnType::Decimal(15, 0), false, "", nullptr};
    }
    if (Op(i + 1, "(") && !NotFunctions().count(w)) {
      ++i;
      return Function(w, i);
    }
    if (IsKeyword(tok)) {
      ++i;
      return std::nullopt;
    }
    return Column(i);
  }

  // Counts the typer's own nesting: each level is a frame on the serving thread's stack.
  class CNesting {
   public:
    explicit CNesting(std::size_t& depth) : depth_(depth) {
      // Throws before counting. The destructor does not run for an object whose constructor threw,
      // so the count stays balanced.
      if (depth_ >= kMaxNestingDepth) throw sqlcodes::TooComplex();
      ++depth_;
    }
    ~CNesting() { --depth_; }
    // A copy would count down a second time for a level counted once.
    CNesting(const CNesting&) = delete;
    CNesting& operator=(const CNesting&) = delete;

   private:
    std::size_t& depth_;
  };

  const CTranslator& tr_;
  std::size_t end_;
  std::size_t depth_ = 0;
};

// Adds the types in the order of the result columns, with an empty entry for an expression of
// unknown type so that later ones keep their positions. When a '*' cannot be expanded the number
// of columns is unknown too, and selectTypesComplete turns false.
void CTranslator::TypeSelectList(TranslatedStatement& st) {
  st.selectTypesComplete = !items_.empty();
  for (auto [b, e] : items_) {
    // '*' and 'X.*' expand to the columns of their files.
    if (e == b + 1 && IsOp(b, "*")) {
      if (topFrom_.empty()) st.selectTypesComplete = false;
      for (const auto& [exposed, file] : topFrom_)
        for (const auto& c : file->columns) st.selectTypes.push_back(ResultColumnType{c.type, c.nullable || outerJoin_, c.name, &c});
      continue;
    }
    if (e >= b + 3 && IsOp(e - 1, "*") && IsOp(e - 2, ".")) {
      // The part just before the '*', so QIWS.CUSTORD.* is looked up as CUSTORD.
      std::string q = t_[e - 3].text;
      bool found = false;
      for (const auto& [exposed, file] : topFrom_) {
        if (exposed != q && file->name != q) continue;
        found = true;
        for (const auto& c : file->columns) st.selectTypes.push_back(ResultColumnType{c.type, c.nullable || outerJoin_, c.name, &c});
        break;
      }
      if (!found) st.selectTypesComplete = false;
      continue;
    }
    std::size_t end = e;
    std::string alias;
    if (e >= b + 2 && IsName(e - 1) && IsWord(e - 2, "AS")) {
      alias = t_[e - 1].text;
      end = e - 2;
    } else if (e >= b + 2 && IsName(e - 1) && !IsOp(e - 2, ".") && !IsOp(e - 2, "(") && !IsOp(e - 2, ",") &&
               !(At(e - 2)->kind == K::Operator && At(e - 2)->text != ")") &&
               !(At(e - 2)->kind == K::Identifier && (IsKeyword(*At(e - 2)) || At(e - 2)->text == "CONCAT"))) {
      // An alias without AS is a last name that does not continue an expression: PRICE TOTAL and
      // (A + B) TOTAL have one, A + B and T.PRICE do not.
      alias = t_[e - 1].text;
      end = e - 1;
    }
    CTyper typer(*this, end);
    std::size_t i = b;
    auto type = typer.Expression(i);
    // Tokens left unread mean that the expression goes beyond what CTyper knows, such as a
    // comparison, and the type of its first part would mislead.
    if (i != end) type.reset();
    if (type) {
      if (!alias.empty()) type->name = alias;
    }
    st.selectTypes.push_back(type);
  }
}

}  // namespace

// Splits the text into tokens, with comments and blanks dropped. The order of the tests matters:
// comments come before the operators - and /, and hex literals before identifiers.
std::vector<SqlToken> TokenizeHostSql(std::string_view s) {
  std::vector<SqlToken> out;
  std::size_t i = 0;
  // Quotes up to 18 characters from the offending place as the message token.
  auto syntax = [&](std::size_t at) {
    return sqlcodes::Syntax(std::string(s.substr(at, std::min<std::size_t>(s.size() - at, 18))));
  };
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      auto end = s.find("*/", i + 2);
      if (end == std::string_view::npos) throw syntax(i);
      i = end + 2;
      continue;
    }
    if (c == '\'' || c == '"') {
      std::size_t start = i++;
      std::string text;
      for (;;) {
        if (i >= s.size()) throw syntax(start);
        if (s[i] == static_cast<char>(c)) {
          // A doubled quote stands for one in the text and does not end it: 'it''s' yields it's.
          if (i + 1 < s.size() && s[i + 1] == static_cast<char>(c)) {
            text.push_back(static_cast<char>(c));
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text.push_back(s[i++]);
      }
      // A delimited name needs 1 to 128 bytes, whereas an empty string literal is fine.
      if (c == '"' && (text.empty() || text.size() > 128)) throw syntax(start);
      out.push_back({c == '\'' ? K::String : K::Delimited, text});
      continue;
    }
    // Applies only when the quote follows directly; otherwise X is an ordinary name.
    if ((c == 'X' || c == 'x') && i + 1 < s.size() && s[i + 1] == '\'') {
      std::size_t start = i;
      auto end = s.find('\'', i + 2);
      if (end == std::string_view::npos) throw syntax(start);
      std::string hex(s.substr(i + 2, end - i - 2));
      if (hex.size() % 2) throw syntax(start);
      for (char& h : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(h))) throw syntax(start);
        h = platform::AsciiUpper(h);
      }
      out.push_back({K::Hex, hex});
      i = end + 1;
      continue;
    }
    // A point starts a number only before a digit, as in .5; elsewhere it separates qualifiers.
    if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      std::size_t start = i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      }
      if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t e = i + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        // The E is taken only if digits follow it. In 12E it stays behind, and the check below
        // refuses the text.
        if (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) {
          i = e;
          while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
      }
      // Without this, 12AB would split into the number 12 and the name AB, which could pass as an
      // alias.
      if (i < s.size() && IdentChar(static_cast<unsigned char>(s[i]))) throw syntax(start);
      out.push_back({K::Number, std::string(s.substr(start, i - start))});
      continue;
    }
    if (IdentStart(c)) {
      std::size_t start = i;
      while (i < s.size() && IdentChar(static_cast<unsigned char>(s[i]))) ++i;
      std::string word(s.substr(start, i - start));
      // Undelimited words become upper case, which the keyword and function tables rely on;
      // delimited names keep their case.
      platform::AsciiUpperInPlace(word);
      out.push_back({K::Identifier, word});
      continue;
    }
    if (c == '?') {
      out.push_back({K::Parameter, "?"});
      ++i;
      continue;
    }
    // Tried before single characters, or <= would come out as two operators.
    static const char* kTwo[] = {"<>", "<=", ">=", "!=", "^=", "||", "**", "!<", "!>"};
    bool matched = false;
    for (const char* op : kTwo) {
      if (s.substr(i, 2) == op) {
        out.push_back({K::Operator, op});
        i += 2;
        matched = true;
        break;
      }
    }
    if (matched) continue;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xAC) {  // the not sign
      std::string op = "\xC2\xAC";
      i += 2;
      if (i < s.size() && (s[i] == '=' || s[i] == '<' || s[i] == '>')) op.push_back(s[i++]);
      out.push_back({K::Operator, op});
      continue;
    }
    if (std::string_view("(),.+-*/=<>;|").find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back({K::Operator, std::string(1, static_cast<char>(c))});
      ++i;
      continue;
    }
    // Whatever no rule takes ends here, such as a lone ! or ^.
    throw syntax(i);
  }
  return out;
}

// The result holds pointers to files and columns owned by db, so it must not be used after they
// are gone. Errors from the tokenizer and the translator pass through to the caller.
TranslatedStatement TranslateHostSql(std::string_view text, const SessionNames& names, const CHostDatabase& db) {
  CTranslator translator(TokenizeHostSql(text), names, db);
  return translator.Run();
}

}  // namespace testhost
