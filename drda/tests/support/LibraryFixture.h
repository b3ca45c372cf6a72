// A test with the DRDA library loaded by name and the scripted host behind every stand-in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ScriptedHost.h"

namespace drdatest {

struct CConnectArgs {
  std::int32_t kind = 1;
  std::string luAlias;
  std::string rdbName = "RDB1";
  std::string location = "S1";
  std::string collection = "QIWS";
  std::string package = "QELPACKG0";
  std::string userId = "USER1";
  std::string password = "SECRET";
  std::uint16_t ccsid = 37;
  std::int32_t isolation = 0;
  std::uint16_t blockSize = 32767;
};

class CLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHost(&host, options);
    host.script = [this](const CRequest& r) { return model.Answer(r); };
  }
  void TearDown() override {
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) Drda().Disconnect(*it);
    InstallHost(nullptr);
  }
  static CDrdaBinding& Drda() { return CDrdaBinding::Get(); }

  std::uint16_t Connect(std::int32_t* handle, const CConnectArgs& a = {}) {
    std::uint16_t rc = Drda().Connect(a.kind, a.luAlias.c_str(), a.rdbName.c_str(), a.location.c_str(), "QPCSUPP",
                                      "QTDSQL400", a.collection.c_str(), a.package.c_str(), a.userId.c_str(),
                                      a.password.c_str(), handle, a.ccsid, a.isolation, a.blockSize, 1);
    if (rc == 0) handles.push_back(*handle);
    if (rc == 0 && (a.kind == 1 || a.kind == 4)) routerLoaded = true;
    return rc;
  }
  // Requests whose first DSS carries the command, counted.
  int CountRequests(std::uint16_t codePoint) const {
    int n = 0;
    for (const auto& r : host.requests)
      if (r.Has(codePoint)) ++n;
    return n;
  }

  std::vector<std::pair<std::string, std::string>> options;
  CScriptedHost host;
  CHostModel model;
  std::vector<std::int32_t> handles;
  // Whether this process has connected through kind 1 or 4: the library then serves kind 3 with
  // the router's library too.
  static inline bool routerLoaded = false;
};

}  // namespace drdatest
