// The host's listener: it binds a loopback port only, accepts one TCP connection per
// conversation, checks the ALLOCATE (location, transaction program, mode, user id and
// password) and hands the conversation to the transaction program it names. Each program is
// registered by its TP name, so other services can stand beside DRDA.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testhost/host/Faults.h"
#include "testhost/host/HostConfig.h"
#include "testhost/host/RequestLog.h"
#include "testhost/wire/Conversation.h"

namespace testhost::wire {

struct SignOn {
  std::string user;
  std::string location;
  std::string mode;
  std::string luAlias;  // the requester's LU alias, upper case
  std::uint8_t providerKind = 0;
  int logId = 0;  // the conversation's entry in the request log
};

class CTransactionProgram {
 public:
  virtual ~CTransactionProgram() = default;
  // Serves one allocated conversation until it ends; runs on the conversation's own thread.
  virtual void Serve(CConversation& conversation, const SignOn& signOn) = 0;
};

class CHostListener {
 public:
  CHostListener(const HostConfig& config, CRequestLog& log, CFaultPlan& faults);
  ~CHostListener();

  void AddProgram(std::vector<std::uint8_t> tpName, std::string label, std::shared_ptr<CTransactionProgram> program);
  // Binds 127.0.0.1 on the port (0: ephemeral) and starts accepting; answers the port.
  // Throws std::runtime_error when the port cannot be bound.
  std::uint16_t Start(std::uint16_t port);
  void Stop();
  std::uint16_t Port() const { return port_; }

 private:
  struct Program {
    std::string label;
    std::shared_ptr<CTransactionProgram> program;
  };
  void AcceptLoop();
  void Serve(int fd);
  std::string DecodeText(const std::string& field, appcwire::TextEncoding encoding) const;

  const HostConfig& config_;
  CRequestLog& log_;
  CFaultPlan& faults_;
  std::map<std::vector<std::uint8_t>, Program> programs_;
  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex mutex_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> workers_;
  std::set<int> openFds_;
};

}  // namespace testhost::wire
