// A conversation's link to its partner: frames of common/AppcWire.h in both directions, over
// a TCP connection to the test host or straight to an in-process partner.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/AppcWire.h"
#include "outside/appc/AppcConfig.h"
#include "outside/appc/InProcessHost.h"

namespace appcstandin {

class IFrameChannel {
 public:
  virtual ~IFrameChannel() = default;
  // Throws appcwire::CWireError when the link is gone.
  virtual void Send(const appcwire::Frame& frame) = 0;
  // The next frame of the partner, waiting at most `wait`; nullopt with *timedOut true when
  // nothing came in time, with *timedOut false when the link has ended.
  virtual std::optional<appcwire::Frame> Receive(std::chrono::milliseconds wait, bool* timedOut) = 0;
};

// A TCP connection to the endpoint, made within the time limit; null with *error on failure.
std::unique_ptr<IFrameChannel> ConnectTcp(const CEndpoint& endpoint, std::chrono::milliseconds timeout,
                                          std::string* error);

// A channel to a partner the in-process host accepts.
std::unique_ptr<IFrameChannel> ConnectInProcess(IInProcessHost& host);

}  // namespace appcstandin
