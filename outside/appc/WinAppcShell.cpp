// WinAPPC (WAPPC32): the APPC verb blocks ALLOCATE, SEND_DATA, RECEIVE_AND_WAIT and DEALLOCATE
// over the conversation core. Text fields of the blocks are EBCDIC and go to the host as they
// are, except the partner LU alias, a local name in the PC's code page, which is translated with
// the host CCSID's tables so that the whole ALLOCATE frame is EBCDIC; the codes come back in the
// block, most significant byte first.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/AppcProviders.h"
#include "common/AppcWire.h"
#include "outside/appc/AppcConfig.h"
#include "outside/appc/ConversationCore.h"
#include "outside/appc/EbcdicTables.h"
#include "platform/ByteOrder.h"
#include "platform/Export.h"

namespace {

using namespace appcstandin;

// Never destroyed: the DRDA library may still end its conversations while the process exits.
CConversationTable& Conversations() {
  static CConversationTable* table = new CConversationTable(appc::kFirstWinAppcConversation);
  return *table;
}

// Returns a reference to the pointer, so the exported setter can assign through it and Allocate
// reads the current host. The host is not owned here.
IInProcessHost*& InProcessHost() {
  static IInProcessHost* host = nullptr;
  return host;
}

// A template because the verb blocks are separate structs that share only the names of their two
// code fields.
template <class Block>
void SetCodes(Block& b, std::uint16_t primary, std::uint32_t secondary) {
  platform::StoreBigEndian16(b.primaryRc, primary);
  platform::StoreBigEndian32(b.secondaryRc, secondary);
}

template <class Block>
void SetCodes(Block& b, const appcwire::AppcCodes& c) {
  SetCodes(b, c.primary, c.secondary);
}

// A blank-padded field without its padding (blank is ' ' or EBCDIC 0x40).
std::string Field(const std::uint8_t* p, std::size_t n, std::uint8_t blank) {
  while (n > 0 && (p[n - 1] == blank || p[n - 1] == 0)) --n;
  // Zero bytes count as padding too, whatever the blank is. With blank 0x40, the bytes C1 40 C2 40
  // 00 give C1 40 C2: inner blanks stay. A field of nothing but padding gives an empty string, and
  // a full field needs no terminator.
  return std::string(reinterpret_cast<const char*>(p), n);
}

void Allocate(WinAppcAllocate& b) {
  // Set before anything can fail, so each early return leaves the caller with no conversation id.
  b.convId = appc::kNoConversation;
  CAppcConfig config = CAppcConfig::Load();
  appcwire::AppcCodes failure;
  std::string location = Field(b.pluAlias, sizeof(b.pluAlias), ' ');
  // Runs without the table lock: the conversation belongs to this call alone until it is added to
  // the table, so a slow partner does not hold up verbs on other conversations.
  auto conversation = OpenConversation(config, location, InProcessHost(), &failure);
  if (!conversation) {
    SetCodes(b, failure);
    return;
  }
  appcwire::AllocateRequest r;
  r.providerKind = 2;
  r.conversationType = b.convType ? 1 : 0;
  r.syncLevel = b.syncLevel ? 1 : 0;
  r.security = b.security;
  r.encoding = appcwire::TextEncoding::Ebcdic;
  r.location = location;
  // The lookup above needs the alias in the PC's code page, so only the copy in the request is
  // translated. The cast to unsigned matters where char is signed: byte 0xE4 would otherwise index
  // the table at -28. Without tables the alias goes out untranslated.
  if (const CHostTables* t = CachedHostTables(config.hostCcsid, platform::kOemCodePage))
    for (char& c : r.location) c = static_cast<char>(t->pcToEbcdic[static_cast<std::uint8_t>(c)]);
  std::string tp = Field(b.tpName, sizeof(b.tpName), 0x40);
  r.tpName.assign(tp.begin(), tp.end());
  r.mode = Field(b.modeName, sizeof(b.modeName), 0x40);
  r.userId = Field(b.userId, sizeof(b.userId), 0x40);
  r.password = Field(b.pwd, sizeof(b.pwd), 0x40);
  if (b.pipDptr && b.pipDlen > 0) {
    auto* p = static_cast<const std::uint8_t*>(b.pipDptr);
    r.pip.assign(p, p + b.pipDlen);
  }
  appcwire::AppcCodes codes = conversation->Allocate(r);
  // On refusal the conversation is destroyed on return and never gets an id.
  if (!codes.IsOk()) {
    SetCodes(b, codes);
    return;
  }
  std::lock_guard lock(Conversations().Lock());
  b.convId = Conversations().Add(std::move(conversation));
  SetCodes(b, 0, 0);
}

void SendData(WinAppcSendData& b) {
  // Find gives a plain pointer into the table, so the lock is held until the core has finished;
  // otherwise a DEALLOCATE or cleanup on another thread could destroy the conversation in use.
  std::lock_guard lock(Conversations().Lock());
  b.rtsRcvd = 0;
  CConversationCore* c = Conversations().Find(b.convId);
  if (!c) return SetCodes(b, appc::kApParameterCheck, appc::kApBadConvId);
  // A null pointer with length 0 is accepted and sent as an empty range.
  if (!b.dptr && b.dlen > 0) return SetCodes(b, appc::kApParameterCheck, appc::kApBadLength);
  SetCodes(b, c->SendData({static_cast<const std::uint8_t*>(b.dptr), b.dlen}));
}

void ReceiveAndWait(WinAppcReceiveAndWait& b) {
  std::lock_guard lock(Conversations().Lock());
  // The results are cleared before any check, so a failing verb never leaves the length or
  // indicator of an earlier receive in a reused block.
  b.dlen = 0;
  b.rtsRcvd = 0;
  platform::StoreBigEndian16(b.whatRcvd, 0);
  CConversationCore* c = Conversations().Find(b.convId);
  if (!c) return SetCodes(b, appc::kApParameterCheck, appc::kApBadConvId);
  if (!b.dptr && b.maxLen > 0) return SetCodes(b, appc::kApParameterCheck, appc::kApBadLength);
  CReceiveResult r = c->Receive(true, {static_cast<std::uint8_t*>(b.dptr), b.maxLen});
  SetCodes(b, r.codes);
  if (!r.codes.IsOk()) return;
  b.dlen = r.length;
  // Stands for complete data and for any kind the switch does not name.
  std::uint16_t what = appc::kWhatDataCompleteWa;
  switch (r.what) {
    case ReceiveKind::DataIncomplete: what = appc::kWhatDataIncompleteWa; break;
    case ReceiveKind::Send: what = appc::kWhatSend; break;
    // One field reports both events: the record is complete and the partner has also passed the
    // turn, so the caller needs no further receive to learn of it.
    case ReceiveKind::DataCompleteSend: what = appc::kWhatDataCompleteWa | appc::kWhatSend; break;
    default: break;
  }
  platform::StoreBigEndian16(b.whatRcvd, what);
}

void Deallocate(WinAppcDeallocate& b) {
  std::lock_guard lock(Conversations().Lock());
  CConversationCore* c = Conversations().Find(b.convId);
  if (!c) return SetCodes(b, appc::kApParameterCheck, appc::kApBadConvId);
  appcwire::AppcCodes codes = c->Deallocate(b.deallocType);
  SetCodes(b, codes);
  // The entry goes only after success. On failure the id stays valid and the caller can issue
  // DEALLOCATE again. The core is destroyed by the removal, so its codes are copied out first.
  if (codes.IsOk()) Conversations().Remove(b.convId);
}

}  // namespace

