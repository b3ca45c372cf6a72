/*
 * Builds DSSes by reserving a length at each level and filling it in when the level closes, and
 * reads them back by checking each length before handing out a view. Begin and End must balance
 * between BeginDss and EndDss, since they share one stack of open lengths.
 */
#include "drda/DssFraming.h"

#include "drda/DrdaExceptions.h"
#include "platform/ByteOrder.h"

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
  // The innermost open structure closes first. There must be one, because the stack is not tested
  // for being empty.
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

bool NextDdm(CDdmReader& reader, std::uint16_t& codePoint, CDdmReader& data) {
  if (!reader.Has(4)) return false;
  std::uint16_t ll = reader.BE16();
  codePoint = reader.BE16();
  // The length counts its own 4 header bytes: 6 leaves 2 bytes of data and 4 leaves an empty view.
  // Below 4 the unsigned subtraction would wrap.
  if (ll < 4) CDdmOverrun::Raise();
  data = reader.Sub(ll - 4u);
  return true;
}

bool ReadDssHeader(const CAppcBuffer& buffer, std::uint32_t position, CDssHeader& header) {
  std::uint32_t valid = buffer.ValidLength();
  if (position >= valid) return false;
  // The position is below the valid length here, so this subtraction cannot wrap.
  if (valid - position < dss::kHeaderSize) throw CDRDAException(drdaerr::kReplyMalformed);
  const std::uint8_t* p = buffer.Data() + position;
  std::uint32_t length = platform::LoadBigEndian16(p);
  if ((length & 0x8000) || length < dss::kHeaderSize || length > valid - position || p[2] != dss::kMagic)
    throw CDRDAException(drdaerr::kReplyMalformed);
  header.start = position;
  header.end = position + length;
  header.format = p[3];
  header.correlator = platform::LoadBigEndian16(p + 4);
  return true;
}

}  // namespace drda
