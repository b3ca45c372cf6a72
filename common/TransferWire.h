// The transfer service's messages between the transfer library stand-in and the test host. They
// ride on one conversation of common/AppcWire.h per request: the library allocates the
// transaction program kTransferProgramName, sends one request message per chain (a DATA frame
// and a TURN), and the host answers with one reply record per DATA frame and a TURN.
//
//   OPEN   type 1, code page (2), buffer length (2), the request text (the rest, ANSI)
//          -> STATUS; when it is 0: the FIELD descriptions of a SELECT, then records
//   FETCH  type 2: the next batch of records
//
// Reply records: STATUS 'S' result (2) and message (the rest, ANSI); FIELD 'F' one field
// description (35 bytes); RECORD 'R' the length of its first field (2) and the record (the
// rest); END 'E' no more records (the host then ends the conversation); MORE 'M' the batch is
// over, a FETCH brings the next one. A batch holds records until their bytes reach the buffer
// length of the OPEN, and at least one. Numbers are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xferwire {

// The transaction program of the transfer service, and the mode its conversations use.
inline const std::vector<std::uint8_t> kTransferProgramName = {0x07, 0xF6, 0xE7, 0xC6};
inline constexpr const char* kTransferMode = "QPCSUPP";

// No record, message or request text is longer.
inline constexpr std::size_t kMaxText = 65535;
inline constexpr std::size_t kMaxRecord = 32767;
inline constexpr std::size_t kMaxMessage = 1024;
inline constexpr std::size_t kFieldSize = 35;

enum class RequestType : std::uint8_t { Open = 1, Fetch = 2 };

struct Request {
  RequestType type = RequestType::Fetch;
  std::uint16_t codePage = 0;      // OPEN
  std::uint16_t bufferLength = 0;  // OPEN
  std::string text;                // OPEN
};

std::vector<std::uint8_t> EncodeOpen(std::uint16_t codePage, std::uint16_t bufferLength, std::string_view text);
std::vector<std::uint8_t> EncodeFetch();
// Throws appcwire::CWireError for a message that is not one of the above.
Request DecodeRequest(std::span<const std::uint8_t> message);

enum class ReplyType : std::uint8_t { Status = 'S', Field = 'F', Record = 'R', End = 'E', More = 'M' };

struct Reply {
  ReplyType type = ReplyType::End;
  std::uint16_t result = 0;            // STATUS
  std::string message;                 // STATUS
  std::vector<std::uint8_t> bytes;     // FIELD (35 bytes), RECORD
  std::uint16_t firstFieldLength = 0;  // RECORD: at most the record's length
};

std::vector<std::uint8_t> EncodeStatus(std::uint16_t result, std::string_view message);
std::vector<std::uint8_t> EncodeField(std::span<const std::uint8_t, kFieldSize> field);
std::vector<std::uint8_t> EncodeRecord(std::uint16_t firstFieldLength, std::span<const std::uint8_t> record);
std::vector<std::uint8_t> EncodeEnd();
std::vector<std::uint8_t> EncodeMore();
// Throws appcwire::CWireError for a record that breaks the layout or its limits.
Reply DecodeReply(std::span<const std::uint8_t> record);

}  // namespace xferwire
