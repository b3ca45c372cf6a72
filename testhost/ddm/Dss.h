// DSS framing and DDM objects of the host side: the request stream split into DSSes, the
// length-and-code-point structure of commands, objects and parameters, and the reply chain
// with its chaining and correlator bits.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/DdmCodePoints.h"

namespace testhost::ddm {

using ::ddm::CodePoint;

inline constexpr std::uint8_t kDssMagic = 0xD0;
inline constexpr std::size_t kDssHeader = 6;
inline constexpr std::size_t kMaxDssSegment = 0x7FFF;
inline constexpr std::uint8_t kChained = 0x40;
inline constexpr std::uint8_t kContinueOnError = 0x20;
inline constexpr std::uint8_t kSameCorrelator = 0x10;

enum class DssType : std::uint8_t { Request = 1, Reply = 2, Object = 3 };

// The DDM syntax error codes of SYNTAXRM (SYNERRCD).
enum class SyntaxError : std::uint8_t {
  DssTooShort = 0x01,
  DssLengthMismatch = 0x02,
  BadMagic = 0x03,
  BadFormat = 0x04,
  ContinuationMissing = 0x05,
  ChainMissing = 0x06,
  ObjectTooShort = 0x07,
  ObjectLengthMismatch = 0x08,
  ObjectTooLong = 0x09,
  ObjectLengthNotAllowed = 0x0B,
  IncompleteObject = 0x0C,
  BadCorrelator = 0x0E,
  RequiredMissing = 0x0F,
  DuplicateParameter = 0x10,
};

class CSyntaxError : public std::runtime_error {
 public:
  explicit CSyntaxError(SyntaxError code, CodePoint codePoint = 0)
      : std::runtime_error("DDM syntax error " + std::to_string(static_cast<int>(code))), code_(code), codePoint_(codePoint) {}
  SyntaxError Code() const { return code_; }
  CodePoint Point() const { return codePoint_; }

 private:
  SyntaxError code_;
  CodePoint codePoint_;
};

struct Dss {
  std::uint8_t format = 0;
  std::uint16_t correlator = 0;
  std::vector<std::uint8_t> body;  // continuation segments joined
  DssType Type() const { return static_cast<DssType>(format & 0x0F); }
  bool Chained() const { return (format & kChained) != 0; }
  bool SameCorrelator() const { return (format & kSameCorrelator) != 0; }
};

// Splits a complete request stream into DSSes. Throws CSyntaxError on a malformed header or
// length, or when the last DSS announces a chain that does not follow.
std::vector<Dss> SplitRequestStream(std::span<const std::uint8_t> stream);

// One command, object or parameter: its code point and its data (the span lives in the DSS).
struct Object {
  CodePoint codePoint = 0;
  std::span<const std::uint8_t> data;
};

// The objects that follow one another in data; throws CSyntaxError on a bad length.
std::vector<Object> SplitObjects(std::span<const std::uint8_t> data);
// The single object that forms a DSS body.
Object SingleObject(const Dss& dss);

std::uint16_t ReadU16(std::span<const std::uint8_t> data, std::size_t at = 0);
std::uint32_t ReadU32(std::span<const std::uint8_t> data, std::size_t at = 0);

// Writes nested objects with back-patched lengths (big-endian throughout).
class CObjectWriter {
 public:
  void Begin(CodePoint codePoint);
  void End();
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    out_.push_back(static_cast<std::uint8_t>(v));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v >> 16));
    U16(static_cast<std::uint16_t>(v));
  }
  void Bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
  // Convenience: a whole parameter.
  void U16Parameter(CodePoint cp, std::uint16_t v) {
    Begin(cp);
    U16(v);
    End();
  }
  void U8Parameter(CodePoint cp, std::uint8_t v) {
    Begin(cp);
    U8(v);
    End();
  }
  void BytesParameter(CodePoint cp, std::span<const std::uint8_t> b) {
    Begin(cp);
    Bytes(b);
    End();
  }
  std::vector<std::uint8_t>& Buffer() { return out_; }
  std::vector<std::uint8_t> Take();

 private:
  std::vector<std::uint8_t> out_;
  std::vector<std::size_t> open_;
};

// The DSSes of one reply, in order. Finish sets the chaining bits (every DSS but the last is
// chained; same-correlator when the next has the same correlator) and splits bodies longer
// than one segment into DSS continuations.
class CReplyChain {
 public:
  void Add(DssType type, std::uint16_t correlator, std::vector<std::uint8_t> body);
  // The same for a body behind kDssHeader bytes of room: a body of one segment goes out in its
  // own buffer, the header written into the room.
  void AddAfterRoom(DssType type, std::uint16_t correlator, std::vector<std::uint8_t> roomAndBody);
  bool Empty() const { return parts_.empty(); }
  std::vector<std::vector<std::uint8_t>> Finish();

 private:
  struct Part {
    DssType type;
    std::uint16_t correlator;
    std::vector<std::uint8_t> body;
    std::size_t room = 0;  // bytes in front of the body
  };
  std::vector<Part> parts_;
};

}  // namespace testhost::ddm
