// The parameter value buffer.
#include "driver/engine/values/ValueBuffer.h"

namespace hostvalues {

// The answer is an offset, not a pointer, because a later append may move the storage.
std::size_t ValueBuffer::AppendBytes(std::span<const std::uint8_t> bytes) {
  const std::size_t offset = bytes_.size();
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return offset;
}

std::size_t ValueBuffer::AppendText(std::string_view text) {
  const std::size_t offset = bytes_.size();
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  // The NUL counts in Size(): after "AB" is appended at 0, the next append starts at 3.
  bytes_.push_back(0);
  return offset;
}

}  // namespace hostvalues
