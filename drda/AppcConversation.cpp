/*
 * Runs a conversation from allocation to deallocation on top of the buffer it inherits. A request
 * is built with the put methods, SendData passes it to the provider in chunks, and ReceiveAndWait
 * collects the reply piece by piece into this buffer or another one. The provider issues the
 * verbs, while this class keeps the allocation's attributes and bounds the size and the waiting
 * time of a reply. Text is translated through tables that are composed once and kept until a
 * provider library is unloaded.
 */
#include "drda/AppcConversation.h"

#include <algorithm>
#include <cstring>

#include "drda/AppcProviderBinding.h"
#include "drda/DrdaExceptions.h"
#include "platform/Process.h"

namespace drda {
namespace {

using Clock = std::chrono::steady_clock;

// The most one reply may bring: far above any query block, far below the memory of the machine.
constexpr std::uint32_t kMaxReply = 32u << 20;
// Receives that bring neither data nor the end, in a row, before the conversation is given up.
constexpr unsigned kMaxEmptyReceives = 10000;

}  // namespace

// Applies to every conversation of the process, as the limits are one shared object. At least one
// attempt is kept even when 0 is passed.
void CAppcConversation::SetReceiveLimits(std::chrono::milliseconds idle, unsigned prepareAttempts) {
  ReceiveLimits() = {idle, std::max(1u, prepareAttempts)};
}

CAppcConversation::CAppcConversation(std::uint16_t providerKind)
    : providerKind_(providerKind), provider_(MakeAppcProvider(providerKind, *this)) {}

CAppcConversation::~CAppcConversation() = default;

void CAppcConversation::ExtendedAllocate(std::uint16_t bufferLength, bool mapped, bool confirm,
                                         const std::string& location, std::string_view tpName,
                                         const std::string& mode, std::uint8_t security, const std::string& userId,
                                         const std::string& password, std::uint16_t pipLength, const void* pipData,
                                         const std::uint8_t sessionId[8], const std::string& luAlias,
                                         std::uint16_t ccsid) {
  // Stored before the allocation, so the provider can already read them through its conversation;
  // they stay set even when Allocate throws. The attributes further down are recorded only once it
  // has succeeded.
  if (provider_->UsesLuAliasSession()) {
    std::memcpy(sessionId_, sessionId, 8);
    luAlias_ = luAlias;
    ccsid_ = ccsid;
  }
  provider_->Allocate({.bufferLength = bufferLength,
                       .mapped = mapped,
                       .confirm = confirm,
                       .location = location,
                       .tpName = tpName,
                       .mode = mode,
                       .security = security,
                       .userId = userId,
                       .password = password,
                       .pipLength = pipLength,
                       .pipData = pipData});
  bufferLength_ = bufferLength;
  conversationType_ = mapped ? 1 : 0;
  syncLevel_ = confirm ? 1 : 0;
  location_ = location;
  tpName_ = std::string(tpName);
  mode_ = mode;
  userId_ = userId;
  password_ = password;
  processId_ = platform::CurrentProcessId();
}

void CAppcConversation::SendData(std::uint16_t maxChunk) {
  std::uint32_t remaining = WriteLength();
  // A chunk of 0 would never reduce what remains, and the loop would not end.
  if (maxChunk == 0) maxChunk = 512;
  provider_->CheckSend();
  // An empty request fails with the code of the last verb if that was not zero, so an earlier
  // failure is reported rather than hidden.
  if (remaining == 0) {
    const std::uint16_t last = provider_->PrimaryCode();
    throw CAPPCException(last ? last : provider_->NothingToSendCode(), 0);
  }
  std::uint32_t offset = 0;
  std::uint16_t chunk = maxChunk;
  // With 1200 bytes and chunks of 512 this sends 512, 512 and 176.
  while (remaining > 0) {
    if (remaining < chunk) chunk = static_cast<std::uint16_t>(remaining);
    provider_->Send({Data() + offset, chunk});
    offset += chunk;
    remaining -= chunk;
  }
}

void CAppcConversation::ReceiveAndWait(bool fill, std::uint16_t maxLength, bool untilSend, CAppcBuffer* target,
                                       std::uint32_t startOffset) {
  CAppcBuffer& t = target ? *target : *this;
  if (maxLength == 0) maxLength = 512;
  provider_->CheckReceive();
  // Whatever target held from startOffset on no longer counts as valid; data before it is kept.
  t.SetValidLength(startOffset);
  std::uint32_t offset = startOffset;
  auto lastProgress = Clock::now();
  unsigned empty = 0;
  for (;;) {
    // Checked before each further receive, so a reply can pass the limit by one piece at most, and
    // only if that piece completes it.
    if (offset - startOffset > kMaxReply) throw CAPPCException(appcerr::kReplyTooLong, 0);
    // Room for a whole piece behind what has arrived, wherever the receive starts.
    std::uint8_t* data = t.ReceiveArea(offset, maxLength);
    // The area is fetched anew for each piece, because growing the block may have moved it.
    CReceivedPiece piece = provider_->Receive(
        {.fill = fill, .untilSend = untilSend, .area = {data, maxLength}, .lastProgress = lastProgress});
    // Checked before the offset moves, so the valid length cannot pass the area that was handed
    // out.
    if (piece.length > maxLength) throw CAPPCException(appcerr::kBadReceiveLength, 0);
    offset += piece.length;
    t.SetValidLength(offset);
    if (piece.replyComplete) return;
    // Any data restarts both limits. Without data, the 10001st empty receive in a row or the idle
    // time, five minutes by default, ends the wait, whichever comes first.
    if (piece.length > 0) {
      lastProgress = Clock::now();
      empty = 0;
    } else if (++empty > kMaxEmptyReceives || Clock::now() - lastProgress > ReceiveLimits().idle) {
      throw CAPPCException(appcerr::kReceiveTimeout, 0);
    }
  }
}

// The session identifier, LU alias, CCSID and process id stay, as does the content of the buffer.
void CAppcConversation::ResetAfterDeallocation() {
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
  if (type > appc::kDeallocateAbend) type = appc::kDeallocateAbend;
  // If this throws, the attributes of the conversation are kept.
  provider_->Deallocate(type);
  ResetAfterDeallocation();
}

bool CAppcConversation::FetchTables() {
  std::uint32_t generation = AppcProviders().generation;
  // An unload raises the generation, which makes the kept tables stale. When fetching fails
  // nothing is recorded, so the next translation asks the provider again.
  if (haveTables_ && tablesGeneration_ == generation) return true;
  const platform::ByteTable& ansiToOem = platform::AnsiToOemTable();
  const platform::ByteTable& oemToAnsi = platform::OemToAnsiTable();
  platform::ByteTable e2o{}, o2e{};
  if (!provider_->GetTables(e2o, o2e)) return false;
  // The provider's tables speak OEM, so each entry chains two lookups: EBCDIC to OEM to ANSI one
  // way, ANSI to OEM to EBCDIC the other.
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

// Without tables the bytes are passed on unchanged. Source and destination may be the same buffer,
// since each byte is read before it is overwritten.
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

// The source is OEM text here, so the provider's table is used without the ANSI step that
// ToEbcdicInPlace includes.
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

// Padding is added before translation, so the blanks become EBCDIC along with the text. "ABC"
// padded to 8 gets five blanks; text longer than padTo is not cut.
void CAppcConversation::PutEbcdicText(std::string_view text, std::size_t padTo) {
  std::string copy(text);
  if (copy.size() < padTo) copy.append(padTo - copy.size(), ' ');
  if (copy.empty()) return;
  ToEbcdicInPlace(copy.data(), copy.size());
  PutBytes(copy.data(), copy.size());
}

}  // namespace drda
