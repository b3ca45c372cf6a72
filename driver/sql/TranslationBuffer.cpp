/*
 * Keeps a translated statement as a byte program of action items and turns it into SQL text for
 * the access path in force. During the parse the write functions append items, while the value
 * stack, the alias map and the select-item marks collect what the parse and the replay need. A
 * replay frees the old output, walks the items in order, dispatches the non-text ones through a
 * table indexed by action id and appends to one NUL-terminated block. Choices that depend on path,
 * statement kind or parameter values are made during replay, so one program can be replayed again
 * under other conditions.
 */
#include "driver/sql/TranslationBuffer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "driver/base/StringTable.h"
#include "driver/sql/DownloadCall.h"
#include "driver/sql/TranslationContext.h"
#include "platform/AsciiText.h"

namespace {

bool IsModifyingKind(SQLSMALLINT kind) { return (kind >= 2 && kind <= 14) || (kind >= 30 && kind <= 32); }

// On these two paths correlation names, commas in lists and column numbers are written as such; on
// the others the handlers below use generated aliases, blanks and repeated select items.
bool IsDrdaLikePath(SQLSMALLINT path) { return path == access_path::kDrda || path == access_path::kRemoteSql; }

// The text without the spaces at both ends (a tab is part of the text).
std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// Lives for one Replay call. Kind and paths are copied at the start, so all items of a replay are
// judged by the same values even if the context changes meanwhile.
struct CTranslationBuffer::ReplayState {
  CTranslationContext& ctx;
  SQLSMALLINT kind;
  SQLSMALLINT path;
  SQLSMALLINT configuredPath;
  bool forExecution = false;  // the text goes to the host with this replay's parameter values
  std::size_t position = 0;  // the item after the one being replayed
  int listNesting = 0;
  // An offset into the program, not into the output, so it stays valid when the output block
  // moves. A length of 0 means that there is nothing to repeat.
  std::size_t lastTextOffset = 0;
  std::size_t lastTextLength = 0;
  // Counts the column number items replayed so far and indexes columnNumberMarkSet_, which is
  // filled in writing order.
  std::size_t columnNumberOrdinal = 0;
};

// Indexed by the numeric value of GeneratorAction, so the order here has to follow the enum. The
// assertion in the constructor compares only the sizes; two swapped entries would still compile.
const CTranslationBuffer::ActionFunction CTranslationBuffer::kActions[] = {
    &CTranslationBuffer::DoNothing,              // kNone (never dispatched)
    &CTranslationBuffer::DoNothing,              // kProgramStart
    &CTranslationBuffer::DoText,                 // kText
    &CTranslationBuffer::DoText,                 // kNameText
    &CTranslationBuffer::DoNothing,              // kQualifiedNameMark
    &CTranslationBuffer::DoCollectionQualifier,  // kCollectionQualifier
    &CTranslationBuffer::DoAliasedName,          // kAliasedName
    &CTranslationBuffer::DoCorrelationText,      // kCorrelationText
    &CTranslationBuffer::DoRepeatLastText,       // kRepeatLastText
    &CTranslationBuffer::DoCreateTable,          // kCreateTable
    &CTranslationBuffer::DoCloseParen,           // kCloseParen
    &CTranslationBuffer::DoDropTable,            // kDropTable
    &CTranslationBuffer::DoNothing,              // kClauseBegin
    &CTranslationBuffer::DoNothing,              // kClauseEnd
    &CTranslationBuffer::DoBeginList,            // kBeginList
    &CTranslationBuffer::DoEndList,              // kEndList
    &CTranslationBuffer::DoOpenBracket,          // kOpenBracket
    &CTranslationBuffer::DoCloseBracket,         // kCloseBracket
    &CTranslationBuffer::DoSeparator,            // kSeparator
    &CTranslationBuffer::DoParameter,            // kParameter
    &CTranslationBuffer::DoAnd,                  // kAnd
    &CTranslationBuffer::DoOr,                   // kOr
    &CTranslationBuffer::DoEquals,               // kEquals
    &CTranslationBuffer::DoNotEquals,            // kNotEquals
    &CTranslationBuffer::DoIsNotNull,            // kIsNotNull
    &CTranslationBuffer::DoColumnNumber,         // kColumnNumber
};

CTranslationBuffer::CTranslationBuffer() {
  static_assert(std::size(kActions) == static_cast<std::size_t>(GeneratorAction::kCount),
                "one replay function per generator action");
}

// Doubles the capacity, from at least 1024, until `count` more bytes fit. With 1000 of 1024 bytes
// used and 2000 wanted, 2048 leaves 1048, which is too few, so 4096 is taken. The bytes move, so
// pointers into the program from before the call are no longer valid.
void CProgramBytes::Grow(std::size_t count) {
  std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 1024);
  while (capacity - size_ < count) {
    capacity *= 2;
  }
  auto larger = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) {
    std::memcpy(larger.get(), data_.get(), size_);
  }
  data_ = std::move(larger);
  capacity_ = capacity;
}

