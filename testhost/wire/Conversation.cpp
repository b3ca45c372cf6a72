/*
 * Reads and writes frames on one connected socket, which the object owns and closes. ReceiveChain
 * joins the payloads that NextFrame delivers, while replies leave through Send or, gathered into
 * as few writes as possible, SendReply. Both send paths share the frame budget set by a fault and
 * the count of frames sent. Once fd_ is -1, reads answer nullopt and sends throw CLinkEnded.
 */
#include "testhost/wire/Conversation.h"

#include <algorithm>
#include <array>

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <unistd.h>

namespace testhost::wire {

CConversation::CConversation(int fd, std::chrono::milliseconds idleTimeout, const std::atomic<bool>& stopping)
    : fd_(fd), idle_(idleTimeout), stopping_(stopping) {}

CConversation::~CConversation() { Close(); }

void CConversation::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::optional<appcwire::Frame> CConversation::NextFrame() {
  if (fd_ < 0) return std::nullopt;
  // The idle time starts afresh on each call, but a set deadline_ stays fixed, and the earlier of
  // the two wins.
  auto deadline = std::chrono::steady_clock::now() + idle_;
  if (deadline_) deadline = std::min(deadline, *deadline_);
  for (;;) {
    if (stopping_ || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    bool timedOut = false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Waiting at most 200 ms at a time lets the loop notice stopping_ soon, even with a long idle
    // time. The lower bound keeps a remainder under 1 ms, which the cast cuts to 0, from becoming
    // a zero wait.
    auto slice = std::clamp(left, std::chrono::milliseconds(1), std::chrono::milliseconds(200));
    auto f = appcwire::ReadFrame(fd_, parser_, slice, &timedOut);
    if (f) return f;
    if (!timedOut) return std::nullopt;  // closed by the partner
  }
}

std::optional<std::vector<std::uint8_t>> CConversation::ReceiveChain() {
  std::vector<std::uint8_t> chain;
  for (;;) {
    auto f = NextFrame();
    if (!f) return std::nullopt;
    switch (f->type) {
      case appcwire::FrameType::Data:
        // Tested before the insert, so the chain never grows past kMaxChain; exactly kMaxChain
        // bytes still pass.
        if (chain.size() + f->payload.size() > kMaxChain) return std::nullopt;
        chain.insert(chain.end(), f->payload.begin(), f->payload.end());
        break;
      case appcwire::FrameType::Turn: return chain;
      case appcwire::FrameType::Deallocate: return std::nullopt;
      default: throw appcwire::CWireError(std::string("unexpected ") + appcwire::FrameTypeName(f->type) + " from the requester");
    }
  }
}

void CConversation::Send(const appcwire::Frame& frame) {
  if (fd_ < 0) throw CLinkEnded("the link is closed");
  // An unset budget means no limit. After DropAfterFrames(1), one Send passes and the next one
  // drops the link.
  if (framesLeft_) {
    if (*framesLeft_ == 0) {
      ::shutdown(fd_, SHUT_RDWR);
      Close();
      throw CLinkEnded("the link was dropped");
    }
    --*framesLeft_;
  }
  try {
    appcwire::WriteFrame(fd_, frame);
  } catch (const appcwire::CWireError& e) {
    Close();
    throw CLinkEnded(e.what());
  }
  ++framesSent_;
}

void CConversation::SendReply(const std::vector<std::vector<std::uint8_t>>& records) {
  if (fd_ < 0) throw CLinkEnded("the link is closed");
  std::size_t frames = records.size() + 1;
  bool drop = false;
  // With 3 records and a budget of 2, frames falls from 4 to 2: two DATA frames leave, no TURN,
  // then the link drops.
  if (framesLeft_ && *framesLeft_ < frames) {
    frames = *framesLeft_;
    drop = true;
  }
  // Sized once and never grown, because iov keeps pointers into these headers.
  std::vector<std::array<std::uint8_t, appcwire::kHeaderSize>> headers(frames);
  std::vector<iovec> iov;
  iov.reserve(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    bool turn = i == records.size();
    std::size_t n = turn ? 0 : records[i].size();
    if (n > appcwire::kMaxPayload) throw appcwire::CWireError("record too large");
    auto& h = headers[i];
    h = {appcwire::kMagic0, appcwire::kMagic1,
         static_cast<std::uint8_t>(turn ? appcwire::FrameType::Turn : appcwire::FrameType::Data), 0,
         static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
         static_cast<std::uint8_t>(n)};
    iov.push_back({h.data(), h.size()});
    if (n) iov.push_back({const_cast<std::uint8_t*>(records[i].data()), n});
  }
  std::size_t at = 0;
  while (at < iov.size()) {
    msghdr m{};
    m.msg_iov = &iov[at];
    m.msg_iovlen = std::min<std::size_t>(iov.size() - at, 1024);
    ssize_t w = ::sendmsg(fd_, &m, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      Close();
      throw CLinkEnded("the link ended while sending");
    }
    // A write may stop midway. With entries of 8 and 100 bytes and w = 50, the first is passed
    // over and the second resumes 42 bytes in, with 58 to go.
    auto left = static_cast<std::size_t>(w);
    while (at < iov.size() && left >= iov[at].iov_len) left -= iov[at++].iov_len;
    if (left) {
      iov[at].iov_base = static_cast<std::uint8_t*>(iov[at].iov_base) + left;
      iov[at].iov_len -= left;
    }
  }
  framesSent_ += frames;
  if (framesLeft_) *framesLeft_ -= frames;
  if (drop) {
    ::shutdown(fd_, SHUT_RDWR);
    Close();
    throw CLinkEnded("the link was dropped");
  }
}

// A link that is already gone is no error here; the socket is closed either way.
void CConversation::Deallocate(bool abend) {
  try {
    Send(appcwire::MakeDeallocate({static_cast<std::uint8_t>(abend ? 2 : 0)}));
  } catch (const CLinkEnded&) {
  }
  Close();
}

}  // namespace testhost::wire
