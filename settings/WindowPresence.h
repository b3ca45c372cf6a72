// The settings program's presence for other processes: the window socket titled "Tarvo", by
// which the driver finds the program and asks it to close, and a second socket through which a
// second start of the program asks the running one to come to the front (any close request on
// the activation socket means "activate"). Requests are answered at once and kept until the
// program's event loop takes them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowSocket.h"

namespace settings {

class CWindowPresence {
 public:
  // Listens on both sockets. Null (with why) when another program already answers to the title.
  static std::unique_ptr<CWindowPresence> Open(std::string* why = nullptr);
  // True when a running program answers to the title.
  static bool IsRunning();
  // Asks the running program to come to the front; true when it accepted.
  static bool ActivateRunning();

  // The listening descriptors, for the event loop.
  std::vector<int> Fds() const;
  // Answers every pending request without blocking. A new close or activate request is kept and
  // reported through onPending, which may run in the middle of any operation: it should only
  // schedule the event loop to take the requests.
  void Service();
  bool TakeCloseRequest();
  bool TakeActivateRequest();

  std::function<void()> onPending;

 private:
  CWindowPresence(std::unique_ptr<platform::CWindowSocketServer> window,
                  std::unique_ptr<platform::CWindowSocketServer> activation)
      : window_(std::move(window)), activation_(std::move(activation)) {}

  std::unique_ptr<platform::CWindowSocketServer> window_;
  std::unique_ptr<platform::CWindowSocketServer> activation_;
  bool closeAsked_ = false;
  bool activateAsked_ = false;
};

}  // namespace settings
