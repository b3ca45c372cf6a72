/*
 * Runs one conversation as a state machine over a frame channel, and keeps the table that maps
 * identifiers to conversations. OpenConversation finds and connects the endpoint, Allocate must
 * then succeed before the other verbs work, and Deallocate or a fatal event returns the object to
 * Reset. Pump turns incoming frames into pending state (a record, a turn or an event), and Receive
 * hands that state out one piece at a time. Codes injected by the partner are kept aside and
 * answer the next matching verb in place of its real work. The classes take no lock themselves;
 * callers hold the table's Lock.
 */
#include "outside/appc/ConversationCore.h"

#include <algorithm>
#include <cstring>

namespace appcstandin {
namespace {

// Longest single wait on the channel in Allocate, and the longest wait of a non-blocking Receive.
constexpr std::chrono::milliseconds kPoll{50};
// Frames in a row that move the conversation nowhere before the partner is taken as lost.
constexpr unsigned kMaxIdleFrames = 4096;

bool Applies(appcwire::InjectVerb injected, appcwire::InjectVerb verb) {
  return injected == appcwire::InjectVerb::AnyNext || injected == verb;
}

}  // namespace

CConversationCore::CConversationCore(const CAppcConfig& config, std::unique_ptr<IFrameChannel> channel)
    : config_(config), channel_(std::move(channel)) {}

// Waits for the reply in slices of at most kPoll until connectTimeout has passed. Success moves
// the state to Send; a failure drops the channel and leaves the state at Reset, so the object
// cannot be used for another attempt.
AppcCodes CConversationCore::Allocate(const appcwire::AllocateRequest& request) {
  try {
    channel_->Send(appcwire::MakeAllocate(request));
    auto deadline = std::chrono::steady_clock::now() + config_.connectTimeout;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      bool timedOut = false;
      auto frame = channel_->Receive(std::min(left, kPoll), &timedOut);
      if (!frame) {
        if (timedOut) continue;
        break;
      }
      if (frame->type == appcwire::FrameType::Inject) {
        // An injection may come ahead of the reply. It is stored for a later verb and the wait
        // goes on under the same deadline.
        injected_ = appcwire::DecodeInject(*frame);
        continue;
      }
      if (frame->type != appcwire::FrameType::AllocateReply) break;
      AppcCodes codes = appcwire::DecodeAllocateReply(*frame);
      // A refusal without the deferred flag ends here with the partner's codes. With the flag, the
      // caller sees success and the refusal waits in deferredFailure_.
      if (!codes.IsOk() && !(frame->flags & appcwire::kFlagDeferred)) {
        channel_.reset();
        return codes;
      }
      if (!codes.IsOk()) deferredFailure_ = codes;
      state_ = Phase::Send;
      return outcome::kOk;
    }
  } catch (const appcwire::CWireError&) {
  }
  // Reached on timeout, a closed channel, an unexpected frame or a wire error; all four give the
  // same code.
  channel_.reset();
  return appcwire::codes::kAllocationFailureNoRetry;
}

// An injection works once: it is cleared as it is taken. One meant for another verb stays stored
// until that verb comes.
std::optional<AppcCodes> CConversationCore::TakeInjected(appcwire::InjectVerb verb) {
  if (injected_ && Applies(injected_->verb, verb)) {
    AppcCodes c = injected_->codes;
    injected_.reset();
    return c;
  }
  return std::nullopt;
}

void CConversationCore::EndConversation() {
  state_ = Phase::Reset;
  channel_.reset();
  haveRecord_ = false;
  turnPending_ = false;
  pendingEvent_.reset();
  endWithEvent_ = false;
}

AppcCodes CConversationCore::SendData(std::span<const std::uint8_t> data) {
  // The injected code comes before the state check and nothing is sent, so the conversation stays
  // as it was.
  if (auto c = TakeInjected(appcwire::InjectVerb::Send)) return *c;
  if (state_ != Phase::Send) return outcome::kStateCheck;
  try {
    channel_->Send(appcwire::MakeData(data));
  } catch (const appcwire::CWireError&) {
    EndConversation();
    return outcome::kLinkLost;
  }
  return outcome::kOk;
}

