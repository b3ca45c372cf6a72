// The APPC trace: every APPC verb the conversations issue, with its arguments and results, and
// the translation tables they obtain. A verb record is a title line and labelled lines; codes
// are written with their names. Passwords never reach this writer: the records write a fixed
// mask in their place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/AppcProviders.h"
#include "drda/TraceFile.h"

namespace drda {

class CAppcConversation;

// The arguments of EHNAPPC_ExtendedAllocate as the trace shows them (the password has no place).
struct CAllocateArguments {
  AppcWindow owner = nullptr;
  std::uint16_t bufferLength = 0;
  std::uint8_t conversationType = 0;
  std::uint8_t syncLevel = 0;
  std::string_view location, tpName, mode;
  std::uint8_t security = 0;
  std::string_view userId;
  std::uint16_t pipLength = 0;
  const void* pipData = nullptr;
};

class CAppcTrace : public CTraceFile {
 public:
  explicit CAppcTrace(std::string path) : CTraceFile(std::move(path)) {}

  // Writers: each writes one line (and its continuation lines) while a block is open.
  void WriteLine(std::string_view text);
  void WriteText(std::string_view field, const char* text);  // null: "NULL POINTER"
  void WriteText(std::string_view field, std::string_view text);
  void WriteRaw(std::string_view field, const void* bytes, std::size_t count);  // then "---"
  void WriteShort(std::string_view field, std::uint16_t value);
  void WriteLong(std::string_view field, std::int32_t value);
  void WriteHex(std::string_view field, std::uint32_t value);
  void WritePointer(std::string_view field, std::uint32_t value);  // 0: "NULL POINTER"
  void WriteBytes(std::string_view field, const void* bytes, std::size_t count);
  void WriteTable(std::string_view field, std::span<const std::uint8_t> table);

  // Codes by name; a value without a name writes nothing after the label (a return code
  // without one writes its number).
  void WriteConvType(std::string_view field, std::uint32_t value);
  void WriteSyncLevel(std::string_view field, std::uint32_t value);
  void WriteReturnControl(std::string_view field, std::uint32_t value);
  void WriteSecurity(std::string_view field, std::uint32_t value);
  void WriteFill(std::string_view field, std::uint32_t value);
  void WriteWhatReceived(std::string_view field, std::uint32_t value);  // EHNAPPC_
  void WriteConvState(std::string_view field, std::uint32_t value);
  void WriteReturnCode(std::string_view field, std::uint32_t value);  // EHNAPPC_
  void WriteOpcode(std::string_view field, std::uint32_t value);
  void WriteSendType(std::string_view field, std::uint32_t value);
  // The WinAPPC primary code as the verb block holds it, read in processor order.
  void WritePrimaryRc(std::string_view field, std::uint32_t value);
  void WriteWhatRcvd(std::string_view field, std::uint32_t value);  // WinAPPC, high byte first

  // EHNAPPC_ verbs, before and after each call.
  void TraceExtendedAllocate(const CAllocateArguments& a);
  void TraceExtendedAllocateResult(std::uint32_t conversation, std::uint16_t rc);
  void TraceSendData(AppcWindow owner, std::uint32_t conversation, std::span<const std::uint8_t> chunk);
  void TraceSendDataResult(std::uint8_t requestToSendReceived, std::uint16_t rc);
  void TracePrepareToReceive(AppcWindow owner, std::uint32_t conversation);
  void TraceReceive(AppcWindow owner, std::uint32_t conversation, std::uint8_t fill, std::uint16_t maxLength);
  // The received bytes are shown only when the receive succeeded.
  void TraceReceiveResult(std::span<const std::uint8_t> received, std::uint8_t whatReceived,
                          std::uint8_t requestToSendReceived, std::uint16_t receivedLength, std::uint16_t rc);
  void TraceQueryConvState(AppcWindow owner, std::uint32_t conversation);
  void TraceConvState(std::uint16_t state);
  void TraceDeallocate(AppcWindow owner, std::uint32_t conversation, std::uint8_t type);
  void TraceReturn(std::uint16_t rc);  // after PREPARE_TO_RECEIVE and DEALLOCATE

  // WinAPPC verb blocks, before the verb. The ALLOCATE block's password field is never read.
  void TraceAllocateBlock(CAppcConversation& conversation, const WinAppcAllocate& block);
  void TraceReceiveBlock(const WinAppcReceiveAndWait& block);
  void TraceSendBlock(const WinAppcSendData& block);
  void TraceDeallocateBlock(const WinAppcDeallocate& block);
  // After the verb: whether it was issued and the codes of the block.
  void TraceVerbResult(int issued, const std::uint8_t primaryRc[2], const std::uint8_t secondaryRc[4]);
  void TraceReceiveResult(const WinAppcVerbResults& results, const void* data, std::uint16_t maxLength);
  void TraceSendResult(std::uint8_t requestToSendReceived);
  void TraceAllocateResult(std::uint32_t conversation);

  // The translation tables: from the EHNDT_ table functions (kinds 1, 3, 4) and from the
  // WinCSV CONVERT verb (kind 2).
  void TraceEhnTable(bool ebcdicToAscii, AppcWindow owner, std::span<const std::uint8_t> table);
  void TraceConvertRequest(bool toEbcdic, std::uint16_t sourceCodePage, std::uint16_t targetCodePage);
  void TraceConvertedTable(bool toEbcdic, std::span<const std::uint8_t> table);

 private:
  void WriteField(std::string_view field, std::string_view value);
};

// What the traces write in place of a password, whatever its length.
inline constexpr std::string_view kPasswordMask = "**********";

}  // namespace drda
