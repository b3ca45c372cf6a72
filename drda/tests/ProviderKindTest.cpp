// The same connect, query and disconnect over each provider kind.
#include <gtest/gtest.h>

#include "common/Names.h"
#include "drda/tests/support/LibraryFixture.h"
#include "platform/Profile.h"
#include "tests/support/Ebcdic037.h"

namespace drdatest {
namespace {

// Runs against the scripted host of the library fixture; the parameter is the provider kind passed
// to Connect.
class ProviderKindTest : public CLibraryTest, public ::testing::WithParamInterface<int> {
 protected:
  // Drives a whole session through the library's calls. An ASSERT in here leaves only this helper,
  // so the caller has to check the host's records before it indexes them.
  void RunQuery(std::int32_t kind) {
    model.columns = {CColumnSpec{452, 3, 0, 0, "C", ""}, CColumnSpec{497, 4, 0, 0, "N", ""}};
    // A row seen by the caller has 3 characters, 1 null indicator and 4 integer bytes, hence the
    // end offset 8 checked below. The SQLCA prefix is not part of it.
    for (int i = 0; i < 300; ++i) model.rows = model.rows + RowSqlcaPrefix() + CharValue("ABC", 3) + Present(IntValue(i));
    // 300 rows of 8 bytes are at least 2400 bytes, so they cannot fit in one block of 700 and
    // fetching has to cross block borders.
    model.blockBytes = 700;
    CConnectArgs a;
    a.kind = kind;
    std::int32_t h = -1;
    ASSERT_EQ(Connect(&h, a), 0) << Drda().LastError();
    std::int16_t section = 0;
    ASSERT_EQ(Drda().PrepareSelect(h, "SELECT C, N FROM T", &section, nullptr), 0) << Drda().LastError();
    ASSERT_EQ(Drda().Select(h, section), 0) << Drda().LastError();
    char* row = nullptr;
    std::uint16_t* ends = nullptr;
    int n = 0;
    std::uint16_t rc;
    while ((rc = Drda().Fetch(h, section, &row, &ends)) == 0) {
      // Zeroed and one byte longer than the column, so the three converted characters stay
      // terminated.
      char text[4] = {};
      Drda().EbcdicToAnsi(h, text, row, 3);
      EXPECT_STREQ(text, "ABC");
      EXPECT_EQ(ends[2], 8);
      // The integer is big-endian, so byte 7 is its lowest; it wraps with the mask, and row 256
      // shows 0.
      EXPECT_EQ(static_cast<std::uint8_t>(row[7]), n & 0xFF);
      ++n;
    }
    // The loop ends on whatever is not 0; checking for 511 tells the end of data from an error.
    EXPECT_EQ(rc, 511);
    EXPECT_EQ(n, 300);
    EXPECT_EQ(Drda().Close(h, section, 1), 0);
    // The test disconnects the handle itself, so it is taken off the fixture's list first.
    handles.clear();
    EXPECT_EQ(Drda().Disconnect(h), 0) << Drda().LastError();
    EXPECT_EQ(host.deallocations, 1);
  }
};

TEST_P(ProviderKindTest, ConnectQueryDisconnect) {
  // Read before the query, because the connect itself may load the router and change the answer.
  const bool routerFirst = routerLoaded;
  RunQuery(GetParam());
  ASSERT_EQ(host.allocations.size(), 1u);
  const auto& alloc = host.allocations[0];
  if (GetParam() == 2) {
    // WinAPPC carries the sign-on in EBCDIC.
    EXPECT_EQ(alloc.encoding, appcwire::TextEncoding::Ebcdic);
    EXPECT_EQ(std::vector<std::uint8_t>(alloc.userId.begin(), alloc.userId.end()), E("USER1"));
    EXPECT_EQ(std::vector<std::uint8_t>(alloc.mode.begin(), alloc.mode.end()), E("QPCSUPP"));
  } else {
    EXPECT_EQ(alloc.encoding, appcwire::TextEncoding::Ascii);
    // Kind 3 shows up as 3 only if the router was not loaded before; otherwise it shares that
    // library and reports 1, as kinds 1 and 4 do.
    EXPECT_EQ(alloc.providerKind, GetParam() == 3 && !routerFirst ? 3 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProviderKindTest, ::testing::Values(1, 2, 3, 4));

// Tests that choose their own kind need a fixture without a parameter, since GetParam has no value
// outside TEST_P.
class ProviderTest : public CLibraryTest {};

TEST_F(ProviderTest, WinAppcWithoutSessionWindowDeallocatesDirectly) {
  // Written before Connect so that the setting is in place when the provider is first used.
  platform::WriteProfileString(names::kAppcConfigIni, "Options", "LuAliasWindow", "0");
  CConnectArgs a;
  a.kind = 2;
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h, a), 0);
  handles.clear();
  EXPECT_EQ(Drda().Disconnect(h), 0);
  EXPECT_EQ(host.deallocations, 1);
}

TEST_F(ProviderTest, WinAppcRefusesFieldsTooLongForItsBlock) {
  CConnectArgs a;
  a.kind = 2;
  // Twelve characters are too many for the sign-on field. The connect must fail with 258 before
  // the host sees an allocation, not send a shortened password.
  a.password = "PASSWORD1234";
  std::int32_t h = -1;
  EXPECT_EQ(Connect(&h, a), 258);
  EXPECT_TRUE(host.allocations.empty());
}

TEST_F(ProviderTest, KindThreeUsesTheLibraryLoadedForKindOne) {
  std::int32_t h1 = -1, h3 = -1;
  CConnectArgs a;
  ASSERT_EQ(Connect(&h1, a), 0);
  a.kind = 3;
  ASSERT_EQ(Connect(&h3, a), 0);
  ASSERT_EQ(host.allocations.size(), 2u);
  // The host sees kind 1 although the caller asked for 3, because the library was already loaded
  // by the first connect.
  EXPECT_EQ(host.allocations[1].providerKind, 1);
}

TEST_F(ProviderTest, RouterNotInstalledReloadsAndRetriesOnce) {
  // One scripted refusal: the first allocation fails, the second succeeds, which makes two in
  // total.
  host.allocateReplies = {appcwire::codes::kRouterNotInstalled};
  std::int32_t h = -1;
  EXPECT_EQ(Connect(&h), 0);
  EXPECT_EQ(host.allocations.size(), 2u);
  handles.clear();
  Drda().Disconnect(h);
  // Cleared so that the count below covers the second connect alone.
  host.allocations.clear();
  // Two refusals use up the single retry, so the connect fails with 258 and no third allocation is
  // made.
  host.allocateReplies = {appcwire::codes::kRouterNotInstalled, appcwire::codes::kRouterNotInstalled};
  EXPECT_EQ(Connect(&h), 258);
  EXPECT_EQ(host.allocations.size(), 2u);
}

TEST_F(ProviderTest, ReceiveAndWaitBranchWhenTheStateIsNotReported) {
  platform::WriteProfileString(names::kAppcConfigIni, "Options", "ReportInvalidState", "1");
  model.columns = {CColumnSpec{452, 2, 0, 0, "C", ""}};
  for (int i = 0; i < 50; ++i) model.rows = model.rows + RowSqlcaPrefix() + CharValue("Z", 2);
  // Fifty values of two bytes exceed 64 bytes, so the rows need more than one block and the
  // receive branch is taken repeatedly.
  model.blockBytes = 64;
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0);
  std::int16_t section = 0;
  ASSERT_EQ(Drda().PrepareSelect(h, "SELECT C FROM T", &section, nullptr), 0);
  ASSERT_EQ(Drda().Select(h, section), 0);
  int n = 0;
  char* row = nullptr;
  while (Drda().Fetch(h, section, &row, nullptr) == 0) ++n;
  EXPECT_EQ(n, 50);
}

TEST_F(ProviderTest, TurnDeliveredWithTheLastRecord) {
  platform::WriteProfileString(names::kAppcConfigIni, "Options", "CombineSendWithLastRecord", "1");
  // Both ways of reading a receive's result are covered. The statement after the connect can be
  // sent only if the turn was noticed along with the data.
  for (std::int32_t kind : {1, 2}) {
    CConnectArgs a;
    a.kind = kind;
    std::int32_t h = -1;
    ASSERT_EQ(Connect(&h, a), 0) << kind;
    std::int32_t rows = 0;
    EXPECT_EQ(Drda().ExecDirect(h, "SET A", 0, &rows), 0);
  }
}

}  // namespace
}  // namespace drdatest