DV_EXPORT_C void AppcStandInSetInProcessHost(IInProcessHost* host) { InProcessHost() = host; }

DV_EXPORT_C void APPC(void* verbBlock) {
  if (!verbBlock) return;
  std::uint16_t opcode;
  // The opcode is the first two bytes of the block and is read before its type is known; memcpy
  // does this without assuming alignment. It is in the machine's own byte order, unlike the return
  // codes.
  std::memcpy(&opcode, verbBlock, sizeof(opcode));
  switch (opcode) {
    case appc::kOpAllocate: return Allocate(*static_cast<WinAppcAllocate*>(verbBlock));
    case appc::kOpSendData: return SendData(*static_cast<WinAppcSendData*>(verbBlock));
    case appc::kOpReceiveAndWait: return ReceiveAndWait(*static_cast<WinAppcReceiveAndWait*>(verbBlock));
    case appc::kOpDeallocate: return Deallocate(*static_cast<WinAppcDeallocate*>(verbBlock));
    default: {
      // The codes sit at the same place in every block.
      auto* b = static_cast<WinAppcDeallocate*>(verbBlock);
      SetCodes(*b, appc::kApParameterCheck, appc::kApInvalidVerb);
    }
  }
}

// Verbs are served synchronously only; the asynchronous and blocking-hook calls say so.
DV_EXPORT_C void* WinAsyncAPPC(AppcWindow, void*) { return nullptr; }
DV_EXPORT_C void* WinAsyncAPPCEx(AppcWindow, void*) { return nullptr; }
DV_EXPORT_C int WinAPPCStartup(std::uint16_t, void*) { return 0; }
DV_EXPORT_C int WinAPPCCleanup(void) {
  // Drops the conversations of the whole process, whichever thread opened them. The lock makes
  // this wait for a verb still using the table.
  std::lock_guard lock(Conversations().Lock());
  Conversations().Clear();
  return 1;
}
DV_EXPORT_C int WinAPPCIsBlocking(void) { return 0; }
// Every verb has finished by the time APPC returns, so there is never a request to cancel.
DV_EXPORT_C int WinAPPCCancelAsyncRequest(void*) { return -1; }
DV_EXPORT_C int WinAPPCCancelBlockingCall(void) { return -1; }
DV_EXPORT_C void* WinAPPCSetBlockingHook(void*) { return nullptr; }
DV_EXPORT_C int WinAPPCUnhookBlockingHook(void) { return 0; }

DV_EXPORT_C int GetAppcReturnCode(void* verbBlock, std::uint32_t bufferLength, char* buffer) {
  if (!verbBlock || !buffer || bufferLength == 0) return 0;
  auto* b = static_cast<const WinAppcDeallocate*>(verbBlock);
  // Reads the codes back through the DEALLOCATE layout, whatever verb filled the block. The full
  // text has 35 characters, and that is the result even if fewer fit: a buffer of 20 receives 19
  // and a terminator.
  int n = std::snprintf(buffer, bufferLength, "primary 0x%04X secondary 0x%08X",
                        static_cast<unsigned>(platform::LoadBigEndian16(b->primaryRc)),
                        static_cast<unsigned>(platform::LoadBigEndian32(b->secondaryRc)));
  return n < 0 ? 0 : n;
}
