// A growable byte buffer for parameter values: each append answers the offset where its bytes
// start, so that entries can point into the buffer once it no longer moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace hostvalues {

class ValueBuffer {
 public:
  // Appends the bytes; answers their offset.
  std::size_t AppendBytes(std::span<const std::uint8_t> bytes);
  // Appends the text and a NUL; answers the text's offset.
  std::size_t AppendText(std::string_view text);

  void Clear() { bytes_.clear(); }
  std::size_t Size() const { return bytes_.size(); }
  std::uint8_t* Data() { return bytes_.data(); }
  const std::uint8_t* Data() const { return bytes_.data(); }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace hostvalues
