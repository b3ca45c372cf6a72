/*
 * Turns the parser's calls into items of the translation program, or into text of a function
 * argument while one is being collected. Nesting counters shared through the buffer's levels steer
 * each call: suppression drops text, argument collection sends it to the value stack, and the
 * select list, FROM and clause counters change how names and brackets are written. List separators
 * are only noted, and written just before the next output. A rebuilt function pops its collected
 * arguments from the stack and emits one replacement text, so each Begin call needs its End call
 * before the text meant for the outer level.
 */
#include "driver/sql/SqlEmitter.h"

#include <charconv>
#include <optional>

#include "driver/sql/TranslationBuffer.h"
#include "driver/sql/TranslationContext.h"
#include "platform/AsciiText.h"

using platform::AsciiUpperCopy;

namespace {

// The database text up to its first ',' or '.' (the whole text when it holds neither or starts
// with one), followed by '.'.
std::string MakeDefaultLibrary(std::string_view database) {
  std::size_t cut = database.find_first_of(",.");
  // "LIB1,LIB2" gives "LIB1.", while a text that starts with a comma is kept whole. The result
  // always ends in '.', which EmitQualifiedName may later turn into '/'.
  if (cut == 0 || cut == std::string_view::npos) {
    cut = database.size();
  }
  std::string library(database.substr(0, cut));
  library.push_back('.');
  return library;
}

// The part of a name after its first '.', or the whole name.
std::string_view PartAfterFirstDot(std::string_view name) {
  std::size_t dot = name.find('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

// REPEAT's count when the collected text is an integer.
std::optional<long long> ParseCount(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // At most 18 characters are left, so the value stays well inside long long and the negation
  // below cannot overflow. A sign alone leaves an empty text and is no count.
  if (text.empty() || text.size() > 18) {
    return std::nullopt;
  }
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// A collected argument as an operand: in parentheses when it has an operator of its own at its
// top level (outside parentheses and literals), so that the rebuilt text keeps its meaning.
std::string Operand(const std::string& argument) {
  int depth = 0;
  bool quoted = false;
  bool compound = false;
  for (std::size_t i = 0; i < argument.size() && !compound; ++i) {
    char c = argument[i];
    if (c == '\'') {
      // A doubled quote inside a literal flips this twice, so the scan is still within the literal
      // after it.
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (depth == 0 &&
               (c == '+' || c == '-' || c == '*' || c == '/' || argument.compare(i, 8, " CONCAT ") == 0)) {
      // A + 1 becomes (A + 1), and a sign counts too, so -5 becomes (-5). SUBSTR (A, 1 + 2) stays
      // as it is, since its operator lies inside parentheses.
      compound = true;
    }
  }
  return compound ? "(" + argument + ")" : argument;
}

}  // namespace

CSqlEmitter::CSqlEmitter(CTranslationContext& ctx, CTranslationBuffer& buffer, bool resolvesDownloads)
    : ctx_(ctx),
      buffer_(buffer),
      defaultLibrary_(MakeDefaultLibrary(ctx.GetDatabaseText())),
      resolvesDownloads_(resolvesDownloads) {}

TranslationLevels& CSqlEmitter::Levels() { return buffer_.Levels(); }
const TranslationLevels& CSqlEmitter::Levels() const { return buffer_.Levels(); }

// Goes straight into the program, past the tests for suppression and argument collection. An item
// that the buffer will not take is reported as a syntax error.
void CSqlEmitter::WriteItem(GeneratorAction action) {
  if (!buffer_.WriteItem(action)) {
    ReportSyntaxError();
  }
}

void CSqlEmitter::WriteText(GeneratorAction action, std::string_view text, bool upperCase) {
  if (!buffer_.WriteTextItem(action, text, upperCase)) {
    ReportSyntaxError();
  }
}

// ---- Text ----

void CSqlEmitter::WritePendingSeparator() {
  TranslationLevels& levels = Levels();
  // While text is suppressed the separator stays pending, so a dropped item leaves no comma of its
  // own.
  if (levels.separatorPending <= 0 || levels.suppress > 0) {
    return;
  }
  --levels.separatorPending;
  if (levels.argumentCollect > 0) {
    // Inside an argument a separator is plain text, because the argument becomes part of a rebuilt
    // function.
    buffer_.AppendValueText(", ");
    return;
  }
  if (levels.selectItemPending && levels.selectList > 0) {
    // The mark is set before the separator is written, so the range of a later select item starts
    // with its separator.
    buffer_.AddSelectItemMark(buffer_.ProgramSize());
  }
  levels.selectItemPending = false;
  WriteItem(GeneratorAction::kSeparator);
}

void CSqlEmitter::EmitActionText(GeneratorAction action, std::string_view text) {
  if (text.empty() || Levels().suppress > 0) {
    return;
  }
  // A text that starts with a quote is a literal and keeps its case; any other text is put in
  // capitals.
  WriteUpperCased(action, text, text.front() != '\'');
}

void CSqlEmitter::WriteUpperCased(GeneratorAction action, std::string_view text, bool upper) {
  WritePendingSeparator();
  if (Levels().argumentCollect > 0) {
    if (upper) {
      buffer_.AppendValueText(AsciiUpperCopy(text));
    } else {
      buffer_.AppendValueText(text);
    }
    return;
  }
  WriteText(action, text, upper);
}

void CSqlEmitter::Emit(std::string_view text) { EmitActionText(GeneratorAction::kText, text); }

// Takes text whose case is already settled. Rebuilt text can mix keywords and literals, as in
// SUBSTR ('abc', 1), so the first character could not tell whether to upper-case it.
void CSqlEmitter::EmitCollected(std::string_view text) {
  if (text.empty() || Levels().suppress > 0) {
    return;
  }
  WritePendingSeparator();
  if (Levels().argumentCollect > 0) {
    buffer_.AppendValueText(text);
    return;
  }
  WriteText(GeneratorAction::kText, text, false);
}

void CSqlEmitter::EmitNumber(std::uint32_t value) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  Emit(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// Capitals are made here because EmitCollected makes none: 1e5 is written as 1E5.
void CSqlEmitter::EmitNumberToken(std::string_view tokenText) { EmitCollected(AsciiUpperCopy(tokenText)); }

// ---- Names ----

void CSqlEmitter::EmitTableName(std::string_view name) {
  TranslationLevels& levels = Levels();
  // Most names are written in capitals already: they are used as they stand.
  std::string copy;
  std::string_view upper = name;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') {
      copy = AsciiUpperCopy(name);
      upper = copy;
      break;
    }
  }
  // A subclause inside FROM raises the clause level, and names there are treated as plain names,
  // not as tables of the list.
  const bool inFromList = levels.fromClause > 0 && levels.clause == 0;
  // (A name never holds a ',': the lexer ends a name there.)
  if ((levels.selectList > 0 || inFromList) && PartAfterFirstDot(upper).size() > 10) {
    // Only the part after the first dot is measured: LIB.CUSTOMER has 8 characters and passes,
    // CUSTOMER_ORDERS has 15 and takes the statement off the transfer path.
    RequireDrdaPath();
  }
  if (!inFromList) {
    if (levels.suppress == 0) {
      WriteUpperCased(GeneratorAction::kNameText, upper, false);
    }
    return;
  }
  if (levels.correlationName > 0) {
    // The removal has to come before the AddTableAlias below, which then records the correlation
    // name.
    buffer_.RemoveTableAliases();
    if (levels.suppress == 0) {
      WriteText(GeneratorAction::kCorrelationText, upper, false);
    }
  } else {
    // A table without a qualifier of its own gets the default library, so that the host does not
    // have to choose one.
    if (!levels.qualifierEmitted) {
      EmitCollectionQualifier(defaultLibrary_);
    }
    if (levels.suppress == 0) {
      WriteUpperCased(GeneratorAction::kText, upper, false);
    }
  }
  // Recorded even when the text is suppressed, since later column qualifiers may still refer to
  // this name.
  buffer_.AddTableAlias(upper);
  // Reset for the next table in the list; otherwise that table would go without the default
  // library.
  levels.qualifierEmitted = false;
}

std::string CSqlEmitter::ResolveCollectionQualifier(std::string_view qualifier) const {
  std::string upper = AsciiUpperCopy(qualifier);
  std::string user = AsciiUpperCopy(ctx_.GetUserId());
  user.push_back('.');
  // The qualifier arrives with its '.', hence the one added to the user name. For user USER1 and
  // opened database "LIB1,LIB2", the qualifier user1. becomes LIB1. and any other qualifier is
  // only put in capitals.
  if (upper == user) {
    std::string_view opened = ctx_.GetOpenedDatabaseText();
    // Without a delimiter find_first_of answers npos, and std::min then keeps the whole text.
    upper.assign(opened.substr(0, std::min(opened.size(), opened.find_first_of(",./"))));
    upper.push_back('.');
  }
  return upper;
}

void CSqlEmitter::EmitCollectionQualifier(std::string_view qualifier) {
  TranslationLevels& levels = Levels();
  if (levels.selectList == 0 && levels.clause == 0 && levels.suppress == 0) {
    std::string resolved = ResolveCollectionQualifier(qualifier);
    if (levels.argumentCollect > 0) {
      buffer_.AppendValueText(resolved);
    } else {
      WriteText(GeneratorAction::kCollectionQualifier, resolved, false);
    }
  }
  // Set even when nothing was written, so that EmitTableName does not put the default library in
  // front of a name that had a qualifier.
  levels.qualifierEmitted = true;
}

void CSqlEmitter::EmitColumnQualifier(std::string_view qualifier) {
  if (Levels().suppress > 0) {
    return;
  }
  WritePendingSeparator();
  if (Levels().argumentCollect > 0) {
    buffer_.AppendValueText(AsciiUpperCopy(qualifier));
  } else {
    // IsJoinPredicate looks for this kind of item on both sides of an equals sign, so a qualifier
    // written as plain text would hide a join from the select rewrite.
    WriteText(GeneratorAction::kAliasedName, qualifier, true);
  }
}

void CSqlEmitter::EmitQualifiedName(std::string_view owner, bool hasOwner, std::string_view name) {
  if (Levels().suppress > 0) {
    return;
  }
  std::string qualified(hasOwner ? owner : std::string_view(defaultLibrary_));
  // The remote SQL path separates library and object by a slash: LIB. and proc give LIB/PROC there
  // and LIB.PROC elsewhere. An owner must bring its own '.', and only the name is put in capitals.
  if (!qualified.empty() && qualified.back() == '.' && ctx_.GetConnectionAccessPath() == access_path::kRemoteSql) {
    qualified.back() = '/';
  }
  qualified.append(AsciiUpperCopy(name));
  WritePendingSeparator();
  if (Levels().argumentCollect > 0) {
    buffer_.AppendValueText(qualified);
    return;
  }
  WriteItem(GeneratorAction::kQualifiedNameMark);
  WriteText(GeneratorAction::kText, qualified, false);
}

void CSqlEmitter::EmitLibraryQualifiedName(std::string_view name) {
  EmitCollectionQualifier(defaultLibrary_);
  Emit(name);
}

void CSqlEmitter::EmitRepeatLastText() {
  if (Levels().suppress == 0) {
    WriteItem(GeneratorAction::kRepeatLastText);
  }
}

// ---- Items ----

void CSqlEmitter::EmitParameterMarker() {
  // A marker inside a dropped or rebuilt argument cannot keep its place among the others.
  if (Levels().suppress > 0 || Levels().argumentCollect > 0) {
    ReportSyntaxError();
  }
  ctx_.SetParameterMarkerCount(ctx_.GetParameterMarkerCount() + 1);
  WritePendingSeparator();
  WriteItem(GeneratorAction::kParameter);
}

// AND, OR and the equals sign are items of their own because FindNextConnective splits a clause at
// the first two and IsJoinPredicate matches the third. An unknown code writes nothing.
void CSqlEmitter::EmitPredicateOperator(int code) {
  switch (code) {
    case 1: WriteItem(GeneratorAction::kAnd); break;
    case 2: WriteItem(GeneratorAction::kOr); break;
    case 3: Emit(" NOT "); break;
    case 4: WriteItem(GeneratorAction::kEquals); break;
    case 5: WriteItem(GeneratorAction::kNotEquals); break;
    case 6: Emit(" > "); break;
    case 7: Emit(" >= "); break;
    case 8: Emit(" < "); break;
    case 9: Emit(" <= "); break;
    case 10: Emit(" BETWEEN "); break;
    case 11: Emit(" LIKE "); break;
    case 12: Emit(" IN "); break;
    case 13: Emit(" EXISTS "); break;
    default: break;
  }
}

void CSqlEmitter::EmitParenthesis(int which) {
  const TranslationLevels& levels = Levels();
  // Inside a clause brackets become items, which lets the select rewrite pair them and remove or
  // add them. In a collected argument, or outside a clause, they are plain text.
  if (levels.clause > 0 && levels.argumentCollect == 0) {
    if (levels.suppress > 0) {
      return;
    }
    if (which == 1) {
      WritePendingSeparator();
      if (!buffer_.WriteBracketItem(GeneratorAction::kOpenBracket, 1)) {
        ReportSyntaxError();
      }
    } else if (!buffer_.WriteBracketItem(GeneratorAction::kCloseBracket, 1)) {
      ReportSyntaxError();
    }
    return;
  }
  Emit(which == 1 ? " (" : ") ");
}

void CSqlEmitter::EmitIsNotNull() { WriteItem(GeneratorAction::kIsNotNull); }

void CSqlEmitter::EmitSortColumnNumber(std::uint32_t columnNumber) {
  WritePendingSeparator();
  buffer_.NoteColumnNumberItem();
  if (!buffer_.WriteColumnNumberItem(columnNumber)) {
    ReportSyntaxError();
  }
}

void CSqlEmitter::EmitCreateTable() { WriteItem(GeneratorAction::kCreateTable); }
void CSqlEmitter::EmitCloseParen() { WriteItem(GeneratorAction::kCloseParen); }
void CSqlEmitter::EmitDropTable() { WriteItem(GeneratorAction::kDropTable); }
void CSqlEmitter::EmitBeginList() { WriteItem(GeneratorAction::kBeginList); }
void CSqlEmitter::EmitEndList() { WriteItem(GeneratorAction::kEndList); }

void CSqlEmitter::EmitCurrentOfCursor(std::string_view cursorName) {
  Emit(" CURRENT OF ");
  int section = ctx_.GetHostSectionOfCursor(AsciiUpperCopy(cursorName));
  if (section != 0) {
    // The host knows a cursor by its section, not by the application's name: section 3 is written
    // as CUR3.
    Emit("CUR" + std::to_string(section));
  }
}

// ---- Escapes ----

namespace {

// Replaces the characters at the given 1-based positions of the literal's content (the text
// between its quotes) when the content is longer than the position minus one.
std::string ReplaceContentCharacters(std::string_view literal,
                                     std::initializer_list<std::pair<std::size_t, char>> edits) {
  std::string text(literal);
  if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') {
    return text;
  }
  const std::size_t contentLength = text.size() - 2;
  for (auto [position, replacement] : edits) {
    // The opening quote is at index 0, so content position n is also text index n. A short literal
    // takes only the edits that fall inside it.
    if (contentLength >= position) {
      text[position] = replacement;  // content position n is text index n
    }
  }
  return text;
}

}  // namespace

// {t 'hh:mm:ss'} is written 'hh.mm.ss'.
void CSqlEmitter::EmitTimeEscape(std::string_view literal) {
  // '10:20:30' has its colons at 3 and 6 and becomes '10.20.30'; '10:20' has five characters, so
  // only the first edit applies.
  Emit(ReplaceContentCharacters(literal, {{3, '.'}, {6, '.'}}));
}

// {ts 'yyyy-mm-dd hh:mm:ss.f'} is written 'yyyy-mm-dd-hh.mm.ss.f'.
void CSqlEmitter::EmitTimestampEscape(std::string_view literal) {
  // Position 11 is the blank between date and time, 14 and 17 are the colons: '2024-03-05
  // 10:20:30' becomes '2024-03-05-10.20.30'.
  Emit(ReplaceContentCharacters(literal, {{11, '-'}, {14, '.'}, {17, '.'}}));
}

// ---- Rebuilt functions ----

std::string CSqlEmitter::PopValue() {
  std::string text;
  buffer_.PopValueText(text);
  return text;
}

// INSERT(x, s, n, y): the first s-1 characters of x, then y, then x from position s+n on.
void CSqlEmitter::EmitInsertFunction() {
  // The arguments come off the stack last one first, so these lines must keep their order. x needs
  // no Operand, as it stands only between commas or parentheses.
  const std::string y = Operand(PopValue());
  const std::string n = Operand(PopValue());
  const std::string s = Operand(PopValue());
  const std::string x = PopValue();
  // For INSERT('ABCDE', 2, 3, 'X') this gives 'A', 'X' and the rest from MIN (5, 6) = 5, which is
  // 'E': together AXE. MIN keeps the start at most one past the end of x.
  EmitCollected("SUBSTR (" + x + ", 1, " + s + " - 1) CONCAT " + y + " CONCAT SUBSTR(" + x + ", MIN (" + s + " + " + n +
                ", LENGTH (" + x + ") + 1))");
}

// RIGHT(x, n): the last n characters of x.
void CSqlEmitter::EmitRightFunction() {
  // Operand keeps the subtraction right: for n = A - 1 the text reads LENGTH (x) - (A - 1) + 1.
  const std::string n = Operand(PopValue());
  const std::string x = PopValue();
  // RIGHT('ABCDE', 2) starts at 5 - 2 + 1 = 4 and takes 2 characters, DE.
  EmitCollected(" SUBSTR (" + x + " , LENGTH (" + x + " ) - " + n + " + 1, " + n + ") ");
}

// REPEAT(x, n): x written n times with CONCAT between, bounded by the longest host text.
void CSqlEmitter::EmitRepeatFunction() {
  const std::string n = PopValue();
  const std::string x = PopValue();
  std::optional<long long> count = ParseCount(n);
  // A count that is an expression is not known yet, so the host's own REPEAT is left to work it
  // out.
  if (!count) {
    EmitCollected(" REPEAT (" + x + ", " + n + ") ");
    return;
  }
  if (*count <= 0) {
    EmitCollected(" '' ");
    return;
  }
  static constexpr std::string_view kConcat = " CONCAT ";
  // An upper estimate, made before anything is built: each copy counts x, two parentheses and one
  // CONCAT, plus a blank at each end. For 'ab' (4 characters with quotes) three times it is 3 * (4
  // + 2 + 8) + 2 = 44.
  const unsigned long long size = static_cast<unsigned long long>(*count) * (x.size() + 2 + kConcat.size()) + 2;
  if (size > CTranslationBuffer::kMaxOutputBytes) {
    ReportSyntaxError();
  }
  const std::string operand = Operand(x);
  std::string text;
  text.reserve(static_cast<std::size_t>(size) + 2);
  text.push_back(' ');
  text.append(operand);
  // Starts at 1 because the first copy is already in the text, so n copies get n - 1 CONCATs.
  for (long long i = 1; i < *count; ++i) {
    text.append(kConcat);
    text.append(operand);
  }
  text.push_back(' ');
  EmitCollected(text);
}

namespace {

// The first day of d's year, as the 7-character date string 'yyyyddd'.
std::string FirstDayOfYear(const std::string& d) { return "STRIP (DIGITS (YEAR (" + d + ")),L,'0') CONCAT '001'"; }

}  // namespace

void CSqlEmitter::EmitDayOfYearFunction() {
  const std::string d = PopValue();
  // The day numbers of d and of 1 January are subtracted, and the 1 makes January 1 day 1: 5 March
  // 2024 gives 64 + 1 = 65.
  EmitCollected(" DAYS (" + d + " ) - DAYS (" + FirstDayOfYear(d) + ") + 1 ");
}

// WEEK(d): week 1 holds January 1, weeks begin on Sunday. With j the first day of the year,
// (days from j to d + the weekday of j counted from Sunday = 0) / 7 + 1.
void CSqlEmitter::EmitWeekFunction() {
  const std::string d = PopValue();
  const std::string j = FirstDayOfYear(d);
  // 1 January 2024 is a Monday, weekday 1. Saturday the 6th gives (5 + 1) / 7 + 1 = 1, and Sunday
  // the 7th gives (6 + 1) / 7 + 1 = 2.
  EmitCollected(" INTEGER ((DAYS (" + d + ") - DAYS (" + j + ") + MOD (DAYS (" + j + "),7))/7)+1 ");
}

// ---- Context ----

void CSqlEmitter::BeginSelectList() {
  ++Levels().selectList;
  buffer_.BeginSelectItemMarks();
  // The first item has no separator to open its mark, so it is opened here; later items get theirs
  // in WritePendingSeparator.
  buffer_.AddSelectItemMark(buffer_.ProgramSize());
}

void CSqlEmitter::EndSelectList() {
  // Closes the mark of the last item, which no separator follows.
  buffer_.CloseSelectItemMark(buffer_.ProgramSize());
  TranslationLevels& levels = Levels();
  if (levels.selectList > 0) {
    --levels.selectList;
  }
  levels.selectItemPending = false;
}

void CSqlEmitter::BeginFromClause() {
  ++Levels().fromClause;
  Levels().qualifierEmitted = false;
}

void CSqlEmitter::EndFromClause() {
  TranslationLevels& levels = Levels();
  if (levels.fromClause > 0) {
    --levels.fromClause;
  }
  levels.qualifierEmitted = false;
}

void CSqlEmitter::BeginClause() {
  ++Levels().clause;
  // OptimizeSelect searches the program for the first such item to find the clause that it
  // rewrites.
  WriteItem(GeneratorAction::kClauseBegin);
}

void CSqlEmitter::EndClause() {
  // Without an open clause nothing is written, so each end item has its begin item.
  if (Levels().clause > 0) {
    --Levels().clause;
    WriteItem(GeneratorAction::kClauseEnd);
  }
}

void CSqlEmitter::BeginCorrelationName() { ++Levels().correlationName; }

void CSqlEmitter::EndCorrelationName() {
  if (Levels().correlationName > 0) {
    --Levels().correlationName;
  }
}

// From here text goes to the top value, so BeginArgument has to push one first. The matching
// EndArguments belongs before the rebuilt function is emitted; if an outer function is still
// collecting, the rebuilt text then lands in its argument.
void CSqlEmitter::BeginArguments() { ++Levels().argumentCollect; }

void CSqlEmitter::EndArguments() {
  if (Levels().argumentCollect > 0) {
    --Levels().argumentCollect;
  }
}

void CSqlEmitter::BeginArgument() { buffer_.PushValue(); }
void CSqlEmitter::EndArgument() { buffer_.CloseTopValue(); }

// A count and not a flag, so that the end of an inner suppressed part does not switch output on
// again inside an outer one.
void CSqlEmitter::BeginSuppress() { ++Levels().suppress; }

void CSqlEmitter::EndSuppress() {
  if (Levels().suppress > 0) {
    --Levels().suppress;
  }
}

void CSqlEmitter::MarkListSeparator() { ++Levels().separatorPending; }

void CSqlEmitter::MarkSelectListSeparator() {
  ++Levels().separatorPending;
  buffer_.CloseSelectItemMark(buffer_.ProgramSize());
  Levels().selectItemPending = true;
}

bool CSqlEmitter::CurrentIsInSelectList() const { return Levels().selectList > 0; }
bool CSqlEmitter::CurrentIsInClause() const { return Levels().clause > 0; }

// ---- Path and kinds ----

void CSqlEmitter::RequireDrdaPath() {
  SQLSMALLINT choice = ctx_.GetAutomaticAccessPath();
  // Any other choice is left as it stands; only the automatic and transfer choices are moved to
  // DRDA.
  if (choice == access_path::kAutomatic || choice == access_path::kTransfer) {
    ctx_.SetAutomaticAccessPath(access_path::kDrda);
  }
}

bool CSqlEmitter::IsTransferPathAllowed() const {
  // Asks for the path set on the connection, not for the automatic choice that RequireDrdaPath
  // changes.
  SQLSMALLINT path = ctx_.GetConnectionAccessPath();
  return path == access_path::kAutomatic || path == access_path::kTransfer;
}

void CSqlEmitter::SetStatementKind(SQLSMALLINT kind) {
  SQLSMALLINT current = ctx_.GetStatementKind();
  // The first kind stays, except that 1 is provisional: 1 followed by 5 ends as 5, while 5
  // followed by 1 stays 5.
  if (current == 0 || (current == 1 && kind != 0 && kind != 1)) {
    ctx_.SetStatementKind(kind);
  }
}

void CSqlEmitter::SetExtensionKind(SQLSMALLINT kind) { ctx_.SetExtensionKind(kind); }

void CSqlEmitter::NoteDownloadCall() {
  if (resolvesDownloads_) {
    buffer_.MarkDownloadCall();
  }
}
