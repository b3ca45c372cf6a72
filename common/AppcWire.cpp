/*
 * Turns APPC conversation messages into length-prefixed binary frames and back, and moves those
 * frames over a socket. Each Make function lays its fields out in a payload, and the matching
 * Decode function reads them in the same order, so the two must change together. WriteFrame
 * encodes a frame and sends its bytes; ReadFrame feeds received bytes to a CFrameParser until a
 * whole frame comes out. The parser holds the unparsed bytes between calls, so one parser has to
 * stay with one connection. Malformed input surfaces as CWireError.
 */
#include "common/AppcWire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/ByteReader.h"

namespace appcwire {
namespace {

class CWriter {
 public:
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v) {
    std::uint8_t b[2];
    platform::StoreBigEndian16(b, v);
    out_.insert(out_.end(), b, b + 2);
  }
  void U32(std::uint32_t v) {
    std::uint8_t b[4];
    platform::StoreBigEndian32(b, v);
    out_.insert(out_.end(), b, b + 4);
  }
  void Bytes(std::span<const std::uint8_t> b) {
    // The length prefix has 2 bytes. Without this check a field of 65536 bytes would be written
    // with length 0, and its content would be read as the fields that follow.
    if (b.size() > 0xFFFF) throw CWireError("field longer than 65535 bytes");
    U16(static_cast<std::uint16_t>(b.size()));
    out_.insert(out_.end(), b.begin(), b.end());
  }
  void Text(std::string_view s) {
    Bytes({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
  }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// A payload too short for what it says it holds is a broken frame.
struct CWireOverrun {
  [[noreturn]] static void Raise() { throw CWireError("frame payload too short"); }
};

using CPayload = platform::CByteReader<CWireOverrun>;

// Byte strings and texts travel with a 2-byte length.
std::vector<std::uint8_t> LengthBytes(CPayload& r) {
  // The inner read takes the length first and moves the reader on to the content: 00 03 41 42 43
  // yields the three bytes 41 42 43.
  auto b = r.Bytes(r.BE16());
  return std::vector<std::uint8_t>(b.begin(), b.end());
}
std::string LengthText(CPayload& r) {
  auto b = r.Bytes(r.BE16());
  return std::string(b.begin(), b.end());
}
// Decoders call this last, so a payload with more fields than the decoder knows is rejected rather
// than half understood.
void ExpectEnd(const CPayload& r) {
  if (!r.AtEnd()) throw CWireError("trailing bytes in frame");
}

void Expect(const Frame& f, FrameType t) {
  if (f.type != t)
    throw CWireError(std::string("expected ") + FrameTypeName(t) + ", got " + FrameTypeName(f.type));
}

Frame Make(FrameType t, std::vector<std::uint8_t> payload = {}, std::uint8_t flags = 0) {
  Frame f;
  f.type = t;
  f.flags = flags;
  f.payload = std::move(payload);
  return f;
}

// Next casts the type byte to FrameType only after this test, so a new frame type must widen the
// range here too.
bool KnownType(std::uint8_t t) { return t >= 1 && t <= 7; }

}  // namespace

const char* FrameTypeName(FrameType type) {
  switch (type) {
    case FrameType::Allocate: return "ALLOCATE";
    case FrameType::AllocateReply: return "ALLOCATE_REPLY";
    case FrameType::Data: return "DATA";
    case FrameType::Turn: return "TURN";
    case FrameType::Deallocate: return "DEALLOCATE";
    case FrameType::SendError: return "SEND_ERROR";
    case FrameType::Inject: return "INJECT";
  }
  return "UNKNOWN";
}

std::vector<std::uint8_t> EncodeFrame(const Frame& frame) {
  if (frame.payload.size() > kMaxPayload) throw CWireError("frame payload too large");
  auto n = static_cast<std::uint32_t>(frame.payload.size());
  std::vector<std::uint8_t> out(kHeaderSize + n);
  out[0] = kMagic0;
  out[1] = kMagic1;
  out[2] = static_cast<std::uint8_t>(frame.type);
  out[3] = frame.flags;
  platform::StoreBigEndian32(out.data() + 4, n);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n > 0) std::memcpy(out.data() + kHeaderSize, frame.payload.data(), n);
  return out;
}

Frame MakeAllocate(const AllocateRequest& r) {
  CWriter w;
  w.U8(kProtocolVersion);
  w.U8(r.providerKind);
  w.U8(r.conversationType);
  w.U8(r.syncLevel);
  w.U8(r.security);
  w.U8(static_cast<std::uint8_t>(r.encoding));
  w.Text(r.location);
  w.Bytes(r.tpName);
  w.Text(r.mode);
  w.Text(r.userId);
  w.Text(r.password);
  w.Text(r.luAlias);
  w.Bytes(r.pip);
  return Make(FrameType::Allocate, w.Take());
}

AllocateRequest DecodeAllocate(const Frame& frame) {
  Expect(frame, FrameType::Allocate);
  CPayload r(frame.payload);
  // The version comes first so that a payload with another layout is refused before its fields are
  // interpreted.
  if (r.U8() != kProtocolVersion) throw CWireError("unsupported protocol version");
  AllocateRequest a;
  a.providerKind = r.U8();
  a.conversationType = r.U8();
  a.syncLevel = r.U8();
  a.security = r.U8();
  std::uint8_t enc = r.U8();
  if (enc > 1) throw CWireError("unknown text encoding");
  a.encoding = static_cast<TextEncoding>(enc);
  a.location = LengthText(r);
  a.tpName = LengthBytes(r);
  a.mode = LengthText(r);
  a.userId = LengthText(r);
  a.password = LengthText(r);
  a.luAlias = LengthText(r);
  a.pip = LengthBytes(r);
  ExpectEnd(r);
  return a;
}

// The codes fill 8 bytes: kTpNotAvailable {52, 0x0003, 0x084B6031} becomes 00 34 00 03 08 4B 60
// 31. Deferral travels in the header flags, not in the payload.
Frame MakeAllocateReply(const AppcCodes& c, bool deferred) {
  CWriter w;
  w.U16(c.returnCode);
  w.U16(c.primary);
  w.U32(c.secondary);
  return Make(FrameType::AllocateReply, w.Take(), deferred ? kFlagDeferred : 0);
}

// Returns the codes alone; a caller that needs to know about deferral must test kFlagDeferred in
// the frame's flags.
AppcCodes DecodeAllocateReply(const Frame& frame) {
  Expect(frame, FrameType::AllocateReply);
  CPayload r(frame.payload);
  AppcCodes c;
  c.returnCode = r.BE16();
  c.primary = r.BE16();
  c.secondary = r.BE32();
  ExpectEnd(r);
  return c;
}

Frame MakeData(std::span<const std::uint8_t> data) {
  // The data has no length prefix of its own, since the frame header gives its size. The
  // kMaxPayload limit is applied later, in EncodeFrame.
  return Make(FrameType::Data, std::vector<std::uint8_t>(data.begin(), data.end()));
}

Frame MakeTurn() { return Make(FrameType::Turn); }

// The braces make a one-byte payload holding the type, not a payload of that many bytes.
Frame MakeDeallocate(const DeallocateNotice& n) { return Make(FrameType::Deallocate, {n.type}); }

DeallocateNotice DecodeDeallocate(const Frame& frame) {
  Expect(frame, FrameType::Deallocate);
  CPayload r(frame.payload);
  DeallocateNotice n;
  n.type = r.U8();
  ExpectEnd(r);
  return n;
}

Frame MakeSendError() { return Make(FrameType::SendError); }

Frame MakeInject(const InjectRequest& request) {
  CWriter w;
  w.U8(static_cast<std::uint8_t>(request.verb));
  w.U16(request.codes.returnCode);
  w.U16(request.codes.primary);
  w.U32(request.codes.secondary);
  return Make(FrameType::Inject, w.Take());
}

InjectRequest DecodeInject(const Frame& frame) {
  Expect(frame, FrameType::Inject);
  CPayload r(frame.payload);
  InjectRequest i;
  std::uint8_t verb = r.U8();
  if (verb > 3) throw CWireError("unknown inject verb");
  i.verb = static_cast<InjectVerb>(verb);
  i.codes.returnCode = r.BE16();
  i.codes.primary = r.BE16();
  i.codes.secondary = r.BE32();
  ExpectEnd(r);
  return i;
}

void CFrameParser::Feed(std::span<const std::uint8_t> bytes) {
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// Consumes nothing until a frame is complete. For a DATA frame with 3 payload bytes, 11 bytes are
// needed; with 10 buffered, 10 - 8 = 2 is less than 3, so the result is nullopt and start_ stays
// put.
std::optional<Frame> CFrameParser::Next() {
  std::size_t avail = buffer_.size() - start_;
  if (avail < kHeaderSize) return std::nullopt;
  const std::uint8_t* h = buffer_.data() + start_;
  if (h[0] != kMagic0 || h[1] != kMagic1) throw CWireError("bad frame magic");
  if (!KnownType(h[2])) throw CWireError("unknown frame type");
  std::uint32_t n = platform::LoadBigEndian32(h + 4);
  // Checked before waiting for the payload, so a corrupt length cannot make the buffer grow
  // towards 4 GB.
  if (n > kMaxPayload) throw CWireError("frame payload too large");
  if (avail - kHeaderSize < n) return std::nullopt;
  Frame f;
  f.type = static_cast<FrameType>(h[2]);
  f.flags = h[3];
  f.payload.assign(h + kHeaderSize, h + kHeaderSize + n);
  start_ += kHeaderSize + n;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > (1u << 16) && start_ * 2 > buffer_.size()) {
    // Moves the unparsed tail to the front only when more than 65536 bytes, and over half the
    // buffer, are consumed. With 70000 of 100000 consumed, 30000 bytes move; with 70000 of 200000,
    // nothing does yet. This invalidates h, so the payload is copied out beforehand.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  return f;
}

void WriteFrame(int fd, const Frame& frame) {
  auto bytes = EncodeFrame(frame);
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error return instead of a SIGPIPE that would end the process.
    ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CWireError(std::string("send: ") + std::strerror(errno));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::optional<Frame> ReadFrame(int fd, CFrameParser& parser, std::chrono::milliseconds timeout,
                               bool* timedOut) {
  if (timedOut) *timedOut = false;
  // Fixed once, so interrupted polls and data arriving in small pieces do not extend the total
  // wait.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tried before the clock, because one recv can bring in several frames; a buffered frame is
    // returned even with a timeout of 0.
    if (auto f = parser.Next()) return f;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (timedOut) *timedOut = true;
      return std::nullopt;
    }
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw CWireError(std::string("poll: ") + std::strerror(errno));
    }
    // Goes back to the deadline check, the one place that reports a timeout.
    if (r == 0) continue;
    std::uint8_t buf[65536];
    ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::nullopt;  // reset by the peer: the link is gone
    }
    // The peer has closed its side; timedOut stays false, which tells this from an expired wait.
    if (n == 0) return std::nullopt;
    parser.Feed({buf, static_cast<std::size_t>(n)});
  }
}

}  // namespace appcwire
