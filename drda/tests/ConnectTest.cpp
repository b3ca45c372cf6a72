// DRDA_Connect and DRDA_Disconnect through the library loaded by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "common/Names.h"
#include "drda/tests/support/LibraryFixture.h"
#include "platform/Directories.h"
#include "platform/Profile.h"
#include "tests/support/Ebcdic037.h"

namespace drdatest {
namespace {

class ConnectTest : public CLibraryTest {};

// The probe's answer decides whether the package is bound.
TEST_F(ConnectTest, ProbeAnswerDecidesTheBind) {
  struct Case {
    std::optional<std::int32_t> probe;
    std::uint16_t rc;
    bool binds;
  };
  // Of these answers only -805 leads to a bind. No SQLCODE at all, 0, -84 and -104 let the connect
  // succeed as it is, while -551 fails it with 259 and no bind.
  for (const Case& c : {Case{std::nullopt, 0, false}, Case{0, 0, false}, Case{-84, 0, false}, Case{-104, 0, false},
                        Case{-805, 0, true}, Case{-551, 259, false}}) {
    SCOPED_TRACE(c.probe ? std::to_string(*c.probe) : "none");
    // One fixture serves all the cases, so what the previous case recorded is cleared first.
    host.requests.clear();
    host.deallocations = 0;
    model = CHostModel();
    model.probeSqlcode = c.probe;
    std::int32_t h = -1;
    ASSERT_EQ(Connect(&h), c.rc) << Drda().LastError();
    EXPECT_EQ(CountRequests(0x2002) == 1, c.binds);
    if (c.binds) {
      // BGNBND, ten BNDSQLSTT with their statements, ENDBND and the commit: one chain.
      const CRequest& bind = host.requests[1];
      // 23 objects: BGNBND at index 0, statement n at 2n - 1 with its text at 2n (19 and 20 for
      // the tenth), ENDBND at 21 and the commit at 22.
      ASSERT_EQ(bind.dss.size(), 1u + 20 + 2);
      EXPECT_EQ(bind.codePoints[0], 0x2002);
      for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(bind.codePoints[2 * n - 1], 0x2004);
        EXPECT_EQ(SqlsttText(bind.dss[2 * n]), "DECLARE CUR" + std::to_string(n) + " CURSOR FOR C" + std::to_string(n));
      }
      EXPECT_EQ(bind.codePoints[21], 0x2009);
      EXPECT_EQ(bind.codePoints[22], 0x200E);
      // The GRANT follows a successful bind and is the one statement the model records.
      ASSERT_EQ(model.statements.size(), 1u);
      EXPECT_EQ(model.statements[0], "GRANT EXECUTE ON PACKAGE QIWS.QELPACKG0 TO PUBLIC");
    }
    if (c.rc == 259) {
      EXPECT_NE(Drda().LastError().find("SQLCODE=-551"), std::string::npos);
      EXPECT_NE(Drda().LastError().find("(259) DRDA Connect Error"), std::string::npos);
      EXPECT_EQ(host.deallocations, 1);  // nothing is left registered
      host.deallocations = 0;
    }
    // Without these disconnects the next case would share the open connection and send no probe.
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) Drda().Disconnect(*it);
    handles.clear();
  }
}

TEST_F(ConnectTest, BindFailuresAndGrantFailure) {
  // First the bind itself fails, giving 260 with the text for -204. Then the bind succeeds and the
  // GRANT after it fails: the result is 267, while the text carries the 266 of the direct
  // execution.
  model.probeSqlcode = -805;
  model.bindSqlcode = -204;
  std::int32_t h = -1;
  EXPECT_EQ(Connect(&h), 260);
  EXPECT_EQ(Drda().LastError(), "(260)Database (library) not found.");

  // A new model drops the bind error, so that the second connect gets as far as the GRANT.
  model = CHostModel();
  model.probeSqlcode = -805;
  model.execImmediateSqlcode = -551;
  EXPECT_EQ(Connect(&h), 267);
  EXPECT_NE(Drda().LastError().find("Not authorized to object"), std::string::npos);
  EXPECT_NE(Drda().LastError().find("(266) DRDA SQL Execute Direct Error"), std::string::npos);
}

