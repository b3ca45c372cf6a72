// Connecting to the test host: the package bound once, also for a second process; the failures
// of a connect and of a broken link, each with its code and text, and nothing left behind.
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/DrdaHostFixture.h"

namespace drdahost {
namespace {

class HostConnectTest : public CDrdaHostTest {};

// The exit code of a child that connects, reads a row and disconnects.
int ChildConnectsAndQueries(CDrdaBinding& drda, const std::string& rdb, const std::string& location,
                            const testhost::HostUser& user) {
  std::int32_t h = -1;
  if (drda.Connect(1, "", rdb.c_str(), location.c_str(), "QPCSUPP", "QTDSQL400", "QIWS", "QELPACKG0",
                   user.name.c_str(), user.password.c_str(), &h, 37, 0, 32767, 1) != 0)
    return 10;
  std::int16_t section = 0, count = 0;
  if (drda.PrepareSelect(h, "SELECT CUSNUM FROM QIWS.QCUSTCDT", &section, &count) != 0 || count != 1) return 11;
  if (drda.Select(h, section) != 0) return 12;
  char* row = nullptr;
  std::uint16_t* ends = nullptr;
  if (drda.Fetch(h, section, &row, &ends) != 0 || ends[1] != 6) return 13;
  if (drda.Close(h, section, 1) != 0) return 14;
  if (drda.Disconnect(h) != 0) return 15;
  return 0;
}

TEST_F(HostConnectTest, PackageIsBoundOnceAndKeptForTheNextProcess) {
  std::int32_t h = ConnectOrFail();
  ASSERT_NE(h, -1);
  EXPECT_EQ(CountCommands("BGNBND"), 1);
  EXPECT_EQ(CountCommands("ENDBND"), 1);
  // The bind ended with the grant to everybody.
  auto first = Conversations();
  ASSERT_EQ(first.size(), 1u);
  bool granted = false;
  for (const auto& r : first[0].requests)
    if (r.name == "EXCSQLIMM" && r.statement == "GRANT EXECUTE ON PACKAGE QIWS.QELPACKG0 TO PUBLIC" && r.sqlcode == 0)
      granted = true;
  EXPECT_TRUE(granted);
  // The bind granted the package to everybody: OTHER runs it without binding.
  {
    std::lock_guard lock(Host().Database().Mutex());
    const testhost::HostPackage* p = Host().Database().FindPackage("QIWS", "QELPACKG0");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->owner, "TESTUSER");
    EXPECT_TRUE(Host().Database().EffectiveAuthority(testhost::ObjectType::Package, "QIWS", "QELPACKG0", "OTHER").read);
  }
  ASSERT_EQ(Drda().Disconnect(h), 0);
  handles_.clear();