// ---- Replay ----

void CTranslationBuffer::ReplayProgram(CTranslationContext& ctx) { Replay(ctx, false); }

void CTranslationBuffer::Replay(CTranslationContext& ctx, bool forExecution) {
  ReplayState state{ctx, ctx.GetStatementKind(), ctx.GetAccessPath(), ctx.GetConfiguredAccessPath(), forExecution};
  // Freed before the completeness check, so that a refused replay does not leave the text of an
  // earlier one behind.
  FreeOutput();
  if (!complete_) {
    FailReplay(state, strings::kStateS1010, strings::kMsgFunctionSequenceError);
  }
  // Every replay starts with the first parameter, whoever calls it.
  parameterIndex_ = 0;
  ReplayItems(state, 0, program_.size(), false);
  if (!HasOutput()) {
    FailReplay(state, strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  }
  // A block can exist and still hold no text, because AppendOutput allocates even for an empty
  // piece.
  if (outputLength_ == 0) {
    FailReplay(state, strings::kStateS1090, strings::kMsgInvalidStringLength);
  }
  if (downloadCall_) {
    ResolveDownloadCall(ctx, *this);
  }
}

// Replays afresh instead of using existing output, because parameter values are written into the
// text itself. With forExecution set, a marker that needs a value and has none fails the replay
// instead of being printed as a question mark. The text is freed once the engine call returns.
void CTranslationBuffer::Run(CTranslationContext& ctx) {
  Replay(ctx, true);
  ctx.ExecuteOnEngine();
  FreeOutput();
}

// Replays the items whose bytes lie in [begin, end); both offsets must fall on item boundaries.
// `inSegment` is true when DoColumnNumber calls back in to write a select item in place of its
// number.
void CTranslationBuffer::ReplayItems(ReplayState& state, std::size_t begin, std::size_t end, bool inSegment) {
  std::span<const std::uint8_t> bytes = Program().first(end);
  const char* data = program_.data();
  std::size_t position = begin;
  while (position < end) {
    // Text items, most of every program, are read and written here without a dispatch.
    std::uint32_t id;
    std::uint16_t length;
    // Compares what is left rather than adding to `position`, so the header is read only when all
    // of it lies before `end`.
    if (end - position >= program::kActionSize + sizeof length) {
      // Copied rather than read through a pointer: a text of odd length leaves the next item
      // unaligned.
      std::memcpy(&id, data + position, sizeof id);
      if (id == static_cast<std::uint32_t>(GeneratorAction::kText) ||
          id == static_cast<std::uint32_t>(GeneratorAction::kNameText)) {
        std::memcpy(&length, data + position + sizeof id, sizeof length);
        const std::size_t text = position + program::kActionSize + sizeof length;
        if (end - text >= length) {
          AppendOutput(state, std::string_view(data + text, length));
          // The same bookkeeping as AppendCountedText, which this shortcut bypasses;
          // DoRepeatLastText depends on both.
          state.lastTextOffset = text;
          state.lastTextLength = length;
          position = text + length;
          continue;
        }
      }
    }
    auto item = program::ReadItem(bytes, position);
    if (!item) {
      FailReplay(state, strings::kStateS1000, strings::kMsgGeneralError);
    }
    // Set before the dispatch because handlers use it: NextItemIsNullParameter peeks at the item
    // found there, and DoColumnNumber saves and restores it around a nested replay.
    state.position = position + item->size;
    // A select item that stands for a number is written without separators. Skipping column
    // numbers as well keeps columnNumberOrdinal in step with the writing order and limits the
    // nesting to one level.
    if (!inSegment || (item->action != GeneratorAction::kSeparator && item->action != GeneratorAction::kColumnNumber)) {
      (this->*kActions[static_cast<std::size_t>(item->action)])(state, *item);
    }
    position = state.position;
  }
}

// Callers count on Fail not returning: ReplayItems, for one, uses the item right after reporting
// that there is none.
void CTranslationBuffer::FailReplay(ReplayState& state, int stateId, int messageId) {
  state.ctx.Diagnostics().Fail(stateId, messageId);
}

// Gives an empty string rather than null when there is no output. The pointer holds only until the
// output is freed or grows.
const char* CTranslationBuffer::GetOutputText() const { return block_ ? block_.get() : ""; }

void CTranslationBuffer::FreeOutput() {
  block_.reset();
  blockSize_ = 0;
  outputLength_ = 0;
}

// `bytes` includes the terminating NUL. The first block has at least kOutputGrowth bytes; later
// ones grow in steps of that size, so that many short appends seldom reallocate.
void CTranslationBuffer::ReserveOutput(std::size_t bytes) {
  if (!block_) {
    blockSize_ = std::max(bytes, kOutputGrowth);
    block_ = std::make_unique_for_overwrite<char[]>(blockSize_);
    block_[0] = '\0';
    outputLength_ = 0;
    return;
  }
  if (blockSize_ >= bytes) {
    return;
  }
  std::size_t size = blockSize_;
  while (size < bytes) {
    size += kOutputGrowth;
  }
  auto larger = std::make_unique_for_overwrite<char[]>(size);
  // The extra byte carries the terminator over, so the block is a valid C string before anything
  // more is appended.
  std::memcpy(larger.get(), block_.get(), outputLength_ + 1);
  block_ = std::move(larger);
  blockSize_ = size;
}

// Replaces the whole output. `text` must not point into the current block, which ReserveOutput may
// free before the copy is made.
void CTranslationBuffer::SetOutputText(std::string_view text) {
  ReserveOutput(text.size() + 1);
  std::memcpy(block_.get(), text.data(), text.size());
  block_[text.size()] = '\0';
  outputLength_ = text.size();
}

void CTranslationBuffer::AppendOutput(ReplayState& state, std::string_view text) {
  const std::size_t needed = outputLength_ + text.size();
  // Equality counts as full because the NUL needs a byte too: with 90 characters in a block of
  // 100, ten more make 100 and require 101.
  if (needed >= blockSize_ || needed > kMaxOutputBytes) {
    if (text.size() > kMaxOutputBytes - outputLength_) {
      FailReplay(state, strings::kStateS1001, strings::kMsgMemoryAllocationFailure);
    }
    ReserveOutput(needed + 1);
  }
  std::memcpy(block_.get() + outputLength_, text.data(), text.size());
  outputLength_ += text.size();
  block_[outputLength_] = '\0';
}

// Refuses an index outside 0 to count - 1 and leaves the current one as it was. DoParameter
// ignores the refusal, so with two markers the index goes 0, 1 and then stays at 1.
bool CTranslationBuffer::SetParameterIndex(const CTranslationContext& ctx, int index) {
  if (index < 0 || index >= ctx.GetParameterMarkerCount()) {
    return false;
  }
  parameterIndex_ = index;
  return true;
}

// With no markers counted, even index 0 is out of range and kNoParameter is returned.
int CTranslationBuffer::GetParameterIndex(const CTranslationContext& ctx) const {
  return parameterIndex_ < ctx.GetParameterMarkerCount() ? parameterIndex_ : kNoParameter;
}

// ---- Actions ----

void CTranslationBuffer::DoNothing(ReplayState&, const program::Item&) {}

void CTranslationBuffer::AppendCountedText(ReplayState& state, const program::Item& item) {
  AppendOutput(state, item.text);
  state.lastTextOffset = CountedTextOffset(item);
  state.lastTextLength = item.text.size();
}

std::size_t CTranslationBuffer::CountedTextOffset(const program::Item& item) const {
  // Valid only for an item read from this program, whose text is a view into its bytes.
  return static_cast<std::size_t>(item.text.data() - program_.data());
}

void CTranslationBuffer::DoText(ReplayState& state, const program::Item& item) { AppendCountedText(state, item); }

void CTranslationBuffer::DoCollectionQualifier(ReplayState& state, const program::Item& item) {
  // Decides between LIB/NAME and LIB.NAME. Kind 1, set for a SELECT, goes by the effective path,
  // the modifying kinds go by the configured path alone, and the remaining kinds take the slash
  // whatever the path.
  bool slash;
  if (state.kind == 1) {
    slash = state.path != access_path::kDrda;
  } else if (IsModifyingKind(state.kind)) {
    slash = state.configuredPath == access_path::kRemoteSql;
  } else {
    slash = true;
  }
  if (!slash) {
    AppendOutput(state, item.text);
    return;
  }
  // Only the first dot is replaced: "MYLIB." becomes "MYLIB/", and what follows the dot is copied
  // unchanged.
  std::size_t dot = item.text.find('.');
  if (dot == std::string_view::npos) {
    AppendOutput(state, item.text);
    return;
  }
  AppendOutput(state, item.text.substr(0, dot));
  AppendOutput(state, "/");
  AppendOutput(state, item.text.substr(dot + 1));
}

void CTranslationBuffer::DoAliasedName(ReplayState& state, const program::Item& item) {
  if (!IsDrdaLikePath(state.path)) {
    // The item's text is looked up with its trailing dot, the form AddTableAlias stores: "O." may
    // give "T1.". A qualifier that was not declared as an alias is written as it stands.
    if (const std::string* alias = LookupTableAlias(item.text)) {
      AppendOutput(state, *alias);
      return;
    }
  }
  AppendOutput(state, item.text);
}

void CTranslationBuffer::DoCorrelationText(ReplayState& state, const program::Item& item) {
  if (IsDrdaLikePath(state.path)) {
    AppendOutput(state, item.text);
  }
}

void CTranslationBuffer::DoRepeatLastText(ReplayState& state, const program::Item&) {
  // Repeats the last plain text or name after a blank. Output of other handlers, such as an alias
  // or a collection qualifier, does not count as the last text.
  if (IsDrdaLikePath(state.path) && state.lastTextLength > 0) {
    AppendOutput(state, " ");
    AppendOutput(state, std::string_view(program_.data() + state.lastTextOffset, state.lastTextLength));
  }
}

void CTranslationBuffer::DoCreateTable(ReplayState& state, const program::Item&) {
  AppendOutput(state, "CREATE TABLE ");
}

void CTranslationBuffer::DoCloseParen(ReplayState& state, const program::Item&) { AppendOutput(state, ")"); }

void CTranslationBuffer::DoDropTable(ReplayState& state, const program::Item&) { AppendOutput(state, "DROP TABLE "); }

void CTranslationBuffer::DoBeginList(ReplayState& state, const program::Item&) { ++state.listNesting; }

void CTranslationBuffer::DoEndList(ReplayState& state, const program::Item&) {
  // An end without a begin is ignored, so the nesting cannot drop below zero and upset later
  // lists.
  if (state.listNesting > 0) {
    --state.listNesting;
  }
}

void CTranslationBuffer::DoOpenBracket(ReplayState& state, const program::Item& item) {
  // The flag was fixed when the item was written; zero keeps the bracket in the program but out of
  // the text.
  if (item.bracketFlag != 0) {
    AppendOutput(state, " (");
  }
}

void CTranslationBuffer::DoCloseBracket(ReplayState& state, const program::Item& item) {
  if (item.bracketFlag != 0) {
    AppendOutput(state, ") ");
  }
}

void CTranslationBuffer::DoSeparator(ReplayState& state, const program::Item&) {
  // Inside a list on a path that is not DRDA-like, items are parted by a blank: "A B" instead of
  // "A, B". Outside lists the comma stays on every path.
  bool transferList = state.listNesting > 0 && !IsDrdaLikePath(state.path);
  AppendOutput(state, transferList ? " " : ", ");
}

void CTranslationBuffer::DoParameter(ReplayState& state, const program::Item&) {
  if (GetParameterIndex(state.ctx) == kNoParameter) {
    return;
  }
  const SQLSMALLINT kind = state.kind;
  // These kinds send the marker to the host as it is, and so does a SELECT off the transfer path.
  // Elsewhere the bound value is written as a literal.
  bool keepMarker =
      kind == 2 || kind == 3 || kind == 10 || kind == 15 || (kind == 1 && state.path != access_path::kTransfer);
  std::string literal;
  LiteralRefusal refusal;
  // For a kept marker kNoBinding is only a filler, as no value is asked for. That is why
  // keepMarker has to be tested before kNoBinding below; the other order would fail a kept marker
  // during execution.
  const LiteralResult result = keepMarker ? LiteralResult::kNoBinding : SubstituteParameter(state.ctx, literal, refusal);
  if (result == LiteralResult::kWritten) {
    AppendOutput(state, literal);
  } else if (keepMarker || !state.forExecution) {
    // A text that is shown or translated again, not run: the marker keeps its place.
    AppendOutput(state, " ? ");
  } else if (result == LiteralResult::kNoBinding) {
    FailReplay(state, strings::kState07001, strings::kMsgWrongNumberOfParameters);
  } else {
    FailReplay(state, refusal.stateId, refusal.messageId);
  }
  // Moves on only after the value was used, so a comparison handled just before this marker has
  // looked at the same parameter.
  SetParameterIndex(state.ctx, parameterIndex_ + 1);
}

void CTranslationBuffer::DoAnd(ReplayState& state, const program::Item&) { AppendOutput(state, " AND "); }

void CTranslationBuffer::DoOr(ReplayState& state, const program::Item&) { AppendOutput(state, " OR "); }

// Lets a comparison on the transfer path become "IS NULL" when the parameter after it is null. It
// only looks ahead: the parameter index does not move, and DoParameter then substitutes the same
// value again.
bool CTranslationBuffer::NextItemIsNullParameter(ReplayState& state) {
  if (state.kind != 1 || state.path != access_path::kTransfer) {
    return false;
  }
  if (program::PeekAction(Program(), state.position) != GeneratorAction::kParameter) {
    return false;
  }
  if (GetParameterIndex(state.ctx) == kNoParameter) {
    return false;
  }
  std::string literal;
  LiteralRefusal refusal;
  // The literal may carry blanks at its ends, so it is trimmed before the comparison. A refused or
  // unbound parameter counts as not null here and is left for DoParameter to report.
  return SubstituteParameter(state.ctx, literal, refusal) == LiteralResult::kWritten && TrimSpaces(literal) == "NULL";
}

void CTranslationBuffer::DoEquals(ReplayState& state, const program::Item&) {
  AppendOutput(state, NextItemIsNullParameter(state) ? " IS " : " = ");
}

void CTranslationBuffer::DoNotEquals(ReplayState& state, const program::Item&) {
  AppendOutput(state, NextItemIsNullParameter(state) ? " IS NOT " : " <> ");
}

void CTranslationBuffer::DoIsNotNull(ReplayState& state, const program::Item&) {
  AppendOutput(state, IsDrdaLikePath(state.path) ? " IS NOT NULL " : " ISNOT NULL ");
}

bool CTranslationBuffer::SegmentCanStandForNumber(const CSelectItemMark& mark) const {
  // A mark that was not closed, or whose range does not fit the program, cannot be replayed.
  if (mark.end == CSelectItemMark::kOpen || mark.start > mark.end || mark.end > program_.size()) {
    return false;
  }
  std::span<const std::uint8_t> bytes = Program().first(mark.end);
  std::size_t position = mark.start;
  while (position < mark.end) {
    auto item = program::ReadItem(bytes, position);
    // A marker would take a second parameter value; such an item keeps its number.
    if (!item || item->action == GeneratorAction::kParameter || item->action == GeneratorAction::kColumnNumber) {
      return false;
    }
    position += item->size;
  }
  return true;
}

// Writes the number itself on DRDA-like paths; elsewhere it puts the select item in its place. For
// SELECT A, B ... ORDER BY 2 on the transfer path, mark 2 is found and the items of B are
// replayed, giving ORDER BY B. Without a usable mark the number is written.
void CTranslationBuffer::DoColumnNumber(ReplayState& state, const program::Item& item) {
  // Taken before any return, so that an item that keeps its number still uses up its entry in
  // columnNumberMarkSet_.
  const std::size_t ordinal = state.columnNumberOrdinal++;
  char digits[16];
  // 16 characters hold any 32-bit number, ten digits at most, so the error code needs no check.
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, item.columnNumber);
  std::string_view number(digits, static_cast<std::size_t>(end - digits));
  if (IsDrdaLikePath(state.path)) {
    AppendOutput(state, number);
    return;
  }
  const CSelectItemMark* mark = nullptr;
  if (ordinal < columnNumberMarkSet_.size()) {
    std::span<const CSelectItemMark> marks = MarksOf(columnNumberMarkSet_[ordinal]);
    // Column numbers start at 1 and marks at 0; the lower bound also keeps 0 from wrapping around
    // in the subtraction.
    if (item.columnNumber >= 1 && item.columnNumber <= marks.size()) {
      mark = &marks[item.columnNumber - 1];
    }
  }
  if (mark == nullptr || !SegmentCanStandForNumber(*mark) || IsStarSelectItem(*mark)) {
    AppendOutput(state, number);
    return;
  }
  // The nested replay leaves the position at the end of the select item; restoring it lets the
  // outer loop go on after the column number.
  const std::size_t resume = state.position;
  ReplayItems(state, mark->start, mark->end, true);
  state.position = resume;
}

