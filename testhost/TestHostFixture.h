// A GoogleTest fixture that runs a test host in the test process: on an ephemeral loopback
// port, with in-memory storage and the sample library, registered in the test process's
// APPC.INI so that the APPC stand-ins reach it by its system name.
//
//   class MyTest : public testhost::CTestHostFixture {};
//   TEST_F(MyTest, Connects) {
//     // Host().Port(), SystemName(), RdbName(), User().name, User().password ...
//   }
//
// A test that needs another configuration overrides MakeConfig().
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "testhost/TestHost.h"

namespace testhost {

class CTestHostFixture : public ::testing::Test {
 public:
  // Two users: TESTUSER (owns the sample library) and OTHER (public authorities, and grants of
  // its own on the sample library's order files).
  static HostConfig DefaultConfig() {
    HostConfig c;
    c.systemName = "TESTHOST";
    c.rdbName = "TESTRDB";
    c.users = {{"TESTUSER", "TESTPWD"}, {"OTHER", "OTHERPWD"}};
    c.databasePath = ":memory:";
    c.port = 0;
    return c;
  }

 protected:
  virtual HostConfig MakeConfig() { return DefaultConfig(); }

  void SetUp() override {
    host_ = std::make_unique<CTestHost>(MakeConfig());
    host_->Start();
    ASSERT_TRUE(host_->RegisterInAppcIni()) << "cannot write APPC.INI";
  }
  void TearDown() override {
    if (!host_) return;
    host_->Stop();
    host_->UnregisterFromAppcIni();
    host_.reset();
  }

  CTestHost& Host() { return *host_; }
  std::uint16_t Port() const { return host_->Port(); }
  const std::string& SystemName() const { return host_->Config().systemName; }
  const std::string& RdbName() const { return host_->Config().rdbName; }
  const HostUser& User(std::size_t i = 0) const { return host_->Config().users.at(i); }

 private:
  std::unique_ptr<CTestHost> host_;
};

}  // namespace testhost
