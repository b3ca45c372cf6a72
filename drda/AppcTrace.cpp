/*
 * Formats APPC verb activity as labelled text lines for the trace that CTraceFile provides.
 * Request methods write a title and the arguments before a call, and result methods add untitled
 * lines after it, so the two must be called in that order to read as one record. Within a record,
 * a CTraceBlock is opened first, then field writers turn values into numbers, names from the
 * constant tables or byte dumps, mostly ending in WriteField. The field writers do nothing while
 * the trace is not open, so a record can call them without checking first.
 */
#include "drda/AppcTrace.h"

#include <cstring>

#include "drda/AppcConversation.h"
#include "platform/ByteOrder.h"

namespace drda {
namespace {

// One code and its name. The names are string literals, so a pointer taken from an entry stays
// valid for the whole run.
struct CName {
  std::uint32_t value;
  const char* name;
};

// A set of names with the column width that NameOf pads them to. The span does not own its
// entries, so it must refer to an array that outlives it, as the namespace-level arrays below do.
struct CNameTable {
  std::size_t width;
  std::span<const CName> entries;
  // Searches from the front and compares values, so a table may have gaps and need not be sorted;
  // if a value were listed twice, the first entry would win. The result is null for an unlisted
  // value, and callers must test for that.
  const char* Find(std::uint32_t value) const {
    for (const CName& e : entries)
      if (e.value == value) return e.name;
    return nullptr;
  }
};

constexpr CName kConvTypes[] = {{0, "BASIC CONV"}, {1, "MAPPED CONV"}};
constexpr CName kSyncLevels[] = {{0, "SYNCHRONIZATION NONE"}, {1, "SYNCHRONIZATION CONFIRM"}};
constexpr CName kReturnControls[] = {{0, "AP_WHEN_SESSION_ALLOCATED"},
                                     {1, "AP_IMMEDIATE"},
                                     {2, "AP_WHEN_SESSION_FREE"},
                                     {3, "AP_WHEN_CONWINNER_ALLOCATED"},
                                     {4, "AP_WHEN_CONV_GROUP_ALLOCATED"}};
constexpr CName kSecurities[] = {{0, "SECURITY NONE"}, {1, "SECURITY SAME"}, {2, "SECURITY PGM"}};
constexpr CName kFills[] = {{0, "APPC BUFFER"}, {1, "APPC LL"}};
// These are the EHNAPPC_ codes for what a receive returned. The WinAPPC verbs report the same kind
// of fact with different numbers, listed in kWhatRcvd, so the two tables cannot stand in for each
// other: 1 is EHNAPPC_DATACOMPLETE here but AP_SEND there.
constexpr CName kWhatReceived[] = {{0, "EHNAPPC_DATA"},
                                   {1, "EHNAPPC_DATACOMPLETE"},
                                   {2, "EHNAPPC_DATAINCOMPLETE"},
                                   {3, "EHNAPPC_RECEIVEDCONFIRM"},
                                   {4, "EHNAPPC_RECEIVEDCONFIRMSEND"},
                                   {5, "EHNAPPC_RECEIVEDCONFIRMDEALLOC"},
                                   {6, "EHNAPPC_RECEIVEDSEND"}};
constexpr CName kConvStates[] = {{0, "EHNAPPC_RESET_STATE"},           {1, "EHNAPPC_SEND_STATE"},
                                 {2, "EHNAPPC_RECEIVE_STATE"},         {3, "EHNAPPC_RCVD_CONF_STATE"},
                                 {4, "EHNAPPC_RCVD_CONF_SEND_STATE"},  {5, "EHNAPPC_RCVD_CONF_DEALL_STATE"},
                                 {6, "EHNAPPC_PEND_DEALLOCATE_STATE"}, {7, "EHNAPPC_INVALID_STATE"}};
// The numbering has gaps, for example from 9 to 19, so a position in this array is not a return
// code. WriteReturnCode prints the number for a value that falls in a gap.
constexpr CName kReturnCodes[] = {
    {0, "EHNAPPC_OK"},
    {1, "EHNAPPC_DEALLOCNORMAL"},
    {2, "EHNAPPC_PROGRAMERRNOTRUNCATION"},
    {3, "EHNAPPC_PROGRAMERRTRUNCATION"},
    {4, "EHNAPPC_PROGRAMERRPURGING"},
    {5, "EHNAPPC_RESOURCEFAILURERETRY"},
    {6, "EHNAPPC_RESOURCEFAILURENORETRY"},
    {7, "EHNAPPC_UNSUCCESSFUL"},
    {8, "EHNAPPC_APPCBUSY"},
    {20, "EHNAPPC_PARMCHKINVALIDVERB"},
    {21, "EHNAPPC_PARMCHKINVALIDCONVERID"},
    {22, "EHNAPPC_PARMCHKBUFFERCROSSSEG"},
    {23, "EHNAPPC_PARMCHKTPNAMELENGTH"},
    {24, "EHNAPPC_PARMCHKINVCONVERTYPE"},
    {25, "EHNAPPC_PARMCHKBADSYNCLVLALLOC"},
    {26, "EHNAPPC_PARMCHKBADRETURNCTRL"},
    {27, "EHNAPPC_PARMCHKPIPTOOLONG"},
    {28, "EHNAPPC_PARMCHKBADPARTNERNAME"},
    {29, "EHNAPPC_PARMCHKCONFNOTALLOWED"},
    {30, "EHNAPPC_PARMCHKBADDEALLOCTYPE"},
    {31, "EHNAPPC_PARMCHKPREPTORCVTYPE"},
    {32, "EHNAPPC_PARMCHKBADFILLTYPE"},
    {33, "EHNAPPC_PARMCHKRECMAXLEN"},
    {34, "EHNAPPC_PARMCHKUNKNOWNSECTYPE"},
    {35, "EHNAPPC_PARMCHKRESFLDNOTZERO"},
    {40, "EHNAPPC_STATECHKNOTINCONFSTAT"},
    {41, "EHNAPPC_STATECHKNOTINRECEIVE"},
    {42, "EHNAPPC_STATECHKREQSNDBADSTAT"},
    {43, "EHNAPPC_STATECHKSNDINBADSTATE"},
    {44, "EHNAPPC_STATECHKSNDERRBADSTAT"},
    {50, "EHNAPPC_ALLOCERRNORETRY"},
    {51, "EHNAPPC_ALLOCERRRETRY"},
    {52, "EHNAPPC_ALLOCERRPGMNOTAVAILNR"},
    {53, "EHNAPPC_ALLOCERRTPNNOTRECOG"},
    {54, "EHNAPPC_ALLOCERRPGMNOTAVAILR"},
    {55, "EHNAPPC_ALLOCERRSECNOTVALID"},
    {56, "EHNAPPC_ALLOCERRCONVTYP"},
    {57, "EHNAPPC_ALLOCERRPIPNOTALLOWED"},
    {58, "EHNAPPC_ALLOCERRPIPNOTCORRECT"},
    {59, "EHNAPPC_ALLOCERRSYNCHLEVEL"},
    {70, "EHNAPPC_DEALLOCABENDPROGRAM"},
    {71, "EHNAPPC_INSUFFICIENTMEMORY"},
    {72, "EHNAPPC_MEMORYALLOCERROR"},
    {73, "EHNAPPC_TOOMANYCONVERSATIONS"},
    {74, "EHNAPPC_CONVTABLEFULL"},
    {75, "EHNAPPC_ROUTERNOTINSTALLED"},
    {76, "EHNAPPC_ROUTERWRONGLEVEL"},
    {77, "EHNAPPC_PCSWINNOTLOADED"},
    {78, "EHNAPPC_PCSWINOUTOFMEMORY"},
    {79, "EHNAPPC_INVALIDUSERIDLEN"},
    {80, "EHNAPPC_INVALIDPASSWORDLEN"},
    {81, "EHNAPPC_INVALIDLUNAME"},
    {99, "EHNAPPC_UNDEFINED"},
};
// The key is the verb's operation code as the block holds it. Codes such as 2 and 8 have no entry
// and leave the opcode line without a name.
constexpr CName kOpcodes[] = {{1, "ALLOCATE"},
                              {3, "CONFIRM"},
                              {4, "CONFIRMED"},
                              {5, "DEALLOCATE"},
                              {6, "FLUSH"},
                              {7, "GET_ATTRIBUTES"},
                              {10, "PREPARE_TO_RECEIVE"},
                              {11, "RECEIVE_AND_WAIT"},
                              {12, "RECEIVE_IMMEDIATE"},
                              {13, "RECEIVE_AND_POST"},
                              {14, "REQUEST_TO_SEND"},
                              {15, "SEND_DATA"},
                              {16, "SEND_ERROR"},
                              {18, "TEST_RTS"},
                              {19, "AP_TP_ENDED"},
                              {20, "AP_TP_STARTED"},
                              {22, "AP_RECEIVE_ALLOCATE"},
                              {24, "SEND_CONVERSATION"}};
constexpr CName kSendTypes[] = {{0, "AP_SEND"},
                                {1, "AP_SEND_DATA_FLUSH"},
                                {2, "AP_SEND_DATA_CONFIRM"},
                                {3, "AP_SEND_DATA_P_TO_R_FLUSH"},
                                {4, "AP_SEND_DATA_P_TO_R_SYNC_LEVEL"},
                                {5, "AP_SEND_DATA_DEALLOC_FLUSH"},
                                {6, "AP_SEND_DATA_DEALLOC_SYNC_LEVEL"},
                                {7, "AP_SEND_DATA_DEALLOC_ABEND"}};
// The combinations of data with a turn or a confirmation are named after their parts.
constexpr CName kWhatRcvd[] = {{1, "AP_SEND"},
                               {2, "AP_CONFIRM_WHAT_RECEIVED"},
                               {3, "AP_CONFIRM_SEND"},
                               {4, "AP_CONFIRM_DEALLOCATE"},
                               {256, "AP_DATA"},
                               {257, "AP_DATA_SEND"},
                               {258, "AP_DATA_CONFIRM"},
                               {259, "AP_DATA_CONFIRM_SEND"},
                               {260, "AP_DATA_CONFIRM_DEALLOCATE"},
                               {512, "AP_DATA_COMPLETE"},
                               {513, "AP_DATA_COMPLETE_SEND"},
                               {514, "AP_DATA_COMPLETE_CONFIRM"},
                               {515, "AP_DATA_COMPLETE_CONFIRM_SEND"},
                               {516, "AP_DATA_COMPLETE_CONFIRM_DEALLOCATE"},
                               {1024, "AP_DATA_INCOMPLETE"}};
// The keys are the two bytes of the code as a little-endian processor reads them, not the value
// with its high byte first. AP_PARAMETER_CHECK is stored as the bytes 00 01, which load as 0x0100,
// hence 256; AP_TP_BUSY is F0 02, which loads as 0x02F0, hence 752. A new entry must be swapped in
// the same way or it will not be found.
constexpr CName kPrimaryRcs[] = {{0, "AP_OK"},
                                 {256, "AP_PARAMETER_CHECK"},
                                 {512, "AP_STATE_CHECK"},
                                 {752, "AP_TP_BUSY"},
                                 {768, "AP_ALLOCATION_ERROR"},
                                 {1008, "AP_COMM_SUBSYSTEM_ABENDED"},
                                 {1264, "AP_COMM_SUBSYSTEM_NOT_LOADED"},
                                 {1280, "AP_DEALLOC_ABEND"},
                                 {1520, "AP_CONV_BUSY"},
                                 {1536, "AP_DEALLOC_ABEND_PROG"},
                                 {1776, "AP_THREAD_BLOCKING"},
                                 {1792, "AP_DEALLOC_ABEND_SVC"},
                                 {2048, "AP_DEALLOC_ABEND_TIMER"},
                                 {2288, "AP_INVALID_VERB_SEGMENT"},
                                 {2304, "AP_DEALLOC_NORMAL"},
                                 {3072, "AP_PROG_ERROR_NO_TRUNC"},
                                 {3328, "AP_PROG_ERROR_TRUNC"},
                                 {3584, "AP_PROG_ERROR_PURGING"},
                                 {3840, "AP_PROG_ERROR_PURGING"},
                                 {4096, "AP_CONV_FAILURE_NO_RETRY"},
                                 {4352, "AP_SVC_ERROR_NO_TRUNC"},
                                 {4592, "AP_UNEXPECTED_DOS_ERROR"},
                                 {4608, "AP_SVC_ERROR_TRUNC"},
                                 {4864, "AP_SVC_ERROR_PURGING"},
                                 {5120, "AP_UNSUCCESSFUL"},
                                 {5616, "AP_STACK_TOO_SMALL"},
                                 {6400, "AP_CONVERSATION_TYPE_MIXED"},
                                 {8448, "AP_CANCELLED"},
                                 {8704, "AP_SECURITY_REQUESTED_NOT_SUPPORTED"},
                                 {65535, "AP_INVALID_VERB"}};

// Each width belongs to its own table and sets the column for that kind of code. Changing one
// alters the spacing of the trace lines, not which names are found.
constexpr CNameTable kConvTypeTable{16, kConvTypes};
constexpr CNameTable kSyncLevelTable{26, kSyncLevels};
constexpr CNameTable kReturnControlTable{30, kReturnControls};
constexpr CNameTable kSecurityTable{26, kSecurities};
constexpr CNameTable kFillTable{31, kFills};
constexpr CNameTable kWhatReceivedTable{31, kWhatReceived};
constexpr CNameTable kConvStateTable{31, kConvStates};
constexpr CNameTable kReturnCodeTable{30, kReturnCodes};
constexpr CNameTable kOpcodeTable{20, kOpcodes};
constexpr CNameTable kSendTypeTable{32, kSendTypes};
constexpr CNameTable kPrimaryRcTable{36, kPrimaryRcs};
constexpr CNameTable kWhatRcvdTable{24, kWhatRcvd};

// Turns the null of a failed lookup into an empty string, so the writers that use it need no test
// of their own. The padding applies to found names alone.
std::string NameOf(const CNameTable& table, std::uint32_t value) {
  const char* name = table.Find(value);
  return name ? tracefmt::Padded(name, table.width) : std::string();
}

// The text of a fixed field that may end early with a NUL.
std::string_view FieldText(const std::uint8_t* field, std::size_t size) {
  // The cast lets the byte field be viewed as characters; nothing is copied, so the view is valid
  // no longer than the block it points into.
  const char* p = reinterpret_cast<const char*>(field);
  // strnlen stops at the field's size, so a field filled to its last byte, with no NUL, is still
  // read within its bounds and shown whole.
  return std::string_view(p, strnlen(p, size));
}

// Keeps the low 32 bits, because the trace shows handles in that width. In a 64-bit process
// 0x100001234 becomes 0x00001234, so the result is for display and cannot be turned back into a
// pointer.
std::uint32_t PointerValue(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// A transaction program name is text unless it begins with a byte that cannot be shown (the
// service programs' names begin with one, the DRDA server's with 0x07).
bool IsShownAsText(std::string_view tpName) {
  // This test has to come first, because front() on an empty view is undefined. An empty name then
  // goes through the text path and gives a label with nothing after it.
  if (tpName.empty()) return true;
  // Going through an unsigned byte gives bytes from 0x80 up their values of 128 and more, whether
  // or not char is signed on the platform.
  auto first = static_cast<std::uint8_t>(tpName.front());
  // Accepts 0x20 to 0x7E. The first byte decides for the whole name: one that starts with 0x07 is
  // dumped as bytes even if the rest is letters, and one that starts with a letter is written as
  // text whatever follows.
  return first >= 0x20 && first < 0x7F;
}

}  // namespace

// The common end of the single-value writers: label, value and line end go out together. It opens
// no block itself, so the caller must hold one around the whole record.
void CAppcTrace::WriteField(std::string_view field, std::string_view value) {
  if (!IsOpen()) return;
  Write(tracefmt::Label(field));
  Write(value);
  EndLine();
}

// For title lines, which have no label. The line end is written here directly instead of through
// EndLine.
void CAppcTrace::WriteLine(std::string_view text) {
  if (!IsOpen()) return;
  Write(text);
  Write("\r\n");
}

// The null test must precede the conversion, since building a string_view from a null char pointer
// is undefined. String literals select this overload, while kPasswordMask and the fields of
// CAllocateArguments select the string_view one.
void CAppcTrace::WriteText(std::string_view field, const char* text) {
  WriteField(field, text ? std::string_view(text) : std::string_view("NULL POINTER"));
}

// A default-constructed view has no text to point at but is not treated as a null pointer here: it
// writes an empty value.
void CAppcTrace::WriteText(std::string_view field, std::string_view text) { WriteField(field, text); }

// Writes the bytes as they are, without translation and without stopping at a NUL, so count must
// not exceed the field. The dashes appended at the end make trailing blanks visible.
void CAppcTrace::WriteRaw(std::string_view field, const void* bytes, std::size_t count) {
  if (!IsOpen()) return;
  if (!bytes) return WriteField(field, "NULL POINTER");
  std::string value(static_cast<const char*>(bytes), count);
  value += "---";
  WriteField(field, value);
}

void CAppcTrace::WriteShort(std::string_view field, std::uint16_t value) { WriteField(field, std::to_string(value)); }

// The value is signed, so an identifier passed through a cast prints as negative once its top bit
// is set: 0xFFFFFFFF appears as -1.
void CAppcTrace::WriteLong(std::string_view field, std::int32_t value) { WriteField(field, std::to_string(value)); }

void CAppcTrace::WriteHex(std::string_view field, std::uint32_t value) { WriteField(field, tracefmt::Hex(value)); }

void CAppcTrace::WritePointer(std::string_view field, std::uint32_t value) {
  WriteField(field, value == 0 ? std::string("NULL POINTER") : tracefmt::Hex(value));
}

// Dumps a counted area over one or more lines. The count is tested before the pointer, so a null
// pointer with a count of 0 gives the -EMPTY- text, and NULL POINTER appears just when bytes were
// announced but none were supplied.
void CAppcTrace::WriteBytes(std::string_view field, const void* bytes, std::size_t count) {
  if (!IsOpen()) return;
  if (count == 0) return WriteField(field, "-EMPTY- ");
  if (!bytes) return WriteField(field, "NULL POINTER");
  Write(tracefmt::Label(field));
  WriteByteForms({static_cast<const std::uint8_t*>(bytes), count}, 16, 72);
  EndLine();
}

// The same path as WriteBytes with a different last argument for the dump. A span carries its own
// length, so the empty test also covers a null one.
void CAppcTrace::WriteTable(std::string_view field, std::span<const std::uint8_t> table) {
  if (!IsOpen()) return;
  if (table.empty()) return WriteField(field, "-EMPTY- ");
  Write(tracefmt::Label(field));
  WriteByteForms(table, 16, 80);
  EndLine();
}

void CAppcTrace::WriteConvType(std::string_view f, std::uint32_t v) { WriteField(f, NameOf(kConvTypeTable, v)); }
void CAppcTrace::WriteSyncLevel(std::string_view f, std::uint32_t v) { WriteField(f, NameOf(kSyncLevelTable, v)); }
void CAppcTrace::WriteReturnControl(std::string_view f, std::uint32_t v) {
  WriteField(f, NameOf(kReturnControlTable, v));
}
void CAppcTrace::WriteSecurity(std::string_view f, std::uint32_t v) { WriteField(f, NameOf(kSecurityTable, v)); }
void CAppcTrace::WriteFill(std::string_view f, std::uint32_t v) { WriteField(f, NameOf(kFillTable, v)); }
void CAppcTrace::WriteWhatReceived(std::string_view f, std::uint32_t v) {
  WriteField(f, NameOf(kWhatReceivedTable, v));
}
void CAppcTrace::WriteConvState(std::string_view f, std::uint32_t v) { WriteField(f, NameOf(kConvStateTable, v)); }
// Does its own lookup instead of using NameOf, because an unnamed code must stay readable: 0 gives
// the padded EHNAPPC_OK, while 9 gives "Error number: 9".
void CAppcTrace::WriteReturnCode(std::string_view f, std::uint32_t v) {
  const char* name = kReturnCodeTable.Find(v);
  WriteField(f, name ? tracefmt::Padded(name, kReturnCodeTable.width) : "Error number: " + std::to_string(v));
}
void CAppcTrace::WriteOpcode(std::string_view f, std::uint32_t v) { WriteField(f, NameOf(kOpcodeTable, v)); }
void CAppcTrace::WriteSendType(std::string_view f, std::uint32_t v) { WriteField(f, NameOf(kSendTypeTable, v)); }
void CAppcTrace::WritePrimaryRc(std::string_view f, std::uint32_t v) { WriteField(f, NameOf(kPrimaryRcTable, v)); }
void CAppcTrace::WriteWhatRcvd(std::string_view f, std::uint32_t v) { WriteField(f, NameOf(kWhatRcvdTable, v)); }

// The records: no failure of the trace (not even memory running out) reaches the verb.

void CAppcTrace::TraceExtendedAllocate(const CAllocateArguments& a) {
  // The block is created inside the try, so a failure while opening it is caught too. If a later
  // line throws, the rest of the record is dropped and the lines already written stay.
  try {
    CTraceBlock block;
    // The writers in this class test this themselves, but the label for the PIP data is built and
    // WriteEbcdicData is called directly from here. Returning now skips that work for a trace that
    // is not open.
    if (!IsOpen()) return;
    WriteLine("EXTENDED_ALLOCATE - EHNAPPC");
    WriteHex("hwnd", PointerValue(a.owner));
    WriteShort("nBufferLength", a.bufferLength);
    WriteConvType("bType", a.conversationType);
    WriteSyncLevel("bSynchLevel", a.syncLevel);
    WriteText("lpLocationName", a.location);
    // A name that fails the test is dumped as bytes, so unprintable characters do not end up in
    // the text of the line.
    if (IsShownAsText(a.tpName)) WriteText("lpTpn", a.tpName);
    else WriteBytes("lpTpn", a.tpName.data(), a.tpName.size());
    WriteText("lpModeName", a.mode);
    WriteSecurity("bSecurity", a.security);
    WriteText("lpUserId", a.userId);
    WriteText("lpPassword", kPasswordMask);
    // The length is shown as the caller stated it, even when the data pointer is null and the next
    // line therefore covers no bytes.
    WriteShort("nPipLength", a.pipLength);
    // A null pointer is paired with a length of 0 so that the span never claims bytes that are not
    // there. The zero is spelled as a size_t because a plain 0 would make the choice an int, which
    // the braces reject as narrowing.
    WriteEbcdicData(nullptr, tracefmt::Label("lpPipData"),
                    {static_cast<const std::uint8_t*>(a.pipData), a.pipData ? a.pipLength : std::size_t(0)}, true);
  } catch (...) {
  }
}

void CAppcTrace::TraceExtendedAllocateResult(std::uint32_t conversation, std::uint16_t rc) {
  try {
    CTraceBlock block;
    // The identifier is written in signed decimal, as in the other EHNAPPC_ records, so the lines
    // of one conversation can be matched by the same number.
    WriteLong("dwConversation", static_cast<std::int32_t>(conversation));
    WriteReturnCode("return", rc);
  } catch (...) {
  }
}

void CAppcTrace::TraceSendData(AppcWindow owner, std::uint32_t conversation, std::span<const std::uint8_t> chunk) {
  try {
    CTraceBlock block;
    WriteLine("SEND_DATA           EHNAPPC");
    WriteHex("hwnd", PointerValue(owner));
    WriteLong("dwConversation", static_cast<std::int32_t>(conversation));
    // The length line holds 16 bits, so it agrees with the dump below for chunks of up to 65535
    // bytes.
    WriteShort("nSendDataLength", static_cast<std::uint16_t>(chunk.size()));
    WriteBytes("Buffer", chunk.data(), chunk.size());
  } catch (...) {
  }
}

void CAppcTrace::TraceSendDataResult(std::uint8_t requestToSendReceived, std::uint16_t rc) {
  try {
    CTraceBlock block;
    WriteShort("nReqToSendRcvd", requestToSendReceived);
    WriteReturnCode("return", rc);
  } catch (...) {
  }
}

void CAppcTrace::TracePrepareToReceive(AppcWindow owner, std::uint32_t conversation) {
  try {
    CTraceBlock block;
    WriteLine("PREPARE_TO_RECEIVE  EHNAPPC");
    WriteHex("hwnd", PointerValue(owner));
    WriteLong("dwConversation", static_cast<std::int32_t>(conversation));
  } catch (...) {
  }
}

void CAppcTrace::TraceReceive(AppcWindow owner, std::uint32_t conversation, std::uint8_t fill,
                              std::uint16_t maxLength) {
  try {
    CTraceBlock block;
    WriteLine("RECEIVE_AND_WAIT    EHNAPPC");
    WriteHex("hwnd", PointerValue(owner));
    WriteLong("dwConversation", static_cast<std::int32_t>(conversation));
    WriteFill("bFill", fill);
    WriteShort("nMaxLength", maxLength);
  } catch (...) {
  }
}

void CAppcTrace::TraceReceiveResult(std::span<const std::uint8_t> received, std::uint8_t whatReceived,
                                    std::uint8_t requestToSendReceived, std::uint16_t receivedLength,
                                    std::uint16_t rc) {
  try {
    CTraceBlock block;
    // After a failed receive the buffer line is left out entirely. A successful one that brought
    // no bytes still gets the line, with the -EMPTY- text.
    if (rc == 0) WriteBytes("Buffer", received.data(), received.size());
    WriteWhatReceived("WhatReceived", whatReceived);
    WriteShort("nReqToSendRcvd", requestToSendReceived);
    // This is the length the call reported, passed separately from the span, so the record shows
    // it even when no buffer line was written.
    WriteShort("nReceivedLength", receivedLength);
    WriteReturnCode("return", rc);
  } catch (...) {
  }
}

void CAppcTrace::TraceQueryConvState(AppcWindow owner, std::uint32_t conversation) {
  try {
    CTraceBlock block;
    WriteLine("QUERY_CONV_STATE    EHNAPPC");
    WriteHex("hwnd", PointerValue(owner));
    WriteLong("dwConversation", static_cast<std::int32_t>(conversation));
  } catch (...) {
  }
}

// Supplies the answer to TraceQueryConvState. It has no title, so it must follow that record to be
// understood.
void CAppcTrace::TraceConvState(std::uint16_t state) {
  try {
    CTraceBlock block;
    WriteConvState("Conv_State", state);
  } catch (...) {
  }
}

void CAppcTrace::TraceDeallocate(AppcWindow owner, std::uint32_t conversation, std::uint8_t type) {
  try {
    CTraceBlock block;
    WriteLine("DEALLOCATE          EHNAPPC");
    WriteHex("hwnd", PointerValue(owner));
    WriteLong("dwConversation", static_cast<std::int32_t>(conversation));
    WriteShort("bType", type);
  } catch (...) {
  }
}

void CAppcTrace::TraceReturn(std::uint16_t rc) {
  try {
    CTraceBlock block;
    WriteReturnCode("return", rc);
  } catch (...) {
  }
}

// Shows the block as filled in before the verb is issued. The conversation is handed to
// WriteEbcdicData for the mode name, user ID and PIP data, while the transaction program name is
// dumped as bytes whatever it holds.
void CAppcTrace::TraceAllocateBlock(CAppcConversation& conversation, const WinAppcAllocate& b) {
  try {
    CTraceBlock block;
    if (!IsOpen()) return;
    WriteLine("ALLOCATE          - WINAPPC");
    WriteOpcode("opcode", b.opcode);
    // opext goes through the conversation type names because it is traced with the same two codes,
    // 0 for basic and 1 for mapped.
    WriteConvType("opext", b.opext);
    // sizeof gives the field's length because tpId is an array inside the block. If such a member
    // became a pointer, this would silently show the size of the pointer instead.
    WriteBytes("tp_id", b.tpId, sizeof b.tpId);
    WriteConvType("conv_type", b.convType);
    WriteSyncLevel("sync_level", b.syncLevel);
    WriteReturnControl("rtn_ctl", b.rtnCtl);
    WriteLong("conv_group_id", static_cast<std::int32_t>(b.convGroupId));
    WriteLong("sense_data", static_cast<std::int32_t>(b.senseData));
    WriteRaw("plu_alias", b.pluAlias, sizeof b.pluAlias);
    WriteEbcdicData(&conversation, tracefmt::Label("mode_name"), b.modeName, false);
    WriteBytes("tp_name", b.tpName, sizeof b.tpName);
    WriteSecurity("security", b.security);
    WriteText("pwd", kPasswordMask);
    WriteEbcdicData(&conversation, tracefmt::Label("user_id"), b.userId, false);
    WriteShort("pip_dlen", b.pipDlen);
    WriteEbcdicData(&conversation, tracefmt::Label("pip_dptr"),
                    {static_cast<const std::uint8_t*>(b.pipDptr), b.pipDptr ? b.pipDlen : std::size_t(0)}, false);
    // The name may fill its field without a NUL, so it goes through FieldText and not to the char
    // pointer overload, which would read on until it found one.
    WriteText("fqplu_name", FieldText(b.fqpluName, sizeof b.fqpluName));
  } catch (...) {
  }
}

void CAppcTrace::TraceReceiveBlock(const WinAppcReceiveAndWait& b) {
  try {
    CTraceBlock block;
    WriteLine("RECEIVE_AND_WAIT  - WINAPPC");
    WriteOpcode("opcode", b.opcode);
    WriteConvType("opext", b.opext);
    WriteBytes("tp_id", b.tpId, sizeof b.tpId);
    WritePointer("conv_id", b.convId);
    // This record is written before the verb, so the value is what the caller put into the block,
    // not an outcome.
    WriteShort("rtn_status", b.rtnStatus);
    WriteFill("fill", b.fill);
    WriteShort("max_len", b.maxLen);
  } catch (...) {
  }
}

void CAppcTrace::TraceSendBlock(const WinAppcSendData& b) {
  try {
    CTraceBlock block;
    WriteLine("SEND_DATA         - WINAPPC");
    WriteOpcode("opcode", b.opcode);
    WriteConvType("opext", b.opext);
    WriteBytes("tp_id", b.tpId, sizeof b.tpId);
    WritePointer("conv_id", b.convId);
    WriteShort("dlen", b.dlen);
    // A null pointer forces the count to 0, so this line shows -EMPTY- while the dlen line above
    // still shows the stated length. The log data of a DEALLOCATE is handled alike.
    WriteBytes("dptr", b.dptr, b.dptr ? b.dlen : 0);
    WriteSendType("type", b.type);
  } catch (...) {
  }
}

void CAppcTrace::TraceDeallocateBlock(const WinAppcDeallocate& b) {
  try {
    CTraceBlock block;
    WriteLine("DEALLOCATE        - WINAPPC");
    WriteOpcode("opcode", b.opcode);
    WriteConvType("opext", b.opext);
    WriteBytes("tp_id", b.tpId, sizeof b.tpId);
    WritePointer("conv_id", b.convId);
    WriteShort("dealloc_type", b.deallocType);
    WriteShort("log_dlen", b.logDlen);
    WriteBytes("log_dptr", b.logDptr, b.logDptr ? b.logDlen : 0);
  } catch (...) {
  }
}

// Array parameters are really pointers, so the bounds 2 and 4 are not checked and sizeof could not
// supply them. The caller must pass fields of at least those sizes.
void CAppcTrace::TraceVerbResult(int issued, const std::uint8_t primaryRc[2], const std::uint8_t secondaryRc[4]) {
  try {
    CTraceBlock block;
    std::uint16_t inProcessorOrder;
    // Copying the bytes avoids any alignment demand on the field and keeps them in processor
    // order, which the keys of kPrimaryRcs rely on. Loading them high byte first would turn
    // AP_PARAMETER_CHECK into 1 and lose its name.
    std::memcpy(&inProcessorOrder, primaryRc, 2);
    WriteLong("return (bool)", issued);
    WritePrimaryRc("primary_rc", inProcessorOrder);
    // The secondary code is read high byte first, unlike the primary one, and printed as a number:
    // the bytes 00 00 00 05 give 5.
    WriteLong("secondary_rc", static_cast<std::int32_t>(platform::LoadBigEndian32(secondaryRc)));
  } catch (...) {
  }
}

void CAppcTrace::TraceReceiveResult(const WinAppcVerbResults& r, const void* data, std::uint16_t maxLength) {
  try {
    CTraceBlock block;
    // Read high byte first to match kWhatRcvd: the bytes 02 03 give 515, which is 512 for complete
    // data plus 3 for a confirmation with the turn to send.
    WriteWhatRcvd("what_rcvd", platform::LoadBigEndian16(r.whatReceived));
    WriteShort("rts_rcvd", r.rtsReceived);
    // The reported length is written uncut, while the dump is limited to maxLength. With 5000
    // reported and a maximum of 4096, this line says 5000 and 4096 bytes follow.
    WriteShort("dlen", r.receivedLength);
    // Never more than the receive could have placed there.
    std::size_t shown = data ? std::min(r.receivedLength, maxLength) : 0;
    WriteBytes("dptr", data, shown);
  } catch (...) {
  }
}

void CAppcTrace::TraceSendResult(std::uint8_t requestToSendReceived) {
  try {
    CTraceBlock block;
    WriteShort("rts_rcvd", requestToSendReceived);
  } catch (...) {
  }
}

void CAppcTrace::TraceAllocateResult(std::uint32_t conversation) {
  try {
    CTraceBlock block;
    // WinAPPC records show the conversation identifier in hexadecimal, with 0 as NULL POINTER,
    // whereas the EHNAPPC_ records show theirs in decimal.
    WritePointer("conv_id", conversation);
  } catch (...) {
  }
}

// The flag is true for the table to ASCII. In TraceConvertRequest and TraceConvertedTable a true
// flag means the opposite direction, so take care when moving a call from one to the other.
void CAppcTrace::TraceEhnTable(bool ebcdicToAscii, AppcWindow owner, std::span<const std::uint8_t> table) {
  try {
    CTraceBlock block;
    WriteLine(ebcdicToAscii ? "\r\nEBCDICToASCII   - EHNAPPC" : "\r\nASCIIToEBCDIC   - EHNAPPC");
    WriteHex("hwnd", PointerValue(owner));
    WriteTable(ebcdicToAscii ? "lpEToATable" : "lpAToETable", table);
  } catch (...) {
  }
}

void CAppcTrace::TraceConvertRequest(bool toEbcdic, std::uint16_t sourceCodePage, std::uint16_t targetCodePage) {
  try {
    CTraceBlock block;
    // The leading line break is in the to-EBCDIC title alone. CCcsidTables asks for that direction
    // first, so its two requests appear as a pair below one blank line.
    WriteLine(toEbcdic ? "\r\nASCIIToEBCDIC   - WINAPPC" : "EBCDICTOASCII   - WINAPPC");
    WriteShort("source_cp", sourceCodePage);
    WriteShort("target_cp", targetCodePage);
  } catch (...) {
  }
}

// Completes the record begun by TraceConvertRequest, so it must be given the same direction or the
// label will contradict the title.
void CAppcTrace::TraceConvertedTable(bool toEbcdic, std::span<const std::uint8_t> table) {
  try {
    CTraceBlock block;
    WriteTable(toEbcdic ? "lpAToETable" : "lpEToATable", table);
  } catch (...) {
  }
}

}  // namespace drda
