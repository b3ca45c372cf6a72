// The TCP transport: each request is one conversation (common/AppcWire.h frames carrying the
// messages of common/TransferWire.h) to the host that APPC.INI [Systems] names for the server,
// loopback only unless [Options] AllowNonLoopback says otherwise, as for the APPC stand-ins.
#pragma once

#include "outside/vqxfer32/TransferTransport.h"

namespace vqxfer {

class CTcpTransport final : public ITransferTransport {
 public:
  OpenResult Open(const SignOn& who, std::string_view text, std::uint16_t codePage,
                  std::uint16_t bufferLength) override;
};

}  // namespace vqxfer
