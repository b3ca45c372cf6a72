// The IBM-interface APPC entry points (EHNAPPC_, EHNDT_) over the conversation core. Built
// twice: as the router library M32APPC (with M400_INITM32APPC) and as PC Support's EHNAP32.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/AppcProviders.h"
#include "common/AppcWire.h"
#include "outside/appc/AppcConfig.h"
#include "outside/appc/ConversationCore.h"
#include "outside/appc/EbcdicTables.h"
#include "platform/Export.h"

namespace {

using namespace appcstandin;

#ifdef DV_ROUTER_BUILD
// Goes into each ALLOCATE request as providerKind, so the request shows which of the two builds
// made it.
constexpr std::uint8_t kProviderKind = 1;
#else
constexpr std::uint8_t kProviderKind = 3;
#endif

// Never destroyed: the DRDA library may still end its conversations while the process exits.
CConversationTable& Conversations() {
  // Identifiers start at 1. The static is set up once even when several threads make the first
  // call together.
  static CConversationTable* table = new CConversationTable(1);
  return *table;
}

// Returns a reference so that the setter below can assign through it. While it is null, systems
// configured as in-process cannot be allocated.
IInProcessHost*& InProcessHost() {
  static IInProcessHost* host = nullptr;
  return host;
}

// Optional strings may be null; the request then carries an empty text.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Common body of both receive verbs. The lock is held for the whole call, so the conversation
// cannot be removed while it is in use.
std::uint16_t Receive(std::uint32_t id, bool blocking, std::uint8_t fill, std::uint16_t maxLength, void* data,
                      std::uint8_t* whatReceived, std::uint8_t* rts, std::uint16_t* receivedLength) {
  (void)fill;  // records are delivered whole or in pieces of maxLength either way
  std::lock_guard lock(Conversations().Lock());
  // Both outputs are cleared before the checks, so a failed call reports length 0. *whatReceived
  // is written only on success.
  if (rts) *rts = 0;
  if (receivedLength) *receivedLength = 0;
  CConversationCore* c = Conversations().Find(id);
  if (!c) return appc::kRcBadConversationId;
  // A null buffer is accepted with maxLength 0, since nothing is copied then.
  if (!data && maxLength > 0) return appc::kRcInvalidVerb;
  CReceiveResult r = c->Receive(blocking, {static_cast<std::uint8_t*>(data), maxLength});
  if (!r.codes.IsOk()) return r.codes.returnCode;
  if (receivedLength) *receivedLength = r.length;
  if (whatReceived) {
    switch (r.what) {
      case ReceiveKind::DataIncomplete: *whatReceived = appc::kWhatDataIncomplete; break;
      case ReceiveKind::Send:
      // A turn that comes with the last record is reported as plain "received send". The caller
      // must look at the length as well: above 0 there is data in the buffer, at 0 only the turn
      // came.
      case ReceiveKind::DataCompleteSend: *whatReceived = appc::kWhatReceivedSend; break;
      case ReceiveKind::Data: *whatReceived = appc::kWhatData; break;
      default: *whatReceived = appc::kWhatDataComplete; break;
    }
  }
  return appc::kRcOk;
}

// Reads APPC.INI at each call, so a changed CCSID takes effect at once. Pointers handed out
// earlier still lead to the tables of the old CCSID, which stay in the cache.
const CHostTables* Tables() {
  return CachedHostTables(CAppcConfig::Load().hostCcsid, platform::kOemCodePage);
}

// Each byte is read before its place is written, so source and destination may be the same buffer.
void Translate(const std::uint8_t* table, const void* source, void* destination, std::uint16_t length) {
  auto* s = static_cast<const std::uint8_t*>(source);
  auto* d = static_cast<std::uint8_t*>(destination);
  for (std::uint16_t i = 0; i < length; ++i) d[i] = table[s[i]];
}

}  // namespace

// Does not take the conversation lock. The host is used when a conversation is allocated, so it
// has to be set before that.
DV_EXPORT_C void AppcStandInSetInProcessHost(IInProcessHost* host) { InProcessHost() = host; }

