// The host's end of one conversation: one accepted TCP connection that carries the frames of
// common/AppcWire.h. The requester sends DATA frames and a TURN for each request chain; the
// host answers one logical record (one DSS) per DATA frame and a TURN after each reply.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "common/AppcWire.h"

namespace testhost::wire {

// The link is gone: the partner closed it, a fault dropped it, or the host is stopping.
class CLinkEnded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CConversation {
 public:
  // Takes ownership of the connected socket.
  CConversation(int fd, std::chrono::milliseconds idleTimeout, const std::atomic<bool>& stopping);
  ~CConversation();
  CConversation(const CConversation&) = delete;
  CConversation& operator=(const CConversation&) = delete;

  // The next frame; nullopt when the partner closed the link, the idle time ran out or the host
  // is stopping. Throws appcwire::CWireError on a malformed frame.
  std::optional<appcwire::Frame> NextFrame();
  // The bytes of one request chain: every DATA frame up to the TURN. nullopt when the partner
  // deallocated or the link ended. A chain larger than the limit ends the conversation.
  std::optional<std::vector<std::uint8_t>> ReceiveChain();

  void Send(const appcwire::Frame& frame);  // throws CLinkEnded when the link is gone
  void SendRecord(std::span<const std::uint8_t> record) { Send(appcwire::MakeData(record)); }
  // One reply: a DATA frame per record and the TURN, written together without copying.
  void SendReply(const std::vector<std::vector<std::uint8_t>>& records);
  void SendTurn() { Send(appcwire::MakeTurn()); }
  void Deallocate(bool abend);
  void Close();

  // Until ClearDeadline, NextFrame answers nullopt once the time point has passed, however
  // busy the partner keeps the link: a sign-on must be complete by then.
  void SetDeadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
  void ClearDeadline() { deadline_.reset(); }

  // Faults: the link drops after `frames` more frames from the host.
  void DropAfterFrames(std::size_t frames) { framesLeft_ = frames; }
  std::uint64_t FramesSent() const { return framesSent_; }

  static constexpr std::size_t kMaxChain = 16u << 20;

 private:
  int fd_;
  std::chrono::milliseconds idle_;
  const std::atomic<bool>& stopping_;
  appcwire::CFrameParser parser_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::optional<std::size_t> framesLeft_;
  std::uint64_t framesSent_ = 0;
};

}  // namespace testhost::wire
