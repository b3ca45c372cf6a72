// CTranslationBuffer: one statement's translation program and its replay. The parser's rule
// actions append items to the program (through CSqlEmitter); replaying the program produces the
// text the host receives, chosen by the statement's access path, its kind and the parameter
// values bound at that moment. A buffer lives from the start of one translation of its
// statement to the start of the next.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "driver/base/Bindings.h"
#include "driver/sql/GeneratorAction.h"

class CTranslationContext;

// The program's bytes: appended to, never zero-filled, grown by doubling.
class CProgramBytes {
 public:
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  // Program editing (ProgramEditing.cpp): removes `count` bytes at `at`, and inserts bytes at
  // `at` (at most the size), moving the bytes after them.
  void Erase(std::size_t at, std::size_t count);
  void Insert(std::size_t at, std::span<const std::uint8_t> bytes);
  // Room for `count` more bytes at the end: the caller writes all of them.
  char* Extend(std::size_t count) {
    if (count > capacity_ - size_) {
      Grow(count);
    }
    char* at = data_.get() + size_;
    size_ += count;
    return at;
  }

 private:
  void Grow(std::size_t count);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A collected function argument or escape literal.
struct CTranslationValue {
  bool open = false;  // later text is appended to this value
  std::string text;
};

// The program segment of one select item: [start, end) as program offsets.
struct CSelectItemMark {
  static constexpr std::size_t kOpen = static_cast<std::size_t>(-1);
  std::size_t start = 0;
  std::size_t end = kOpen;
};

// The parser's context while it writes the program; the lexer reads some of these.
struct TranslationLevels {
  int suppress = 0;                // > 0: emitted text is dropped
  int selectList = 0;              // > 0: inside a select list
  int clause = 0;                  // > 0: inside WHERE, ON, GROUP BY, HAVING, ORDER BY
  int fromClause = 0;              // > 0: inside a FROM list
  int correlationName = 0;         // > 0: a correlation name is being read (every word is a name)
  int argumentCollect = 0;         // > 0: emitted text goes to the value stack
  int separatorPending = 0;        // list separators still to be written
  bool selectItemPending = false;  // the pending separator starts a new select item
  bool qualifierEmitted = false;   // a collection qualifier was written for the next table
};

class CTranslationBuffer {
 public:
  static constexpr std::size_t kOutputGrowth = 0x7FFF;
  // The longest text the translator hands to the host, and the largest program it writes.
  static constexpr std::size_t kMaxOutputBytes = 2 * 1024 * 1024;
  static constexpr std::size_t kMaxProgramBytes = 8 * 1024 * 1024;
  // GetParameterIndex's answer when the index is not below the marker count.
  static constexpr int kNoParameter = 0xFFFF;

  CTranslationBuffer();
  CTranslationBuffer(const CTranslationBuffer&) = delete;
  CTranslationBuffer& operator=(const CTranslationBuffer&) = delete;

  // ---- Replay ----

  // Produces the output text from the program. Throws CODBCException after posting the
  // diagnostic: S1010 for a program whose parse failed, S1009 (647) when nothing was written,
  // S1090 (651) for an empty text, and the errors of a DOWNLOAD call. A marker whose value
  // cannot be written as a literal stays " ? " in this text.
  void ReplayProgram(CTranslationContext& ctx);
  // One parameter set: the replay with the set's values (a marker that gets no literal on the
  // transfer path fails the replay with the binding's diagnostic), the engine's Execute,
  // FreeOutput.
  void Run(CTranslationContext& ctx);

  // The output text, NUL-terminated ("" without output); valid until the next replay.
  const char* GetOutputText() const;
  std::size_t GetOutputLength() const { return outputLength_; }
  bool HasOutput() const { return block_ != nullptr; }
  std::size_t GetOutputCapacity() const { return blockSize_; }
  void FreeOutput();
  // Makes the output block hold at least `bytes` bytes.
  void ReserveOutput(std::size_t bytes);
  // Replaces the output text (the debug dialog's edited statement).
  void SetOutputText(std::string_view text);

  // Sets the 0-based index of the next parameter marker; refused (false) when it is not below
  // the statement's marker count.
  bool SetParameterIndex(const CTranslationContext& ctx, int index);
  int GetParameterIndex(const CTranslationContext& ctx) const;

  // ---- Parameter literals of the transfer path (ParameterLiterals.cpp) ----

  // Why a binding gives no literal: the diagnostic to post (string ids).
  struct LiteralRefusal {
    int stateId = 0;
    int messageId = 0;
  };
  enum class LiteralResult { kWritten, kNoBinding, kRefused };

  // The literal of the parameter at the current index, by its binding's C and SQL types: the
  // value written so that it cannot change the statement (texts quoted with their quotes
  // doubled, numbers checked). kNoBinding when the statement has no binding at the index,
  // kRefused with the reason when the binding cannot be written as a literal.
  LiteralResult SubstituteParameter(const CTranslationContext& ctx, std::string& literal,
                                    LiteralRefusal& refusal) const;

