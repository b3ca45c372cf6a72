// The driver against a test host in the test process: the host on a loopback port, registered
// in the APPC.INI of the test's Windows directory, and a private unixODBC configuration with a
// data source of the driver that names it. The CCSID is the same everywhere: the host's data,
// the APPC stand-ins' tables and the data source's CodePage.
//
// Programs started by the test (isql, python, the C client) inherit the configuration, and the
// built driver, found in build/dist beside the DRDA library and the stand-ins, reaches the
// host from their process.
#pragma once

#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/AppcProviders.h"
#include "common/Names.h"
#include "platform/Profile.h"
#include "testhost/TestHostFixture.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/TestEnvironment.h"

namespace testsupport {

class CDriverHostFixture : public testhost::CTestHostFixture {
 public:
  static constexpr const char* kDataSource = "HOSTDSN";
  static constexpr std::uint16_t kCcsid = 37;

 protected:
  testhost::HostConfig MakeConfig() override {
    testhost::HostConfig c = DefaultConfig();
    c.ccsid = kCcsid;
    return c;
  }

  void SetUp() override {
    CTestHostFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(platform::WriteProfileString(names::kAppcConfigIni, names::kAppcOptionsSection, appc::kOptHostCcsid,
                                             std::to_string(kCcsid)));
    // Libraries that the driver code of the test process loads by name come from the build.
    ::setenv("DVODBC_LIBDIR", DistDirectory().c_str(), 1);
    config_ = std::make_unique<COdbcConfig>();
    AddDataSource(kDataSource);
  }

  // The keys of a data source for this host; extra keys are added or replace these.
  std::map<std::string, std::string> DataSourceKeys(const std::map<std::string, std::string>& extra = {}) const {
    std::map<std::string, std::string> keys = {
        {"Description", "the test host"},     {"Server", SystemName()}, {"RDBName", RdbName()}, {"Database", "QIWS"},
        {"CodePage", std::to_string(kCcsid)}, {"SDK", "0 - No SDK"},
    };
    for (const auto& [k, v] : extra) keys[k] = v;
    return keys;
  }
  void AddDataSource(const std::string& name, const std::map<std::string, std::string>& extra = {}) {
    config_->AddDataSource(name, DataSourceKeys(extra));
    ForgetInstallerCache();
  }

  // The installer of this process keeps what it read for a while; a write through it forgets
  // that, so files changed behind its back are read again.
  static void ForgetInstallerCache() {
    std::string scratch = (TestDirectory() / "installer-scratch.ini").string();
    SQLWritePrivateProfileString("scratch", nullptr, nullptr, scratch.c_str());
  }

  // The DDM commands of that name the host received, over all conversations.
  int CountCommands(const std::string& name) {
    int n = 0;
    for (const auto& c : Host().Log().Conversations())
      for (const auto& r : c.requests) n += r.name == name;
    return n;
  }

  const COdbcConfig& Config() const { return *config_; }

  // The ODBC 3 client at clientPath (tests/odbc/Odbc3Client.c) running commands on one statement
  // of the data source as the host's user; what it printed.
  std::string RunExecuteClient(const std::string& clientPath, const std::vector<std::string>& commands) {
    std::vector<std::string> arguments = {clientPath, "--execute", kDataSource, User().name, User().password};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    ProgramResult r = RunProgram(arguments);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  // The lines of a program's output that begin with prefix, without it.
  static std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
  }

 private:
  std::unique_ptr<COdbcConfig> config_;
};

}  // namespace testsupport
