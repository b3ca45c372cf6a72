// The engine with the tests' transfer library beside the test program (dv_place_fake_transfer_
// library), a connection to the data source TEST whose engine data is made from its keys, and a
// statement of it.
#pragma once

#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "driver/engine/HostEngine.h"
#include "driver/engine/tests/FakeHandleViews.h"
#include "tests/support/FakeTransfer.h"
#include "platform/Directories.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/TestEnvironment.h"

namespace enginetest {

class CTransferEngineTest : public testing::Test {
 protected:
  static constexpr int kCodePage = 37;

  void SetUp() override {
    ::unsetenv("DVODBC_LIBDIR");
    static int anchor;
    xfer_ = std::make_unique<CFakeTransfer>(platform::ModuleDirectory(&anchor) / "libvqxfer32.so");
    DataSource("TEST", {{"CodePage", std::to_string(kCodePage)}});
    connection_.MakeData(engine_);
  }

  void DataSource(const std::string& name, const std::map<std::string, std::string>& keys = {}) {
    config_.AddDataSource(name, keys);
    // The installer keeps what it read for a while; a write through it forgets that.
    std::string scratch = (testsupport::TestDirectory() / "installer-scratch.ini").string();
    SQLWritePrivateProfileString("scratch", nullptr, nullptr, scratch.c_str());
  }

  // A request as the library notes it, for the connection's identity.
  std::string Request(int code, const std::string& text, int bufferLength, const std::string& handle) const {
    return std::to_string(code) + "|1||" + connection_.server + "|" + connection_.userId + "|" + connection_.password +
           "|" + text + "|" + std::to_string(kCodePage) + "|" + std::to_string(bufferLength) + "|" + handle;
  }

  testsupport::COdbcConfig config_;
  CFakeServices services_;
  CHostEngine engine_{services_};
  std::unique_ptr<CFakeTransfer> xfer_;
  CFakeConnection connection_;
  CFakeStatement statement_{engine_, connection_};
};

}  // namespace enginetest