  // A character or binary value: " NULL " for SQL_NULL_DATA; else the value's bytes up to its
  // length (the length/indicator, or up to its NUL for SQL_NTS and without one), cut at a
  // precision that is not 0 and at the first NUL, never read past a buffer length that is not
  // 0. Quoted: " '", the text with its quotes doubled, "' "; a value for a numeric SQL type
  // (number) must be a decimal or floating number and is written without its blanks.
  static bool FormatTextLiteral(std::string& out, const CParamBindingValues& binding, bool quote, bool number,
                                LiteralRefusal& refusal);
  // A value of a numeric, date, time or timestamp C type: " NULL " for SQL_NULL_DATA; numbers
  // in decimal (padded to "%10d", "%5d" and "%3d" when not quoted, without blanks inside
  // quotes; FLOAT and DOUBLE in their shortest exact form); dates and times in the SQL type's
  // form (a character SQL type: the C type's), as the formats block gives them.
  static bool FormatParameterLiteral(std::string& out, const CParamBindingValues& binding, bool quote,
                                     const std::uint8_t* formats, LiteralRefusal& refusal);
  // The date and time texts of the 14-byte DateTimeFormats block (date format and separator at
  // bytes 5 and 7, time format and separator at 9 and 11); without a block, or for a code that
  // names no format, the ISO forms yyyy-mm-dd and hh.mm.ss. The timestamp is always
  // yyyy-mm-dd-hh.mm.ss.ffffff, the fraction in microseconds (nanoseconds cut).
  static std::string FormatDateValue(const DATE_STRUCT& date, const std::uint8_t* formats);
  static std::string FormatTimeValue(const TIME_STRUCT& time, const std::uint8_t* formats);
  static std::string FormatTimestampValue(const TIMESTAMP_STRUCT& timestamp);

  // ---- State of the translation ----

  bool IsComplete() const { return complete_; }
  void MarkComplete() { complete_ = true; }
  bool HasDownloadCall() const { return downloadCall_; }
  void MarkDownloadCall() { downloadCall_ = true; }

  // ---- Program writing (parse time) ----

  std::span<const std::uint8_t> Program() const {
    return {reinterpret_cast<const std::uint8_t*>(program_.data()), program_.size()};
  }
  std::size_t ProgramSize() const { return program_.size(); }
  // Each writer answers false, and writes nothing, when the program would exceed its limit.
  bool WriteItem(GeneratorAction action);
  // A text item; texts longer than a 16-bit length are written as several items.
  bool WriteTextItem(GeneratorAction action, std::string_view text, bool upperCase);
  bool WriteBracketItem(GeneratorAction action, std::uint16_t printFlag);
  bool WriteColumnNumberItem(std::uint32_t columnNumber);

  TranslationLevels& Levels() { return levels_; }
  const TranslationLevels& Levels() const { return levels_; }

  // ---- Program editing (ProgramEditing.cpp) and the select rewrite (SelectRewrite.cpp) ----

  // Between parsing and the first replay: on the transfer path, where the data source allows it,
  // the first clause loses the bracket pairs around all of it and, when its terms are all joined
  // by AND, its join predicates move to its front with the other terms after them in brackets.
  void OptimizeSelect(CTranslationContext& ctx);

  // Stepping over the program's items from the editing position; an item that is damaged or cut
  // off reads as the end of the program.
  std::size_t EditPosition() const { return editPosition_; }
  void SeekItem(std::size_t position) { editPosition_ = std::min(position, program_.size()); }
  // The action of the item at the position (kNone at the end), and of the item n items ahead.
  GeneratorAction PeekAction() const { return PeekActionAhead(0); }
  GeneratorAction PeekActionAhead(std::size_t n) const;
  // The text operand of the item n items ahead; false when it has none.
  bool PeekItemTextAhead(std::size_t n, std::string_view& text) const;
  // Steps over the item at the position; true when a whole item follows.
  bool SkipItem();
  // The bytes of the item at `position`; 0 when no whole item starts there.
  std::size_t ItemSizeAt(std::size_t position) const;
  // Removes `count` bytes at `position` and inserts bytes there; the editing position is left at
  // `position`. Insertion is refused (false) beyond the program's size limit.
  void DeleteBytes(std::size_t position, std::size_t count);
  bool InsertBytes(std::size_t position, std::span<const std::uint8_t> bytes);
  // Whether the items from the position are a join predicate: qualifier, column, '=', qualifier,
  // column, the two qualifiers different.
  bool IsJoinPredicate() const;
  // From the item at `from`: the position of the next GenAnd, GenOr or GenClauseEnd outside
  // brackets opened after `from`, its action, and whether the items before it are a join
  // predicate (in bracket pairs around all of it, if any); npos when the clause does not end
  // there (the program ends, a bracket closes that did not open, a subquery's clause starts).
  static constexpr std::size_t kNoConnective = static_cast<std::size_t>(-1);
  std::size_t FindNextConnective(std::size_t from, GeneratorAction& action, bool& joinSeen);
  // Removes bracket pairs that enclose everything from the item after `start` up to the next
  // item of endAction, outermost first.
  void StripBracketPairs(std::size_t start, GeneratorAction endAction);
  // The join predicates of the clause that starts at clauseStart to its front (see
  // OptimizeSelect); nothing unless its terms are all joined by AND.
  void ReorderJoinPredicates(std::size_t clauseStart);

