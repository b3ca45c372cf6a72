// The transfer requests of the engine, as the tests' transfer library notes them: a listing
// opened with the connection's keys and identity and finished with codes 4 and 7, the provider
// kind of the router kind, and the session's end when an environment goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/engine/tests/TransferEngineFixture.h"

namespace {

using HostListsTest = enginetest::CTransferEngineTest;

TEST_F(HostListsTest, ListDatabasesGivesTheHeadsOfTheHostsRecords) {
  xfer_->AddText("QGPL      General purpose library");
  xfer_->AddText("QIWS   ");
  xfer_->AddText(" LEADING  X  ");
  std::string list = "untouched";
  engine_.ListDatabases(connection_, "DATABASE=", list);
  EXPECT_EQ(list, "DATABASE={QGPL,QIWS, LEADING  X}");
  EXPECT_EQ(xfer_->Calls(), (std::vector<std::string>{Request(1, "EXTRACT TABLES ", 32767, "-1"),
                                                      Request(4, "", 0, "4711"), Request(7, "", 0, "4711")}));
  EXPECT_FALSE(xfer_->IsOpen());

  // A request the host refuses gives the empty list.
  xfer_->SetOpenResult(4);
  engine_.ListDatabases(connection_, "DATABASE=", list);
  EXPECT_EQ(list, "DATABASE={}");
  EXPECT_EQ(xfer_->Calls().size(), 4u);
}

TEST_F(HostListsTest, TheTransferLibraryGetsTheProviderKindOfTheRouterKind) {
  CHostLibraries& libraries = engine_.HostLibraries();
  const std::pair<std::uint16_t, int> kinds[] = {{0, 2}, {1, 1}, {2, 1}, {3, 4}, {4, 3}, {5, 0}, {7, 0}};
  for (auto [routerKind, providerKind] : kinds) {
    std::int32_t handle = 9;
    ASSERT_EQ(libraries.KtfRequest(routerKind, "", "", "", "", xferlib::kFinish, "", 0, 0, &handle), 0);
    EXPECT_EQ(xfer_->Calls().back(), "4|" + std::to_string(providerKind) + "||||||0|0|9") << routerKind;
  }
  // The environment's end of the session, now that the library is loaded.
  enginetest::CFakeEnvironment environment;
  engine_.DestroyEnvironmentData(engine_.CreateEnvironmentData(environment));
  EXPECT_EQ(xfer_->Calls().back(), "5|2||||||0|0|-1");
}

}  // namespace
