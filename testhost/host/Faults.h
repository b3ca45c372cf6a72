// Faults a test can make the host commit: drop the link after a number of frames, have the
// client's next verb answer a given code (INJECT), answer with a malformed reply, report a
// program error (SEND_ERROR), or stop answering. A fault is armed for a command (the next
// request chain that carries it) or, with command 0, for the next conversation from its start
// (DropLink, Inject and Hang only).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "common/AppcWire.h"
#include "common/DdmCodePoints.h"

namespace testhost {

enum class FaultAction {
  DropLink,   // close the connection after `frames` more frames from the host
  Inject,     // send an INJECT frame with `inject` before the reply
  Malformed,  // answer with a DSS whose object length runs past its end
  SendError,  // send SEND_ERROR before the reply
  Hang,       // never answer; the conversation stays open until the host stops
};

struct FaultRule {
  FaultAction action = FaultAction::DropLink;
  ::ddm::CodePoint command = 0;  // 0: the next conversation, from its allocation on
  std::size_t frames = 0;        // DropLink
  appcwire::InjectRequest inject;
  bool once = true;              // removed after it fired
};

class CFaultPlan {
 public:
  void Add(const FaultRule& rule);
  void Clear();
  // The rule armed for the start of a new conversation.
  std::optional<FaultRule> TakeForConversation();
  // The first rule armed for one of the commands of a request chain.
  std::optional<FaultRule> TakeForCommands(const std::vector<::ddm::CodePoint>& commands);

  // Hanging conversations wait here until the host stops (ReleaseHanging).
  void WaitWhileHanging();
  void ReleaseHanging();

 private:
  std::optional<FaultRule> Take(const std::vector<::ddm::CodePoint>* commands);
  std::mutex mutex_;
  std::condition_variable releasedCondition_;
  std::vector<FaultRule> rules_;
  bool released_ = false;
};

}  // namespace testhost