// Connects, sends ALLOCATE and enters the conversation in the table only after the partner has
// accepted. On every failure after the argument check *conversationId holds kNoConversation, and
// the half-open conversation is destroyed on return.
DV_EXPORT_C std::uint16_t EHNAPPC_ExtendedAllocate(AppcWindow, std::uint16_t bufferLength,
                                                   std::uint8_t conversationType, std::uint8_t syncLevel,
                                                   const char* location, const char* tpName, const char* mode,
                                                   std::uint8_t security, const char* userId, const char* password,
                                                   std::uint16_t pipLength, const void* pipData,
                                                   std::uint32_t* conversationId) {
  (void)bufferLength;
  // The other pointers may be null; these three are read or written without a further check.
  if (!conversationId || !location || !tpName) return appc::kRcInvalidVerb;
  *conversationId = appc::kNoConversation;
  CAppcConfig config = CAppcConfig::Load();
  appcwire::AppcCodes failure;
  auto conversation = OpenConversation(config, location, InProcessHost(), &failure);
  if (!conversation) return failure.returnCode;
  appcwire::AllocateRequest request;
  request.providerKind = kProviderKind;
  // Any value other than 0 is sent as 1, here and for the synchronisation level.
  request.conversationType = conversationType ? 1 : 0;
  request.syncLevel = syncLevel ? 1 : 0;
  request.security = security;
  request.encoding = appcwire::TextEncoding::Ascii;
  request.location = location;
  // The name travels as its bytes without the closing NUL, marked as ASCII by the encoding field.
  request.tpName.assign(reinterpret_cast<const std::uint8_t*>(tpName),
                        reinterpret_cast<const std::uint8_t*>(tpName) + std::strlen(tpName));
  request.mode = Text(mode);
  request.userId = Text(userId);
  request.password = Text(password);
  // The PIP data may hold NUL bytes, so its length comes from pipLength and not from a string
  // search.
  if (pipData && pipLength > 0) {
    auto* p = static_cast<const std::uint8_t*>(pipData);
    request.pip.assign(p, p + pipLength);
  }
  // Runs without the lock: no other thread can know this conversation yet, and a slow partner does
  // not hold up the verbs of other conversations.
  appcwire::AppcCodes codes = conversation->Allocate(request);
  if (!codes.IsOk()) return codes.returnCode;
  std::lock_guard lock(Conversations().Lock());
  *conversationId = Conversations().Add(std::move(conversation));
  return appc::kRcOk;
}

// The same as the extended form with security 0, no user or password and no PIP data.
DV_EXPORT_C std::uint16_t EHNAPPC_Allocate(AppcWindow owner, std::uint16_t bufferLength, std::uint8_t conversationType,
                                           std::uint8_t syncLevel, const char* location, const char* tpName,
                                           const char* mode, std::uint32_t* conversationId) {
  return EHNAPPC_ExtendedAllocate(owner, bufferLength, conversationType, syncLevel, location, tpName, mode, 0,
                                  nullptr, nullptr, 0, nullptr, conversationId);
}

// *rts is set to 0 and not changed after that. A null data pointer passes only with length 0,
// which sends an empty record.
DV_EXPORT_C std::uint16_t EHNAPPC_SendData(AppcWindow, std::uint32_t id, std::uint16_t length, const void* data,
                                           std::uint8_t* rts) {
  std::lock_guard lock(Conversations().Lock());
  if (rts) *rts = 0;
  CConversationCore* c = Conversations().Find(id);
  if (!c) return appc::kRcBadConversationId;
  if (!data && length > 0) return appc::kRcInvalidVerb;
  // Of the two forms of the codes only returnCode leaves this interface.
  return c->SendData({static_cast<const std::uint8_t*>(data), length}).returnCode;
}

DV_EXPORT_C std::uint16_t EHNAPPC_ReceiveAndWait(AppcWindow, std::uint32_t id, std::uint8_t fill,
                                                 std::uint16_t maxLength, void* data, std::uint8_t* what,
                                                 std::uint8_t* rts, std::uint16_t* length) {
  return Receive(id, true, fill, maxLength, data, what, rts, length);
}

// With nothing there after one short poll the answer is kRcUnsuccessful and the conversation stays
// open, so the caller can simply ask again.
DV_EXPORT_C std::uint16_t EHNAPPC_ReceiveImmediate(AppcWindow, std::uint32_t id, std::uint8_t fill,
                                                   std::uint16_t maxLength, void* data, std::uint8_t* what,
                                                   std::uint8_t* rts, std::uint16_t* length) {
  return Receive(id, false, fill, maxLength, data, what, rts, length);
}