AppcCodes CConversationCore::PrepareToReceive() {
  // Repeating the call is harmless: no second turn is sent.
  if (state_ == Phase::Receive) return outcome::kOk;
  if (state_ != Phase::Send) return outcome::kStateCheck;
  try {
    channel_->Send(appcwire::MakeTurn());
  } catch (const appcwire::CWireError&) {
    EndConversation();
    return outcome::kLinkLost;
  }
  state_ = Phase::Receive;
  // The receive time limit starts here. Without this the first Receive would measure its wait from
  // the clock's epoch.
  lastProgress_ = std::chrono::steady_clock::now();
  return outcome::kOk;
}

bool CConversationCore::Pump(std::chrono::milliseconds wait) {
  // Frames that move the conversation nowhere (an injection, a frame that has no place in a
  // running conversation) neither count as the partner's progress nor extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // The floor of 0 lets a wait of 0 still look at the channel once, which the check after a
    // complete record in Receive relies on.
    const auto left =
        std::max(std::chrono::milliseconds(0),
                 std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    bool timedOut = false;
    auto frame = channel_->Receive(left, &timedOut);
    if (!frame) {
      if (timedOut) return false;
      // No frame and no timeout means that the channel has ended. The event is stored, not
      // returned, so Receive delivers it like a partner's own.
      pendingEvent_ = outcome::kLinkLost;
      endWithEvent_ = true;
      return true;
    }
    switch (frame->type) {
      case appcwire::FrameType::Data:
        lastProgress_ = std::chrono::steady_clock::now();
        idleFrames_ = 0;
        // There is room for one record only, so Pump may run only after the previous one has been
        // handed out in full.
        record_ = std::move(frame->payload);
        recordOffset_ = 0;
        haveRecord_ = true;
        return true;
      case appcwire::FrameType::Turn:
        lastProgress_ = std::chrono::steady_clock::now();
        idleFrames_ = 0;
        turnPending_ = true;
        return true;
      case appcwire::FrameType::Deallocate: {
        // A notice that cannot be decoded keeps this value and so counts as an abnormal end.
        std::uint8_t type = appc::kDeallocateAbend;
        try {
          type = appcwire::DecodeDeallocate(*frame).type;
        } catch (const appcwire::CWireError&) {
        }
        pendingEvent_ = type == appc::kDeallocateAbend ? outcome::kDeallocAbend : outcome::kDeallocNormal;
        endWithEvent_ = true;
        return true;
      }
      case appcwire::FrameType::SendError:
        lastProgress_ = std::chrono::steady_clock::now();
        idleFrames_ = 0;
        pendingEvent_ = outcome::kProgramError;
        return true;
      case appcwire::FrameType::Inject:
        try {
          injected_ = appcwire::DecodeInject(*frame);
        } catch (const appcwire::CWireError&) {
        }
        break;
      default: break;  // nothing else belongs in a running conversation
    }
    // A partner that sends nothing else for this long has lost its way: the link is given up.
    if (++idleFrames_ >= kMaxIdleFrames) {
      pendingEvent_ = outcome::kLinkLost;
      endWithEvent_ = true;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// Answers in a fixed order: injected code, deferred allocation failure, state check, then what
// Pump has collected. A record goes before an event, and an event before a turn.
CReceiveResult CConversationCore::Receive(bool blocking, std::span<std::uint8_t> out) {
  CReceiveResult r;
  if (auto c = TakeInjected(appcwire::InjectVerb::Receive)) {
    r.codes = *c;
    return r;
  }
  if (deferredFailure_) {
    r.codes = *deferredFailure_;
    deferredFailure_.reset();
    EndConversation();
    return r;
  }
  if (state_ == Phase::Send) {
    AppcCodes c = PrepareToReceive();
    if (!c.IsOk()) {
      r.codes = c;
      return r;
    }
  }
  if (state_ != Phase::Receive) {
    r.codes = outcome::kStateCheck;
    return r;
  }
  while (!haveRecord_ && !turnPending_ && !pendingEvent_) {
    // The limit runs from the partner's last progress, not from this call: with 30000 ms allowed
    // and 12000 ms gone, 18000 ms are left. Repeated non-blocking polls therefore also reach the
    // limit.
    auto waited = std::chrono::steady_clock::now() - lastProgress_;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(config_.receiveTimeout - waited);
    if (left.count() <= 0) {
      // The partner has not answered within the time limit: the conversation is given up.
      EndConversation();
      r.codes = outcome::kLinkLost;
      return r;
    }
    // A blocking call that gets false goes round again, and the check above then ends the
    // conversation once the time is used up.
    if (!Pump(blocking ? left : std::min(left, kPoll)) && !blocking) {
      r.codes = outcome::kNothingYet;
      return r;
    }
  }
  if (haveRecord_) {
    // A 100-byte record read with a 40-byte buffer comes as 40 and 40 bytes incomplete, then 20
    // complete. An empty record is complete at once with length 0.
    std::size_t rest = record_.size() - recordOffset_;
    std::size_t n = std::min(rest, out.size());
    if (n > 0) std::memcpy(out.data(), record_.data() + recordOffset_, n);
    recordOffset_ += n;
    r.length = static_cast<std::uint16_t>(n);
    if (recordOffset_ < record_.size()) {
      r.what = ReceiveKind::DataIncomplete;
      return r;
    }
    haveRecord_ = false;
    r.what = ReceiveKind::DataComplete;
    // Optionally report the turn together with the last record, when it is already here.
    if (config_.combineSendWithLastRecord && !pendingEvent_ && (turnPending_ || Pump(std::chrono::milliseconds(0))) &&
        turnPending_ && !haveRecord_) {
      turnPending_ = false;
      state_ = Phase::Send;
      r.what = ReceiveKind::DataCompleteSend;
    }
    return r;
  }
  if (pendingEvent_) {
    // The code is copied first because EndConversation clears pendingEvent_. A program error does
    // not end the conversation, which stays in Receive.
    r.codes = *pendingEvent_;
    pendingEvent_.reset();
    if (endWithEvent_) EndConversation();
    endWithEvent_ = false;
    return r;
  }
  turnPending_ = false;
  state_ = Phase::Send;
  r.what = ReceiveKind::Send;
  return r;
}

// An injected code leaves the conversation open, so the caller can deallocate again. Otherwise it
// ends locally even when the notice cannot be sent.
AppcCodes CConversationCore::Deallocate(std::uint8_t type) {
  if (auto c = TakeInjected(appcwire::InjectVerb::Deallocate)) return *c;
  if (channel_) {
    try {
      appcwire::DeallocateNotice n;
      n.type = type;
      channel_->Send(appcwire::MakeDeallocate(n));
    } catch (const appcwire::CWireError&) {
    }
  }
  EndConversation();
  return outcome::kOk;  // also when the partner had already ended the conversation
}

std::uint16_t CConversationCore::State() const {
  if (config_.reportInvalidState && state_ != Phase::Reset) return appc::kStateInvalid;
  switch (state_) {
    case Phase::Send: return appc::kStateSend;
    case Phase::Receive: return appc::kStateReceive;
    default: return appc::kStateReset;
  }
}

std::uint32_t CConversationTable::Add(std::unique_ptr<CConversationCore> conversation) {
  std::uint32_t id = next_++;
  if (next_ == appc::kNoConversation) next_ = first_;  // billions of conversations later
  conversations_[id] = std::move(conversation);
  return id;
}

// The table keeps ownership; the pointer is good until Remove or Clear, so use it under the same
// hold of Lock.
CConversationCore* CConversationTable::Find(std::uint32_t id) {
  auto it = conversations_.find(id);
  return it == conversations_.end() ? nullptr : it->second.get();
}

void CConversationTable::Remove(std::uint32_t id) { conversations_.erase(id); }

void CConversationTable::Clear() {
  for (auto& [id, c] : conversations_) c->Deallocate(2);
  conversations_.clear();
}

// The result is connected but still in Reset, and the caller must run Allocate on it. *failure is
// written only when the result is null.
std::unique_ptr<CConversationCore> OpenConversation(const CAppcConfig& config, std::string_view location,
                                                    IInProcessHost* inProcessHost, AppcCodes* failure) {
  auto endpoint = config.FindSystem(location);
  if (!endpoint) {
    *failure = appcwire::codes::kInvalidServerName;
    return nullptr;
  }
  std::unique_ptr<IFrameChannel> channel;
  if (*endpoint == appc::kInProcessEndpoint) {
    // Without a host the channel stays null and ends in the same failure as a TCP connection that
    // could not be made.
    if (inProcessHost) channel = ConnectInProcess(*inProcessHost);
  } else {
    std::string error;
    auto e = ParseEndpoint(*endpoint, config.allowNonLoopback, &error);
    if (!e) {
      *failure = appcwire::codes::kInvalidServerName;
      return nullptr;
    }
    channel = ConnectTcp(*e, config.connectTimeout, &error);
  }
  if (!channel) {
    *failure = appcwire::codes::kAllocationFailureNoRetry;
    return nullptr;
  }
  return std::make_unique<CConversationCore>(config, std::move(channel));
}

}  // namespace appcstandin