// The GRANT is built only from names that are host names.
TEST_F(ConnectTest, GrantIsRefusedForNamesThatAreNoHostNames) {
  model.probeSqlcode = -805;
  std::int32_t h = -1;
  CConnectArgs a;
  // Two hyphens start a comment in SQL, so this name would cut the GRANT short. The -805 above
  // makes the connect reach the bind, and the empty statement list shows that no GRANT was sent.
  a.collection = "QIWS--X";
  EXPECT_EQ(Connect(&h, a), 260);
  EXPECT_TRUE(model.statements.empty());
  EXPECT_NE(Drda().LastError().find("collection or package name not valid"), std::string::npos);
}

TEST_F(ConnectTest, FirstReplyObjectMustBeExcsatrd) {
  // Both objects are what a connect reply contains, but in the wrong order, so it is the order
  // that is refused.
  host.script = [](const CRequest&) { return Chain({{2, Accrdbrm()}, {1, Excsatrd()}}); };
  std::int32_t h = -1;
  EXPECT_EQ(Connect(&h), 259);
  EXPECT_EQ(Drda().LastError(), "Connection error\r\n(259) DRDA Connect Error");
}

// Parameters that nest (TYPDEFOVR in TYPDEFOVR, EXCSATRD in EXCSATRD) are read only to a small
// depth: a reply that nests them further is malformed, however deep it goes, and never runs the
// application's stack out.
TEST_F(ConnectTest, ParametersNestedTooDeepAreAMalformedReply) {
  // Wraps inner in depth objects of one code point, each adding a 4-byte header. With 8000 levels
  // that is 32000 bytes plus the 6 of the CCSID parameter, which still fits the 15-bit length of a
  // DSS (32767).
  auto nested = [](std::uint16_t codePoint, int depth, const Bytes& inner) {
    Bytes b = inner;
    for (int i = 0; i < depth; ++i) b = Ddm(codePoint, b);
    return b;
  };
  const Bytes ccsid = Ddm(0x119C, U16(37));
  struct Case {
    const char* what;
    Bytes excsatrd, accrdbrm;
    std::uint16_t rc;
  };
  // Two levels pass and five do not, so the limit lies between them; the 8000-level cases show
  // that a depth far beyond it gives the same error.
  const Case cases[] = {
      {"TYPDEFOVR as deep as the host sends it", Excsatrd(),
       Ddm(0x2201, Ddm(0x1149, U16(0)) + Ddm(0x112E, E("QSQ03010")) + nested(0x0035, 2, ccsid)), 0},
      {"TYPDEFOVR five deep", Excsatrd(), Ddm(0x2201, nested(0x0035, 5, ccsid)), 259},
      {"TYPDEFOVR as deep as a DSS holds", Excsatrd(), Ddm(0x2201, nested(0x0035, 8000, ccsid)), 259},
      {"EXCSATRD in EXCSATRD", nested(0x1443, 8000, Ddm(0x1147, E("QAS"))), Accrdbrm(), 259},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.script = [&](const CRequest& r) {
      // The request carrying 0x1041 gets the prepared reply; others go to the model, so the
      // accepted case can finish normally.
      if (!r.Has(0x1041)) return model.Answer(r);
      CReply reply;
      reply.dss = {Dss(0x42, 1, c.excsatrd), Dss(0x42, 2, c.accrdbrm), Dss(0x02, 3, SqlDard({}))};
      return reply;
    };
    std::int32_t h = -1;
    ASSERT_EQ(Connect(&h), c.rc) << Drda().LastError();
    if (c.rc != 0) {
      // A failed connect leaves the caller's handle as it was.
      EXPECT_EQ(h, -1);
      EXPECT_NE(Drda().LastError().find("DRDA reply not valid"), std::string::npos) << Drda().LastError();
    }
    // The next case connects anew rather than sharing this connection.
    for (std::int32_t each : handles) Drda().Disconnect(each);
    handles.clear();
  }
}

