/*
 * Accepts loopback connections on one thread and serves each on a thread of its own. AcceptLoop
 * records the socket in openFds_ and the thread in workers_, both guarded by mutex_; Serve then
 * checks the sign-on in the first frame, logs the outcome and runs the matching entry of
 * programs_. Stop sets stopping_, ends the accept thread first, then shuts the open sockets down
 * and joins the workers. programs_ is read without a lock, so programs have to be added before
 * Start.
 */
#include "testhost/wire/Listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/AsciiText.h"
#include "testhost/data/HostCodePage.h"

namespace testhost::wire {
namespace {

// Counts open sockets; a connection beyond the limit is closed at once, without a reply.
constexpr std::size_t kMaxConversations = 256;

// Strips trailing blanks and NULs, as fixed-width fields carry them; those at the front or in the
// middle stay.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Two digits per byte, so 07 F6 gives "07F6"; it labels a log entry whose program name is not
// registered.
std::string Hex(const std::vector<std::uint8_t>& b) {
  static const char* kHex = "0123456789ABCDEF";
  std::string s;
  for (auto x : b) {
    s.push_back(kHex[x >> 4]);
    s.push_back(kHex[x & 15]);
  }
  return s;
}

}  // namespace

// All three are kept as references, so they must outlive the listener and its threads.
CHostListener::CHostListener(const HostConfig& config, CRequestLog& log, CFaultPlan& faults)
    : config_(config), log_(log), faults_(faults) {}

CHostListener::~CHostListener() { Stop(); }

// Adding the same tpName again replaces the earlier entry.
void CHostListener::AddProgram(std::vector<std::uint8_t> tpName, std::string label,
                               std::shared_ptr<CTransactionProgram> program) {
  programs_[std::move(tpName)] = {std::move(label), std::move(program)};
}

std::uint16_t CHostListener::Start(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    // Saved first, because close may overwrite errno before the message is built.
    int e = errno;
    ::close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(e));
  }
  // Reads the address back, since with port 0 the kernel picks the number.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  // These fields are set before the thread starts, because AcceptLoop reads listenFd_ and
  // stopping_ straight away.
  listenFd_ = fd;
  port_ = ntohs(addr.sin_port);
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return port_;
}

void CHostListener::Stop() {
  // Makes a repeated call harmless, such as the destructor's after an explicit Stop.
  if (listenFd_ < 0 && !acceptThread_.joinable()) return;
  stopping_ = true;
  // Comes before the joins, since a worker may be sitting in WaitWhileHanging.
  faults_.ReleaseHanging();
  // Once this thread has ended, no worker can be added behind the swap below.
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
  }
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    // Shutdown wakes a worker blocked on its socket but leaves the descriptor for that worker to
    // close.
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    // The threads are joined outside the lock: Serve takes mutex_ at its end, so joining under it
    // would deadlock.
    workers.swap(workers_);
  }
  for (auto& w : workers)
    if (w.thread.joinable()) w.thread.join();
}

void CHostListener::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 100 ms timeout bounds how long the loop takes to see stopping_; timeouts and errors both
    // just go round again.
    int r = ::poll(&p, 1, 100);
    if (r <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard lock(mutex_);
    // Reap the threads of conversations that ended.
    for (auto it = workers_.begin(); it != workers_.end();) {
      // The flag is set after Serve has released mutex_, so this join under the lock cannot
      // deadlock.
      if (*it->done) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    if (openFds_.size() >= kMaxConversations) {
      ::close(fd);
      continue;
    }
    openFds_.insert(fd);
    // Shared between the thread and its Worker, so the flag keeps its address when the vector
    // moves its elements.
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([this, fd, done] {
                          Serve(fd);
                          *done = true;
                        }),
                        done});
  }
}

// ASCII fields are used as they are; any other encoding is converted from the configured CCSID to
// UTF-8.
std::string CHostListener::DecodeText(const std::string& field, appcwire::TextEncoding encoding) const {
  if (encoding == appcwire::TextEncoding::Ascii) return TrimRight(field);
  std::vector<std::uint8_t> bytes(field.begin(), field.end());
  return TrimRight(CHostCodePage::ForCcsid(config_.ccsid)->ToUtf8(bytes));
}