// ---- Program writing ----

namespace {

// Writes the value in the machine's own byte order at its exact size. The argument's type
// therefore sets the item's layout, which is why callers cast the action to 32 bits first.
template <typename T>
void AppendBytes(CProgramBytes& program, const T& value) {
  std::memcpy(program.Extend(sizeof value), &value, sizeof value);
}

}  // namespace

bool CTranslationBuffer::WriteItem(GeneratorAction action) {
  // The write functions return false at the size limit without having appended anything, so the
  // program still ends on a whole item.
  if (program_.size() + program::kActionSize > kMaxProgramBytes) {
    return false;
  }
  AppendBytes(program_, static_cast<std::uint32_t>(action));
  return true;
}

bool CTranslationBuffer::WriteTextItem(GeneratorAction action, std::string_view text, bool upperCase) {
  // A text longer than one operand is split over several items, the count rounded up: twice the
  // maximum plus 5 bytes makes 3 pieces. An empty text still gets one item.
  const std::size_t pieces = text.size() <= program::kMaxTextOperand
                                 ? 1
                                 : (text.size() + program::kMaxTextOperand - 1) / program::kMaxTextOperand;
  const std::size_t needed = pieces * (program::kActionSize + 2) + text.size();
  // Room for all pieces is checked at once, so a text is written whole or not at all.
  if (needed > kMaxProgramBytes - program_.size()) {
    return false;
  }
  // The test comes last so that an empty text writes its one item of length 0.
  do {
    std::string_view piece = text.substr(0, program::kMaxTextOperand);
    text.remove_prefix(piece.size());
    const auto id = static_cast<std::uint32_t>(action);
    const auto length = static_cast<std::uint16_t>(piece.size());
    char* out = program_.Extend(program::kActionSize + sizeof length + piece.size());
    std::memcpy(out, &id, sizeof id);
    std::memcpy(out + sizeof id, &length, sizeof length);
    out += program::kActionSize + sizeof length;
    if (upperCase) {
      for (char c : piece) {
        *out++ = platform::AsciiUpper(c);
      }
    } else if (!piece.empty()) {
      std::memcpy(out, piece.data(), piece.size());
    }
  } while (!text.empty());
  return true;
}

