// The frames that carry one APPC conversation over a TCP connection between our APPC
// stand-in libraries and the test host. One TCP connection is one conversation.
//
// Frame: magic "AP" (2 bytes), type (1), flags (1), payload length (4, big-endian), payload.
//
//   ALLOCATE        client -> host  first frame; names the transaction program and signs on
//   ALLOCATE_REPLY  host -> client  the allocation's outcome (codes all 0 = allocated)
//   DATA            both            conversation data; from the host one logical record each
//   TURN            both            change of direction: the sender is done and now receives
//   DEALLOCATE      both            the conversation ends (type 0/1 normal, 2 abend)
//   SEND_ERROR      host -> client  the partner program reports an error; its reply follows
//   INJECT          host -> client  test-only: the client's next verb answers with these codes
//
// Codes travel in both provider forms (the IBM-interface return code, and the WinAPPC primary
// and secondary codes, which are given most significant byte first like in the verb block), so
// each stand-in answers in its own form.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace appcwire {

inline constexpr std::uint8_t kMagic0 = 'A';
inline constexpr std::uint8_t kMagic1 = 'P';
inline constexpr std::size_t kHeaderSize = 8;
// No frame is larger: a DDM reply object is at most 32767 bytes; requests are sent in chunks.
inline constexpr std::uint32_t kMaxPayload = 1u << 20;
inline constexpr std::uint8_t kProtocolVersion = 1;

enum class FrameType : std::uint8_t {
  Allocate = 1,
  AllocateReply = 2,
  Data = 3,
  Turn = 4,
  Deallocate = 5,
  SendError = 6,
  Inject = 7,
};

// ALLOCATE_REPLY flag: the allocation is accepted locally, and the failure codes are reported
// by the first receive (as real APPC reports a security failure of the partner system).
inline constexpr std::uint8_t kFlagDeferred = 0x01;

struct Frame {
  FrameType type = FrameType::Data;
  std::uint8_t flags = 0;
  std::vector<std::uint8_t> payload;
};

class CWireError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Codes of one outcome in both provider forms.
struct AppcCodes {
  std::uint16_t returnCode = 0;  // IBM-interface return code (kinds 1, 3, 4)
  std::uint16_t primary = 0;     // WinAPPC primary return code (kind 2)
  std::uint32_t secondary = 0;   // WinAPPC secondary return code (kind 2)
  bool IsOk() const { return returnCode == 0 && primary == 0 && secondary == 0; }
  bool operator==(const AppcCodes&) const = default;
};

// The outcomes the test host and the stand-ins exchange.
namespace codes {
inline constexpr AppcCodes kOk{};
inline constexpr AppcCodes kSecurityNotValid{55, 0x0003, 0x080F6051};
inline constexpr AppcCodes kAllocationFailureNoRetry{50, 0x0003, 0x084C0000};
inline constexpr AppcCodes kTpNotAvailable{52, 0x0003, 0x084B6031};
inline constexpr AppcCodes kInvalidServerName{135, 0x0001, 0x0000015B};
inline constexpr AppcCodes kRouterNotInstalled{75, 0x0003, 0x10086021};
}  // namespace codes

// Text fields of ALLOCATE are ASCII from kinds 1, 3, 4 and raw EBCDIC from kind 2.
enum class TextEncoding : std::uint8_t { Ascii = 0, Ebcdic = 1 };

struct AllocateRequest {
  std::uint8_t providerKind = 1;
  std::uint8_t conversationType = 0;  // 0 basic, 1 mapped
  std::uint8_t syncLevel = 0;         // 0 none, 1 confirm
  std::uint8_t security = 2;          // 0 none, 1 same, 2 program
  TextEncoding encoding = TextEncoding::Ascii;
  std::string location;                 // host system name
  std::vector<std::uint8_t> tpName;     // bytes as given (X'07F6C4C2' for DRDA)
  std::string mode;
  std::string userId;
  std::string password;
  std::string luAlias;
  std::vector<std::uint8_t> pip;        // program initialisation parameters
};

struct DeallocateNotice {
  std::uint8_t type = 0;  // 0, 1 normal; 2 abend
};

// Which verb of the client an INJECT applies to.
enum class InjectVerb : std::uint8_t { AnyNext = 0, Send = 1, Receive = 2, Deallocate = 3 };

struct InjectRequest {
  InjectVerb verb = InjectVerb::AnyNext;
  AppcCodes codes;
};

// Encoding and decoding. Decoders check every length against the payload and throw CWireError.
std::vector<std::uint8_t> EncodeFrame(const Frame& frame);
Frame MakeAllocate(const AllocateRequest& request);
AllocateRequest DecodeAllocate(const Frame& frame);
Frame MakeAllocateReply(const AppcCodes& codes, bool deferred = false);
AppcCodes DecodeAllocateReply(const Frame& frame);
Frame MakeData(std::span<const std::uint8_t> data);
Frame MakeTurn();
Frame MakeDeallocate(const DeallocateNotice& notice);
DeallocateNotice DecodeDeallocate(const Frame& frame);
Frame MakeSendError();
Frame MakeInject(const InjectRequest& request);
InjectRequest DecodeInject(const Frame& frame);

// Incremental parser of a byte stream into frames.
class CFrameParser {
 public:
  void Feed(std::span<const std::uint8_t> bytes);
  // The next complete frame, or nullopt when more bytes are needed. Throws CWireError on a
  // bad magic, an unknown type or an oversized length.
  std::optional<Frame> Next();

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
};

// Blocking socket helpers with a time limit. ReadFrame returns nullopt on a clean end of the
// stream or when the time runs out (timedOut tells which); throws CWireError on a bad frame.
void WriteFrame(int fd, const Frame& frame);
std::optional<Frame> ReadFrame(int fd, CFrameParser& parser, std::chrono::milliseconds timeout,
                               bool* timedOut = nullptr);

const char* FrameTypeName(FrameType type);

}  // namespace appcwire