  // A second process connects to the same host: the probe finds the package.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(ChildConnectsAndQueries(Drda(), RdbName(), SystemName(), User()));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // OTHER, in this process, too.
  ConnectArgs other;
  other.userId = User(1).name;
  other.password = User(1).password;
  ASSERT_NE(ConnectOrFail(other), -1);
  ASSERT_TRUE(Host().Log().WaitFor([](const auto& log) { return log.size() >= 3 && log[1].ended; },
                                   std::chrono::seconds(10)));
  auto log = Conversations();
  ASSERT_EQ(log.size(), 3u);
  for (std::size_t i = 1; i < log.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(log[i].outcome, "allocated");
    for (const auto& r : log[i].requests) EXPECT_NE(r.name, "BGNBND");
  }
  EXPECT_EQ(log[2].user, "OTHER");
  EXPECT_EQ(CountCommands("BGNBND"), 1);
}

TEST_F(HostConnectTest, EqualConnectsShareOneConversation) {
  std::int32_t a = ConnectOrFail();
  std::int32_t b = ConnectOrFail();
  EXPECT_EQ(a, b);
  EXPECT_EQ(Conversations().size(), 1u);
  EXPECT_EQ(Drda().Disconnect(a), 0);
  handles_.pop_back();
  // The remaining use still works; the last disconnect ends the conversation.
  Result r = Query(b, "SELECT COUNT(*) FROM QIWS.QCUSTCDT");
  EXPECT_EQ(r.rows, (std::vector<Row>{{"12"}}));
  EXPECT_EQ(Drda().Disconnect(b), 0);
  handles_.clear();
  EXPECT_TRUE(Host().Log().WaitFor([](const auto& log) { return log.size() == 1 && log[0].ended; },
                                   std::chrono::seconds(10)));
}

struct FailureCase {
  const char* what;
  std::int32_t kind;
  std::uint16_t code;
  const char* text;
  bool reachesHost;  // the host sees a conversation for the attempt
};

class HostConnectFailureTest : public CDrdaHostTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HostConnectFailureTest, EndsWithItsCodeAndTextAndLeavesNothingRegistered) {
  const FailureCase& k = GetParam();
  ConnectArgs a;
  a.kind = k.kind;
  std::string what = k.what;
  if (what == "wrong password") a.password = "WRONG";
  if (what == "unknown RDB name") a.rdbName = "NOSUCHRDB";
  if (what == "unknown host system") a.location = "NOSUCHSYS";
  if (what == "dropped link") Host().Faults().Add({testhost::FaultAction::DropLink, 0, 1, {}, false});
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    std::int32_t h = -1;
    EXPECT_EQ(Connect(&h, a), k.code);
    EXPECT_EQ(LastError(), k.text);
    // The failed handle is not registered: disconnecting it answers as for an unknown handle.
    EXPECT_EQ(Drda().Disconnect(h), 0);
    EXPECT_EQ(LastError(), "DRDA API Call Return OK");
    std::int16_t section = 0;
    EXPECT_EQ(Drda().PrepareSelect(h, "SELECT * FROM QIWS.QCUSTCDT", &section, nullptr), drdalib::kUnknownHandle);
  }
  // Each attempt was a conversation of its own.
  if (k.reachesHost) {
    EXPECT_TRUE(Host().Log().WaitFor([](const auto& log) { return log.size() == 2 && log[0].ended && log[1].ended; },
                                     std::chrono::seconds(10)));
  } else {
    EXPECT_TRUE(Conversations().empty());
  }
  // With the cause gone the same connect works.
  Host().Faults().Clear();
  ConnectArgs good;
  good.kind = k.kind;
  std::int32_t h = ConnectOrFail(good);
  ASSERT_NE(h, -1);
  EXPECT_EQ(Query(h, "SELECT COUNT(*) FROM QIWS.QCUSTCDT").rows, (std::vector<Row>{{"12"}}));
}

const char kConnectError[] = "\r\n(259) DRDA Connect Error";
const char kAllocateError[] = "\r\n(258) DRDA Conversation Allocate Error";

