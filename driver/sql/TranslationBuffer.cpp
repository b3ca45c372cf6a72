#include "driver/sql/TranslationBuffer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "driver/api/ODBCException.h"
#include "driver/api/StringTable.h"
#include "driver/sql/DownloadCall.h"
#include "driver/sql/TextRules.h"
#include "driver/sql/TranslationContext.h"

namespace {

bool IsModifyingKind(SQLSMALLINT kind) {
  return (kind >= 2 && kind <= 14) || (kind >= 30 && kind <= 32);
}

bool IsDrdaLikePath(SQLSMALLINT path) {
  return path == access_path::kDrda || path == access_path::kRemoteSql;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

struct CTranslationBuffer::ReplayState {
  CTranslationContext& ctx;
  SQLSMALLINT kind;
  SQLSMALLINT path;
  SQLSMALLINT configuredPath;
  std::size_t position = 0;  // the item after the one being replayed
  int listNesting = 0;
  std::size_t lastTextOffset = 0;
  std::size_t lastTextLength = 0;
  std::size_t columnNumberOrdinal = 0;
};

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
  program_.reserve(1024);
}

// ---- Replay ----

void CTranslationBuffer::ReplayProgram(CTranslationContext& ctx) {
  ReplayState state{ctx, ctx.GetStatementKind(), ctx.GetAccessPath(), ctx.GetConfiguredAccessPath()};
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
  if (outputLength_ == 0) {
    FailReplay(state, strings::kStateS1090, strings::kMsgInvalidStringLength);
  }
  if (downloadCall_) {
    ResolveDownloadCall(ctx, *this);
  }
}

void CTranslationBuffer::Run(CTranslationContext& ctx) {
  ReplayProgram(ctx);
  ctx.ExecuteOnEngine();
  FreeOutput();
}

void CTranslationBuffer::ReplayItems(ReplayState& state, std::size_t begin, std::size_t end,
                                     bool inSegment) {
  std::span<const std::uint8_t> bytes(program_.data(), end);
  std::size_t position = begin;
  while (position < end) {
    auto item = program::ReadItem(bytes, position);
    if (!item) {
      FailReplay(state, strings::kStateS1000, strings::kMsgGeneralError);
    }
    state.position = position + item->size;
    bool skip = inSegment && (item->action == GeneratorAction::kSeparator ||
                              item->action == GeneratorAction::kColumnNumber);
    if (!skip) {
      (this->*kActions[static_cast<std::size_t>(item->action)])(state, *item);
    }
    position = state.position;
  }
}

void CTranslationBuffer::FailReplay(ReplayState& state, int stateId, int messageId) {
  state.ctx.PostError(stateId, 0, messageId);
  throw CODBCException(SQL_ERROR);
}

const char* CTranslationBuffer::GetOutputText() const { return block_ ? block_.get() : ""; }

void CTranslationBuffer::FreeOutput() {
  block_.reset();
  blockSize_ = 0;
  outputLength_ = 0;
}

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
  std::memcpy(larger.get(), block_.get(), outputLength_ + 1);
  block_ = std::move(larger);
  blockSize_ = size;
}

void CTranslationBuffer::SetOutputText(std::string_view text) {
  ReserveOutput(text.size() + 1);
  std::memcpy(block_.get(), text.data(), text.size());
  block_[text.size()] = '\0';
  outputLength_ = text.size();
}

void CTranslationBuffer::AppendOutput(ReplayState& state, std::string_view text) {
  if (text.size() > kMaxOutputBytes - outputLength_) {
    FailReplay(state, strings::kStateS1001, strings::kMsgMemoryAllocationFailure);
  }
  ReserveOutput(outputLength_ + text.size() + 1);
  std::memcpy(block_.get() + outputLength_, text.data(), text.size());
  outputLength_ += text.size();
  block_[outputLength_] = '\0';
}

bool CTranslationBuffer::SetParameterIndex(const CTranslationContext& ctx, int index) {
  if (index < 0 || index >= ctx.GetParameterMarkerCount()) {
    return false;
  }
  parameterIndex_ = index;
  return true;
}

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
  return static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(item.text.data()) -
                                  program_.data());
}

void CTranslationBuffer::DoText(ReplayState& state, const program::Item& item) {
  AppendCountedText(state, item);
}

void CTranslationBuffer::DoCollectionQualifier(ReplayState& state, const program::Item& item) {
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
  if (IsDrdaLikePath(state.path) && state.lastTextLength > 0) {
    AppendOutput(state, " ");
    AppendOutput(state, std::string_view(reinterpret_cast<const char*>(program_.data()) +
                                             state.lastTextOffset,
                                         state.lastTextLength));
  }
}

void CTranslationBuffer::DoCreateTable(ReplayState& state, const program::Item&) {
  AppendOutput(state, "CREATE TABLE ");
}

