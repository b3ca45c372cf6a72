// Fuzz target: the select rewrite over translated statements and over programs of any items.
//
// Input: one mode byte, then the rest. Mode bit 0 clear: the rest is a statement, translated for
// the transfer path with the rewrite on and again with it off; both programs must decode item by
// item to their end, and the rewrite may only reorder the items and add or remove brackets.
// Mode bit 0 set: the rest builds a program, item by item (an action byte, then a length byte
// and that many text bytes for text items, a flag byte for brackets, four bytes for a column
// number), which the rewrite edits and the replay reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "driver/base/ODBCException.h"
#include "driver/sql/SqlTranslator.h"
#include "driver/sql/tests/FakeTranslationContext.h"

namespace {

class CRewriteContext final : public CFakeTranslationContext {
 public:
  std::optional<std::string> GetOptSelectFlag() const override { return flag; }
  std::optional<std::string> flag = std::string();
};

// Every item's bytes but the brackets', counted, and whether the program decodes to its end.
struct CProgramShape {
  bool whole = false;
  std::map<std::string, int> items;
};

CProgramShape ShapeOf(const CTranslationBuffer& buffer) {
  CProgramShape shape;
  const std::span<const std::uint8_t> bytes = buffer.Program();
  std::size_t position = 0;
  while (auto item = program::ReadItem(bytes, position)) {
    if (item->action != GeneratorAction::kOpenBracket && item->action != GeneratorAction::kCloseBracket)
      ++shape.items[std::string(reinterpret_cast<const char*>(bytes.data() + position), item->size)];
    position += item->size;
  }
  shape.whole = position == bytes.size();
  return shape;
}

bool Translate(CRewriteContext& ctx, std::string_view text) {
  ctx.text.assign(text);
  ctx.textLength = static_cast<SQLINTEGER>(text.size());
  ctx.configuredPath = access_path::kTransfer;
  try {
    TranslateStatement(ctx);
    return true;
  } catch (const CODBCException&) {
    return ctx.buffer != nullptr && ctx.buffer->IsComplete();
  }
}

void RewriteStatement(std::string_view text) {
  CRewriteContext on, off;
  off.flag = "0";
  const bool translatedOn = Translate(on, text);
  const bool translatedOff = Translate(off, text);
  if (translatedOn != translatedOff) __builtin_trap();
  if (!translatedOn || !on.buffer || !off.buffer) return;
  const CProgramShape rewritten = ShapeOf(*on.buffer);
  const CProgramShape original = ShapeOf(*off.buffer);
  if (!rewritten.whole || !original.whole || rewritten.items != original.items) __builtin_trap();
}

void RewriteProgram(std::string_view input) {
  CRewriteContext ctx;
  ctx.configuredPath = access_path::kTransfer;
  ctx.buffer = std::make_unique<CTranslationBuffer>();
  CTranslationBuffer& buffer = *ctx.buffer;
  buffer.WriteItem(GeneratorAction::kProgramStart);
  std::size_t i = 0;
  auto next = [&]() -> std::uint8_t { return i < input.size() ? static_cast<std::uint8_t>(input[i++]) : 0; };
  while (i < input.size()) {
    const auto action = static_cast<GeneratorAction>(1 + next() % (static_cast<unsigned>(GeneratorAction::kCount) - 1));
    switch (program::OperandKindOf(action)) {
      case program::OperandKind::kText: {
        const std::size_t length = std::min<std::size_t>(next(), input.size() - i);
        buffer.WriteTextItem(action, input.substr(i, length), false);
        i += length;
        break;
      }
      case program::OperandKind::kBracketFlag: buffer.WriteBracketItem(action, next() & 1); break;
      case program::OperandKind::kColumnNumber: buffer.WriteColumnNumberItem(next()); break;
      case program::OperandKind::kNone: buffer.WriteItem(action); break;
    }
  }
  buffer.MarkComplete();
  const CProgramShape before = ShapeOf(buffer);
  buffer.OptimizeSelect(ctx);
  const CProgramShape after = ShapeOf(buffer);
  if (!after.whole || after.items != before.items) __builtin_trap();
  try {
    buffer.ReplayProgram(ctx);
  } catch (const CODBCException&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0)
    RewriteStatement(rest);
  else
    RewriteProgram(rest);
  return 0;
}
