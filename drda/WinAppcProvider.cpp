/*
 * Drives one APPC conversation by filling a fixed-width verb block per call, having it performed
 * and turning a bad result into a CAPPCException. Allocate has to succeed first: it loads the
 * provider and sets conversationId_, which the later blocks carry until a successful Deallocate
 * clears it. Issue moves the codes from results_ to primary_ and secondary_, and the caller then
 * judges them. Since results_ is shared by the verbs issued that way, Allocate and Receive reset
 * the field they will read before they issue.
 */
#include "drda/WinAppcProvider.h"

#include <algorithm>
#include <cstring>

#include "drda/AppcConversation.h"
#include "drda/AppcProviderBinding.h"
#include "drda/CcsidTables.h"
#include "drda/DrdaExceptions.h"
#include "drda/LuAliasLibrary.h"
#include "drda/TraceHooks.h"
#include "platform/ByteOrder.h"
#include "platform/Process.h"

namespace drda {
namespace {

// Pads the whole field first, so a short value needs no terminator: "S1" in 8 bytes becomes S1 and
// six blanks. A longer value would lose its end here, which is why Allocate checks the lengths
// beforehand.
void Fill(std::uint8_t* field, std::size_t size, std::string_view value, char pad) {
  std::memset(field, pad, size);
  std::memcpy(field, value.data(), std::min(size, value.size()));
}

void CheckEntry() {
  if (!AppcProviders().win.appc) throw CAPPCException(appcerr::kProviderMissing, 0);
}

}  // namespace

CWinAppcProvider::CWinAppcProvider(CAppcConversation& conversation) : conversation_(conversation) {
  results_.whatReceived[0] = 0x00;
  results_.whatReceived[1] = 0x01;
}

AppcWindow CWinAppcProvider::SessionWindow() const {
  return LuAliasWindow(platform::CurrentProcessId(), conversation_.LuAlias());
}

// The two code pointers must point into the block: they are read for the trace after the call,
// while the members are set from results_. A verb that was not issued leaves primary_ and
// secondary_ as they were before, so after false they say nothing about this verb.
bool CWinAppcProvider::Issue(void* block, const std::uint8_t primaryRc[2], const std::uint8_t secondaryRc[4]) {
  int issued = PerformWinAppcVerb(&results_, block);
  if (CAppcTrace* t = AppcTrace()) t->TraceVerbResult(issued, primaryRc, secondaryRc);
  if (!issued) return false;
  primary_ = results_.primaryRc;
  secondary_ = results_.secondaryRc;
  return true;
}

void CWinAppcProvider::Allocate(const CAllocateRequest& r) {
  LoadWinAppcProvider();
  CheckEntry();
  // The block's fields are fixed in width: a longer value is refused, never cut.
  if (r.location.size() > 8 || r.mode.size() > 8 || r.userId.size() > 10 || r.password.size() > 10 ||
      r.tpName.size() > 64)
    throw CAPPCException(appc::kApParameterCheck, appc::kApBadLength);
  WinAppcAllocate block{};
  block.opcode = appc::kOpAllocate;
  block.opext = r.mapped ? 1 : 0;
  std::memcpy(block.tpId, conversation_.SessionId(), 8);
  block.convType = r.mapped ? 1 : 0;
  block.syncLevel = r.confirm ? 1 : 0;
  block.rtnCtl = 2;
  // The alias is not translated. Mode, password and user id are translated after padding, so their
  // blanks become EBCDIC blanks (0x40) as well.
  Fill(block.pluAlias, 8, r.location, ' ');
  Fill(block.modeName, 8, r.mode, ' ');
  conversation_.ToEbcdicInPlace(reinterpret_cast<char*>(block.modeName), 8);
  // Only the padding is translated here. The name is copied over it afterwards because its bytes
  // are sent as given; translating it too would change them.
  std::memset(block.tpName, ' ', 64);
  conversation_.ToEbcdicInPlace(reinterpret_cast<char*>(block.tpName), 64);
  std::memcpy(block.tpName, r.tpName.data(), r.tpName.size());
  block.security = r.security == appc::kSecurityNone   ? appc::kSecurityNone
                   : r.security == appc::kSecuritySame ? appc::kSecuritySame
                                                       : appc::kSecurityProgram;
  Fill(block.pwd, 10, r.password, ' ');
  conversation_.ToEbcdicInPlace(reinterpret_cast<char*>(block.pwd), 10);
  Fill(block.userId, 10, r.userId, ' ');
  conversation_.ToEbcdicInPlace(reinterpret_cast<char*>(block.userId), 10);
  // Cleared so that an id left by an earlier allocation cannot pass for the result of this one.
  results_.conversationId = appc::kNoConversation;
  if (CAppcTrace* t = AppcTrace()) {
    // The trace sees the block with its password field masked.
    WinAppcAllocate shown = block;
    std::memset(shown.pwd, '*', sizeof(shown.pwd));
    t->TraceAllocateBlock(conversation_, shown);
  }
  const bool issued = Issue(&block, block.primaryRc, block.secondaryRc);
  std::memset(block.pwd, 0, sizeof(block.pwd));
  if (!issued) {
    primary_ = appcerr::kVerbNotIssued;
    throw CAPPCException(appcerr::kVerbNotIssued, 0);
  }
  if (CAppcTrace* t = AppcTrace()) t->TraceAllocateResult(results_.conversationId);
  if (results_.conversationId == appc::kNoConversation || primary_ != 0) throw CAPPCException(primary_, secondary_);
  conversationId_ = results_.conversationId;
}

void CWinAppcProvider::CheckSend() { CheckEntry(); }
void CWinAppcProvider::CheckReceive() { CheckEntry(); }

void CWinAppcProvider::Send(std::span<const std::uint8_t> chunk) {
  WinAppcSendData block{};
  block.opcode = appc::kOpSendData;
  std::memcpy(block.tpId, conversation_.SessionId(), 8);
  block.convId = conversationId_;
  // The length field has 16 bits, so the caller must keep a chunk to 65535 bytes or fewer.
  block.dlen = static_cast<std::uint16_t>(chunk.size());
  block.dptr = chunk.data();
  if (CAppcTrace* t = AppcTrace()) t->TraceSendBlock(block);
  const bool issued = Issue(&block, block.primaryRc, block.secondaryRc);
  if (CAppcTrace* t = AppcTrace(); t && issued) t->TraceSendResult(results_.rtsReceived);
  if (!issued) throw CAPPCException(appcerr::kVerbNotIssued, 0);
  if (primary_ != 0) throw CAPPCException(primary_, secondary_);
}

CReceivedPiece CWinAppcProvider::Receive(const CReceiveRequest& r) {
  const auto maxLength = static_cast<std::uint16_t>(r.area.size());
  WinAppcReceiveAndWait block{};
  block.opcode = appc::kOpReceiveAndWait;
  std::memcpy(block.tpId, conversation_.SessionId(), 8);
  block.convId = conversationId_;
  block.fill = r.fill ? 1 : 0;
  block.maxLen = maxLength;
  block.dptr = r.area.data();
  // Zeroed so that a verb that reports no length yields an empty piece, not the previous length.
  results_.receivedLength = 0;
  if (CAppcTrace* t = AppcTrace()) t->TraceReceiveBlock(block);
  const bool issued = Issue(&block, block.primaryRc, block.secondaryRc);
  if (CAppcTrace* t = AppcTrace(); t && issued) t->TraceReceiveResult(results_, r.area.data(), maxLength);
  if (!issued) throw CAPPCException(appcerr::kVerbNotIssued, 0);
  if (primary_ != 0) throw CAPPCException(primary_, secondary_);
  const std::uint16_t what = platform::LoadBigEndian16(results_.whatReceived);
  // With untilSend the data-complete bit does not end the receiving; the send bit does. Without it
  // either bit ends it, which is why the send bit is tested a second time below.
  const std::uint16_t awaited = r.untilSend ? appc::kWhatSend : appc::kWhatDataCompleteWa;
  return {results_.receivedLength, (what & awaited) != 0 || (what & appc::kWhatSend) != 0};
}

void CWinAppcProvider::Deallocate(std::uint8_t type) {
  WinAppcDeallocate block{};
  block.opcode = appc::kOpDeallocate;
  std::memcpy(block.tpId, conversation_.SessionId(), 8);
  block.convId = conversationId_;
  block.deallocType = type;
  auto appcEntry = AppcProviders().win.appc;
  if (!appcEntry) throw CAPPCException(appcerr::kProviderMissing, 0);
  if (CAppcTrace* t = AppcTrace()) t->TraceDeallocateBlock(block);
  if (conversation_.GetOwnerWindow() != nullptr) {
    if (!Issue(&block, block.primaryRc, block.secondaryRc)) throw CAPPCException(appcerr::kVerbNotIssued, 0);
  } else {
    // Without a session window the verb goes straight to WinAPPC.
    appcEntry(&block);
    if (CAppcTrace* t = AppcTrace()) t->TraceVerbResult(1, block.primaryRc, block.secondaryRc);
    // The direct call goes around results_, so the codes are taken from the block, where they
    // stand high byte first: 00 03 gives 3.
    primary_ = platform::LoadBigEndian16(block.primaryRc);
    secondary_ = platform::LoadBigEndian32(block.secondaryRc);
  }
  if (primary_ != 0) throw CAPPCException(primary_, secondary_);
  conversationId_ = appc::kNoConversation;
}

bool CWinAppcProvider::GetTables(platform::ByteTable& ebcdicToOem, platform::ByteTable& oemToEbcdic) {
  const CCcsidTables& t = FindCcsidTables(conversation_.Ccsid());
  ebcdicToOem = t.EbcdicToOem();
  oemToEbcdic = t.OemToEbcdic();
  return true;
}

}  // namespace drda