bool CTranslationBuffer::WriteBracketItem(GeneratorAction action, std::uint16_t printFlag) {
  if (program_.size() + program::kActionSize + sizeof printFlag > kMaxProgramBytes) {
    return false;
  }
  AppendBytes(program_, static_cast<std::uint32_t>(action));
  AppendBytes(program_, printFlag);
  return true;
}

bool CTranslationBuffer::WriteColumnNumberItem(std::uint32_t columnNumber) {
  if (program_.size() + program::kActionSize + sizeof columnNumber > kMaxProgramBytes) {
    return false;
  }
  AppendBytes(program_, static_cast<std::uint32_t>(GeneratorAction::kColumnNumber));
  AppendBytes(program_, columnNumber);
  return true;
}

// ---- Value stack ----

void CTranslationBuffer::PushValue() { values_.push_back(CTranslationValue{true, {}}); }

void CTranslationBuffer::CloseTopValue() {
  // With no value on the stack there is nothing to close, and the call has no effect.
  if (!values_.empty()) {
    values_.back().open = false;
  }
}

void CTranslationBuffer::AppendValueText(std::string_view text) {
  // Text joins the top value only while that is open. After a PushValue, "A" and "B" collect into
  // "AB"; once it is closed, "C" becomes a second value, closed from the start.
  if (!values_.empty() && values_.back().open) {
    values_.back().text.append(text);
  } else {
    values_.push_back(CTranslationValue{false, std::string(text)});
  }
}