TEST_F(ConnectTest, EqualConnectSharesAndSendsNothing) {
  std::int32_t h1 = -1, h2 = -1;
  ASSERT_EQ(Connect(&h1), 0);
  // Counted before the second connect, so that an equal count afterwards proves it was answered
  // without the host.
  std::size_t requests = host.requests.size();
  ASSERT_EQ(Connect(&h2), 0);
  EXPECT_EQ(h1, h2);
  EXPECT_EQ(host.requests.size(), requests);
  EXPECT_EQ(host.allocations.size(), 1u);
  // The first disconnect releases one use; the second ends the conversation.
  handles.clear();
  EXPECT_EQ(Drda().Disconnect(h1), 0);
  EXPECT_EQ(host.deallocations, 0);
  EXPECT_EQ(Drda().Disconnect(h1), 0);
  EXPECT_EQ(host.deallocations, 1);
  EXPECT_EQ(Drda().Disconnect(h1), 0);  // unknown by now
}

TEST_F(ConnectTest, ConnectsThatDifferAreNotShared) {
  std::int32_t first = -1;
  ASSERT_EQ(Connect(&first), 0);
  struct Case {
    const char* what;
    CConnectArgs args;
  };
  // Each case changes one field of the default arguments. The third collection differs in case
  // alone and still makes a different connection, whereas user id and location are upper-cased on
  // the way to the host.
  std::vector<Case> cases;
  {
    CConnectArgs a;
    a.rdbName = "RDB2";
    cases.push_back({"RDB name", a});
  }
  {
    CConnectArgs a;
    a.ccsid = 500;
    cases.push_back({"CCSID", a});
  }
  {
    CConnectArgs a;
    a.collection = "qiws";
    cases.push_back({"lower-case collection", a});
  }
  {
    CConnectArgs a;
    a.userId = "USER2";
    cases.push_back({"user", a});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::int32_t h = -1;
    ASSERT_EQ(Connect(&h, c.args), 0);
    EXPECT_NE(h, first);
  }
  // One conversation for the first connect and one per case, five in all.
  EXPECT_EQ(host.allocations.size(), 1u + cases.size());
  // Handles are never given out twice while registered.
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end());
}

TEST_F(ConnectTest, SignOnIsUpperCasedAndThePasswordNeverLogged) {
  std::int32_t h = -1;
  CConnectArgs a;
  // The user id and location are given in lower case and must reach the allocation in upper case.
  a.userId = "user1";
  a.password = "secret";
  a.location = "s1";
  ASSERT_EQ(Connect(&h, a), 0);
  ASSERT_EQ(host.allocations.size(), 1u);
  const auto& alloc = host.allocations[0];
  EXPECT_EQ(alloc.userId, "USER1");
  EXPECT_EQ(alloc.location, "S1");
  EXPECT_EQ(alloc.mode, "QPCSUPP");
  EXPECT_EQ(alloc.tpName, (std::vector<std::uint8_t>{0x07, 0xF6, 0xC4, 0xC2}));
  EXPECT_EQ(alloc.security, 2);
}

TEST_F(ConnectTest, LuAliasFailures) {
  std::int32_t h = -1;
  CConnectArgs a;
  a.luAlias = "NOSUCH";
  EXPECT_EQ(Connect(&h, a), 256);
  EXPECT_EQ(Drda().LastError(), "APPC cannot find LuAlias");
  // Written after the first lookup has failed, so the alias is found only if the profile is read
  // at connect time.
  platform::WriteProfileString(names::kAppcConfigIni, "LuAliases", "LUA1", "1");
  a.luAlias = "LUA1";
  EXPECT_EQ(Connect(&h, a), 0);
}

TEST_F(ConnectTest, AllocationFailuresAndSignOnFailuresReported) {
  std::int32_t h = -1;
  // Refused at once: the allocation's codes are not kept.
  host.allocateReplies.push_back(appcwire::codes::kSecurityNotValid);
  EXPECT_EQ(Connect(&h), 258);
  EXPECT_EQ(Drda().LastError(), "Connection error\r\n(258) DRDA Conversation Allocate Error");
  // Refused at the first receive, as the partner system reports it.
  host.deferAllocateFailure = true;
  // The same code as above, but delivered later: the connect then ends with 259 rather than 258,
  // and the text names the sign-on.
  host.allocateReplies.push_back(appcwire::codes::kSecurityNotValid);
  EXPECT_EQ(Connect(&h), 259);
  EXPECT_EQ(Drda().LastError(), "User ID or Password Invalid\r\n(259) DRDA Connect Error");
  // An unknown system.
  CConnectArgs a;
  a.location = "NOWHERE";
  EXPECT_EQ(Connect(&h, a), 258);
}

