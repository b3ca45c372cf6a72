#include "drda/AppcConversation.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "drda/AppcProviderBinding.h"
#include "drda/CcsidTables.h"
#include "drda/DrdaExceptions.h"
#include "drda/TraceHooks.h"
#include "platform/ByteOrder.h"
#include "platform/Process.h"

namespace drda {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds g_idleLimit{300000};
unsigned g_prepareAttempts = 8;
// The most one reply may bring: far above any query block, far below the memory of the machine.
constexpr std::uint32_t kMaxReply = 32u << 20;
// Receives that bring neither data nor the end, in a row, before the conversation is given up.
constexpr unsigned kMaxEmptyReceives = 10000;

bool IsEhnAppcKind(std::uint16_t kind) { return kind == 1 || kind == 3 || kind == 4; }

void Fill(std::uint8_t* field, std::size_t size, std::string_view value, char pad) {
  std::memset(field, pad, size);
  std::memcpy(field, value.data(), std::min(size, value.size()));
}

}  // namespace

void CAppcConversation::SetReceiveLimits(std::chrono::milliseconds idle, unsigned prepareAttempts) {
  g_idleLimit = idle;
  g_prepareAttempts = std::max(1u, prepareAttempts);
}

CAppcConversation::CAppcConversation(std::uint16_t providerKind) : providerKind_(providerKind) {
  winResults_.whatReceived[0] = 0x00;
  winResults_.whatReceived[1] = 0x01;
}

