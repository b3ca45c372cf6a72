// The DSS layer: the 6-byte header of every request and reply (length, 0xD0, format,
// correlator) and the length-and-code-point header of commands, objects and parameters.
// Writing back-patches the lengths; reading checks every length against the data received.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "drda/AppcBuffer.h"
#include "drda/DrdaExceptions.h"
#include "platform/ByteReader.h"

namespace drda {

namespace dss {
inline constexpr std::uint8_t kMagic = 0xD0;
inline constexpr std::uint8_t kRequest = 0x01;             // request, last of the chain
inline constexpr std::uint8_t kRequestChained = 0x41;      // next DSS has its own correlator
inline constexpr std::uint8_t kRequestChainedSame = 0x51;  // next DSS (an object) has the same
inline constexpr std::uint8_t kObject = 0x03;
inline constexpr std::uint8_t kObjectChained = 0x43;
// A DSS length has 15 bits; the top bit would mark a continued DSS, which this library
// neither sends nor accepts.
inline constexpr std::uint32_t kMaxLength = 0x7FFF;
inline constexpr std::uint32_t kHeaderSize = 6;
}  // namespace dss

// Builds DSSes and nested code-point structures at the buffer's write end.
class CDssWriter {
 public:
  explicit CDssWriter(CAppcBuffer& buffer) : buffer_(buffer) {}
  void BeginDss(std::uint8_t format, std::uint16_t correlator);
  // Closes the DSS; CDRDAException (too long) when it does not fit one DSS.
  void EndDss();
  // A command, object or parameter: 2-byte length and code point; may nest.
  void Begin(std::uint16_t codePoint);
  void End();
  // A whole parameter with fixed data.
  void Parameter16(std::uint16_t codePoint, std::uint16_t value);
  void Parameter8(std::uint16_t codePoint, std::uint8_t value);
  CAppcBuffer& Buffer() { return buffer_; }

 private:
  CAppcBuffer& buffer_;
  std::uint32_t dssStart_ = 0;
  std::vector<std::uint32_t> open_;
};

// A read beyond the structure it belongs to: the reply is malformed.
struct CDdmOverrun {
  [[noreturn]] static void Raise() { throw CDRDAException(drdaerr::kReplyMalformed); }
};
// A bounded view of received bytes: every read is checked against the end of the structure it
// belongs to, and a read beyond it raises CDRDAException (reply malformed).
using CDdmReader = platform::CByteReader<CDdmOverrun>;

// The next structure of a reader (LL, code point, data): false when fewer than 4 bytes remain;
// a length below 4 or beyond the end is malformed.
bool NextDdm(CDdmReader& reader, std::uint16_t& codePoint, CDdmReader& data);

struct CDssHeader {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint8_t format = 0;
  std::uint16_t correlator = 0;
  // What follows the header, up to the DSS's end.
  CDdmReader Body(const CAppcBuffer& buffer) const {
    return CDdmReader(buffer.Received().subspan(start + dss::kHeaderSize, end - start - dss::kHeaderSize));
  }
};

// The DSS that starts at `position` in the buffer: false when the position is at the end of
// the received data (the normal end of a reply); malformed when the header or its length does
// not fit the data.
bool ReadDssHeader(const CAppcBuffer& buffer, std::uint32_t position, CDssHeader& header);

}  // namespace drda