void CTranslationBuffer::DoCloseParen(ReplayState& state, const program::Item&) {
  AppendOutput(state, ")");
}

void CTranslationBuffer::DoDropTable(ReplayState& state, const program::Item&) {
  AppendOutput(state, "DROP TABLE ");
}

void CTranslationBuffer::DoBeginList(ReplayState& state, const program::Item&) {
  ++state.listNesting;
}

void CTranslationBuffer::DoEndList(ReplayState& state, const program::Item&) {
  if (state.listNesting > 0) {
    --state.listNesting;
  }
}

void CTranslationBuffer::DoOpenBracket(ReplayState& state, const program::Item& item) {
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
  bool transferList = state.listNesting > 0 && !IsDrdaLikePath(state.path);
  AppendOutput(state, transferList ? " " : ", ");
}

void CTranslationBuffer::DoParameter(ReplayState& state, const program::Item&) {
  if (GetParameterIndex(state.ctx) == kNoParameter) {
    return;
  }
  const SQLSMALLINT kind = state.kind;
  bool keepMarker = kind == 2 || kind == 3 || kind == 10 || kind == 15 ||
                    (kind == 1 && state.path != access_path::kTransfer);
  std::string literal;
  if (keepMarker || !SubstituteParameter(state.ctx, literal)) {
    AppendOutput(state, " ? ");
  } else {
    AppendOutput(state, literal);
  }
  SetParameterIndex(state.ctx, parameterIndex_ + 1);
}

void CTranslationBuffer::DoAnd(ReplayState& state, const program::Item&) {
  AppendOutput(state, " AND ");
}

void CTranslationBuffer::DoOr(ReplayState& state, const program::Item&) { AppendOutput(state, " OR "); }

bool CTranslationBuffer::NextItemIsNullParameter(ReplayState& state) {
  if (state.kind != 1 || state.path != access_path::kTransfer) {
    return false;
  }
  if (program::PeekAction(program_, state.position) != GeneratorAction::kParameter) {
    return false;
  }
  if (GetParameterIndex(state.ctx) == kNoParameter) {
    return false;
  }
  std::string literal;
  return SubstituteParameter(state.ctx, literal) && TrimBlanks(literal) == "NULL";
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
  if (mark.end == CSelectItemMark::kOpen || mark.start > mark.end || mark.end > program_.size()) {
    return false;
  }
  std::span<const std::uint8_t> bytes(program_.data(), mark.end);
  std::size_t position = mark.start;
  while (position < mark.end) {
    auto item = program::ReadItem(bytes, position);
    // A marker would take a second parameter value; such an item keeps its number.
    if (!item || item->action == GeneratorAction::kParameter ||
        item->action == GeneratorAction::kColumnNumber) {
      return false;
    }
    position += item->size;
  }
  return true;
}

void CTranslationBuffer::DoColumnNumber(ReplayState& state, const program::Item& item) {
  const std::size_t ordinal = state.columnNumberOrdinal++;
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, item.columnNumber);
  std::string_view number(digits, static_cast<std::size_t>(end - digits));
  if (IsDrdaLikePath(state.path)) {
    AppendOutput(state, number);
    return;
  }
  const CSelectItemMark* mark = nullptr;
  if (ordinal < columnNumberMarkSet_.size() && columnNumberMarkSet_[ordinal] < markSets_.size()) {
    const auto& marks = markSets_[columnNumberMarkSet_[ordinal]];
    if (item.columnNumber >= 1 && item.columnNumber <= marks.size()) {
      mark = &marks[item.columnNumber - 1];
    }
  }
  if (mark == nullptr || !SegmentCanStandForNumber(*mark) || IsStarSelectItem(*mark)) {
    AppendOutput(state, number);
    return;
  }
  const std::size_t resume = state.position;
  ReplayItems(state, mark->start, mark->end, true);
  state.position = resume;
}

// ---- Program writing ----

bool CTranslationBuffer::WriteItem(GeneratorAction action) {
  if (program_.size() + program::kActionSize > kMaxProgramBytes) {
    return false;
  }
  auto id = static_cast<std::uint32_t>(action);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&id);
  program_.insert(program_.end(), bytes, bytes + sizeof id);
  return true;
}

bool CTranslationBuffer::WriteTextItem(GeneratorAction action, std::string_view text,
                                       bool upperCase) {
  const std::size_t pieces = text.empty() ? 1 : (text.size() + program::kMaxTextOperand - 1) /
                                                    program::kMaxTextOperand;
  const std::size_t needed = pieces * (program::kActionSize + 2) + text.size();
  if (needed > kMaxProgramBytes - program_.size()) {
    return false;
  }
  do {
    std::string_view piece = text.substr(0, program::kMaxTextOperand);
    text.remove_prefix(piece.size());
    WriteItem(action);
    auto length = static_cast<std::uint16_t>(piece.size());
    const auto* lengthBytes = reinterpret_cast<const std::uint8_t*>(&length);
    program_.insert(program_.end(), lengthBytes, lengthBytes + sizeof length);
    std::size_t at = program_.size();
    program_.insert(program_.end(), piece.begin(), piece.end());
    if (upperCase) {
      for (std::size_t i = at; i < program_.size(); ++i) {
        program_[i] = static_cast<std::uint8_t>(text_rules::UpperAscii(static_cast<char>(program_[i])));
      }
    }
  } while (!text.empty());
  return true;
}

