// The contracts of the APPC products the DRDA library talks through, shared by the library
// and our stand-ins for them:
//
//   M32APPC.DLL, EHNAP32.DLL  the IBM-interface entry points EHNAPPC_... and EHNDT_...
//                             (provider kinds 1, 4 and 3)
//   WAPPC32.DLL               WinAPPC: APPC(verb block) and its companions (kind 2)
//   WINCSV32.DLL              WinCSV: WinCSV(CONVERT block) and its companions (kind 2)
//   VQALIA32.DLL              LU-alias sessions, PerformWinAppcVerb, session window, APPC trace
//
// All entry points are extern "C" and bound by name. The WinAPPC and WinCSV blocks keep their
// fields in order, every non-pointer field at its size; pointer fields are native pointers, so
// on x86-64 the fields after a pointer move and the blocks grow. Return codes inside the blocks
// (primary and secondary) are stored most significant byte first, so that success reads 0.
#pragma once

#include <cstddef>
#include <cstdint>

using AppcWindow = void*;  // the owner window handed to every verb (0 in a windowless process)

namespace appc {

// IBM-interface return codes (EHNAPPC_...).
inline constexpr std::uint16_t kRcOk = 0;
inline constexpr std::uint16_t kRcDeallocNormal = 1;
inline constexpr std::uint16_t kRcProgramErrorNoTrunc = 2;
inline constexpr std::uint16_t kRcProgramErrorPurging = 3;
inline constexpr std::uint16_t kRcResourceFailureNoRetry = 6;
inline constexpr std::uint16_t kRcUnsuccessful = 7;  // ReceiveImmediate: nothing has arrived yet
inline constexpr std::uint16_t kRcInvalidVerb = 20;  // the verb is not served
inline constexpr std::uint16_t kRcBadConversationId = 21;
inline constexpr std::uint16_t kRcStateCheck = 43;
inline constexpr std::uint16_t kRcAllocationFailureNoRetry = 50;
inline constexpr std::uint16_t kRcTpNotAvailable = 52;
inline constexpr std::uint16_t kRcSecurityNotValid = 55;
inline constexpr std::uint16_t kRcDeallocAbend = 70;
inline constexpr std::uint16_t kRcRouterNotInstalled = 75;
inline constexpr std::uint16_t kRcInvalidServerName = 135;

// What a receive delivered (EHNAPPC_ receives).
inline constexpr std::uint8_t kWhatData = 0;
inline constexpr std::uint8_t kWhatDataComplete = 1;
inline constexpr std::uint8_t kWhatDataIncomplete = 2;
inline constexpr std::uint8_t kWhatReceivedSend = 6;

// Conversation states (EHNAPPC_QueryConvState).
inline constexpr std::uint16_t kStateReset = 0;
inline constexpr std::uint16_t kStateSend = 1;
inline constexpr std::uint16_t kStateReceive = 2;
inline constexpr std::uint16_t kStateReceivedConfirm = 3;
inline constexpr std::uint16_t kStateReceivedConfirmSend = 4;
inline constexpr std::uint16_t kStateReceivedConfirmDeallocate = 5;
inline constexpr std::uint16_t kStatePendingDeallocate = 6;
inline constexpr std::uint16_t kStateInvalid = 7;

inline constexpr std::uint32_t kNoConversation = 0xFFFFFFFFu;
// The stand-ins number conversations in two ranges, so that an IBM-interface conversation and a
// WinAPPC one of the same process never have the same identifier (it is the DRDA handle).
inline constexpr std::uint32_t kFirstWinAppcConversation = 0x40000001u;

// EHNAPPC_QuerySystems fills at most this many names of 10 bytes (NUL-padded).
inline constexpr std::size_t kMaxSystems = 32;
inline constexpr std::size_t kSystemNameSize = 10;

// WinAPPC primary codes, as read most significant byte first.
inline constexpr std::uint16_t kApOk = 0x0000;
inline constexpr std::uint16_t kApParameterCheck = 0x0001;
inline constexpr std::uint16_t kApStateCheck = 0x0002;
inline constexpr std::uint16_t kApAllocationError = 0x0003;
inline constexpr std::uint16_t kApDeallocAbend = 0x0006;
inline constexpr std::uint16_t kApDeallocNormal = 0x0009;
inline constexpr std::uint16_t kApProgErrorNoTrunc = 0x000C;
inline constexpr std::uint16_t kApProgErrorPurging = 0x000D;
inline constexpr std::uint16_t kApProgErrorTrunc = 0x000E;
inline constexpr std::uint16_t kApConvFailureNoRetry = 0x0010;
inline constexpr std::uint16_t kApUnexpectedSystemError = 0x0011;
// WinAPPC secondary codes of a parameter check.
inline constexpr std::uint32_t kApBadConvId = 0x00000002;
inline constexpr std::uint32_t kApBadTpId = 0x00000001;
inline constexpr std::uint32_t kApInvalidVerb = 0x00000017;
inline constexpr std::uint32_t kApBadLength = 0x00000004;

// WinAPPC verb opcodes and what-received values (read most significant byte first).
inline constexpr std::uint16_t kOpAllocate = 0x0001;
inline constexpr std::uint16_t kOpDeallocate = 0x0005;
inline constexpr std::uint16_t kOpReceiveAndWait = 0x000B;
inline constexpr std::uint16_t kOpSendData = 0x000F;
inline constexpr std::uint16_t kOpConvert = 0x0019;
inline constexpr std::uint16_t kWhatSend = 0x0001;
inline constexpr std::uint16_t kWhatDataCompleteWa = 0x0200;
inline constexpr std::uint16_t kWhatDataIncompleteWa = 0x0400;

// The CONVERT block's direction, and what the library asks for characters without a counterpart.
inline constexpr std::uint8_t kConvertOemToCcsid = 0;
inline constexpr std::uint8_t kConvertCcsidToOem = 1;
inline constexpr std::uint8_t kUnmappedToSubstitute = 0;
inline constexpr std::uint8_t kSubstituteCharacter = 0x28;

// Conversation security of ALLOCATE (both interfaces): none, the same user as the session's,
// or the program's own user id and password.
inline constexpr std::uint8_t kSecurityNone = 0;
inline constexpr std::uint8_t kSecuritySame = 1;
inline constexpr std::uint8_t kSecurityProgram = 2;

// The DEALLOCATE type that ends a conversation abnormally (both interfaces; 0 and 1 end it
// normally), the one the DRDA library ends its conversations with.
inline constexpr std::uint8_t kDeallocateAbend = 2;

// The APPC.INI keys of section [Options] that the stand-ins read (section and file names are
// in common/Names.h).
inline constexpr const char* kOptReceiveTimeoutMs = "ReceiveTimeoutMs";  // default 30000
inline constexpr const char* kOptConnectTimeoutMs = "ConnectTimeoutMs";  // default 5000
inline constexpr const char* kOptAllowNonLoopback = "AllowNonLoopback";  // default 0
inline constexpr const char* kOptHostCcsid = "HostCcsid";  // default 280: EHNDT_ tables
inline constexpr const char* kOptReportInvalidState = "ReportInvalidState";  // default 0
inline constexpr const char* kOptCombineSendWithLastRecord = "CombineSendWithLastRecord";
inline constexpr const char* kOptLuAliasWindow = "LuAliasWindow";  // default 1

// The [Systems] value that routes a conversation to the in-process partner of a test.
inline constexpr const char* kInProcessEndpoint = "inprocess";

}  // namespace appc

