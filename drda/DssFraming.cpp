#include "drda/DssFraming.h"

#include "drda/DrdaExceptions.h"

namespace drda {

void CDssWriter::BeginDss(std::uint8_t format, std::uint16_t correlator) {
  dssStart_ = buffer_.BeginLength();
  buffer_.PutByte(dss::kMagic);
  buffer_.PutByte(format);
  buffer_.PutShort(correlator);
  open_.clear();
}

void CDssWriter::EndDss() {
  if (buffer_.WriteLength() - dssStart_ > dss::kMaxLength) throw CDRDAException(drdaerr::kRequestTooLong);
  buffer_.EndLength(dssStart_);
}

void CDssWriter::Begin(std::uint16_t codePoint) {
  open_.push_back(buffer_.BeginLength());
  buffer_.PutShort(codePoint);
}

void CDssWriter::End() {
  std::uint32_t p = open_.back();
  open_.pop_back();
  if (buffer_.WriteLength() - p > dss::kMaxLength) throw CDRDAException(drdaerr::kRequestTooLong);
  buffer_.EndLength(p);
}

void CDssWriter::Parameter16(std::uint16_t codePoint, std::uint16_t value) {
  Begin(codePoint);
  buffer_.PutShort(value);
  End();
}

void CDssWriter::Parameter8(std::uint16_t codePoint, std::uint8_t value) {
  Begin(codePoint);
  buffer_.PutByte(value);
  End();
}

std::uint8_t CDdmReader::U8() {
  if (end_ - pos_ < 1 || pos_ >= end_) throw CDRDAException(drdaerr::kReplyMalformed);
  return data_[pos_++];
}

std::uint16_t CDdmReader::U16() {
  if (pos_ > end_ || end_ - pos_ < 2) throw CDRDAException(drdaerr::kReplyMalformed);
  std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] << 8 | data_[pos_ + 1]);
  pos_ += 2;
  return v;
}

std::uint32_t CDdmReader::U32() {
  std::uint32_t hi = U16();
  return hi << 16 | U16();
}

std::span<const std::uint8_t> CDdmReader::Take(std::uint32_t count) {
  if (pos_ > end_ || end_ - pos_ < count) throw CDRDAException(drdaerr::kReplyMalformed);
  std::span<const std::uint8_t> s(data_ + pos_, count);
  pos_ += count;
  return s;
}

CDdmReader CDdmReader::Sub(std::uint32_t count) {
  if (pos_ > end_ || end_ - pos_ < count) throw CDRDAException(drdaerr::kReplyMalformed);
  CDdmReader r(data_, pos_, pos_ + count);
  pos_ += count;
  return r;
}

bool CDdmReader::Next(std::uint16_t& codePoint, CDdmReader& data) {
  if (pos_ >= end_ || end_ - pos_ < 4) return false;
  std::uint16_t ll = U16();
  codePoint = U16();
  if (ll < 4) throw CDRDAException(drdaerr::kReplyMalformed);
  data = Sub(ll - 4u);
  return true;
}

bool ReadDssHeader(const CAppcBuffer& buffer, std::uint32_t position, CDssHeader& header) {
  std::uint32_t valid = buffer.ValidLength();
  if (position >= valid) return false;
  if (valid - position < dss::kHeaderSize) throw CDRDAException(drdaerr::kReplyMalformed);
  const std::uint8_t* p = buffer.Data() + position;
  std::uint32_t length = std::uint32_t(p[0]) << 8 | p[1];
  if ((length & 0x8000) || length < dss::kHeaderSize || length > valid - position || p[2] != dss::kMagic)
    throw CDRDAException(drdaerr::kReplyMalformed);
  header.start = position;
  header.end = position + length;
  header.format = p[3];
  header.correlator = static_cast<std::uint16_t>(p[4] << 8 | p[5]);
  return true;
}

}  // namespace drda