void CAppcConversation::ExtendedAllocate(std::uint16_t bufferLength, bool mapped, bool confirm,
                                         const std::string& location, std::string_view tpName,
                                         const std::string& mode, std::uint8_t security, const std::string& userId,
                                         const std::string& password, std::uint16_t pipLength, const void* pipData,
                                         const std::uint8_t sessionId[8], const std::string& luAlias,
                                         std::uint16_t ccsid) {
  LoadAppcProvider(providerKind_);
  auto store = [&] {
    bufferLength_ = bufferLength;
    conversationType_ = mapped ? 1 : 0;
    syncLevel_ = confirm ? 1 : 0;
    location_ = location;
    tpName_ = std::string(tpName);
    mode_ = mode;
    userId_ = userId;
    password_ = password;
    processId_ = platform::CurrentProcessId();
  };
  if (IsEhnAppcKind(providerKind_)) {
    auto& e = AppcProviders().ehn;
    if (!e.extendedAllocate) throw CAPPCException(appcerr::kProviderMissing, 0);
    std::uint8_t sec = security == 0 ? 0 : security == 1 ? 1 : 2;
    AppcWindow owner = GetOwnerWindow();
    std::string tp(tpName);
    if (CAppcTrace* t = AppcTrace()) {
      t->TraceExtendedAllocate({.owner = owner,
                                .bufferLength = bufferLength,
                                .conversationType = static_cast<std::uint8_t>(mapped ? 1 : 0),
                                .syncLevel = static_cast<std::uint8_t>(confirm ? 1 : 0),
                                .location = location,
                                .tpName = tp,
                                .mode = mode,
                                .security = sec,
                                .userId = userId,
                                .pipLength = pipLength,
                                .pipData = pipData});
    }
    std::uint32_t id = appc::kNoConversation;
    auto call = [&] {
      return AppcProviders().ehn.extendedAllocate(owner, bufferLength, mapped ? 1 : 0, confirm ? 1 : 0,
                                                  location.c_str(), tp.c_str(), mode.c_str(), sec, userId.c_str(),
                                                  password.c_str(), pipLength, pipData, &id);
    };
    std::uint16_t rc = call();
    if (rc == appc::kRcRouterNotInstalled) {
      UnloadEhnAppcProvider();
      LoadAppcProvider(providerKind_);
      if (!AppcProviders().ehn.extendedAllocate) throw CAPPCException(appcerr::kProviderMissing, 0);
      rc = call();
    }
    primary_ = rc;
    if (CAppcTrace* t = AppcTrace()) t->TraceExtendedAllocateResult(id, rc);
    if (rc != 0) throw CAPPCException(rc, 0);
    if (id == appc::kNoConversation) throw CAPPCException(appc::kRcBadConversationId, 0);
    conversationId_ = id;
    ownerWindow_ = owner;
    store();
    return;
  }
  if (providerKind_ == 2) {
    std::memcpy(sessionId_, sessionId, 8);
    luAlias_ = luAlias;
    ccsid_ = ccsid;
    if (!AppcProviders().win.appc) throw CAPPCException(appcerr::kProviderMissing, 0);
    // The block's fields are fixed in width: a longer value is refused, never cut.
    if (location.size() > 8 || mode.size() > 8 || userId.size() > 10 || password.size() > 10 || tpName.size() > 64)
      throw CAPPCException(appc::kApParameterCheck, appc::kApBadLength);
    WinAppcAllocate block{};
    block.opcode = appc::kOpAllocate;
    block.opext = mapped ? 1 : 0;
    std::memcpy(block.tpId, sessionId_, 8);
    block.convType = mapped ? 1 : 0;
    block.syncLevel = confirm ? 1 : 0;
    block.rtnCtl = 2;
    Fill(block.pluAlias, 8, location, ' ');
    Fill(block.modeName, 8, mode, ' ');
    ToEbcdicInPlace(reinterpret_cast<char*>(block.modeName), 8);
    std::memset(block.tpName, ' ', 64);
    ToEbcdicInPlace(reinterpret_cast<char*>(block.tpName), 64);
    std::memcpy(block.tpName, tpName.data(), tpName.size());
    block.security = security == 0 ? 0 : security == 1 ? 1 : 2;
    Fill(block.pwd, 10, password, ' ');
    ToEbcdicInPlace(reinterpret_cast<char*>(block.pwd), 10);
    Fill(block.userId, 10, userId, ' ');
    ToEbcdicInPlace(reinterpret_cast<char*>(block.userId), 10);
    winResults_.conversationId = appc::kNoConversation;
    if (CAppcTrace* t = AppcTrace()) {
      // The trace sees the block with its password field masked.
      WinAppcAllocate shown = block;
      std::memset(shown.pwd, '*', sizeof(shown.pwd));
      t->TraceAllocateBlock(*this, shown);
    }
    int issued = PerformWinAppcVerb(&winResults_, &block);
    std::memset(block.pwd, 0, sizeof(block.pwd));
    if (CAppcTrace* t = AppcTrace()) t->TraceVerbResult(issued, block.primaryRc, block.secondaryRc);
    if (!issued) {
      primary_ = appcerr::kVerbNotIssued;
      throw CAPPCException(appcerr::kVerbNotIssued, 0);
    }
    primary_ = winResults_.primaryRc;
    secondary_ = winResults_.secondaryRc;
    if (CAppcTrace* t = AppcTrace()) t->TraceAllocateResult(winResults_.conversationId);
    if (winResults_.conversationId == appc::kNoConversation || primary_ != 0)
      throw CAPPCException(primary_, secondary_);
    conversationId_ = winResults_.conversationId;
    ownerWindow_ = GetOwnerWindow();
    store();
    return;
  }
  // No provider serves this kind.
  throw CAPPCException(appcerr::kProviderMissing, 0);
}

