// The in-process transport's partner: a test plays the host in the same process, without
// sockets. It installs an IInProcessHost in a stand-in library through the library's
// AppcStandInSetInProcessHost; every conversation to a system configured as "inprocess" in
// APPC.INI is then given a partner by Accept(). The partner sees exactly the frames of
// common/AppcWire.h that the TCP transport would send, and answers with frames.
#pragma once

#include <memory>
#include <vector>

#include "common/AppcWire.h"

namespace appcstandin {

class IInProcessPartner {
 public:
  virtual ~IInProcessPartner() = default;
  // One frame from the client (ALLOCATE first). The partner appends its answers to `replies`:
  // ALLOCATE_REPLY after ALLOCATE, then DATA (one logical record each) and TURN after a TURN.
  virtual void OnFrame(const appcwire::Frame& frame, std::vector<appcwire::Frame>& replies) = 0;
};

class IInProcessHost {
 public:
  virtual ~IInProcessHost() = default;
  virtual std::unique_ptr<IInProcessPartner> Accept() = 0;
};

}  // namespace appcstandin

extern "C" {
// Exported by every stand-in library that carries conversations (M32APPC, EHNAP32, WAPPC32).
// Test support only: null removes the host.
void AppcStandInSetInProcessHost(appcstandin::IInProcessHost* host);
using AppcStandInSetInProcessHostProc = decltype(&AppcStandInSetInProcessHost);
}
