/*
 * Keeps armed faults in the order they were added and hands out the first match, either to a
 * starting conversation or to a request chain, dropping a one-shot rule as it goes. One mutex
 * guards both the rules and the release flag that hanging conversations wait on.
 */
#include "testhost/host/Faults.h"

#include <algorithm>

namespace testhost {

void CFaultPlan::Add(const FaultRule& rule) {
  std::lock_guard lock(mutex_);
  rules_.push_back(rule);
}

void CFaultPlan::Clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<FaultRule> CFaultPlan::Take(const std::vector<::ddm::CodePoint>* commands) {
  std::lock_guard lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    // A null list matches only rules with command 0; a chain never matches those.
    bool match = commands ? it->command != 0 && std::find(commands->begin(), commands->end(), it->command) != commands->end()
                          : it->command == 0;
    if (!match) continue;
    // Copied first, because erasing the rule invalidates the iterator.
    FaultRule r = *it;
    if (r.once) rules_.erase(it);
    return r;
  }
  return std::nullopt;
}

std::optional<FaultRule> CFaultPlan::TakeForConversation() { return Take(nullptr); }

std::optional<FaultRule> CFaultPlan::TakeForCommands(const std::vector<::ddm::CodePoint>& commands) {
  return Take(&commands);
}

void CFaultPlan::WaitWhileHanging() {
  std::unique_lock lock(mutex_);
  // The wait gives up the mutex while blocked, so rules can still be added and taken.
  releasedCondition_.wait(lock, [&] { return released_; });
}

void CFaultPlan::ReleaseHanging() {
  std::lock_guard lock(mutex_);
  released_ = true;
  releasedCondition_.notify_all();
}

}  // namespace testhost
