/*
 * Turns transfer requests and replies into byte vectors and back, for both ends of the
 * conversation. Each encoder writes a type byte and then its fields, and the matching decoder
 * switches on that byte and reads the fields in the same order through a bounds-checked reader.
 * Malformed input surfaces as appcwire::CWireError, so callers have one exception to handle. Texts
 * and records have no length prefix: they run to the end of the message, which must therefore
 * arrive exactly as it was framed.
 */
#include "common/TransferWire.h"

#include "common/AppcWire.h"
#include "platform/ByteReader.h"

namespace xferwire {
namespace {

// Supplies the reader's overrun error, so that a truncated message raises the same exception type
// as other layout errors. Raise must not return.
struct CMessageOverrun {
  [[noreturn]] static void Raise() { throw appcwire::CWireError("transfer message too short"); }
};
using CMessage = platform::CByteReader<CMessageOverrun>;

// A message of its type byte, with room for what follows.
std::vector<std::uint8_t> Start(std::uint8_t type, std::size_t rest) {
  std::vector<std::uint8_t> out;
  out.reserve(1 + rest);
  out.push_back(type);
  return out;
}

// High byte first: 4096 (0x1000) is appended as 10 00.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// The limit is checked before anything is appended, so a refused text leaves out unchanged.
void PutText(std::vector<std::uint8_t>& out, std::string_view text, std::size_t max, const char* what) {
  if (text.size() > max) throw appcwire::CWireError(std::string(what) + " too long");
  out.insert(out.end(), text.begin(), text.end());
}

// Consumes everything that remains, so it can only read the last field of a message. The size is
// checked before the text is copied.
std::string RestText(CMessage& m, std::size_t max, const char* what) {
  if (m.Remaining() > max) throw appcwire::CWireError(std::string(what) + " too long");
  auto b = m.Bytes(m.Remaining());
  return std::string(b.begin(), b.end());
}

void ExpectEnd(const CMessage& m) {
  if (!m.AtEnd()) throw appcwire::CWireError("trailing bytes in transfer message");
}

}  // namespace

// For code page 1252, buffer length 4096 and the text "AB" the bytes are 01 04 E4 10 00 41 42.
std::vector<std::uint8_t> EncodeOpen(std::uint16_t codePage, std::uint16_t bufferLength, std::string_view text) {
  std::vector<std::uint8_t> out = Start(static_cast<std::uint8_t>(RequestType::Open), 4 + text.size());
  Put16(out, codePage);
  Put16(out, bufferLength);
  PutText(out, text, kMaxText, "request text");
  return out;
}

std::vector<std::uint8_t> EncodeFetch() { return {static_cast<std::uint8_t>(RequestType::Fetch)}; }

Request DecodeRequest(std::span<const std::uint8_t> message) {
  CMessage m(message);
  Request r;
  switch (m.U8()) {
    case static_cast<std::uint8_t>(RequestType::Open):
      r.type = RequestType::Open;
      r.codePage = m.BE16();
      r.bufferLength = m.BE16();
      r.text = RestText(m, kMaxText, "request text");
      break;
    case static_cast<std::uint8_t>(RequestType::Fetch):
      r.type = RequestType::Fetch;
      // A FETCH is its type byte alone; a longer message is refused rather than its tail ignored.
      ExpectEnd(m);
      break;
    default: throw appcwire::CWireError("unknown transfer request");
  }
  return r;
}

std::vector<std::uint8_t> EncodeStatus(std::uint16_t result, std::string_view message) {
  std::vector<std::uint8_t> out = Start(static_cast<std::uint8_t>(ReplyType::Status), 2 + message.size());
  Put16(out, result);
  // An overlong message is cut, not refused, so that the result code still gets through: of 1500
  // bytes the first 1024 are sent. After the cut PutText's own limit cannot be exceeded.
  PutText(out, message.substr(0, kMaxMessage), kMaxMessage, "message");
  return out;
}

// The span's fixed extent makes the size part of the type, so no run-time check is needed here.
std::vector<std::uint8_t> EncodeField(std::span<const std::uint8_t, kFieldSize> field) {
  std::vector<std::uint8_t> out = Start(static_cast<std::uint8_t>(ReplyType::Field), field.size());
  out.insert(out.end(), field.begin(), field.end());
  return out;
}

std::vector<std::uint8_t> EncodeRecord(std::uint16_t firstFieldLength, std::span<const std::uint8_t> record) {
  if (record.size() > kMaxRecord) throw appcwire::CWireError("record too long");
  // Equality is allowed: the first field may be the whole record.
  if (firstFieldLength > record.size()) throw appcwire::CWireError("first field longer than its record");
  std::vector<std::uint8_t> out = Start(static_cast<std::uint8_t>(ReplyType::Record), 2 + record.size());
  Put16(out, firstFieldLength);
  out.insert(out.end(), record.begin(), record.end());
  return out;
}

std::vector<std::uint8_t> EncodeEnd() { return {static_cast<std::uint8_t>(ReplyType::End)}; }
std::vector<std::uint8_t> EncodeMore() { return {static_cast<std::uint8_t>(ReplyType::More)}; }

Reply DecodeReply(std::span<const std::uint8_t> record) {
  CMessage m(record);
  Reply r;
  switch (m.U8()) {
    case static_cast<std::uint8_t>(ReplyType::Status):
      r.type = ReplyType::Status;
      r.result = m.BE16();
      r.message = RestText(m, kMaxMessage, "message");
      break;
    case static_cast<std::uint8_t>(ReplyType::Field): {
      r.type = ReplyType::Field;
      auto b = m.Bytes(kFieldSize);
      r.bytes.assign(b.begin(), b.end());
      ExpectEnd(m);
      break;
    }
    case static_cast<std::uint8_t>(ReplyType::Record): {
      r.type = ReplyType::Record;
      r.firstFieldLength = m.BE16();
      if (m.Remaining() > kMaxRecord) throw appcwire::CWireError("record too long");
      // Once the two length bytes are read, Remaining() is the record's size. In 52 00 02 41 42 43
      // the first field is 2 and the record 3 bytes, which passes; a first field of 4 would be
      // refused.
      if (r.firstFieldLength > m.Remaining()) throw appcwire::CWireError("first field longer than its record");
      auto b = m.Bytes(m.Remaining());
      r.bytes.assign(b.begin(), b.end());
      break;
    }
    case static_cast<std::uint8_t>(ReplyType::End):
      r.type = ReplyType::End;
      ExpectEnd(m);
      break;
    case static_cast<std::uint8_t>(ReplyType::More):
      r.type = ReplyType::More;
      ExpectEnd(m);
      break;
    default: throw appcwire::CWireError("unknown transfer reply");
  }
  return r;
}

}  // namespace xferwire