bool CTranslationBuffer::PopValueText(std::string& text) {
  if (values_.empty()) {
    // Cleared so that a caller who ignores the result does not go on with an old text.
    text.clear();
    return false;
  }
  text = std::move(values_.back().text);
  values_.pop_back();
  return true;
}

// ---- Correlation names ----

void CTranslationBuffer::AddTableAlias(std::string_view name) {
  // Maps an upper-cased qualifier with its dot to a generated one numbered by the map's size: in
  // an empty map "o" gives "O." and "T1.", the next name gets "T2.".
  std::string key = platform::AsciiUpperCopy(name);
  key.push_back('.');
  char digits[24] = "T";
  auto [end, ec] = std::to_chars(digits + 1, digits + sizeof digits - 1, aliases_.size() + 1);
  *end++ = '.';
  std::string_view value(digits, static_cast<std::size_t>(end - digits));
  auto [entry, added] = aliases_.try_emplace(std::move(key), value);
  if (!added) {
    // A repeated name keeps its first alias. The unused value is stored under itself so that the
    // size, and with it the numbering, still advances: "O" given twice leaves "T1." for it, adds
    // "T2.", and the next name gets "T3.".
    aliases_.insert_or_assign(std::string(value), std::string(value));
  }
}

const std::string* CTranslationBuffer::LookupTableAlias(std::string_view qualifier) const {
  auto it = aliases_.find(platform::AsciiUpperCopy(qualifier));
  return it == aliases_.end() ? nullptr : &it->second;
}

