// One test host: a DB2/400 stand-in that serves DRDA and the transfer service over the
// conversation transport on a loopback port. The command dvtesthost runs one until it is
// stopped; tests run one in-process (TestHostFixture.h).
//
//   testhost::HostConfig config;               // system and RDB name, product id, CCSID, users
//   config.users = {{"TESTUSER", "TESTPWD"}};
//   testhost::CTestHost host(config);          // opens storage, creates the sample library
//   host.Start();                              // 127.0.0.1, config.port or an ephemeral port
//   host.RegisterInAppcIni();                  // APPC.INI [Systems] TESTHOST=127.0.0.1:port
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "testhost/drda/DrdaServer.h"
#include "testhost/host/Faults.h"
#include "testhost/host/HostConfig.h"
#include "testhost/host/RequestLog.h"
#include "testhost/store/HostDatabase.h"
#include "testhost/transfer/TransferProgram.h"
#include "testhost/wire/Listener.h"

namespace testhost {

class CTestHost {
 public:
  // Throws std::invalid_argument for a bad configuration, std::runtime_error when storage
  // cannot be opened.
  explicit CTestHost(HostConfig config);
  ~CTestHost();
  CTestHost(const CTestHost&) = delete;
  CTestHost& operator=(const CTestHost&) = delete;

  // Starts serving; answers the port. Throws std::runtime_error when the port is taken.
  std::uint16_t Start();
  void Stop();

  std::uint16_t Port() const { return listener_.Port(); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(Port()); }
  // The APPC.INI [Systems] line a client needs: "TESTHOST=127.0.0.1:40123".
  std::string AppcIniLine() const { return config_.systemName + "=" + Address(); }
  // Writes or removes this host's entry in APPC.INI of the Windows directory.
  bool RegisterInAppcIni() const;
  bool UnregisterFromAppcIni() const;

  const HostConfig& Config() const { return config_; }
  // Hold Database().Mutex() while using the database of a started host.
  CHostDatabase& Database() { return *db_; }
  CFaultPlan& Faults() { return faults_; }
  CRequestLog& Log() { return log_; }
  // The transfer service (its sessions' formats).
  transfer::CTransferService& Transfer() { return transfer_->Service(); }
  // Other transaction programs register here, beside DRDA, before Start.
  wire::CHostListener& Listener() { return listener_; }

 private:
  HostConfig config_;
  std::unique_ptr<CHostDatabase> db_;
  CFaultPlan faults_;
  CRequestLog log_;
  std::unique_ptr<HostServices> services_;
  std::shared_ptr<transfer::CTransferProgram> transfer_;
  wire::CHostListener listener_;
  bool started_ = false;
};

}  // namespace testhost
