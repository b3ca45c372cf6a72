// One APPC basic conversation as the stand-ins keep it: the state machine of the verbs the DRDA
// library issues (send, prepare to receive, receive, deallocate), over a frame channel. Every
// verb answers with the codes in both provider forms; each shell passes on its own form.
//
// States: Reset -> (allocated) Send -> (PrepareToReceive, or a receive in Send) Receive ->
// (partner's TURN, delivered as "received send") Send -> ... A partner's DEALLOCATE, a lost link
// or a receive that waits longer than the configured time ends the conversation (Reset).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "common/AppcProviders.h"
#include "common/AppcWire.h"
#include "outside/appc/AppcConfig.h"
#include "outside/appc/FrameChannel.h"

namespace appcstandin {

using appcwire::AppcCodes;

namespace outcome {
inline constexpr AppcCodes kOk{};
inline constexpr AppcCodes kStateCheck{appc::kRcStateCheck, appc::kApStateCheck, 0};
inline constexpr AppcCodes kLinkLost{appc::kRcResourceFailureNoRetry, appc::kApConvFailureNoRetry, 0};
inline constexpr AppcCodes kProgramError{appc::kRcProgramErrorNoTrunc, appc::kApProgErrorNoTrunc, 0};
inline constexpr AppcCodes kDeallocNormal{appc::kRcDeallocNormal, appc::kApDeallocNormal, 0};
inline constexpr AppcCodes kDeallocAbend{appc::kRcDeallocAbend, appc::kApDeallocAbend, 0};
inline constexpr AppcCodes kNothingYet{appc::kRcUnsuccessful, 0, 0};
}  // namespace outcome

enum class ReceiveKind { Data, DataComplete, DataIncomplete, Send, DataCompleteSend };

struct CReceiveResult {
  AppcCodes codes;
  ReceiveKind what = ReceiveKind::Data;
  std::uint16_t length = 0;
};

class CConversationCore {
 public:
  CConversationCore(const CAppcConfig& config, std::unique_ptr<IFrameChannel> channel);

  // Sends ALLOCATE and waits for the partner's answer. A deferred failure is accepted here and
  // reported by the first receive.
  AppcCodes Allocate(const appcwire::AllocateRequest& request);
  AppcCodes SendData(std::span<const std::uint8_t> data);
  AppcCodes PrepareToReceive();
  // Receives at most out.size() bytes of the current logical record. blocking: wait up to the
  // receive time limit; otherwise wait one short poll and answer "nothing yet" (7) when empty.
  CReceiveResult Receive(bool blocking, std::span<std::uint8_t> out);
  AppcCodes Deallocate(std::uint8_t type);
  std::uint16_t State() const;
  bool IsAllocated() const { return state_ != Phase::Reset; }

 private:
  enum class Phase { Reset, Send, Receive };
  std::optional<AppcCodes> TakeInjected(appcwire::InjectVerb verb);
  void EndConversation();
  // Reads frames until a record, a turn or an event is pending; false when none came in time.
  // The wait is bounded whatever the partner sends, and so is the number of frames in a row
  // that move nothing.
  bool Pump(std::chrono::milliseconds wait);

  CAppcConfig config_;
  std::unique_ptr<IFrameChannel> channel_;
  Phase state_ = Phase::Reset;
  std::optional<AppcCodes> deferredFailure_;
  std::optional<appcwire::InjectRequest> injected_;
  std::vector<std::uint8_t> record_;
  std::size_t recordOffset_ = 0;
  bool haveRecord_ = false;
  bool turnPending_ = false;
  std::optional<AppcCodes> pendingEvent_;  // partner's error, end of conversation, lost link
  bool endWithEvent_ = false;
  std::chrono::steady_clock::time_point lastProgress_;
  unsigned idleFrames_ = 0;
};

// The conversations of one stand-in library in this process. Identifiers start at 1, are never
// 0 or 0xFFFFFFFF and are never given out twice; each library numbers from its own start.
class CConversationTable {
 public:
  explicit CConversationTable(std::uint32_t first) : next_(first), first_(first) {}
  std::uint32_t Add(std::unique_ptr<CConversationCore> conversation);
  CConversationCore* Find(std::uint32_t id);
  void Remove(std::uint32_t id);
  void Clear();
  std::mutex& Lock() { return mutex_; }

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, std::unique_ptr<CConversationCore>> conversations_;
  std::uint32_t next_;
  std::uint32_t first_;
};

// Opens the channel for a host system named in APPC.INI; null and the failure's codes when the
// system is unknown (135), refused by the loopback rule or cannot be reached (50).
std::unique_ptr<CConversationCore> OpenConversation(const CAppcConfig& config, std::string_view location,
                                                    IInProcessHost* inProcessHost, AppcCodes* failure);

}  // namespace appcstandin