void CAppcConversation::SendData(std::uint16_t maxChunk) {
  std::uint32_t remaining = WriteLength();
  if (maxChunk == 0) maxChunk = 512;
  if (IsEhnAppcKind(providerKind_)) {
    auto send = AppcProviders().ehn.sendData;
    if (!send) throw CAPPCException(appcerr::kProviderMissing, 0);
    if (remaining == 0) throw CAPPCException(primary_ ? primary_ : appc::kRcInvalidVerb, 0);
    std::uint32_t offset = 0;
    std::uint16_t chunk = maxChunk;
    while (remaining > 0) {
      if (remaining < chunk) chunk = static_cast<std::uint16_t>(remaining);
      if (CAppcTrace* t = AppcTrace()) t->TraceSendData(ownerWindow_, conversationId_, {Data() + offset, chunk});
      std::uint16_t rc = send(ownerWindow_, conversationId_, chunk, Data() + offset, &requestToSendReceived_);
      primary_ = rc;
      if (CAppcTrace* t = AppcTrace()) t->TraceSendDataResult(requestToSendReceived_, rc);
      if (rc != 0) throw CAPPCException(rc, 0);
      offset += chunk;
      remaining -= chunk;
    }
    return;
  }
  if (providerKind_ == 2) {
    if (!AppcProviders().win.appc) throw CAPPCException(appcerr::kProviderMissing, 0);
    if (remaining == 0) throw CAPPCException(primary_ ? primary_ : appc::kApStateCheck, 0);
    std::uint32_t offset = 0;
    std::uint16_t chunk = maxChunk;
    while (remaining > 0) {
      if (remaining < chunk) chunk = static_cast<std::uint16_t>(remaining);
      WinAppcSendData block{};
      block.opcode = appc::kOpSendData;
      std::memcpy(block.tpId, sessionId_, 8);
      block.convId = conversationId_;
      block.dlen = chunk;
      block.dptr = Data() + offset;
      if (CAppcTrace* t = AppcTrace()) t->TraceSendBlock(block);
      int issued = PerformWinAppcVerb(&winResults_, &block);
      if (CAppcTrace* t = AppcTrace()) {
        t->TraceVerbResult(issued, block.primaryRc, block.secondaryRc);
        if (issued) t->TraceSendResult(winResults_.rtsReceived);
      }
      if (!issued) throw CAPPCException(appcerr::kVerbNotIssued, 0);
      primary_ = winResults_.primaryRc;
      secondary_ = winResults_.secondaryRc;
      if (primary_ != 0) throw CAPPCException(primary_, secondary_);
      offset += chunk;
      remaining -= chunk;
    }
    return;
  }
  throw CAPPCException(appcerr::kProviderMissing, 0);
}

void CAppcConversation::ReceiveAndWait(bool fill, std::uint16_t maxLength, bool untilSend, CAppcBuffer* target,
                                       std::uint32_t startOffset) {
  CAppcBuffer& t = target ? *target : *this;
  if (maxLength == 0) maxLength = 512;
  if (IsEhnAppcKind(providerKind_)) {
    ReceiveEhnAppc(fill, maxLength, untilSend ? appc::kWhatReceivedSend : appc::kWhatDataComplete, t, startOffset);
  } else if (providerKind_ == 2) {
    ReceiveWinAppc(fill, maxLength, untilSend, t, startOffset);
  } else {
    throw CAPPCException(appcerr::kProviderMissing, 0);
  }
}

