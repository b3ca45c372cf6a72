/*
 * Carries one conversation over the EHNAPPC_ verbs, which are called through a table of entry
 * points shared by the whole process. Allocate loads the library and, on success, stores the
 * conversation id and owner window that the later verbs pass; Deallocate clears them again.
 * CheckSend and CheckReceive test the entry points that Send and Receive then call without a test
 * of their own. Each verb is traced before and after the call, and a nonzero return code is raised
 * as CAPPCException.
 */
#include "drda/EhnAppcProvider.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "drda/AppcConversation.h"
#include "drda/AppcProviderBinding.h"
#include "drda/DrdaExceptions.h"
#include "drda/TraceHooks.h"

namespace drda {
namespace {

using Clock = std::chrono::steady_clock;

CEhnAppcEntries& Entries() { return AppcProviders().ehn; }

}  // namespace

void CEhnAppcProvider::Allocate(const CAllocateRequest& r) {
  LoadEhnAppcProvider(providerKind_);
  if (!Entries().extendedAllocate) throw CAPPCException(appcerr::kProviderMissing, 0);
  // Any value other than none or same is passed on as program security.
  const std::uint8_t security = r.security == appc::kSecurityNone   ? appc::kSecurityNone
                                : r.security == appc::kSecuritySame ? appc::kSecuritySame
                                                                    : appc::kSecurityProgram;
  const std::uint8_t type = r.mapped ? 1 : 0;
  const std::uint8_t sync = r.confirm ? 1 : 0;
  AppcWindow owner = conversation_.GetOwnerWindow();
  // Copies are made because the verb takes null-terminated strings. They live until the function
  // ends, so the second attempt can use them too.
  const std::string location(r.location), tp(r.tpName), mode(r.mode), userId(r.userId), password(r.password);
  if (CAppcTrace* t = AppcTrace()) {
    t->TraceExtendedAllocate({.owner = owner,
                              .bufferLength = r.bufferLength,
                              .conversationType = type,
                              .syncLevel = sync,
                              .location = location,
                              .tpName = tp,
                              .mode = mode,
                              .security = security,
                              .userId = userId,
                              .pipLength = r.pipLength,
                              .pipData = r.pipData});
  }
  std::uint32_t id = appc::kNoConversation;
  // The entry table is read at each call and not captured, so that the second attempt goes through
  // the pointer of the newly loaded library.
  auto call = [&] {
    return Entries().extendedAllocate(owner, r.bufferLength, type, sync, location.c_str(), tp.c_str(), mode.c_str(),
                                      security, userId.c_str(), password.c_str(), r.pipLength, r.pipData, &id);
  };
  std::uint16_t rc = call();
  // A router reported as not installed is worth one reload and one more attempt. The entry point
  // is checked again because the table has been filled anew, and a second failure is raised like
  // any other code.
  if (rc == appc::kRcRouterNotInstalled) {
    UnloadEhnAppcProvider();
    LoadEhnAppcProvider(providerKind_);
    if (!Entries().extendedAllocate) throw CAPPCException(appcerr::kProviderMissing, 0);
    rc = call();
  }
  primary_ = rc;
  if (CAppcTrace* t = AppcTrace()) t->TraceExtendedAllocateResult(id, rc);
  if (rc != 0) throw CAPPCException(rc, 0);
  // A return code of 0 without a conversation id still counts as a failure, as no later verb could
  // name the conversation.
  if (id == appc::kNoConversation) throw CAPPCException(appc::kRcBadConversationId, 0);
  // Stored only after both checks, so a failed allocation leaves the members as they were.
  conversationId_ = id;
  ownerWindow_ = owner;
}

void CEhnAppcProvider::CheckSend() {
  if (!Entries().sendData) throw CAPPCException(appcerr::kProviderMissing, 0);
}

void CEhnAppcProvider::CheckReceive() {
  // All four are needed by one Receive: the state query picks the path, and the path then uses
  // either the waiting verb or the other two.
  const CEhnAppcEntries& e = Entries();
  if (!e.receiveAndWait || !e.receiveImmediate || !e.prepareToReceive || !e.queryConvState)
    throw CAPPCException(appcerr::kProviderMissing, 0);
}

void CEhnAppcProvider::Send(std::span<const std::uint8_t> chunk) {
  // The verb takes a 16-bit length, so a chunk may hold at most 65535 bytes.
  const auto length = static_cast<std::uint16_t>(chunk.size());
  if (CAppcTrace* t = AppcTrace()) t->TraceSendData(ownerWindow_, conversationId_, chunk);
  std::uint16_t rc = Entries().sendData(ownerWindow_, conversationId_, length, chunk.data(), &requestToSendReceived_);
  primary_ = rc;
  if (CAppcTrace* t = AppcTrace()) t->TraceSendDataResult(requestToSendReceived_, rc);
  if (rc != 0) throw CAPPCException(rc, 0);
}

std::uint16_t CEhnAppcProvider::PrepareToReceive(std::uint16_t state) {
  std::uint16_t rc = 0;
  // The conversation state ends the loop, not the return code, so a verb that answers 0 without
  // changing the state is repeated. With a limit of 3 and a state that never changes, the verb is
  // issued three times and the fourth pass gives up. A state that is already receive returns 0
  // with no verb issued.
  for (unsigned attempts = 0; state != appc::kStateReceive; ++attempts) {
    // The last code may be 0 although the turn never came; kNoTurn then keeps the caller from
    // taking that for success.
    if (attempts == ReceiveLimits().prepareAttempts) return rc == 0 ? appcerr::kNoTurn : rc;
    if (CAppcTrace* t = AppcTrace()) t->TracePrepareToReceive(ownerWindow_, conversationId_);
    rc = Entries().prepareToReceive(ownerWindow_, conversationId_);
    if (CAppcTrace* t = AppcTrace()) t->TraceReturn(rc);
    state = QueryConvState();
  }
  return rc;
}

CReceivedPiece CEhnAppcProvider::Receive(const CReceiveRequest& r) {
  const CEhnAppcEntries& e = Entries();
  const std::uint8_t fill = r.fill ? 1 : 0;
  const auto maxLength = static_cast<std::uint16_t>(r.area.size());
  std::uint8_t* data = r.area.data();
  // Cleared first, so that a turn that cannot be had does not leave the results of an earlier
  // receive behind.
  primary_ = 0;
  receivedLength_ = 0;
  whatReceived_ = appc::kWhatData;
  std::uint16_t rc = 0;
  bool received = false;
  std::uint16_t state = QueryConvState();
  // When the state query gives no usable state, polling is skipped and the verb that waits is
  // used, without asking for the turn.
  if (state == appc::kStateInvalid) {
    if (CAppcTrace* t = AppcTrace()) t->TraceReceive(ownerWindow_, conversationId_, fill, maxLength);
    rc = e.receiveAndWait(ownerWindow_, conversationId_, fill, maxLength, data, &whatReceived_, &requestToSendReceived_,
                          &receivedLength_);
    received = true;
  } else {
    rc = PrepareToReceive(state);
    if (rc == 0) {
      if (CAppcTrace* t = AppcTrace()) t->TraceReceive(ownerWindow_, conversationId_, fill, maxLength);
      received = true;
      for (;;) {
        auto before = Clock::now();
        rc = e.receiveImmediate(ownerWindow_, conversationId_, fill, maxLength, data, &whatReceived_,
                                &requestToSendReceived_, &receivedLength_);
        // Only kRcUnsuccessful means that nothing has arrived yet. Success and every other failure
        // end the polling.
        if (rc != appc::kRcUnsuccessful) break;
        auto now = Clock::now();
        // The idle time runs from the caller's last progress, not from the start of this call, so
        // it goes on across several receives that bring nothing.
        if (now - r.lastProgress > ReceiveLimits().idle) {
          rc = appcerr::kReceiveTimeout;
          break;
        }
        // A provider that answers at once must not turn this into a busy loop.
        if (now - before < std::chrono::milliseconds(1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  primary_ = rc;
  // A receive that was never issued, because the turn was not obtained, has no result to trace.
  if (CAppcTrace* t = AppcTrace(); t && received) {
    // Never more than the receive could have placed there.
    t->TraceReceiveResult({data, std::min(receivedLength_, maxLength)}, whatReceived_, requestToSendReceived_,
                          receivedLength_, rc);
  }
  if (rc != 0) throw CAPPCException(rc, 0);
  // With untilSend set, complete data is not the end and only the turn to send is. Otherwise
  // either of them ends the reply.
  const std::uint8_t awaited = r.untilSend ? appc::kWhatReceivedSend : appc::kWhatDataComplete;
  return {receivedLength_, whatReceived_ == awaited || whatReceived_ == appc::kWhatReceivedSend};
}

std::uint16_t CEhnAppcProvider::QueryConvState() {
  auto query = Entries().queryConvState;
  if (!query) throw CAPPCException(appcerr::kProviderMissing, 0);
  if (CAppcTrace* t = AppcTrace()) t->TraceQueryConvState(ownerWindow_, conversationId_);
  std::uint16_t state = query(ownerWindow_, conversationId_);
  if (CAppcTrace* t = AppcTrace()) t->TraceConvState(state);
  return state;
}

void CEhnAppcProvider::Deallocate(std::uint8_t type) {
  auto dealloc = Entries().deallocate;
  if (!dealloc) throw CAPPCException(appcerr::kProviderMissing, 0);
  if (CAppcTrace* t = AppcTrace()) t->TraceDeallocate(ownerWindow_, conversationId_, type);
  std::uint16_t rc = dealloc(ownerWindow_, conversationId_, type);
  primary_ = rc;
  if (CAppcTrace* t = AppcTrace()) t->TraceReturn(rc);
  if (rc != 0) throw CAPPCException(rc, 0);
  // Reached only on success; after a failure the id stays, so the conversation can still be named.
  conversationId_ = appc::kNoConversation;
  ownerWindow_ = nullptr;
}

bool CEhnAppcProvider::GetTables(platform::ByteTable& ebcdicToOem, platform::ByteTable& oemToEbcdic) {
  const CEhnAppcEntries& e = Entries();
  if (!e.getEbcdicToAsciiTable || !e.getAsciiToEbcdicTable) throw CAPPCException(appcerr::kProviderMissing, 0);
  AppcWindow owner = conversation_.GetOwnerWindow();
  const std::uint8_t* a = e.getEbcdicToAsciiTable(owner);
  // A null table is traced as an empty span. Both tables are fetched and traced before either is
  // judged, so the trace shows which one is missing.
  if (CAppcTrace* t = AppcTrace()) t->TraceEhnTable(true, owner, {a, a ? 256u : 0u});
  const std::uint8_t* b = e.getAsciiToEbcdicTable(owner);
  if (CAppcTrace* t = AppcTrace()) t->TraceEhnTable(false, owner, {b, b ? 256u : 0u});
  if (!a || !b) throw CAPPCException(appcerr::kNoTable, 0);
  // One entry for each of the 256 byte values. Neither output is touched unless both tables exist.
  std::memcpy(ebcdicToOem.data(), a, 256);
  std::memcpy(oemToEbcdic.data(), b, 256);
  return true;
}

}  // namespace drda