void CHostListener::Serve(int fd) {
  {
    CConversation conversation(fd, config_.idleTimeout, stopping_);
    // Covers the wait for the first frame and, after a deferred failure, the wait for the
    // requester's DEALLOCATE.
    conversation.SetDeadline(std::chrono::steady_clock::now() + config_.signOnTimeout);
    try {
      std::optional<appcwire::Frame> first = conversation.NextFrame();
      if (first && first->type == appcwire::FrameType::Allocate) {
        appcwire::AllocateRequest a = appcwire::DecodeAllocate(*first);
        SignOn who;
        who.providerKind = a.providerKind;
        who.location = platform::AsciiUpperCopy(DecodeText(a.location, a.encoding));
        who.mode = platform::AsciiUpperCopy(DecodeText(a.mode, a.encoding));
        who.user = platform::AsciiUpperCopy(DecodeText(a.userId, a.encoding));
        who.luAlias = platform::AsciiUpperCopy(DecodeText(a.luAlias, a.encoding));
        std::string password = DecodeText(a.password, a.encoding);
        auto program = programs_.find(a.tpName);

        ConversationLog entry;
        entry.program = program != programs_.end() ? program->second.label : Hex(a.tpName);
        entry.user = who.user;
        entry.location = who.location;
        entry.mode = who.mode;
        entry.providerKind = a.providerKind;
        who.logId = log_.BeginConversation(entry);

        // Immediate failures are those the requester's own node finds; a bad sign-on and an
        // unknown program are reported by the partner system, so the first receive tells them.
        appcwire::AppcCodes codes = appcwire::codes::kOk;
        bool deferred = false;
        std::string outcome = "allocated";
        // The name is compared exactly with the upper-cased sign-on, so a configured name in lower
        // case does not match.
        const HostUser* user = nullptr;
        for (const auto& u : config_.users)
          if (u.name == who.user) user = &u;
        // The first failing check decides the answer: a wrong location together with a wrong
        // password reports the location.
        if (!platform::EqualIgnoringCase(who.location, config_.systemName)) {
          codes = appcwire::codes::kInvalidServerName;
          outcome = "unknown location";
        } else if ([&] {
                     for (const auto& m : config_.modes)
                       if (m == who.mode) return false;
                     return true;
                   }()) {
          codes = appcwire::codes::kAllocationFailureNoRetry;
          outcome = "unknown mode";
        } else if (a.security != 2 || !user || !platform::EqualIgnoringCase(user->password, password)) {
          // An unknown user and a wrong password give the same answer, so the requester cannot
          // tell which it was.
          codes = appcwire::codes::kSecurityNotValid;
          deferred = true;
          outcome = "security not valid";
        } else if (program == programs_.end()) {
          codes = appcwire::codes::kTpNotAvailable;
          deferred = true;
          outcome = "program not available";
        }
        password.assign(password.size(), '\0');
        log_.SetOutcome(who.logId, outcome);
        auto fault = faults_.TakeForConversation();
        // Set before the allocate reply, which therefore counts: with frames = 1 the reply leaves
        // and the next send drops the link.
        if (fault && fault->action == FaultAction::DropLink) conversation.DropAfterFrames(fault->frames);
        conversation.Send(appcwire::MakeAllocateReply(codes, deferred));
        if (codes.IsOk()) {
          // From here on only the idle time limits each wait, so a long conversation is not cut
          // off by the sign-on limit.
          conversation.ClearDeadline();
          if (fault && fault->action == FaultAction::Hang) faults_.WaitWhileHanging();
          else if (fault && fault->action == FaultAction::Inject) conversation.Send(appcwire::MakeInject(fault->inject));
          program->second.program->Serve(conversation, who);
        } else if (deferred) {
          // The requester learns the failure at its first receive; let it finish.
          while (auto f = conversation.NextFrame())
            if (f->type == appcwire::FrameType::Deallocate) break;
        }
        log_.EndConversation(who.logId);
      }
    } catch (const std::exception&) {
      // A malformed frame or a dropped link ends the conversation.
    }
    std::lock_guard lock(mutex_);
    openFds_.erase(fd);  // before the socket closes, so Stop never shuts down a reused number
  }
}

}  // namespace testhost::wire