// ALLOCATE verb block. Offsets before the first pointer are those of the 32-bit block.
struct WinAppcAllocate {
  std::uint16_t opcode;          // 0   kOpAllocate
  std::uint8_t opext;            // 2   conversation type
  std::uint8_t reserved3;
  std::uint8_t primaryRc[2];     // 4   most significant byte first
  std::uint8_t reserved6[2];
  std::uint8_t secondaryRc[4];   // 8   most significant byte first
  std::uint8_t tpId[8];          // 12  the LU-alias session identifier
  std::uint32_t convId;          // 20  out: the conversation id
  std::uint8_t convType;         // 24
  std::uint8_t syncLevel;        // 25
  std::uint8_t reserved26[2];
  std::uint8_t rtnCtl;           // 28  2
  std::uint8_t reserved29[3];
  std::uint32_t convGroupId;     // 32
  std::uint32_t senseData;       // 36
  std::uint8_t pluAlias[8];      // 40  location, blank-padded, not translated
  std::uint8_t modeName[8];      // 48  EBCDIC, blank-padded
  std::uint8_t tpName[64];       // 56  program name bytes, then EBCDIC blanks
  std::uint8_t security;         // 120 0 none, 1 same, 2 program
  std::uint8_t reserved121[11];
  std::uint8_t pwd[10];          // 132 EBCDIC, blank-padded
  std::uint8_t userId[10];       // 142 EBCDIC, blank-padded
  std::uint16_t pipDlen;         // 152
  const void* pipDptr;           // native pointer
  std::uint8_t reserved[1];
  std::uint8_t fqpluName[17];
};
static_assert(offsetof(WinAppcAllocate, tpId) == 12);
static_assert(offsetof(WinAppcAllocate, convId) == 20);
static_assert(offsetof(WinAppcAllocate, pluAlias) == 40);
static_assert(offsetof(WinAppcAllocate, security) == 120);
static_assert(offsetof(WinAppcAllocate, userId) == 142);
static_assert(offsetof(WinAppcAllocate, pipDlen) == 152);