  // Value stack.
  void PushValue();
  void CloseTopValue();
  void AppendValueText(std::string_view text);
  // Removes the top value; false (and an empty text) when the stack is empty.
  bool PopValueText(std::string& text);
  std::size_t ValueCount() const { return values_.size(); }

  // Correlation names of the transfer path: upper-cased table or correlation name with '.'
  // appended -> "T%d.".
  void AddTableAlias(std::string_view name);
  // The correlation name of a qualifier (a name with its '.'), or null.
  const std::string* LookupTableAlias(std::string_view qualifier) const;
  void RemoveTableAliases();
  void ClearTableAliases() { aliases_.clear(); }
  std::size_t AliasCount() const { return aliases_.size(); }

  // Select-item marks, one set per SELECT. A set's marks are added while its
  // select list is read, before any other set begins, so each set is one run of marks.
  void BeginSelectItemMarks();
  void EndSelectItemMarks();
  void AddSelectItemMark(std::size_t position);
  void CloseSelectItemMark(std::size_t position);
  // Records that the next column-number item names an item of the current set.
  void NoteColumnNumberItem();
  std::span<const CSelectItemMark> CurrentSelectItemMarks() const;
  bool IsStarSelectItem(const CSelectItemMark& mark) const;

 private:
  struct ReplayState;
  using ActionFunction = void (CTranslationBuffer::*)(ReplayState&, const program::Item&);
  static const ActionFunction kActions[];

  void Replay(CTranslationContext& ctx, bool forExecution);
  void ReplayItems(ReplayState& state, std::size_t begin, std::size_t end, bool inSegment);
  void AppendOutput(ReplayState& state, std::string_view text);
  void AppendCountedText(ReplayState& state, const program::Item& item);
  std::size_t CountedTextOffset(const program::Item& item) const;
  bool NextItemIsNullParameter(ReplayState& state);
  bool SegmentCanStandForNumber(const CSelectItemMark& mark) const;
  [[noreturn]] void FailReplay(ReplayState& state, int stateId, int messageId);

  void DoNothing(ReplayState&, const program::Item&);
  void DoText(ReplayState&, const program::Item&);
  void DoCollectionQualifier(ReplayState&, const program::Item&);
  void DoAliasedName(ReplayState&, const program::Item&);
  void DoCorrelationText(ReplayState&, const program::Item&);
  void DoRepeatLastText(ReplayState&, const program::Item&);
  void DoCreateTable(ReplayState&, const program::Item&);
  void DoCloseParen(ReplayState&, const program::Item&);
  void DoDropTable(ReplayState&, const program::Item&);
  void DoBeginList(ReplayState&, const program::Item&);
  void DoEndList(ReplayState&, const program::Item&);
  void DoOpenBracket(ReplayState&, const program::Item&);
  void DoCloseBracket(ReplayState&, const program::Item&);
  void DoSeparator(ReplayState&, const program::Item&);
  void DoParameter(ReplayState&, const program::Item&);
  void DoAnd(ReplayState&, const program::Item&);
  void DoOr(ReplayState&, const program::Item&);
  void DoEquals(ReplayState&, const program::Item&);
  void DoNotEquals(ReplayState&, const program::Item&);
  void DoIsNotNull(ReplayState&, const program::Item&);
  void DoColumnNumber(ReplayState&, const program::Item&);

  CProgramBytes program_;
  std::size_t editPosition_ = 0;
  bool complete_ = false;
  bool downloadCall_ = false;

  std::unique_ptr<char[]> block_;  // the output block; none until the first append
  std::size_t blockSize_ = 0;
  std::size_t outputLength_ = 0;

  TranslationLevels levels_;
  int parameterIndex_ = 0;

  struct MarkSet {
    std::size_t first = 0;  // index of its first mark
    std::size_t count = 0;
  };
  std::span<const CSelectItemMark> MarksOf(std::size_t set) const;

  // The small stores of one translation take their memory from this arena first.
  alignas(std::max_align_t) std::byte arenaStorage_[2048];
  std::pmr::monotonic_buffer_resource arena_{arenaStorage_, sizeof arenaStorage_};

  std::pmr::vector<CTranslationValue> values_{&arena_};
  std::pmr::unordered_map<std::string, std::string> aliases_{&arena_};

  std::pmr::vector<CSelectItemMark> marks_{&arena_};
  std::pmr::vector<MarkSet> markSets_{&arena_};
  std::pmr::vector<std::size_t> openMarkSets_{&arena_};         // parse time: the open SELECTs
  std::pmr::vector<std::size_t> columnNumberMarkSet_{&arena_};  // per column-number item
};