void CAppcConversation::ReceiveEhnAppc(bool fill, std::uint16_t maxLength, std::uint8_t awaited, CAppcBuffer& target,
                                       std::uint32_t startOffset) {
  auto& e = AppcProviders().ehn;
  if (!e.receiveAndWait || !e.receiveImmediate || !e.prepareToReceive || !e.queryConvState)
    throw CAPPCException(appcerr::kProviderMissing, 0);
  target.SetValidLength(startOffset);
  std::uint32_t offset = startOffset;
  auto lastProgress = Clock::now();
  unsigned empty = 0;
  for (;;) {
    if (offset - startOffset > kMaxReply) throw CAPPCException(appcerr::kReplyTooLong, 0);
    // Room for a whole piece behind what has arrived, wherever the receive starts.
    std::uint8_t* data = target.ReceiveArea(offset, maxLength);
    primary_ = 0;
    receivedLength_ = 0;
    whatReceived_ = appc::kWhatData;
    std::uint16_t rc = 0;
    bool received = false;
    std::uint16_t state = QueryConvState();
    if (state == appc::kStateInvalid) {
      if (CAppcTrace* t = AppcTrace()) t->TraceReceive(ownerWindow_, conversationId_, fill ? 1 : 0, maxLength);
      rc = e.receiveAndWait(ownerWindow_, conversationId_, fill ? 1 : 0, maxLength, data, &whatReceived_,
                            &requestToSendReceived_, &receivedLength_);
      received = true;
    } else {
      unsigned attempts = 0;
      while (state != appc::kStateReceive) {
        if (attempts == g_prepareAttempts) {
          if (rc == 0) rc = appcerr::kNoTurn;
          break;
        }
        ++attempts;
        if (CAppcTrace* t = AppcTrace()) t->TracePrepareToReceive(ownerWindow_, conversationId_);
        rc = e.prepareToReceive(ownerWindow_, conversationId_);
        if (CAppcTrace* t = AppcTrace()) t->TraceReturn(rc);
        state = QueryConvState();
      }
      if (rc == 0) {
        if (CAppcTrace* t = AppcTrace()) t->TraceReceive(ownerWindow_, conversationId_, fill ? 1 : 0, maxLength);
        received = true;
        for (;;) {
          auto before = Clock::now();
          rc = e.receiveImmediate(ownerWindow_, conversationId_, fill ? 1 : 0, maxLength, data, &whatReceived_,
                                  &requestToSendReceived_, &receivedLength_);
          if (rc != appc::kRcUnsuccessful) break;
          auto now = Clock::now();
          if (now - lastProgress > g_idleLimit) {
            rc = appcerr::kReceiveTimeout;
            break;
          }
          // A provider that answers at once must not turn this into a busy loop.
          if (now - before < std::chrono::milliseconds(1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    }
    primary_ = rc;
    if (CAppcTrace* t = AppcTrace(); t && received) {
      // Never more than the receive could have placed there.
      t->TraceReceiveResult({data, std::min(receivedLength_, maxLength)}, whatReceived_, requestToSendReceived_,
                            receivedLength_, rc);
    }
    if (rc != 0) throw CAPPCException(rc, 0);
    if (receivedLength_ > maxLength) throw CAPPCException(appcerr::kBadReceiveLength, 0);
    offset += receivedLength_;
    target.SetValidLength(offset);
    if (whatReceived_ == awaited || whatReceived_ == appc::kWhatReceivedSend) return;
    if (receivedLength_ > 0) {
      lastProgress = Clock::now();
      empty = 0;
    } else if (++empty > kMaxEmptyReceives || Clock::now() - lastProgress > g_idleLimit) {
      throw CAPPCException(appcerr::kReceiveTimeout, 0);
    }
  }
}

void CAppcConversation::ReceiveWinAppc(bool fill, std::uint16_t maxLength, bool untilSend, CAppcBuffer& target,
                                       std::uint32_t startOffset) {
  if (!AppcProviders().win.appc) throw CAPPCException(appcerr::kProviderMissing, 0);
  std::uint16_t mask = untilSend ? 0x0001 : 0x0200;
  target.SetValidLength(startOffset);
  std::uint32_t offset = startOffset;
  auto lastProgress = Clock::now();
  unsigned empty = 0;
  for (;;) {
    if (offset - startOffset > kMaxReply) throw CAPPCException(appcerr::kReplyTooLong, 0);
    std::uint8_t* data = target.ReceiveArea(offset, maxLength);
    WinAppcReceiveAndWait block{};
    block.opcode = appc::kOpReceiveAndWait;
    std::memcpy(block.tpId, sessionId_, 8);
    block.convId = conversationId_;
    block.fill = fill ? 1 : 0;
    block.maxLen = maxLength;
    block.dptr = data;
    winResults_.receivedLength = 0;
    if (CAppcTrace* t = AppcTrace()) t->TraceReceiveBlock(block);
    int issued = PerformWinAppcVerb(&winResults_, &block);
    if (CAppcTrace* t = AppcTrace()) {
      t->TraceVerbResult(issued, block.primaryRc, block.secondaryRc);
      if (issued) t->TraceReceiveResult(winResults_, data, maxLength);
    }
    if (!issued) throw CAPPCException(appcerr::kVerbNotIssued, 0);
    primary_ = winResults_.primaryRc;
    secondary_ = winResults_.secondaryRc;
    if (primary_ != 0) throw CAPPCException(primary_, secondary_);
    receivedLength_ = winResults_.receivedLength;
    if (receivedLength_ > maxLength) throw CAPPCException(appcerr::kBadReceiveLength, 0);
    offset += receivedLength_;
    target.SetValidLength(offset);
    std::uint16_t what = platform::LoadBigEndian16(winResults_.whatReceived);
    if ((what & mask) || (what & 0x0001)) return;
    if (receivedLength_ > 0) {
      lastProgress = Clock::now();
      empty = 0;
    } else if (++empty > kMaxEmptyReceives || Clock::now() - lastProgress > g_idleLimit) {
      throw CAPPCException(appcerr::kReceiveTimeout, 0);
    }
  }
}

std::uint16_t CAppcConversation::QueryConvState() {
  auto query = AppcProviders().ehn.queryConvState;
  if (!query) throw CAPPCException(appcerr::kProviderMissing, 0);
  if (CAppcTrace* t = AppcTrace()) t->TraceQueryConvState(ownerWindow_, conversationId_);
  std::uint16_t state = query(ownerWindow_, conversationId_);
  if (CAppcTrace* t = AppcTrace()) t->TraceConvState(state);
  return state;
}

void CAppcConversation::ResetAfterDeallocation() {
  conversationId_ = appc::kNoConversation;
  ownerWindow_ = nullptr;
  bufferLength_ = 0;
  conversationType_ = 0;
  syncLevel_ = 0;
  location_.clear();
  tpName_.clear();
  mode_.clear();
  userId_.clear();
  password_.clear();
}

void CAppcConversation::Deallocate(std::uint8_t type) {
  if (type > 2) type = 2;
  if (IsEhnAppcKind(providerKind_)) {
    auto dealloc = AppcProviders().ehn.deallocate;
    if (!dealloc) throw CAPPCException(appcerr::kProviderMissing, 0);
    if (CAppcTrace* t = AppcTrace()) t->TraceDeallocate(ownerWindow_, conversationId_, type);
    std::uint16_t rc = dealloc(ownerWindow_, conversationId_, type);
    primary_ = rc;
    if (CAppcTrace* t = AppcTrace()) t->TraceReturn(rc);
    if (rc != 0) throw CAPPCException(rc, 0);
    ResetAfterDeallocation();
    return;
  }
  if (providerKind_ == 2) {
    WinAppcDeallocate block{};
    block.opcode = appc::kOpDeallocate;
    std::memcpy(block.tpId, sessionId_, 8);
    block.convId = conversationId_;
    block.deallocType = type;
    auto appcEntry = AppcProviders().win.appc;
    if (!appcEntry) throw CAPPCException(appcerr::kProviderMissing, 0);
    if (CAppcTrace* t = AppcTrace()) t->TraceDeallocateBlock(block);
    if (GetOwnerWindow() != nullptr) {
      int issued = PerformWinAppcVerb(&winResults_, &block);
      if (CAppcTrace* t = AppcTrace()) t->TraceVerbResult(issued, block.primaryRc, block.secondaryRc);
      if (!issued) throw CAPPCException(appcerr::kVerbNotIssued, 0);
      primary_ = winResults_.primaryRc;
      secondary_ = winResults_.secondaryRc;
    } else {
      appcEntry(&block);
      if (CAppcTrace* t = AppcTrace()) t->TraceVerbResult(1, block.primaryRc, block.secondaryRc);
      primary_ = platform::LoadBigEndian16(block.primaryRc);
      secondary_ = platform::LoadBigEndian32(block.secondaryRc);
    }
    if (primary_ != 0) throw CAPPCException(primary_, secondary_);
    ResetAfterDeallocation();
    return;
  }
  throw CAPPCException(appcerr::kProviderMissing, 0);
}

bool CAppcConversation::FetchTables() {
  std::uint32_t generation = AppcProviders().generation;
  if (haveTables_ && tablesGeneration_ == generation) return true;
  const platform::ByteTable& ansiToOem = platform::AnsiToOemTable();
  const platform::ByteTable& oemToAnsi = platform::OemToAnsiTable();
  platform::ByteTable e2o{}, o2e{};
  if (IsEhnAppcKind(providerKind_)) {
    auto& e = AppcProviders().ehn;
    if (!e.getEbcdicToAsciiTable || !e.getAsciiToEbcdicTable) throw CAPPCException(appcerr::kProviderMissing, 0);
    AppcWindow owner = GetOwnerWindow();
    const std::uint8_t* a = e.getEbcdicToAsciiTable(owner);
    if (CAppcTrace* t = AppcTrace()) t->TraceEhnTable(true, owner, {a, a ? 256u : 0u});
    const std::uint8_t* b = e.getAsciiToEbcdicTable(owner);
    if (CAppcTrace* t = AppcTrace()) t->TraceEhnTable(false, owner, {b, b ? 256u : 0u});
    if (!a || !b) throw CAPPCException(appcerr::kNoTable, 0);
    std::memcpy(e2o.data(), a, 256);
    std::memcpy(o2e.data(), b, 256);
  } else if (providerKind_ == 2) {
    const CCcsidTables& t = FindCcsidTables(ccsid_);
    e2o = t.EbcdicToOem();
    o2e = t.OemToEbcdic();
  } else {
    return false;
  }
  for (int i = 0; i < 256; ++i) {
    ebcdicToAnsi_[i] = oemToAnsi[e2o[i]];
    ansiToEbcdic_[i] = o2e[ansiToOem[i]];
  }
  oemToEbcdic_ = o2e;
  haveTables_ = true;
  tablesGeneration_ = generation;
  return true;
}

void CAppcConversation::ToAnsiInPlace(char* buffer, std::size_t length) { ToAnsi(buffer, buffer, length); }

void CAppcConversation::ToAnsi(char* destination, const char* source, std::size_t length) {
  if (!FetchTables()) {
    if (destination != source && length > 0) std::memmove(destination, source, length);
    return;
  }
  for (std::size_t i = 0; i < length; ++i)
    destination[i] = static_cast<char>(ebcdicToAnsi_[static_cast<std::uint8_t>(source[i])]);
}

void CAppcConversation::ToEbcdicInPlace(char* buffer, std::size_t length) {
  if (!FetchTables()) return;
  for (std::size_t i = 0; i < length; ++i)
    buffer[i] = static_cast<char>(ansiToEbcdic_[static_cast<std::uint8_t>(buffer[i])]);
}

void CAppcConversation::ToEbcdic(char* destination, const char* source, std::size_t length) {
  if (!FetchTables()) {
    if (destination != source && length > 0) std::memmove(destination, source, length);
    return;
  }
  for (std::size_t i = 0; i < length; ++i)
    destination[i] = static_cast<char>(oemToEbcdic_[static_cast<std::uint8_t>(source[i])]);
}

std::string CAppcConversation::ToAnsiText(std::span<const std::uint8_t> ebcdic) {
  std::string s(reinterpret_cast<const char*>(ebcdic.data()), ebcdic.size());
  ToAnsiInPlace(s.data(), s.size());
  return s;
}

void CAppcConversation::PutEbcdicBytes(char* data, std::size_t count) {
  if (!data || count == 0) return;
  ToEbcdicInPlace(data, count);
  PutBytes(data, count);
}

void CAppcConversation::PutEbcdicText(std::string_view text, std::size_t padTo) {
  std::string copy(text);
  if (copy.size() < padTo) copy.append(padTo - copy.size(), ' ');
  if (copy.empty()) return;
  ToEbcdicInPlace(copy.data(), copy.size());
  PutBytes(copy.data(), copy.size());
}

}  // namespace drda
