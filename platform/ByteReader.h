// Bounded reading of outside data: a reader over a span of bytes whose every read is checked
// against what is left. Numbers are big-endian (host and network byte order).
//
// A read that does not fit raises the error of the layer that reads: the reader's Overrun type
// names it, with a static [[noreturn]] Raise() that throws that layer's own exception (the DDM
// layer's malformed reply, the wire's broken frame, ...). Nothing is read and the position stays
// where it was. Callers that prefer to test first use Has(n) and read only what it allows; the
// default Overrun throws CByteOverrun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "platform/ByteOrder.h"

namespace platform {

class CByteOverrun : public std::exception {
 public:
  const char* what() const noexcept override { return "read beyond the end of the data"; }
};

struct CThrowByteOverrun {
  [[noreturn]] static void Raise() { throw CByteOverrun(); }
};

template <class Overrun = CThrowByteOverrun>
class CByteReader {
 public:
  constexpr CByteReader() = default;
  constexpr explicit CByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  constexpr std::size_t Position() const { return position_; }
  constexpr std::size_t Size() const { return bytes_.size(); }
  constexpr std::size_t Remaining() const { return bytes_.size() - position_; }
  constexpr bool Has(std::size_t count) const { return Remaining() >= count; }
  constexpr bool AtEnd() const { return position_ == bytes_.size(); }
  // The bytes not yet read.
  constexpr std::span<const std::uint8_t> Rest() const { return bytes_.subspan(position_); }

  std::uint8_t U8() {
    Need(1);
    return bytes_[position_++];
  }
  std::uint16_t BE16() {
    Need(2);
    std::uint16_t v = LoadBigEndian16(bytes_.data() + position_);
    position_ += 2;
    return v;
  }
  std::uint32_t BE32() {
    Need(4);
    std::uint32_t v = LoadBigEndian32(bytes_.data() + position_);
    position_ += 4;
    return v;
  }
  std::uint64_t BE64() {
    Need(8);
    std::uint64_t v = LoadBigEndian64(bytes_.data() + position_);
    position_ += 8;
    return v;
  }
  std::span<const std::uint8_t> Bytes(std::size_t count) {
    Need(count);
    auto s = bytes_.subspan(position_, count);
    position_ += count;
    return s;
  }
  void Skip(std::size_t count) {
    Need(count);
    position_ += count;
  }
  // The next `count` bytes as a reader of their own (with the same error).
  CByteReader Sub(std::size_t count) { return CByteReader(Bytes(count)); }

 private:
  void Need(std::size_t count) const {
    if (Remaining() < count) Overrun::Raise();
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace platform