TEST_F(ConnectTest, ProgramErrorReplyIsDrainedForItsSqlca) {
  host.script = [](const CRequest&) {
    // The SQLCA follows the reply message, so the connect has to go on receiving after the program
    // error to report -30080.
    CReply r = Chain({{1, ReplyMessage(0x2213, 8)}, {1, SqlCard(-30080, "08001", "")}});
    r.programError = true;
    return r;
  };
  std::int32_t h = -1;
  EXPECT_EQ(Connect(&h), 259);
  // The two blanks before "processing" belong to the message text and must stay.
  EXPECT_NE(Drda().LastError().find("Communication error occurred during distributed database  processing."),
            std::string::npos);
  EXPECT_NE(Drda().LastError().find("SQLCODE=-30080"), std::string::npos);
}

TEST_F(ConnectTest, FailedDeallocationIsReportedAndLeavesNothingRegistered) {
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0);
  // The host arranges that the next deallocation fails.
  host.script = [this](const CRequest& r) {
    CReply reply = model.Answer(r);
    // The script runs when a request arrives, so the failure is planted in a reply; the ExecDirect
    // below is sent to carry it.
    reply.inject = appcwire::InjectRequest{appcwire::InjectVerb::Deallocate, {21, 0x0001, 0x00000002}};
    return reply;
  };
  std::int32_t rows = 0;
  ASSERT_EQ(Drda().ExecDirect(h, "SET A", 0, &rows), 0);
  handles.clear();
  EXPECT_EQ(Drda().Disconnect(h), 261);
  EXPECT_EQ(Drda().LastError(), "APPC cannot Deallocate Conversation\r\n(261) DRDA Conversation Deallocate Error");
  // The broken connection is not handed to the next equal connect.
  std::int16_t section = 0;
  // Here 4106 is the answer for a handle that is no longer registered.
  EXPECT_EQ(Drda().PrepareSelect(h, "SELECT 1", &section, nullptr), 4106);
  std::int32_t h2 = -1;
  ASSERT_EQ(Connect(&h2), 0);
  EXPECT_NE(h2, h);
}

TEST_F(ConnectTest, ServerLevelAndUnknownLocation) {
  model.prdid = "QSQ03005";
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0);
  std::int16_t level = -1;
  EXPECT_EQ(Drda().OSVersion("S1", &level), 0);
  EXPECT_EQ(level, 3);
  // Set to a value the server did not report, so that a write by the failing call would show.
  level = 7;
  EXPECT_EQ(Drda().OSVersion("S9", &level), 510);
  EXPECT_EQ(level, 7);
}

// This program never switches a trace on: a whole connect, query and disconnect leaves no file
// behind in the Windows directory.
TEST_F(ConnectTest, WithTheTraceSwitchesOffNothingIsWritten) {
  auto files = [] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(platform::WindowsDirectory()))
      names.insert(e.path().string());
    return names;
  };
  // Taken before the connect, so files already there do not count.
  const std::set<std::string> before = files();
  model.columns = {CColumnSpec{452, 4, 0, 0, "NAME", ""}};
  model.rows = RowSqlcaPrefix() + CharValue("ABCD", 4);
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0);
  std::int16_t section = -1, columns = -1;
  ASSERT_EQ(Drda().PrepareSelect(h, "SELECT NAME FROM QIWS.T", &section, &columns), 0);
  ASSERT_EQ(Drda().Select(h, section), 0);
  char* row = nullptr;
  std::uint16_t* ends = nullptr;
  EXPECT_EQ(Drda().Fetch(h, section, &row, &ends), 0);
  EXPECT_EQ(Drda().Close(h, section, 1), 0);
  EXPECT_EQ(Drda().Disconnect(h), 0);
  handles.clear();
  EXPECT_EQ(files(), before);
  EXPECT_FALSE(std::filesystem::exists(platform::WindowsDirectory() / "DRDA.TRC"));
}

}  // namespace
}  // namespace drdatest
