/*
 * Builds requests in a growable block and makes room for replies. The put methods first make sure
 * the block is large enough, then store at the write end and move the valid length along with it.
 * Length fields are written in two steps: a begin call reserves the field and returns its
 * position, and the matching end call fills it in once the content behind it is written.
 */
#include "drda/AppcBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "drda/DrdaExceptions.h"
#include "platform/ByteOrder.h"

namespace drda {

namespace {
// A buffer never grows beyond this: no reply or request of the library comes near it.
constexpr std::size_t kMaxBlock = 64u << 20;
}  // namespace

CAppcBuffer::CAppcBuffer() { Grow(kInitialSize); }

// Never shrinks. New bytes are zero, and growing may move the block, so pointers taken from it
// earlier must be fetched again.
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
  platform::StoreBigEndian16(block_.data() + write_, v);
  write_ += 2;
  valid_ = write_;
}

void CAppcBuffer::PutLong(std::uint32_t v) {
  if (block_.size() < std::size_t(write_) + 4) Grow(std::size_t(write_) + kGrowth);
  platform::StoreBigEndian32(block_.data() + write_, v);
  write_ += 4;
  valid_ = write_;
}

// The high half goes first, so the eight bytes form one big-endian number.
void CAppcBuffer::PutQuad(std::uint32_t low, std::uint32_t high) {
  if (block_.size() < std::size_t(write_) + 8) Grow(std::size_t(write_) + kGrowth);
  PutLong(high);
  PutLong(low);
}

void CAppcBuffer::PutBytes(const void* data, std::size_t count) {
  if (!data || count == 0) return;
  // Growing by the larger of the two covers a count above kGrowth: 5000 bytes at position 100 need
  // 5100, not 2148.
  if (block_.size() < std::size_t(write_) + count) Grow(std::size_t(write_) + std::max<std::size_t>(count, kGrowth));
  std::memcpy(block_.data() + write_, data, count);
  write_ += static_cast<std::uint32_t>(count);
  valid_ = write_;
}

// Moves only the write end; the valid length stays until the next write.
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

// The length counts its own two bytes: a field at 10 with the write end at 30 gets 20.
void CAppcBuffer::EndLength(std::uint32_t position) {
  platform::StoreBigEndian16(block_.data() + position, static_cast<std::uint16_t>(write_ - position));
}

std::uint32_t CAppcBuffer::BeginLongLength() {
  std::uint32_t p = write_;
  PutLong(0);
  return p;
}

// Unlike EndLength this leaves out the field itself: from 10 to 30 it stores 16.
void CAppcBuffer::EndLongLength(std::uint32_t position) {
  platform::StoreBigEndian32(block_.data() + position, write_ - position - 4);
}

std::uint8_t* CAppcBuffer::ReceiveArea(std::uint32_t offset, std::uint32_t count) {
  Grow(std::size_t(offset) + count + 1);
  return block_.data() + offset;
}

}  // namespace drda
