// Editing the translation program item by item: every read goes through program::ReadItem,
// which answers nothing for an item that does not lie whole inside the program, so a step
// never leaves the program; byte runs are moved in place within it.
#include <cstring>

#include "driver/sql/TranslationBuffer.h"

void CProgramBytes::Erase(std::size_t at, std::size_t count) {
  if (at >= size_) return;
  // A count that runs past the end is cut to what is there: erasing 10 bytes at 8 of 10 removes 2.
  count = std::min(count, size_ - at);
  std::memmove(data_.get() + at, data_.get() + at + count, size_ - at - count);
  size_ -= count;
}

void CProgramBytes::Insert(std::size_t at, std::span<const std::uint8_t> bytes) {
  at = std::min(at, size_);
  // Measured before Extend, which enlarges the program; the base pointer is taken after it, in
  // case the storage has moved.
  const std::size_t tail = size_ - at;
  Extend(bytes.size());
  char* base = data_.get();
  // The tail has to move first, or the new bytes would overwrite it. The ranges may overlap, hence
  // memmove.
  std::memmove(base + at + bytes.size(), base + at, tail);
  if (!bytes.empty()) std::memcpy(base + at, bytes.data(), bytes.size());
}

// 0 means that no whole item lies here. Callers that step by this size must stop on 0, or they
// would stay in place.
std::size_t CTranslationBuffer::ItemSizeAt(std::size_t position) const {
  auto item = program::ReadItem(Program(), position);
  return item ? item->size : 0;
}

bool CTranslationBuffer::SkipItem() {
  const std::size_t size = ItemSizeAt(editPosition_);
  if (size == 0) return false;
  // The position moves even when the answer is false, which then means that the last item has been
  // passed.
  editPosition_ += size;
  return ItemSizeAt(editPosition_) != 0;
}

// n = 0 is the item at the edit position, which itself does not move.
GeneratorAction CTranslationBuffer::PeekActionAhead(std::size_t n) const {
  std::size_t position = editPosition_;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t size = ItemSizeAt(position);
    if (size == 0) return GeneratorAction::kNone;
    position += size;
  }
  return program::PeekAction(Program(), position);
}

bool CTranslationBuffer::PeekItemTextAhead(std::size_t n, std::string_view& text) const {
  std::size_t position = editPosition_;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t size = ItemSizeAt(position);
    if (size == 0) return false;
    position += size;
  }
  auto item = program::ReadItem(Program(), position);
  if (!item || program::OperandKindOf(item->action) != program::OperandKind::kText) return false;
  text = item->text;
  return true;
}

void CTranslationBuffer::DeleteBytes(std::size_t position, std::size_t count) {
  program_.Erase(position, count);
  SeekItem(position);
}

bool CTranslationBuffer::InsertBytes(std::size_t position, std::span<const std::uint8_t> bytes) {
  // The room left is found by subtraction from the limit, so a large byte count cannot overflow a
  // sum.
  if (bytes.size() > kMaxProgramBytes - std::min(kMaxProgramBytes, program_.size())) return false;
  program_.Insert(position, bytes);
  SeekItem(position);
  return true;
}

bool CTranslationBuffer::IsJoinPredicate() const {
  using A = GeneratorAction;
  // The five items of T1.A = T2.B. The names at 0 and 3 are the qualifiers, and they must differ:
  // T1.A = T1.B compares columns of one table and is no join.
  static constexpr A kShape[] = {A::kAliasedName, A::kNameText, A::kEquals, A::kAliasedName, A::kNameText};
  for (std::size_t i = 0; i < std::size(kShape); ++i)
    if (PeekActionAhead(i) != kShape[i]) return false;
  std::string_view left, right;
  return PeekItemTextAhead(0, left) && PeekItemTextAhead(3, right) && left != right;
}
