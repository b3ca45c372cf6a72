/*
 * Assembles a host from its configuration, database, services and listener, and controls when it
 * serves. The constructor opens storage and registers both programs, but clients are served from
 * Start on. RegisterInAppcIni publishes the listener's port, so it belongs after Start.
 */
#include "testhost/TestHost.h"

#include "common/Names.h"
#include "common/TransferWire.h"
#include "platform/Profile.h"
#include "testhost/store/SampleLibrary.h"

namespace testhost {

// The comma expression validates the configuration before it is moved and before the database is
// opened, since config_ is the first member. Without a sampleOwner the first user owns the sample
// library.
CTestHost::CTestHost(HostConfig config)
    : config_((ValidateHostConfig(config), std::move(config))),
      db_(std::make_unique<CHostDatabase>(config_.databasePath, config_.ccsid)),
      listener_(config_, log_, faults_) {
  if (config_.sampleLibrary)
    CreateSampleLibrary(*db_, config_.sampleOwner.empty() ? config_.users.front().name : config_.sampleOwner);
  services_ = std::make_unique<HostServices>(HostServices{config_, *db_, faults_, log_, 0});
  listener_.AddProgram(kDrdaProgramName, "DRDA", std::make_shared<CDrdaProgram>(*services_));
  transfer_ = std::make_shared<transfer::CTransferProgram>(*services_);
  listener_.AddProgram(xferwire::kTransferProgramName, "TRANSFER", transfer_);
}

CTestHost::~CTestHost() { Stop(); }

std::uint16_t CTestHost::Start() {
  std::uint16_t port = listener_.Start(config_.port);
  // Set after the listener has started, so Stop does nothing if that threw.
  started_ = true;
  return port;
}

// May be called again; the destructor relies on this after an explicit Stop.
void CTestHost::Stop() {
  if (!started_) return;
  listener_.Stop();
  started_ = false;
}

bool CTestHost::RegisterInAppcIni() const {
  return platform::WriteProfileString(names::kAppcConfigIni, names::kAppcSystemsSection, config_.systemName, Address());
}

bool CTestHost::UnregisterFromAppcIni() const {
  auto current = platform::ReadProfileString(names::kAppcConfigIni, names::kAppcSystemsSection, config_.systemName);
  if (!current || *current != Address()) return false;  // another host took the name since
  return platform::WriteProfileString(names::kAppcConfigIni, names::kAppcSystemsSection, config_.systemName, std::nullopt);
}

}  // namespace testhost
