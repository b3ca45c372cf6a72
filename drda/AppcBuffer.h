// The send and receive buffer: a growable block with a write end for building requests and a
// read position for parsing replies; numbers are big-endian. Reads are checked against the
// valid data and raise CAPPCException 2049 beyond it; the last byte of the block is never
// read, so receives always keep room behind the data.
#pragma once

#include <cstddef>
#include <cstdint>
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

  // Reading from the read position.
  void Rewind() { read_ = 0; }
  void SeekTo(std::uint32_t position);
  std::uint8_t GetByte();
  std::uint16_t GetShort();
  std::uint32_t GetLong();
  void UnreadByte() {
    if (read_ > 0) --read_;
  }
  void GetBytes(void* out, std::size_t count);
  void Skip(std::size_t count);
  // True while at least `size` more bytes of the structure that ends at `end` remain.
  bool HasMore(std::uint32_t end, std::uint32_t size) const {
    return static_cast<std::uint64_t>(end) >= static_cast<std::uint64_t>(read_) + size;
  }

  std::uint32_t ReadPosition() const { return read_; }
  std::uint32_t ValidLength() const { return valid_; }
  std::uint32_t WriteLength() const { return write_; }
  std::uint32_t BlockSize() const { return static_cast<std::uint32_t>(block_.size()); }
  std::uint8_t* Data() { return block_.data(); }
  const std::uint8_t* Data() const { return block_.data(); }

  // Receiving: room for `count` bytes at `offset` (grows the block, keeping one spare byte),
  // and the end of the received data.
  std::uint8_t* ReceiveArea(std::uint32_t offset, std::uint32_t count);
  void SetValidLength(std::uint32_t length) { valid_ = length; }

 private:
  void Grow(std::size_t size);
  void Need(std::size_t count) const;

  std::vector<std::uint8_t> block_;
  std::uint32_t valid_ = 0;
  std::uint32_t write_ = 0;
  std::uint32_t read_ = 0;
};

}  // namespace drda