bool CTranslationBuffer::WriteBracketItem(GeneratorAction action, std::uint16_t printFlag) {
  if (program_.size() + program::kActionSize + sizeof printFlag > kMaxProgramBytes) {
    return false;
  }
  WriteItem(action);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&printFlag);
  program_.insert(program_.end(), bytes, bytes + sizeof printFlag);
  return true;
}

bool CTranslationBuffer::WriteColumnNumberItem(std::uint32_t columnNumber) {
  if (program_.size() + program::kActionSize + sizeof columnNumber > kMaxProgramBytes) {
    return false;
  }
  WriteItem(GeneratorAction::kColumnNumber);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&columnNumber);
  program_.insert(program_.end(), bytes, bytes + sizeof columnNumber);
  return true;
}

// ---- Value stack ----

void CTranslationBuffer::PushValue() { values_.push_back(CTranslationValue{true, {}}); }

void CTranslationBuffer::CloseTopValue() {
  if (!values_.empty()) {
    values_.back().open = false;
  }
}

void CTranslationBuffer::AppendValueText(std::string_view text) {
  if (!values_.empty() && values_.back().open) {
    values_.back().text.append(text);
  } else {
    values_.push_back(CTranslationValue{false, std::string(text)});
  }
}

bool CTranslationBuffer::PopValueText(std::string& text) {
  if (values_.empty()) {
    text.clear();
    return false;
  }
  text = std::move(values_.back().text);
  values_.pop_back();
  return true;
}

// ---- Correlation names ----

void CTranslationBuffer::AddTableAlias(std::string_view name) {
  std::string key = text_rules::UpperCopy(name);
  key.push_back('.');
  std::string value = "T" + std::to_string(aliases_.size() + 1) + ".";
  if (aliases_.contains(key)) {
    aliases_.insert_or_assign(value, value);
  } else {
    aliases_.insert_or_assign(std::move(key), std::move(value));
  }
}

const std::string* CTranslationBuffer::LookupTableAlias(std::string_view qualifier) const {
  auto it = aliases_.find(text_rules::UpperCopy(qualifier));
  return it == aliases_.end() ? nullptr : &it->second;
}

void CTranslationBuffer::RemoveTableAliases() {
  std::string newest = "T" + std::to_string(aliases_.size()) + ".";
  std::erase_if(aliases_, [&](const auto& entry) { return entry.second == newest; });
}

// ---- Select-item marks ----

void CTranslationBuffer::BeginSelectItemMarks() {
  markSets_.emplace_back();
  openMarkSets_.push_back(markSets_.size() - 1);
}

void CTranslationBuffer::EndSelectItemMarks() {
  if (!openMarkSets_.empty()) {
    openMarkSets_.pop_back();
  }
}

void CTranslationBuffer::AddSelectItemMark(std::size_t position) {
  if (!openMarkSets_.empty()) {
    markSets_[openMarkSets_.back()].push_back(CSelectItemMark{position, CSelectItemMark::kOpen});
  }
}

void CTranslationBuffer::CloseSelectItemMark(std::size_t position) {
  if (openMarkSets_.empty()) {
    return;
  }
  auto& marks = markSets_[openMarkSets_.back()];
  if (!marks.empty() && marks.back().end == CSelectItemMark::kOpen) {
    marks.back().end = position;
  }
}

void CTranslationBuffer::NoteColumnNumberItem() {
  columnNumberMarkSet_.push_back(openMarkSets_.empty() ? markSets_.size() : openMarkSets_.back());
}

std::span<const CSelectItemMark> CTranslationBuffer::CurrentSelectItemMarks() const {
  if (openMarkSets_.empty()) {
    return {};
  }
  return markSets_[openMarkSets_.back()];
}

bool CTranslationBuffer::IsStarSelectItem(const CSelectItemMark& mark) const {
  if (mark.end == CSelectItemMark::kOpen || mark.end > program_.size()) {
    return false;
  }
  std::span<const std::uint8_t> bytes(program_.data(), mark.end);
  std::size_t position = mark.start;
  while (position < mark.end) {
    auto item = program::ReadItem(bytes, position);
    if (!item) {
      return false;
    }
    if (item->action == GeneratorAction::kText && item->text == " * ") {
      return true;
    }
    position += item->size;
  }
  return false;
}
