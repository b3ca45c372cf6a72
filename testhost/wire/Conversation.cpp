#include "testhost/wire/Conversation.h"

#include <sys/socket.h>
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
  auto deadline = std::chrono::steady_clock::now() + idle_;
  for (;;) {
    if (stopping_) return std::nullopt;
    bool timedOut = false;
    auto f = appcwire::ReadFrame(fd_, parser_, std::chrono::milliseconds(200), &timedOut);
    if (f) return f;
    if (!timedOut) return std::nullopt;  // closed by the partner
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> CConversation::ReceiveChain() {
  std::vector<std::uint8_t> chain;
  for (;;) {
    auto f = NextFrame();
    if (!f) return std::nullopt;
    switch (f->type) {
      case appcwire::FrameType::Data:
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

void CConversation::Deallocate(bool abend) {
  try {
    Send(appcwire::MakeDeallocate({static_cast<std::uint8_t>(abend ? 2 : 0)}));
  } catch (const CLinkEnded&) {
  }
  Close();
}

}  // namespace testhost::wire
