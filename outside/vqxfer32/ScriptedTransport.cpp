/*
 * Plays back prepared answers in place of a live transfer connection. Open notes the request,
 * applies a set sign-on result if there is one, and otherwise picks the answer by request text.
 * The first batch travels in the result, and a link for the rest is made when more is to come.
 * Transport and links share one state under one mutex.
 */
#include "outside/vqxfer32/ScriptedTransport.h"

#include <algorithm>

namespace vqxfer {
namespace {

// Outer spaces do not count but inner ones and letter case do: "  A B " and "A B" are one key.
// Blank text gives the empty key.
std::string Key(std::string_view text) {
  std::size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::size_t e = text.find_last_not_of(' ');
  return std::string(text.substr(b, e - b + 1));
}

// The batches of one answer, from the record after the first batch on.
class CScriptedLink final : public ITransferLink {
 public:
  // `keep` holds the transport's shared state, so the counter and mutex references stay valid even
  // if the link outlives the transport.
  CScriptedLink(ScriptedAnswer answer, std::size_t next, std::shared_ptr<void> keep, int& openLinks, std::mutex& mutex)
      : answer_(std::move(answer)), next_(next), keep_(std::move(keep)), openLinks_(openLinks), mutex_(mutex) {
    std::lock_guard lock(mutex_);
    ++openLinks_;
  }
  ~CScriptedLink() override {
    std::lock_guard lock(mutex_);
    --openLinks_;
  }
  // Needs no lock, since the link reads its own copy of the answer.
  TransferBatch Next() override { return Batch(answer_, next_); }

  // The batch that starts at record `next`, which it moves on.
  static TransferBatch Batch(const ScriptedAnswer& a, std::size_t& next) {
    TransferBatch b;
    std::size_t size = a.batchSize == 0 ? a.records.size() : a.batchSize;
    std::size_t end = std::min(a.records.size(), next + std::max<std::size_t>(size, 1));
    // A batch that would run past failAfter is cut short there, and the failure comes as the next
    // one. With 5 records, batchSize 2 and failAfter 3, the batches are records 0-1, record 2,
    // then the failure.
    if (a.failAfter && *a.failAfter < end) {
      if (next >= *a.failAfter) {
        b.result = a.failResult;
        b.message = a.failMessage;
        return b;
      }
      end = *a.failAfter;
    }
    b.records.assign(a.records.begin() + static_cast<std::ptrdiff_t>(next),
                     a.records.begin() + static_cast<std::ptrdiff_t>(end));
    next = end;
    b.more = next < a.records.size() || (a.failAfter && next >= *a.failAfter);
    return b;
  }

 private:
  ScriptedAnswer answer_;
  std::size_t next_;
  std::shared_ptr<void> keep_;
  int& openLinks_;
  std::mutex& mutex_;
};

}  // namespace

CScriptedTransport::CScriptedTransport() : state_(std::make_shared<State>()) {}

void CScriptedTransport::Answer(std::string_view text, ScriptedAnswer answer) {
  std::lock_guard lock(state_->mutex);
  state_->answers[Key(text)] = std::move(answer);
}

void CScriptedTransport::SetDefault(ScriptedAnswer answer) {
  std::lock_guard lock(state_->mutex);
  state_->fallback = std::move(answer);
}

void CScriptedTransport::SetSignOnResult(std::optional<std::uint16_t> result, std::string message) {
  std::lock_guard lock(state_->mutex);
  state_->signOnResult = result;
  state_->signOnMessage = std::move(message);
}

std::vector<ScriptedOpen> CScriptedTransport::Opens() const {
  std::lock_guard lock(state_->mutex);
  return state_->opens;
}

int CScriptedTransport::OpenLinks() const {
  std::lock_guard lock(state_->mutex);
  return state_->openLinks;
}

OpenResult CScriptedTransport::Open(const SignOn& who, std::string_view text, std::uint16_t codePage,
                                    std::uint16_t bufferLength) {
  ScriptedAnswer answer;
  {
    std::lock_guard lock(state_->mutex);
    ScriptedOpen seen{who, !who.password.empty(), std::string(text), codePage, bufferLength};
    // Whether a password was given is already noted, so the list keeps that fact but not the
    // password.
    seen.who.password.clear();
    // Recorded before the sign-on result is applied, so refused opens are listed too.
    state_->opens.push_back(std::move(seen));
    if (state_->signOnResult) {
      OpenResult r;
      r.result = *state_->signOnResult;
      r.message = state_->signOnMessage;
      return r;
    }
    auto it = state_->answers.find(Key(text));
    // Copied under the lock, so a later Answer or SetDefault does not change an open already under
    // way.
    answer = it != state_->answers.end() ? it->second : state_->fallback;
  }
  OpenResult r;
  r.result = answer.result;
  r.message = answer.message;
  if (r.result != 0) return r;
  r.fields = answer.fields;
  std::size_t next = 0;
  r.first = CScriptedLink::Batch(answer, next);
  // The link's constructor takes the same mutex, which one thread cannot lock twice, so the block
  // above has to have released it.
  if (r.first.more)
    r.link = std::make_unique<CScriptedLink>(std::move(answer), next, state_, state_->openLinks, state_->mutex);
  return r;
}

}  // namespace vqxfer
