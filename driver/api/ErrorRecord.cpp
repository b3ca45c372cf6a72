/*
 * Keeps one diagnostic, either as string-table ids or as texts, and hands it out under a mutex. A
 * nonzero stateId_ selects the ids; zero selects state_ and message_. The Locked helpers expect
 * the caller to hold mutex_, which is not recursive, so code under the lock calls them and not the
 * public getters.
 */
#include "driver/api/ErrorRecord.h"

#include "driver/base/StringTable.h"

namespace {

// Texts loaded from the string table are at most 254 characters.
std::string FromTable(int id) {
  std::string_view t = strings::Load(id);
  // A text of 300 characters is cut to 254; a shorter one is kept whole.
  return std::string(t.substr(0, 254));
}

}  // namespace

void CErrorRecord::SetError(std::string_view state, SQLINTEGER native, std::string_view message) {
  std::lock_guard lock(mutex_);
  stateId_ = messageId_ = 0;
  state_.assign(state);
  message_.assign(message);
  native_ = native;
}

// stateId has to be nonzero, or the texts of the earlier post would stay in effect.
void CErrorRecord::SetErrorIds(int stateId, SQLINTEGER native, int messageId) {
  std::lock_guard lock(mutex_);
  stateId_ = stateId;
  messageId_ = messageId;
  native_ = native;
}

void CErrorRecord::Reset() {
  std::lock_guard lock(mutex_);
  stateId_ = messageId_ = 0;
  state_ = "*";
  message_ = "*";
  native_ = 0;
}

std::string CErrorRecord::StateLocked() const { return stateId_ ? FromTable(stateId_) : state_; }
// The choice hangs on stateId_ here too, so state and message come from the same post.
std::string CErrorRecord::MessageLocked() const { return stateId_ ? FromTable(messageId_) : message_; }

bool CErrorRecord::HasErrorLocked() const {
  if (stateId_) {
    std::string_view s = strings::Load(stateId_);
    return !s.empty() && s.front() != '*';
  }
  return !state_.empty() && state_.front() != '*';
}

bool CErrorRecord::HasError() const {
  std::lock_guard lock(mutex_);
  return HasErrorLocked();
}

std::string CErrorRecord::GetState() const {
  std::lock_guard lock(mutex_);
  return StateLocked();
}

SQLINTEGER CErrorRecord::GetNative() const {
  std::lock_guard lock(mutex_);
  return native_;
}

std::string CErrorRecord::GetMessage() const {
  std::lock_guard lock(mutex_);
  return MessageLocked();
}

// Testing, copying and clearing under one lock keeps two callers from getting the same diagnostic.
std::optional<CErrorRecord::Diagnostic> CErrorRecord::Take() {
  std::lock_guard lock(mutex_);
  if (!HasErrorLocked()) return std::nullopt;
  Diagnostic d{StateLocked(), native_, MessageLocked()};
  stateId_ = messageId_ = 0;
  state_ = "*";
  message_ = "*";
  native_ = 0;
  return d;
}
