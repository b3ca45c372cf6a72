// The select rewrite of the transfer path: the join predicates of a query's first clause go to
// its front, where the transfer service reads them first. The clause must mean the same
// afterwards, so the rewrite only reorders terms that are all joined by AND (a term with an OR
// of its own stays whole inside its brackets), and only removes a bracket pair that encloses
// the whole clause or the whole of a join predicate.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "driver/sql/TranslationBuffer.h"
#include "driver/sql/TranslationContext.h"

namespace {

using A = GeneratorAction;

void AppendAction(std::vector<std::uint8_t>& bytes, A action) {
  const auto id = static_cast<std::uint32_t>(action);
  const auto* p = reinterpret_cast<const std::uint8_t*>(&id);
  bytes.insert(bytes.end(), p, p + sizeof id);
}

void AppendBracket(std::vector<std::uint8_t>& bytes, A action) {
  AppendAction(bytes, action);
  const std::uint16_t printFlag = 1;
  const auto* p = reinterpret_cast<const std::uint8_t*>(&printFlag);
  bytes.insert(bytes.end(), p, p + sizeof printFlag);
}

// The position of the bracket that closes the one opening at `open`, within one clause; nothing
// when it does not close before the program or the clause ends.
std::optional<std::size_t> MatchingClose(std::span<const std::uint8_t> program, std::size_t open) {
  int depth = 0;
  for (std::size_t p = open;;) {
    auto item = program::ReadItem(program, p);
    if (!item || item->action == A::kClauseBegin || item->action == A::kClauseEnd) return std::nullopt;
    if (item->action == A::kOpenBracket) ++depth;
    if (item->action == A::kCloseBracket && --depth == 0) return p;
    p += item->size;
  }
}

}  // namespace

void CTranslationBuffer::OptimizeSelect(CTranslationContext& ctx) {
  if (ctx.GetAccessPath() != access_path::kTransfer) return;
  const std::optional<std::string> flag = ctx.GetOptSelectFlag();
  if (!flag) return;
  // The key read as atoi reads it: empty means on, a text without a number off.
  if (!flag->empty() && std::strtol(flag->c_str(), nullptr, 10) == 0) return;
  std::size_t position = 0;
  for (;;) {
    auto item = program::ReadItem(Program(), position);
    if (!item) return;
    if (item->action == A::kClauseBegin) break;
    position += item->size;
  }
  StripBracketPairs(position, A::kClauseEnd);
  ReorderJoinPredicates(position);
}

void CTranslationBuffer::StripBracketPairs(std::size_t start, GeneratorAction endAction) {
  for (;;) {
    const std::size_t startSize = ItemSizeAt(start);
    if (startSize == 0) return;
    const std::size_t open = start + startSize;
    if (program::PeekAction(Program(), open) != A::kOpenBracket) return;
    const std::optional<std::size_t> close = MatchingClose(Program(), open);
    if (!close) return;
    const std::size_t closeSize = ItemSizeAt(*close);
    if (program::PeekAction(Program(), *close + closeSize) != endAction) return;
    DeleteBytes(*close, closeSize);
    DeleteBytes(open, ItemSizeAt(open));
  }
}

std::size_t CTranslationBuffer::FindNextConnective(std::size_t from, GeneratorAction& action, bool& joinSeen) {
  const std::size_t fromSize = ItemSizeAt(from);
  if (fromSize == 0) return kNoConnective;
  std::size_t begin = from + fromSize;
  int depth = 0;
  std::size_t position = begin;
  for (;;) {
    auto item = program::ReadItem(Program(), position);
    if (!item || item->action == A::kClauseBegin) return kNoConnective;
    if (item->action == A::kOpenBracket) ++depth;
    if (item->action == A::kCloseBracket && --depth < 0) return kNoConnective;
    if (item->action == A::kClauseEnd && depth != 0) return kNoConnective;
    if (depth == 0 && (item->action == A::kAnd || item->action == A::kOr || item->action == A::kClauseEnd)) {
      action = item->action;
      break;
    }
    position += item->size;
  }
  // A join predicate, alone or in bracket pairs that enclose all of it.
  std::size_t end = position;
  while (program::PeekAction(Program(), begin) == A::kOpenBracket) {
    const std::optional<std::size_t> close = MatchingClose(Program(), begin);
    if (!close || *close + ItemSizeAt(*close) != end) break;
    begin += ItemSizeAt(begin);
    end = *close;
  }
  SeekItem(begin);
  std::size_t predicateEnd = begin;
  for (int i = 0; i < 5; ++i) predicateEnd += ItemSizeAt(predicateEnd);
  joinSeen = IsJoinPredicate() && predicateEnd == end;
  SeekItem(position);
  return position;
}

void CTranslationBuffer::ReorderJoinPredicates(std::size_t clauseStart) {
  if (program::PeekAction(Program(), clauseStart) != A::kClauseBegin) return;
  struct Term {
    std::size_t begin, end;
    bool join;
  };
  std::vector<Term> terms;
  std::size_t position = clauseStart;
  std::size_t clauseEnd = 0;
  for (;;) {
    GeneratorAction action = A::kNone;
    bool join = false;
    const std::size_t next = FindNextConnective(position, action, join);
    if (next == kNoConnective || action == A::kOr) return;
    const std::size_t begin = position + ItemSizeAt(position);
    if (begin == next) return;
    terms.push_back({begin, next, join});
    if (action == A::kClauseEnd) {
      clauseEnd = next;
      break;
    }
    position = next;
  }
  const auto joins = std::count_if(terms.begin(), terms.end(), [](const Term& t) { return t.join; });
  if (joins == 0 || joins == static_cast<std::ptrdiff_t>(terms.size())) return;

  // The join predicates without their brackets, each followed by AND, then the other terms in
  // their order inside one bracket pair.
  const std::span<const std::uint8_t> program = Program();
  auto predicate = [&](const Term& t) {
    std::size_t begin = t.begin, end = t.end;
    while (program::PeekAction(program, begin) == A::kOpenBracket) {
      end = *MatchingClose(program, begin);
      begin += ItemSizeAt(begin);
    }
    return program.subspan(begin, end - begin);
  };
  std::vector<std::uint8_t> body;
  for (const Term& t : terms) {
    if (!t.join) continue;
    const std::span<const std::uint8_t> bytes = predicate(t);
    body.insert(body.end(), bytes.begin(), bytes.end());
    AppendAction(body, A::kAnd);
  }
  AppendBracket(body, A::kOpenBracket);
  bool firstOther = true;
  for (const Term& t : terms) {
    if (t.join) continue;
    if (!firstOther) AppendAction(body, A::kAnd);
    firstOther = false;
    body.insert(body.end(), program.begin() + static_cast<std::ptrdiff_t>(t.begin),
                program.begin() + static_cast<std::ptrdiff_t>(t.end));
  }
  AppendBracket(body, A::kCloseBracket);

  const std::size_t bodyStart = clauseStart + ItemSizeAt(clauseStart);
  const std::size_t oldLength = clauseEnd - bodyStart;
  // The new body is the old one with two brackets more: only the size limit can refuse it.
  if (body.size() > oldLength && body.size() - oldLength > kMaxProgramBytes - std::min(kMaxProgramBytes, ProgramSize()))
    return;
  DeleteBytes(bodyStart, oldLength);
  InsertBytes(bodyStart, body);
}