void CTranslationBuffer::RemoveTableAliases() {
  // Takes back only the newest alias, the one numbered by the current size: with three entries
  // "T3." goes, and the next call removes "T2.". Additions and removals must therefore pair up,
  // last in, first out.
  std::string newest = "T" + std::to_string(aliases_.size()) + ".";
  std::erase_if(aliases_, [&](const auto& entry) { return entry.second == newest; });
}

// ---- Select-item marks ----

void CTranslationBuffer::BeginSelectItemMarks() {
  // A set is a range in the shared marks_ array and stays there after it is ended, for use during
  // replay. openMarkSets_ holds the indexes of the sets still open, innermost last.
  markSets_.push_back(MarkSet{marks_.size(), 0});
  openMarkSets_.push_back(markSets_.size() - 1);
}

void CTranslationBuffer::EndSelectItemMarks() {
  if (!openMarkSets_.empty()) {
    openMarkSets_.pop_back();
  }
}

void CTranslationBuffer::AddSelectItemMark(std::size_t position) {
  // A set's marks must lie side by side in marks_. Once a nested query has begun a set, the outer
  // one gets no more marks, even after the nested one has ended; numbers of its later items are
  // then written as numbers.
  if (openMarkSets_.empty() || openMarkSets_.back() != markSets_.size() - 1) {
    return;  // marks belong to the newest set only
  }
  marks_.push_back(CSelectItemMark{position, CSelectItemMark::kOpen});
  ++markSets_.back().count;
}

