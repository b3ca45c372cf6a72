// VQALIA32: LU-alias sessions per (process, alias), the WinAPPC verb path of kind-2
// conversations, the window of a session, and the APPC trace hand-over.
//
// Sessions are counted: a successful find counts as one more use, like an allocation, because
// the DRDA library gives back one session for every connection and every shared use; a release
// never takes the count below 0.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "common/AppcProviders.h"
#include "common/Names.h"
#include "outside/appc/AppcConfig.h"
#include "platform/AsciiText.h"
#include "platform/ByteOrder.h"
#include "platform/Export.h"
#include "platform/Library.h"

namespace {

struct CSession {
  unsigned uses = 0;
  std::uint8_t id[8] = {};
};

struct CLuAliasState {
  std::mutex mutex;
  std::map<std::pair<std::uint32_t, std::string>, CSession> sessions;
  unsigned nextId = 1;
  void* trace = nullptr;
  platform::CLibrary winAppc;
  appc::AppcProc appcEntry = nullptr;
};

// Never destroyed: the DRDA library releases its sessions while the process exits.
CLuAliasState& State() {
  static CLuAliasState* state = new CLuAliasState;
  return *state;
}

// Aliases are compared upper-cased, without trailing blanks.
std::string Key(const char* alias) { return platform::AsciiUpperCopy(platform::TrimRight(alias ? alias : "")); }

template <class Block>
void CopyCodes(WinAppcVerbResults& r, const Block& b) {
  r.primaryRc = platform::LoadBigEndian16(b.primaryRc);
  r.secondaryRc = platform::LoadBigEndian32(b.secondaryRc);
}

}  // namespace

DV_EXPORT_C int FindLuAliasSession(std::uint16_t, std::uint32_t processId, const char* luAlias,
                                   std::uint8_t session[8]) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  auto it = s.sessions.find({processId, Key(luAlias)});
  if (it == s.sessions.end() || it->second.uses == 0) return 0;
  ++it->second.uses;
  if (session) std::memcpy(session, it->second.id, 8);
  return 1;
}

DV_EXPORT_C std::uint16_t AllocateLuAliasSession(std::uint32_t processId, const char* luAlias,
                                                 std::uint8_t session[8]) {
  std::string alias = Key(luAlias);
  if (!appcstandin::CAppcConfig::Load().KnowsLuAlias(alias)) return appc::kLuAliasNotFound;
  auto& s = State();
  std::lock_guard lock(s.mutex);
  CSession& entry = s.sessions[{processId, alias}];
  if (entry.uses == 0) {
    char id[9];
    std::snprintf(id, sizeof(id), "S%07u", s.nextId++ % 10000000u);
    std::memcpy(entry.id, id, 8);
  }
  ++entry.uses;
  if (session) std::memcpy(session, entry.id, 8);
  return 0;
}

DV_EXPORT_C void ReleaseLuAliasSession(std::uint32_t processId, const char* luAlias) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  auto it = s.sessions.find({processId, Key(luAlias)});
  if (it != s.sessions.end() && it->second.uses > 0) --it->second.uses;
}

DV_EXPORT_C AppcWindow GetLuAliasWindow(std::uint32_t processId, const char* luAlias) {
  if (!appcstandin::CAppcConfig::Load().luAliasWindow) return nullptr;
  auto& s = State();
  std::lock_guard lock(s.mutex);
  auto it = s.sessions.find({processId, Key(luAlias)});
  // A token that stands for the session's window; nothing is drawn.
  std::uintptr_t token = 0x5E55000 + (it == s.sessions.end() ? 0 : it->second.id[7]);
  return reinterpret_cast<AppcWindow>(token);
}

DV_EXPORT_C int PerformWinAppcVerb(WinAppcVerbResults* conversation, void* verbBlock) {
  if (!conversation || !verbBlock) return 0;
  auto& s = State();
  appc::AppcProc entry = nullptr;
  {
    std::lock_guard lock(s.mutex);
    if (!s.appcEntry) {
      s.winAppc = platform::CLibrary::Load(names::kWinAppcLibrary, reinterpret_cast<const void*>(&PerformWinAppcVerb));
      s.appcEntry = s.winAppc.Entry<void(void*)>("APPC");
    }
    entry = s.appcEntry;
  }
  if (!entry) return 0;
  entry(verbBlock);
  std::uint16_t opcode;
  std::memcpy(&opcode, verbBlock, sizeof(opcode));
  switch (opcode) {
    case appc::kOpAllocate: {
      auto& b = *static_cast<WinAppcAllocate*>(verbBlock);
      CopyCodes(*conversation, b);
      conversation->conversationId = b.convId;
      break;
    }
    case appc::kOpReceiveAndWait: {
      auto& b = *static_cast<WinAppcReceiveAndWait*>(verbBlock);
      CopyCodes(*conversation, b);
      std::memcpy(conversation->whatReceived, b.whatRcvd, 2);
      conversation->receivedLength = b.dlen;
      conversation->rtsReceived = b.rtsRcvd;
      break;
    }
    case appc::kOpSendData: {
      auto& b = *static_cast<WinAppcSendData*>(verbBlock);
      CopyCodes(*conversation, b);
      conversation->rtsReceived = b.rtsRcvd;
      break;
    }
    default:
      CopyCodes(*conversation, *static_cast<WinAppcDeallocate*>(verbBlock));
      break;
  }
  return 1;
}

// The APPC trace object is kept for the verbs this library issues; it is never called into
// from here (it belongs to the DRDA library).
DV_EXPORT_C void AttachAppcTrace(void* trace) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.trace = trace;
}

DV_EXPORT_C void DetachAppcTrace(void) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.trace = nullptr;
}