// Calling it again while already receiving gives kRcOk without another turn.
DV_EXPORT_C std::uint16_t EHNAPPC_PrepareToReceive(AppcWindow, std::uint32_t id) {
  std::lock_guard lock(Conversations().Lock());
  CConversationCore* c = Conversations().Find(id);
  if (!c) return appc::kRcBadConversationId;
  return c->PrepareToReceive().returnCode;
}

DV_EXPORT_C std::uint16_t EHNAPPC_QueryConvState(AppcWindow, std::uint32_t id) {
  std::lock_guard lock(Conversations().Lock());
  CConversationCore* c = Conversations().Find(id);
  // An unknown conversation answers "receive", so that the receive that follows reports it.
  return c ? c->State() : appc::kStateReceive;
}

// The identifier leaves the table only when the core answers OK. After an injected failure it
// stays valid for another try. A conversation that the partner ended also keeps its entry until
// this call or EHNAPPC_Cleanup.
DV_EXPORT_C std::uint16_t EHNAPPC_Deallocate(AppcWindow, std::uint32_t id, std::uint8_t type) {
  std::lock_guard lock(Conversations().Lock());
  CConversationCore* c = Conversations().Find(id);
  if (!c) return appc::kRcBadConversationId;
  appcwire::AppcCodes codes = c->Deallocate(type);
  if (!codes.IsOk()) return codes.returnCode;
  Conversations().Remove(id);
  return appc::kRcOk;
}

// Flush: data is handed to the partner as it is sent, so there is nothing left to push.
DV_EXPORT_C std::uint16_t EHNAPPC_Flush(AppcWindow, std::uint32_t id) {
  std::lock_guard lock(Conversations().Lock());
  return Conversations().Find(id) ? appc::kRcOk : appc::kRcBadConversationId;
}

// Conversations are allocated without synchronisation and without program errors of our own:
// the confirmation and error verbs are not served.
DV_EXPORT_C std::uint16_t EHNAPPC_Confirm(AppcWindow, std::uint32_t, std::uint8_t* rts) {
  if (rts) *rts = 0;
  return appc::kRcInvalidVerb;
}
DV_EXPORT_C std::uint16_t EHNAPPC_SendError(AppcWindow, std::uint32_t, std::uint8_t* rts) {
  // The output is set even though the verb is refused, so the caller does not read an old value.
  if (rts) *rts = 0;
  return appc::kRcInvalidVerb;
}
DV_EXPORT_C std::uint16_t EHNAPPC_Confirmed(AppcWindow, std::uint32_t) { return appc::kRcInvalidVerb; }
DV_EXPORT_C std::uint16_t EHNAPPC_RqsToSend(AppcWindow, std::uint32_t) { return appc::kRcInvalidVerb; }
DV_EXPORT_C std::uint16_t EHNAPPC_GetCapabilities(AppcWindow, std::uint32_t* capabilities) {
  if (capabilities) *capabilities = 0;
  return appc::kRcInvalidVerb;
}
DV_EXPORT_C std::uint16_t EHNAPPC_QueryUserId(AppcWindow, const char*, char* userId) {
  if (userId) *userId = '\0';
  return appc::kRcInvalidVerb;
}
DV_EXPORT_C std::uint16_t EHNAPPC_GetAttributes(AppcWindow, std::uint32_t, void*) { return appc::kRcInvalidVerb; }
DV_EXPORT_C std::uint16_t EHNAPPC_RemoteProgramStart(AppcWindow, const char*, const char*, const char*, const char*) {
  return appc::kRcInvalidVerb;
}
DV_EXPORT_C std::uint16_t EHNAPPC_IsRouterLoaded(void) { return 1; }

// Copies the configured names from index first on, in file order, up to kMaxSystems of them; names
// must have room for that many. A first beyond the end gives count 0 and kRcOk, which lets a
// caller page until nothing comes.
DV_EXPORT_C std::uint16_t EHNAPPC_QuerySystems(std::uint16_t first, std::uint16_t* count,
                                               char (*names)[appc::kSystemNameSize]) {
  if (!count || !names) return appc::kRcInvalidVerb;
  CAppcConfig config = CAppcConfig::Load();
  std::uint16_t n = 0;
  // i walks the configured list and n the caller's slots: with 12 systems and first 10, entries 10
  // and 11 go to slots 0 and 1.
  for (std::size_t i = first; i < config.systems.size() && n < appc::kMaxSystems; ++i, ++n) {
    // Clearing the slot first pads a shorter name with NULs.
    std::memset(names[n], 0, appc::kSystemNameSize);
    const std::string& name = config.systems[i].first;
    // A name of the full 10 characters fills its slot without a NUL; readers bound it.
    std::memcpy(names[n], name.data(), std::min(name.size(), appc::kSystemNameSize));
  }
  *count = n;
  return appc::kRcOk;
}

