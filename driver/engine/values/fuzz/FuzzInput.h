// A reader of fuzz input: bytes taken from the front, defaults once the input is used up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace valuesfuzz {

// Hands out the input from front to back by shrinking a view of it, so the order of the calls
// decides what each byte means. Running out is no error: Byte answers 0 and Bytes answers fewer
// than asked. The view does not own the data, which must outlive the reader.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data, size) {}

  std::uint8_t Byte() {
    if (data_.empty()) return 0;
    const std::uint8_t b = data_.front();
    data_ = data_.subspan(1);
    return b;
  }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() << 8 | Byte()); }
  template <class T>
  const T& Pick(std::span<const T> choices) {
    // choices must not be empty; used-up input picks the first one.
    return choices[Byte() % choices.size()];
  }
  std::vector<std::uint8_t> Bytes(std::size_t count) {
    count = std::min(count, data_.size());
    std::vector<std::uint8_t> out(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(count));
    data_ = data_.subspan(count);
    return out;
  }
  std::vector<std::uint8_t> Rest() { return Bytes(data_.size()); }
  bool Empty() const { return data_.empty(); }

 private:
  std::span<const std::uint8_t> data_;
};

}  // namespace valuesfuzz
