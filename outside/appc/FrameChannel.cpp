/*
 * Carries frames between a conversation and its partner, over a TCP socket or by direct calls on
 * an object in the same process. Each connect function returns a ready channel behind the common
 * interface, or null. Over TCP, sending and receiving share a flag that marks the link as ended
 * and is never reset. In process, sending runs the partner at once and queues its answers, and
 * receiving takes them from that queue in order, so answers exist only after a send.
 */
#include "outside/appc/FrameChannel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <thread>

namespace appcstandin {
namespace {

class CTcpChannel final : public IFrameChannel {
 public:
  explicit CTcpChannel(int fd) : fd_(fd) {}
  ~CTcpChannel() override { ::close(fd_); }

  void Send(const appcwire::Frame& frame) override {
    if (ended_) throw appcwire::CWireError("link ended");
    try {
      appcwire::WriteFrame(fd_, frame);
    } catch (...) {
      // A failed write may have left part of a frame on the wire, so no further frame may follow
      // it; the next Send throws at once.
      ended_ = true;
      throw;
    }
  }

  std::optional<appcwire::Frame> Receive(std::chrono::milliseconds wait, bool* timedOut) override {
    *timedOut = false;
    if (ended_) return std::nullopt;
    bool late = false;
    std::optional<appcwire::Frame> f;
    try {
      f = appcwire::ReadFrame(fd_, parser_, wait, &late);
    } catch (const appcwire::CWireError&) {
      ended_ = true;  // a partner that breaks the framing has lost the link
      return std::nullopt;
    }
    if (!f) {
      // Running out of time leaves the link usable and the caller may try again; no frame without
      // lateness means the link is over.
      if (late) *timedOut = true;
      else ended_ = true;
    }
    return f;
  }

 private:
  int fd_;
  bool ended_ = false;
  appcwire::CFrameParser parser_;
};

class CInProcessChannel final : public IFrameChannel {
 public:
  explicit CInProcessChannel(std::unique_ptr<IInProcessPartner> partner) : partner_(std::move(partner)) {}

  void Send(const appcwire::Frame& frame) override {
    if (!partner_) throw appcwire::CWireError("link ended");
    std::vector<appcwire::Frame> replies;
    // The partner runs on the caller's thread, and its answers are queued before Send returns. If
    // OnFrame throws, the local replies are dropped and the queue stays as it was.
    partner_->OnFrame(frame, replies);
    for (auto& r : replies) queue_.push_back(std::move(r));
  }

  std::optional<appcwire::Frame> Receive(std::chrono::milliseconds wait, bool* timedOut) override {
    *timedOut = false;
    if (queue_.empty()) {
      // Nothing is on its way: an in-process partner answers only while it is called. Wait as a
      // socket would, so that time limits behave the same on both transports.
      std::this_thread::sleep_for(wait);
      *timedOut = true;
      return std::nullopt;
    }
    appcwire::Frame f = std::move(queue_.front());
    queue_.pop_front();
    return f;
  }

 private:
  std::unique_ptr<IInProcessPartner> partner_;
  std::deque<appcwire::Frame> queue_;
};

}  // namespace

std::unique_ptr<IFrameChannel> ConnectTcp(const CEndpoint& endpoint, std::chrono::milliseconds timeout,
                                          std::string* error) {
  sockaddr_storage addr{};
  socklen_t len = 0;
  int family = AF_INET;
  auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (::inet_pton(AF_INET, endpoint.address.c_str(), &a4->sin_addr) == 1) {
    a4->sin_family = AF_INET;
    a4->sin_port = htons(endpoint.port);
    len = sizeof(sockaddr_in);
  } else if (::inet_pton(AF_INET6, endpoint.address.c_str(), &a6->sin6_addr) == 1) {
    family = AF_INET6;
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(endpoint.port);
    len = sizeof(sockaddr_in6);
  } else {
    if (error) *error = "bad address";
    return nullptr;
  }
  // Non-blocking, so that connect returns at once and the poll below can apply the time limit.
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
    int soError = 0;
    socklen_t sl = sizeof(soError);
    // A writable socket only says that the attempt is over; SO_ERROR tells how it went. A refused
    // connection gives rc 1 with soError ECONNREFUSED, which becomes errno below, while rc 0 from
    // poll becomes ETIMEDOUT.
    if (rc == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &sl) == 0 && soError == 0) {
      rc = 0;
    } else {
      errno = rc == 0 ? ETIMEDOUT : (soError ? soError : errno);
      rc = -1;
    }
  }
  if (rc != 0) {
    if (error) *error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // The time limit covers connecting only; the channel gets a blocking socket.
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // Small frames go out without waiting to be merged with later ones.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  // From here the channel owns the descriptor and closes it in its destructor.
  return std::make_unique<CTcpChannel>(fd);
}

std::unique_ptr<IFrameChannel> ConnectInProcess(IInProcessHost& host) {
  auto partner = host.Accept();
  if (!partner) return nullptr;
  return std::make_unique<CInProcessChannel>(std::move(partner));
}

}  // namespace appcstandin