DV_EXPORT_C std::uint16_t EHNAPPC_QueryFullSystems(std::uint16_t first, std::uint16_t* count,
                                                   char (*names)[appc::kSystemNameSize]) {
  return EHNAPPC_QuerySystems(first, count, names);
}

// The default is the first system in the file. The buffer must hold kSystemNameSize bytes and is
// cleared before the lookup, so it is an empty string when no system is configured.
DV_EXPORT_C std::uint16_t EHNAPPC_GetDefaultSystem(char* system) {
  if (!system) return appc::kRcInvalidVerb;
  std::memset(system, 0, appc::kSystemNameSize);
  CAppcConfig config = CAppcConfig::Load();
  if (config.systems.empty()) return appc::kRcInvalidServerName;
  const std::string& name = config.systems.front().first;
  // One byte less than the buffer is copied, so the result ends in a NUL here, unlike a full slot
  // of EHNAPPC_QuerySystems.
  std::memcpy(system, name.data(), std::min(name.size(), appc::kSystemNameSize - 1));
  return appc::kRcOk;
}

// Tells each partner that its conversation ends, then empties the table. Old identifiers give
// kRcBadConversationId afterwards, and new ones go on counting from where they were.
DV_EXPORT_C void EHNAPPC_Cleanup(void) {
  std::lock_guard lock(Conversations().Lock());
  Conversations().Clear();
}

// The 256-byte table belongs to the cache and must not be freed. Null means that iconv lacks one
// of the two code pages.
DV_EXPORT_C const std::uint8_t* EHNDT_GetEBCDICToASCIITable(AppcWindow) {
  const CHostTables* t = Tables();
  return t ? t->ebcdicToPc.data() : nullptr;
}

DV_EXPORT_C const std::uint8_t* EHNDT_GetASCIIToEBCDICTable(AppcWindow) {
  const CHostTables* t = Tables();
  return t ? t->pcToEbcdic.data() : nullptr;
}

DV_EXPORT_C std::uint16_t EHNDT_EBCDICToASCII(AppcWindow, const void* source, void* destination, std::uint16_t length) {
  const CHostTables* t = Tables();
  // With length 0 null pointers are accepted, but missing tables are still an error.
  if (!t || (length > 0 && (!source || !destination))) return appc::kRcInvalidVerb;
  Translate(t->ebcdicToPc.data(), source, destination, length);
  return appc::kRcOk;
}

DV_EXPORT_C std::uint16_t EHNDT_ASCIIToEBCDIC(AppcWindow, const void* source, void* destination, std::uint16_t length) {
  const CHostTables* t = Tables();
  if (!t || (length > 0 && (!source || !destination))) return appc::kRcInvalidVerb;
  Translate(t->pcToEbcdic.data(), source, destination, length);
  return appc::kRcOk;
}

// Works in two steps, because the host tables lead to the OEM code page: EBCDIC to OEM into
// destination, then OEM to ANSI in place there.
DV_EXPORT_C std::uint16_t EHNDT_EBCDICToANSI(AppcWindow owner, const void* source, void* destination,
                                             std::uint16_t length) {
  std::uint16_t rc = EHNDT_EBCDICToASCII(owner, source, destination, length);
  if (rc == appc::kRcOk && length > 0)
    platform::OemToAnsi(std::span<char>(static_cast<char*>(destination), length));
  return rc;
}

DV_EXPORT_C std::uint16_t EHNDT_ANSIToEBCDIC(AppcWindow owner, const void* source, void* destination,
                                             std::uint16_t length) {
  // Checked before the copy below, which already reads source.
  if (length > 0 && (!source || !destination)) return appc::kRcInvalidVerb;
  // The step from ANSI to OEM changes its buffer, so it works on a copy and the caller's source
  // stays as it is.
  std::string oem(static_cast<const char*>(source), length);
  platform::AnsiToOem(std::span<char>(oem.data(), oem.size()));
  return EHNDT_ASCIIToEBCDIC(owner, oem.data(), destination, length);
}

#ifdef DV_ROUTER_BUILD
DV_EXPORT_C int M400_INITM32APPC(void) { return 1; }
#endif