// RECEIVE_AND_WAIT verb block.
struct WinAppcReceiveAndWait {
  std::uint16_t opcode;          // 0   kOpReceiveAndWait
  std::uint8_t opext;            // 2
  std::uint8_t reserved3;
  std::uint8_t primaryRc[2];     // 4
  std::uint8_t reserved6[2];
  std::uint8_t secondaryRc[4];   // 8
  std::uint8_t tpId[8];          // 12
  std::uint32_t convId;          // 20
  std::uint8_t whatRcvd[2];      // 24  out, most significant byte first
  std::uint8_t rtnStatus;        // 26  0
  std::uint8_t fill;             // 27  0 buffer, 1 logical record
  std::uint8_t rtsRcvd;          // 28  out
  std::uint8_t reserved29;
  std::uint16_t maxLen;          // 30
  std::uint16_t dlen;            // 32  out: bytes received
  std::uint8_t reserved34[2];
  void* dptr;                    // native pointer: where the data goes
};
static_assert(offsetof(WinAppcReceiveAndWait, convId) == 20);
static_assert(offsetof(WinAppcReceiveAndWait, fill) == 27);
static_assert(offsetof(WinAppcReceiveAndWait, maxLen) == 30);

// SEND_DATA verb block.
struct WinAppcSendData {
  std::uint16_t opcode;          // 0   kOpSendData
  std::uint8_t opext;            // 2
  std::uint8_t reserved3;
  std::uint8_t primaryRc[2];     // 4
  std::uint8_t reserved6[2];
  std::uint8_t secondaryRc[4];   // 8
  std::uint8_t tpId[8];          // 12
  std::uint32_t convId;          // 20
  std::uint8_t rtsRcvd;          // 24  out
  std::uint8_t reserved25;
  std::uint16_t dlen;            // 26
  const void* dptr;              // native pointer
  std::uint8_t type;             // 0
};
static_assert(offsetof(WinAppcSendData, dlen) == 26);

// DEALLOCATE verb block.
struct WinAppcDeallocate {
  std::uint16_t opcode;          // 0   kOpDeallocate
  std::uint8_t opext;            // 2
  std::uint8_t reserved3;
  std::uint8_t primaryRc[2];     // 4
  std::uint8_t reserved6[2];
  std::uint8_t secondaryRc[4];   // 8
  std::uint8_t tpId[8];          // 12
  std::uint32_t convId;          // 20
  std::uint8_t reserved24;
  std::uint8_t deallocType;      // 25  0, 1 or 2
  std::uint16_t logDlen;         // 26  0
  const void* logDptr;           // native pointer, null
};
static_assert(offsetof(WinAppcDeallocate, deallocType) == 25);

// WinCSV CONVERT block: builds one 256-byte translation table between two code pages.
struct WinCsvConvert {
  std::uint16_t opcode;          // 0   kOpConvert
  std::uint8_t direction;        // 2   kConvertOemToCcsid or kConvertCcsidToOem
  std::uint8_t reserved3;
  std::uint8_t primaryRc[2];     // 4   out, most significant byte first; 0 = table filled
  std::uint8_t reserved6[6];
  std::uint16_t sourceCodePage;  // 12
  std::uint16_t targetCodePage;  // 14
  std::uint8_t* table;           // native pointer: the 256 bytes to fill
  std::uint8_t unmappedCharacters;   // what a character without a counterpart becomes: kUnmappedToSubstitute
  std::uint8_t substituteCharacter;  // the character it then becomes: kSubstituteCharacter
};
static_assert(offsetof(WinCsvConvert, sourceCodePage) == 12);

