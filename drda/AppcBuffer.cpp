#include "drda/AppcBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "drda/DrdaExceptions.h"

namespace drda {

namespace {
// A buffer never grows beyond this: no reply or request of the library comes near it.
constexpr std::size_t kMaxBlock = 64u << 20;
}  // namespace

CAppcBuffer::CAppcBuffer() { Grow(kInitialSize); }

void CAppcBuffer::Grow(std::size_t size) {
  if (size <= block_.size()) return;
  if (size > kMaxBlock) throw CAPPCException(appcerr::kNoMemory, 0);
  try {
    block_.resize(size, 0);
  } catch (const std::bad_alloc&) {
    throw CAPPCException(appcerr::kNoMemory, 0);
  }
}

void CAppcBuffer::Clear() {
  write_ = 0;
  valid_ = 0;
}

void CAppcBuffer::PutByte(std::uint8_t v) {
  if (block_.size() < std::size_t(write_) + 1) Grow(std::size_t(write_) + kGrowth);
  block_[write_++] = v;
  valid_ = write_;
}

void CAppcBuffer::PutShort(std::uint16_t v) {
  if (block_.size() < std::size_t(write_) + 2) Grow(std::size_t(write_) + kGrowth);
  block_[write_] = static_cast<std::uint8_t>(v >> 8);
  block_[write_ + 1] = static_cast<std::uint8_t>(v);
  write_ += 2;
  valid_ = write_;
}

void CAppcBuffer::PutLong(std::uint32_t v) {
  if (block_.size() < std::size_t(write_) + 4) Grow(std::size_t(write_) + kGrowth);
  for (int i = 0; i < 4; ++i) block_[write_ + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  write_ += 4;
  valid_ = write_;
}

void CAppcBuffer::PutQuad(std::uint32_t low, std::uint32_t high) {
  if (block_.size() < std::size_t(write_) + 8) Grow(std::size_t(write_) + kGrowth);
  PutLong(high);
  PutLong(low);
}

void CAppcBuffer::PutBytes(const void* data, std::size_t count) {
  if (!data || count == 0) return;
  if (block_.size() < std::size_t(write_) + count) Grow(std::size_t(write_) + std::max<std::size_t>(count, kGrowth));
  std::memcpy(block_.data() + write_, data, count);
  write_ += static_cast<std::uint32_t>(count);
  valid_ = write_;
}

void CAppcBuffer::SetLength(std::uint32_t position) {
  if (position >= block_.size()) throw CAPPCException(appcerr::kNoMemory, 0);
  write_ = position;
}

void CAppcBuffer::Reserve(std::uint32_t size) { Grow(size); }

std::uint32_t CAppcBuffer::BeginLength() {
  std::uint32_t p = write_;
  PutShort(0);
  return p;
}

void CAppcBuffer::EndLength(std::uint32_t position) {
  std::uint32_t n = write_ - position;
  block_[position] = static_cast<std::uint8_t>(n >> 8);
  block_[position + 1] = static_cast<std::uint8_t>(n);
}

std::uint32_t CAppcBuffer::BeginLongLength() {
  std::uint32_t p = write_;
  PutLong(0);
  return p;
}

void CAppcBuffer::EndLongLength(std::uint32_t position) {
  std::uint32_t n = write_ - position - 4;
  for (int i = 0; i < 4; ++i) block_[position + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
}

void CAppcBuffer::Need(std::size_t count) const {
  std::size_t end = std::size_t(read_) + count;
  if (end >= block_.size() || end > valid_) throw CAPPCException(appcerr::kNoMoreData, 0);
}

void CAppcBuffer::SeekTo(std::uint32_t position) {
  if (position >= block_.size() || position > valid_) throw CAPPCException(appcerr::kNoMoreData, 0);
  read_ = position;
}

std::uint8_t CAppcBuffer::GetByte() {
  Need(1);
  return block_[read_++];
}

std::uint16_t CAppcBuffer::GetShort() {
  Need(2);
  std::uint16_t v = static_cast<std::uint16_t>(block_[read_] << 8 | block_[read_ + 1]);
  read_ += 2;
  return v;
}

std::uint32_t CAppcBuffer::GetLong() {
  Need(4);
  const std::uint8_t* p = block_.data() + read_;
  read_ += 4;
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void CAppcBuffer::GetBytes(void* out, std::size_t count) {
  if (count == 0) return;
  Need(count);
  if (out) std::memcpy(out, block_.data() + read_, count);
  read_ += static_cast<std::uint32_t>(count);
}

void CAppcBuffer::Skip(std::size_t count) {
  if (count == 0) return;
  Need(count);
  read_ += static_cast<std::uint32_t>(count);
}

std::uint8_t* CAppcBuffer::ReceiveArea(std::uint32_t offset, std::uint32_t count) {
  Grow(std::size_t(offset) + count + 1);
  return block_.data() + offset;
}

}  // namespace drda