std::vector<FailureCase> FailureCases() {
  std::vector<FailureCase> cases;
  for (std::int32_t kind : {1, 2, 3, 4}) {
    cases.push_back({"wrong password", kind, drdalib::kConnectFailed, nullptr, true});
    cases.push_back({"unknown RDB name", kind, drdalib::kConnectFailed, nullptr, true});
    cases.push_back({"unknown host system", kind, drdalib::kAllocateFailed, nullptr, false});
    cases.push_back({"dropped link", kind, drdalib::kConnectFailed, nullptr, true});
  }
  static std::vector<std::string> texts;
  texts.reserve(cases.size());
  for (auto& c : cases) {
    std::string w = c.what;
    if (w == "wrong password") texts.push_back(std::string("User ID or Password Invalid") + kConnectError);
    else if (w == "unknown RDB name") texts.push_back(std::string("Connection error : check Relational DB Name") + kConnectError);
    else if (w == "unknown host system") texts.push_back(std::string("Connection error") + kAllocateError);
    else texts.push_back(std::string("Connection error") + kConnectError);
    c.text = texts.back().c_str();
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Failures, HostConnectFailureTest, ::testing::ValuesIn(FailureCases()), [](const auto& info) {
  std::string name = info.param.what;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name + "_kind" + std::to_string(info.param.kind);
});

class HostBrokenLinkTest : public CDrdaHostTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(HostBrokenLinkTest, DroppedDuringFetchFailsTheFetchAndFreesTheConnection) {
  ConnectArgs a;
  a.kind = GetParam();
  a.blockSize = 512;
  std::int32_t h = ConnectOrFail(a);
  ASSERT_NE(h, -1);
  std::int16_t section = 0, count = 0;
  ASSERT_EQ(Drda().PrepareSelect(h, "SELECT * FROM QIWS.QCUSTCDT", &section, &count), 0) << LastError();
  ASSERT_EQ(Drda().Select(h, section), 0) << LastError();
  Host().Faults().Add({testhost::FaultAction::DropLink, ddm::CNTQRY, 0, {}, true});
  char* row = nullptr;
  std::uint16_t* ends = nullptr;
  std::uint16_t rc;
  int rows = 0;
  while ((rc = Drda().Fetch(h, section, &row, &ends)) == 0) ++rows;
  EXPECT_LT(rows, 12);
  EXPECT_EQ(rc, drdalib::kFetchFailed);
  EXPECT_EQ(LastError(), "\r\n(267) DRDA Fetch Error");
  // The connection is gone for good: the disconnect frees it, and an equal connect opens a
  // new conversation rather than sharing the dead one.
  EXPECT_EQ(Drda().Disconnect(h), 0) << LastError();
  handles_.clear();
  std::int32_t again = ConnectOrFail(a);
  ASSERT_NE(again, -1);
  EXPECT_NE(again, h);
  EXPECT_EQ(Query(again, "SELECT COUNT(*) FROM QIWS.QCUSTCDT").rows, (std::vector<Row>{{"12"}}));
  EXPECT_EQ(Conversations().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostBrokenLinkTest, ::testing::Values(1, 2, 3, 4));

struct LevelCase {
  const char* productId;
  std::uint16_t code;  // of DRDA_OSVersion
  std::int16_t level;  // written when the code is 0
  bool keyFields;      // the host has the current release's QADBKATR
};

class HostLevelTest : public CDrdaHostTest, public ::testing::WithParamInterface<LevelCase> {
 protected:
  testhost::HostConfig MakeConfig() override {
    testhost::HostConfig c = CDrdaHostTest::MakeConfig();
    c.productId = GetParam().productId;
    return c;
  }
};

// The product id the host reports at connect tells its level, and its catalog files are those
// of that release, over DRDA as over the transfer service.
TEST_P(HostLevelTest, TheProductIdTellsTheLevelAndTheCatalogFiles) {
  const LevelCase& k = GetParam();
  std::int32_t h = ConnectOrFail();
  ASSERT_NE(h, -1);
  std::int16_t level = -1;
  EXPECT_EQ(Drda().OSVersion(SystemName().c_str(), &level), k.code);
  EXPECT_EQ(level, k.code == 0 ? k.level : -1);
  EXPECT_EQ(
      Query(h, "SELECT DBXFIL, DBXIDV FROM QSYS.QADBXDIC WHERE DBXNKF > 0 AND DBXLIB = 'QIWS' ORDER BY DBXFIL").rows,
      (std::vector<Row>{
          {"ALLTYPES  ", "1"}, {"CUSTORD   ", "2"}, {"CUSTORDDAT", "3"}, {"CUSTORDNUM", "4"}, {"QCUSTCDT  ", "5"}}));
  if (k.keyFields) {
    EXPECT_EQ(Query(h, "SELECT COUNT(*) FROM QSYS.QADBKATR WHERE DBKLIB = 'QIWS'").rows, (std::vector<Row>{{"6"}}));
  } else {
    std::int16_t section = 0, count = 0;
    EXPECT_NE(Drda().PrepareSelect(h, "SELECT COUNT(*) FROM QSYS.QADBKATR", &section, &count), 0);
    EXPECT_NE(Drda().PrepareSelect(h, "SELECT DBXUNQ FROM QSYS.QADBXDIC", &section, &count), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(ProductIds, HostLevelTest,
                         ::testing::Values(LevelCase{"QSQ03010", 0, 4, true}, LevelCase{"QSQ03005", 0, 3, false},
                                           LevelCase{"QSQ02010", 0, 0, false}, LevelCase{"QSQ04020", 510, 0, true}),
                         [](const auto& info) { return std::string(info.param.productId); });

}  // namespace
}  // namespace drdahost
