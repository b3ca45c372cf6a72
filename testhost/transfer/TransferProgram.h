// The transfer service's transaction program (common/TransferWire.h's kTransferProgramName):
// one request per conversation, its answer sent in batches of the OPEN's buffer length, every
// request noted in the host's request log (program "TRANSFER", the request's text and result).
#pragma once

#include "testhost/drda/DrdaServer.h"
#include "testhost/transfer/TransferService.h"
#include "testhost/wire/Listener.h"

namespace testhost::transfer {

class CTransferProgram : public wire::CTransactionProgram {
 public:
  explicit CTransferProgram(HostServices& host) : host_(host), service_(host.config, host.db) {}
  void Serve(wire::CConversation& conversation, const wire::SignOn& signOn) override;
  CTransferService& Service() { return service_; }

 private:
  HostServices& host_;
  CTransferService service_;
};

}  // namespace testhost::transfer
