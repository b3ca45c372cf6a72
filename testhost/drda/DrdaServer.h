// The DRDA application server of the test host: the transaction program X'07F6C4C2'. It runs
// one session per conversation: exchange of server attributes (EXCSAT), access to the
// relational database (ACCRDB), package binding (BGNBND, BNDSQLSTT, ENDBND), dynamic SQL in the
// sections of bound packages (PRPSQLSTT, OPNQRY, CNTQRY, CLSQRY, EXCSQLSTT, EXCSQLIMM) and the
// end of units of work (RDBCMM, RDBRLLBCK), with the standard DDM reply messages and SQLCAs.
#pragma once

#include <memory>
#include <vector>

#include "testhost/host/Faults.h"
#include "testhost/host/HostConfig.h"
#include "testhost/host/RequestLog.h"
#include "testhost/store/HostDatabase.h"
#include "testhost/wire/Listener.h"

namespace testhost {

// What every session of one host shares. uowOwner is guarded by the database's mutex: the
// conversation that holds the open unit of work, or 0.
struct HostServices {
  const HostConfig& config;
  CHostDatabase& db;
  CFaultPlan& faults;
  CRequestLog& log;
  int uowOwner = 0;
};

// The DRDA transaction program name.
inline const std::vector<std::uint8_t> kDrdaProgramName = {0x07, 0xF6, 0xC4, 0xC2};

class CDrdaProgram : public wire::CTransactionProgram {
 public:
  explicit CDrdaProgram(HostServices& host) : host_(host) {}
  void Serve(wire::CConversation& conversation, const wire::SignOn& signOn) override;

 private:
  HostServices& host_;
};

}  // namespace testhost
