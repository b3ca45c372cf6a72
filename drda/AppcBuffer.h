// The send and receive buffer: a growable block with a write end for building requests and the
// valid length of what was written or received; numbers are written big-endian. Replies are read
// through bounded readers over Received() (drda/DssFraming.h), never beyond the valid data.
// Receives always keep room behind the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace drda {

class CAppcBuffer {
 public:
  static constexpr std::uint32_t kInitialSize = 2048;
  static constexpr std::uint32_t kGrowth = 2048;

  CAppcBuffer();
  virtual ~CAppcBuffer() = default;
  CAppcBuffer(const CAppcBuffer&) = delete;
  CAppcBuffer& operator=(const CAppcBuffer&) = delete;

  // Writing. Each write sets the valid length to the new write length.
  void Clear();
  void PutByte(std::uint8_t v);
  void PutShort(std::uint16_t v);
  void PutLong(std::uint32_t v);
  void PutQuad(std::uint32_t low, std::uint32_t high);
  void PutBytes(const void* data, std::size_t count);
  void SetLength(std::uint32_t position);
  void Reserve(std::uint32_t size);
  std::uint32_t BeginLength();
  void EndLength(std::uint32_t position);
  std::uint32_t BeginLongLength();
  void EndLongLength(std::uint32_t position);

  std::uint32_t ValidLength() const { return valid_; }
  std::uint32_t WriteLength() const { return write_; }
  std::uint32_t BlockSize() const { return static_cast<std::uint32_t>(block_.size()); }
  std::uint8_t* Data() { return block_.data(); }
  const std::uint8_t* Data() const { return block_.data(); }
  // The valid data: what was written or received.
  std::span<const std::uint8_t> Received() const { return {block_.data(), valid_}; }

  // Receiving: room for `count` bytes at `offset` (grows the block, keeping one spare byte),
  // and the end of the received data.
  std::uint8_t* ReceiveArea(std::uint32_t offset, std::uint32_t count);
  void SetValidLength(std::uint32_t length) { valid_ = length; }

 private:
  void Grow(std::size_t size);

  std::vector<std::uint8_t> block_;
  std::uint32_t valid_ = 0;
  std::uint32_t write_ = 0;
};

}  // namespace drda
