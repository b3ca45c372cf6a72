// The translation program: a byte stream of items, each a 4-byte generator action id followed
// by its operands. The id is an index into the replay's table of actions, never an address, so
// the item sizes below hold on every platform and the program can be edited item by item.
//
//   text item          id, 16-bit length n, n bytes of text (no terminator)   6 + n bytes
//   bracket item       id, 16-bit print flag                                  6 bytes
//   column-number item id, 32-bit column number                               8 bytes
//   any other item     id                                                     4 bytes
//
// Numbers are stored in the byte order of the machine; a program never leaves the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

enum class GeneratorAction : std::uint32_t {
  kNone = 0,  // no item (the end of the program)
  kProgramStart,
  kText,
  kNameText,
  kQualifiedNameMark,
  kCollectionQualifier,
  kAliasedName,
  kCorrelationText,
  kRepeatLastText,
  kCreateTable,
  kCloseParen,
  kDropTable,
  kClauseBegin,
  kClauseEnd,
  kBeginList,
  kEndList,
  kOpenBracket,
  kCloseBracket,
  kSeparator,
  kParameter,
  kAnd,
  kOr,
  kEquals,
  kNotEquals,
  kIsNotNull,
  kColumnNumber,
  kCount  // number of ids; not an action
};

namespace program {

inline constexpr std::size_t kActionSize = 4;
inline constexpr std::size_t kMaxTextOperand = 0xFFFF;

enum class OperandKind { kNone, kText, kBracketFlag, kColumnNumber };

constexpr OperandKind OperandKindOf(GeneratorAction action) {
  switch (action) {
    case GeneratorAction::kText:
    case GeneratorAction::kNameText:
    case GeneratorAction::kCollectionQualifier:
    case GeneratorAction::kAliasedName:
    case GeneratorAction::kCorrelationText:
      return OperandKind::kText;
    case GeneratorAction::kOpenBracket:
    case GeneratorAction::kCloseBracket:
      return OperandKind::kBracketFlag;
    case GeneratorAction::kColumnNumber:
      return OperandKind::kColumnNumber;
    default:
      return OperandKind::kNone;
  }
}

constexpr bool IsValidAction(std::uint32_t id) {
  return id > 0 && id < static_cast<std::uint32_t>(GeneratorAction::kCount);
}

// One item as read from a program.
struct Item {
  GeneratorAction action = GeneratorAction::kNone;
  std::size_t size = 0;            // bytes of the whole item
  std::string_view text;           // text items: the operand
  std::uint16_t bracketFlag = 0;   // bracket items
  std::uint32_t columnNumber = 0;  // column-number item
};

// Decodes the item at `position`; nothing when no whole, valid item starts there.
inline std::optional<Item> ReadItem(std::span<const std::uint8_t> bytes, std::size_t position) {
  if (position > bytes.size() || bytes.size() - position < kActionSize) {
    return std::nullopt;
  }
  std::uint32_t id;
  std::memcpy(&id, bytes.data() + position, sizeof id);
  if (!IsValidAction(id)) {
    return std::nullopt;
  }
  Item item;
  item.action = static_cast<GeneratorAction>(id);
  const std::size_t left = bytes.size() - position - kActionSize;
  const std::uint8_t* operand = bytes.data() + position + kActionSize;
  switch (OperandKindOf(item.action)) {
    case OperandKind::kNone:
      item.size = kActionSize;
      break;
    case OperandKind::kText: {
      std::uint16_t length;
      if (left < sizeof length) {
        return std::nullopt;
      }
      std::memcpy(&length, operand, sizeof length);
      if (left - sizeof length < length) {
        return std::nullopt;
      }
      item.text = std::string_view(reinterpret_cast<const char*>(operand + sizeof length), length);
      item.size = kActionSize + sizeof length + length;
      break;
    }
    case OperandKind::kBracketFlag:
      if (left < sizeof item.bracketFlag) {
        return std::nullopt;
      }
      std::memcpy(&item.bracketFlag, operand, sizeof item.bracketFlag);
      item.size = kActionSize + sizeof item.bracketFlag;
      break;
    case OperandKind::kColumnNumber:
      if (left < sizeof item.columnNumber) {
        return std::nullopt;
      }
      std::memcpy(&item.columnNumber, operand, sizeof item.columnNumber);
      item.size = kActionSize + sizeof item.columnNumber;
      break;
  }
  return item;
}

// The action of the item at `position` (kNone at the end or on a damaged item).
inline GeneratorAction PeekAction(std::span<const std::uint8_t> bytes, std::size_t position) {
  auto item = ReadItem(bytes, position);
  return item ? item->action : GeneratorAction::kNone;
}

// A readable name of an action, for diagnostics and tests.
std::string_view ActionName(GeneratorAction action);

}  // namespace program