// The results of one WinAPPC verb as VQALIA32's PerformWinAppcVerb hands them to the
// conversation that issued it (codes in the form read most significant byte first).
struct WinAppcVerbResults {
  std::uint16_t primaryRc;
  std::uint32_t secondaryRc;
  std::uint32_t conversationId;  // after ALLOCATE
  std::uint8_t whatReceived[2];  // after RECEIVE_AND_WAIT, most significant byte first
  std::uint16_t receivedLength;  // after RECEIVE_AND_WAIT
  std::uint8_t rtsReceived;
};

extern "C" {

// --- IBM interface: M32APPC.DLL (kinds 1, 4) and EHNAP32.DLL (kind 3) ---
std::uint16_t EHNAPPC_Allocate(AppcWindow owner, std::uint16_t bufferLength,
                               std::uint8_t conversationType, std::uint8_t syncLevel,
                               const char* location, const char* tpName, const char* mode,
                               std::uint32_t* conversationId);
std::uint16_t EHNAPPC_ExtendedAllocate(AppcWindow owner, std::uint16_t bufferLength,
                                       std::uint8_t conversationType, std::uint8_t syncLevel,
                                       const char* location, const char* tpName,
                                       const char* mode, std::uint8_t security,
                                       const char* userId, const char* password,
                                       std::uint16_t pipLength, const void* pipData,
                                       std::uint32_t* conversationId);
std::uint16_t EHNAPPC_SendData(AppcWindow owner, std::uint32_t conversationId,
                               std::uint16_t length, const void* data,
                               std::uint8_t* requestToSendReceived);
std::uint16_t EHNAPPC_ReceiveAndWait(AppcWindow owner, std::uint32_t conversationId,
                                     std::uint8_t fill, std::uint16_t maxLength, void* data,
                                     std::uint8_t* whatReceived,
                                     std::uint8_t* requestToSendReceived,
                                     std::uint16_t* receivedLength);
std::uint16_t EHNAPPC_ReceiveImmediate(AppcWindow owner, std::uint32_t conversationId,
                                       std::uint8_t fill, std::uint16_t maxLength, void* data,
                                       std::uint8_t* whatReceived,
                                       std::uint8_t* requestToSendReceived,
                                       std::uint16_t* receivedLength);
std::uint16_t EHNAPPC_Deallocate(AppcWindow owner, std::uint32_t conversationId,
                                 std::uint8_t type);
std::uint16_t EHNAPPC_Confirm(AppcWindow owner, std::uint32_t conversationId,
                              std::uint8_t* requestToSendReceived);
std::uint16_t EHNAPPC_SendError(AppcWindow owner, std::uint32_t conversationId,
                                std::uint8_t* requestToSendReceived);
std::uint16_t EHNAPPC_PrepareToReceive(AppcWindow owner, std::uint32_t conversationId);
std::uint16_t EHNAPPC_Confirmed(AppcWindow owner, std::uint32_t conversationId);
std::uint16_t EHNAPPC_RqsToSend(AppcWindow owner, std::uint32_t conversationId);
std::uint16_t EHNAPPC_Flush(AppcWindow owner, std::uint32_t conversationId);
// Names of the configured host systems, from `first` on, in configuration order; each name
// NUL-padded within its 10 bytes.
std::uint16_t EHNAPPC_QuerySystems(std::uint16_t first, std::uint16_t* count,
                                   char (*names)[appc::kSystemNameSize]);
std::uint16_t EHNAPPC_QueryFullSystems(std::uint16_t first, std::uint16_t* count,
                                       char (*names)[appc::kSystemNameSize]);
std::uint16_t EHNAPPC_GetCapabilities(AppcWindow owner, std::uint32_t* capabilities);
std::uint16_t EHNAPPC_IsRouterLoaded(void);  // 1 when the router is ready
std::uint16_t EHNAPPC_QueryConvState(AppcWindow owner, std::uint32_t conversationId);
std::uint16_t EHNAPPC_QueryUserId(AppcWindow owner, const char* system, char* userId);
std::uint16_t EHNAPPC_GetAttributes(AppcWindow owner, std::uint32_t conversationId,
                                    void* attributes);
std::uint16_t EHNAPPC_GetDefaultSystem(char* system);  // 10 bytes
std::uint16_t EHNAPPC_RemoteProgramStart(AppcWindow owner, const char* system,
                                         const char* program, const char* userId,
                                         const char* password);
void EHNAPPC_Cleanup(void);

std::uint16_t EHNDT_EBCDICToANSI(AppcWindow owner, const void* source, void* destination,
                                 std::uint16_t length);
std::uint16_t EHNDT_ANSIToEBCDIC(AppcWindow owner, const void* source, void* destination,
                                 std::uint16_t length);
std::uint16_t EHNDT_EBCDICToASCII(AppcWindow owner, const void* source, void* destination,
                                  std::uint16_t length);
std::uint16_t EHNDT_ASCIIToEBCDIC(AppcWindow owner, const void* source, void* destination,
                                  std::uint16_t length);
// 256-byte tables between EBCDIC and the PC's OEM code page; stable for the process's life.
const std::uint8_t* EHNDT_GetEBCDICToASCIITable(AppcWindow owner);
const std::uint8_t* EHNDT_GetASCIIToEBCDICTable(AppcWindow owner);

// Present only in the router's build (M32APPC), not in EHNAP32.
int M400_INITM32APPC(void);

// --- WinAPPC: WAPPC32.DLL (kind 2). The codes come back in the block. ---
void APPC(void* verbBlock);
void* WinAsyncAPPC(AppcWindow window, void* verbBlock);
void* WinAsyncAPPCEx(AppcWindow window, void* verbBlock);
int WinAPPCCleanup(void);
int WinAPPCIsBlocking(void);
int WinAPPCCancelAsyncRequest(void* request);
int WinAPPCCancelBlockingCall(void);
int WinAPPCStartup(std::uint16_t version, void* data);
void* WinAPPCSetBlockingHook(void* hook);
int WinAPPCUnhookBlockingHook(void);
int GetAppcReturnCode(void* verbBlock, std::uint32_t bufferLength, char* buffer);

// --- WinCSV: WINCSV32.DLL (kind 2) ---
std::uint16_t WinCSV(void* verbBlock);
void* WinAsyncCSV(AppcWindow window, void* verbBlock);
int WinCSVCleanup(void);
int WinCSVStartup(std::uint16_t version, void* data);
int GetCsvReturnCode(void* verbBlock, std::uint32_t bufferLength, char* buffer);

// --- VQALIA32.DLL: LU-alias sessions per (process, alias) ---
// Nonzero when the process holds a session for the alias; `session` then holds its id.
int FindLuAliasSession(std::uint16_t providerKind, std::uint32_t processId, const char* luAlias,
                       std::uint8_t session[8]);
// 0 and the id, or the failure code (4: the LU alias is not known).
std::uint16_t AllocateLuAliasSession(std::uint32_t processId, const char* luAlias,
                                     std::uint8_t session[8]);
void ReleaseLuAliasSession(std::uint32_t processId, const char* luAlias);
// Issues one WinAPPC verb; nonzero when it was issued, and `conversation` then holds its results.
int PerformWinAppcVerb(WinAppcVerbResults* conversation, void* verbBlock);
AppcWindow GetLuAliasWindow(std::uint32_t processId, const char* luAlias);
void AttachAppcTrace(void* trace);
void DetachAppcTrace(void);

}  // extern "C"

namespace appc {

inline constexpr std::uint16_t kLuAliasNotFound = 4;

using ExtendedAllocateProc = decltype(&EHNAPPC_ExtendedAllocate);
using SendDataProc = decltype(&EHNAPPC_SendData);
using ReceiveProc = decltype(&EHNAPPC_ReceiveAndWait);
using DeallocateProc = decltype(&EHNAPPC_Deallocate);
using PrepareToReceiveProc = decltype(&EHNAPPC_PrepareToReceive);
using QueryConvStateProc = decltype(&EHNAPPC_QueryConvState);
using QuerySystemsProc = decltype(&EHNAPPC_QuerySystems);
using CleanupProc = decltype(&EHNAPPC_Cleanup);
using GetTableProc = decltype(&EHNDT_GetEBCDICToASCIITable);
using AppcProc = decltype(&APPC);
using WinCsvProc = decltype(&WinCSV);

}  // namespace appc