void CTranslationBuffer::CloseSelectItemMark(std::size_t position) {
  if (openMarkSets_.empty() || openMarkSets_.back() != markSets_.size() - 1) {
    return;
  }
  const MarkSet& set = markSets_.back();
  // Only the last mark can be closed, and only once; a second call does not move its end.
  if (set.count > 0 && marks_[set.first + set.count - 1].end == CSelectItemMark::kOpen) {
    marks_[set.first + set.count - 1].end = position;
  }
}

void CTranslationBuffer::NoteColumnNumberItem() {
  // Has to be called once for each column number item, in the same order, or DoColumnNumber would
  // look up marks of another query.
  columnNumberMarkSet_.push_back(openMarkSets_.empty() ? markSets_.size() : openMarkSets_.back());
}

std::span<const CSelectItemMark> CTranslationBuffer::MarksOf(std::size_t set) const {
  // An unknown set gives no marks. The span returned below points into marks_ and is valid only
  // until the next mark is added.
  if (set >= markSets_.size()) {
    return {};
  }
  return std::span<const CSelectItemMark>(marks_).subspan(markSets_[set].first, markSets_[set].count);
}

std::span<const CSelectItemMark> CTranslationBuffer::CurrentSelectItemMarks() const {
  return openMarkSets_.empty() ? std::span<const CSelectItemMark>() : MarksOf(openMarkSets_.back());
}

bool CTranslationBuffer::IsStarSelectItem(const CSelectItemMark& mark) const {
  if (mark.end == CSelectItemMark::kOpen || mark.end > program_.size()) {
    return false;
  }
  std::span<const std::uint8_t> bytes = Program().first(mark.end);
  std::size_t position = mark.start;
  // Scans the whole segment, because a qualifier may come before the star. Such an item stands for
  // several columns and cannot replace a single number.
  while (position < mark.end) {
    auto item = program::ReadItem(bytes, position);
    if (!item) {
      return false;
    }
    // Matches the exact text that EmitStar emits, blanks included, so the two have to change
    // together.
    if (item->action == GeneratorAction::kText && item->text == " * ") {
      return true;
    }
    position += item->size;
  }
  return false;
}
