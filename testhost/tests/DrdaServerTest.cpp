// The host's DRDA server driven by the hand-built requester over real TCP.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/Names.h"
#include "platform/Profile.h"
#include "testhost/TestHostFixture.h"
#include "testhost/tests/DdmTestClient.h"

using namespace ddmtest;

namespace {

constexpr const char* kCollection = "QIWS";
constexpr const char* kPackage = "QELPACKG0";
// Has to equal the literal in ConnectChain and BindChain. It is exactly 8 characters, so Padded
// neither fills nor cuts it.
constexpr const char* kToken = "TESTTOKN";

// The helpers each send one command as a complete chain and return the split replies. They check
// with EXPECT because the ASSERT macros return without a value and so can't be used in functions
// that return one.
class DrdaServerTest : public testhost::CTestHostFixture {
 protected:
  // Binds only when the probe answers -805, so the first connection of a test creates the package
  // and later ones find it. The grant to PUBLIC follows at once, which lets any user index connect
  // afterwards. With bind false the package is left as it is.
  std::unique_ptr<CDdmTestClient> Connect(std::size_t user = 0, bool bind = true, bool allowUpdate = true) {
    auto c = std::make_unique<CDdmTestClient>(Port());
    auto r = c->Allocate(User(user).name, User(user).password);
    EXPECT_TRUE(r.codes.IsOk());
    auto replies = c->Exchange(ConnectChain(RdbName(), kCollection, kPackage, 37, allowUpdate));
    EXPECT_EQ(replies.size(), 3u);
    // The probe is the last request of the chain, so its SQLCARD is the last reply.
    if (bind && Sqlcode(replies.back()) == -805) {
      auto b = c->Exchange(BindChain(RdbName(), kCollection, kPackage));
      EXPECT_EQ(b.size(), 14u);
      auto g = Immediate(*c, std::string("GRANT EXECUTE ON PACKAGE ") + kCollection + "." + kPackage + " TO PUBLIC");
      EXPECT_EQ(Sqlcode(g.back()), 0);
    }
    return c;
  }
  // An SQLDARD starts with an SQLCA as well, so both code points go through the same parser. A
  // null SQLCA gives 0, and the 1 for other replies is a code that no test here expects from the
  // host.
  static int Sqlcode(const Reply& r) {
    if (r.codePoint != 0x2408 && r.codePoint != 0x2411) return 1;  // not an SQLCA
    std::size_t pos = 0;
    return ParseSqlca(r.data, pos).sqlcode;
  }
  // Doesn't look at the code point: the caller must pass a reply that begins with an SQLCA.
  static Sqlca SqlcaOf(const Reply& r) {
    std::size_t pos = 0;
    return ParseSqlca(r.data, pos);
  }
  // The token can be replaced so that a test can name the right package with the wrong token.
  Bytes Csn(std::uint16_t section, const std::string& token = kToken) {
    return Pkgnamcsn(RdbName(), kCollection, kPackage, token, section);
  }
  // The 0x2116 flag asks for a description of the result, so success comes back as an SQLDARD
  // (0x2411) and failure as an SQLCARD (0x2408). Command and statement share correlator 1, as
  // format 0x51 announces.
  std::vector<Reply> Prepare(CDdmTestClient& c, std::uint16_t section, const std::string& text, const std::string& token = kToken) {
    return c.Exchange(Cat({Dss(0x51, 1, Obj(0x200D, Cat({Csn(section, token), Obj(0x2116, {0xF1})}))), Dss(0x03, 1, Sqlstt(text))}));
  }
  // Without parameters the command is the whole chain and goes as 0x01. With them it becomes 0x51,
  // to tell the host that a data DSS with the same correlator follows.
  std::vector<Reply> Open(CDdmTestClient& c, std::uint16_t section, std::uint32_t block, const Bytes& sqldta = {}) {
    Bytes cmd = Obj(0x200C, Cat({Csn(section), Obj(0x2114, U32(block))}));
    if (sqldta.empty()) return c.Exchange(Dss(0x01, 1, cmd));
    return c.Exchange(Cat({Dss(0x51, 1, cmd), Dss(0x03, 1, sqldta)}));
  }
  // The block size is sent again with each continue, as it is with the open.
  std::vector<Reply> Continue(CDdmTestClient& c, std::uint16_t section, std::uint32_t block) {
    return c.Exchange(Dss(0x01, 1, Obj(0x2006, Cat({Csn(section), Obj(0x2114, U32(block))}))));
  }
  std::vector<Reply> Close(CDdmTestClient& c, std::uint16_t section) {
    return c.Exchange(Dss(0x01, 1, Obj(0x2005, Csn(section))));
  }
  // Uses section 1, the same one that Query and PrepareAndOpen prepare into.
  std::vector<Reply> Immediate(CDdmTestClient& c, const std::string& text) {
    return c.Exchange(Cat({Dss(0x51, 1, Obj(0x200A, Csn(1))), Dss(0x03, 1, Sqlstt(text))}));
  }
  // Runs a query to its end: its columns, its rows and the QRYDTA objects it came in.
  struct Result {
    std::vector<SqldaColumn> sqlda;
    std::vector<QueryColumn> columns;
    std::vector<Row> rows;
    std::vector<std::size_t> blocks;  // QRYDTA data sizes
    // The data of all blocks in order of arrival, kept joined because rows cross block borders.
    Bytes data;
    Sqlca end;
  };
  // Prepares into section 1, opens, and continues until the host reports the end of the query. A
  // failed prepare or open is recorded as a test failure and returns what has been gathered so
  // far, so callers should check the row count before indexing.
  Result Query(CDdmTestClient& c, const std::string& text, std::uint32_t block = 32767, const Bytes& sqldta = {}) {
    Result r;
    auto p = Prepare(c, 1, text);
    EXPECT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].codePoint, 0x2411) << "no SQLDARD, SQLCODE " << Sqlcode(p[0]);
    if (p[0].codePoint != 0x2411) return r;
    Sqlca ca;
    r.sqlda = ParseSqldard(p[0].data, ca);
    auto replies = Open(c, 1, block, sqldta);
    bool ended = false;
    // The guard bounds the loop in case the host never sends the end-of-query reply.
    for (int guard = 0; guard < 100000 && !ended; ++guard) {
      for (const auto& rep : replies) {
        if (rep.codePoint == 0x241A) r.columns = ParseQrydsc(rep.data);
        if (rep.codePoint == 0x241B) {
          // The block size covers the headers too: 6 bytes of DSS and 4 of object. With a block of
          // 512, a reply may carry 502 bytes of data.
          EXPECT_LE(rep.data.size() + 10, block);
          r.blocks.push_back(rep.data.size());
          r.data.insert(r.data.end(), rep.data.begin(), rep.data.end());
        }
        // The loop doesn't stop here, because the SQLCARD with the closing SQLCODE is still to be
        // read from the same replies.
        if (rep.codePoint == 0x220B) ended = true;
        if (rep.codePoint == 0x2408) r.end = SqlcaOf(rep);
        EXPECT_NE(rep.codePoint, 0x2212) << "open failed with SQLCODE " << Sqlcode(replies.back());
        if (rep.codePoint == 0x2212) return r;
      }
      if (!ended) replies = Continue(c, 1, block);
    }
    // Rows can only be cut once all blocks are in; parsing a single block would throw at a row
    // that runs on.
    r.rows = ParseRows(r.data, r.columns);
    return r;
  }
};

TEST_F(DrdaServerTest, ConnectChainAnswersAttributesThenTheProbeWantsThePackage) {
  CDdmTestClient c(Port());
  ASSERT_TRUE(c.Allocate(User().name, User().password).codes.IsOk());
  auto r = c.Exchange(ConnectChain(RdbName(), kCollection, kPackage));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].codePoint, 0x1443);  // EXCSATRD
  EXPECT_EQ(r[0].correlator, 1);
  EXPECT_EQ(r[0].format, 0x43);  // object, chained
  auto levels = r[0].Param(0x1404);
  ASSERT_TRUE(levels);
  // The host answers with the same manager levels that ConnectChain asked for.
  EXPECT_EQ(*levels, Cat({U16(0x1403), U16(3), U16(0x1444), U16(3), U16(0x240F), U16(3), U16(0x2407), U16(3)}));
  EXPECT_EQ(r[0].Param(0x116D), E("TESTHOST"));
  EXPECT_EQ(r[1].codePoint, 0x2201);  // ACCRDBRM
  EXPECT_EQ(r[1].correlator, 2);
  EXPECT_EQ(r[1].format, 0x42);
  EXPECT_EQ(r[1].Param(0x1149), U16(0));
  EXPECT_EQ(r[1].Param(0x112E), E("QSQ03010"));
  EXPECT_EQ(r[1].Param(0x002F), E("QTDSQL400"));
  EXPECT_EQ(r[1].Param(0x0035), Obj(0x119C, U16(37)));
  EXPECT_EQ(r[2].codePoint, 0x2408);  // SQLCARD
  EXPECT_EQ(r[2].correlator, 3);
  EXPECT_EQ(r[2].format, 0x03);  // the last DSS is not chained
  Sqlca ca = SqlcaOf(r[2]);
  EXPECT_EQ(ca.sqlcode, -805);
  EXPECT_EQ(ca.sqlstate, "51002");
  // For -805 the tokens name the package first and the collection second.
  EXPECT_EQ(ca.tokens, (std::vector<std::string>{kPackage, kCollection}));
}

TEST_F(DrdaServerTest, BindCreatesThePackageAndTheGrantLetsOthersRunIt) {
  // Without the automatic bind, so that the test sends the bind itself and can look at each
  // answer.
  auto owner = Connect(0, false);
  auto bind = owner->Exchange(BindChain(RdbName(), kCollection, kPackage));
  ASSERT_EQ(bind.size(), 14u);  // 12 SQLCARDs, then ENDUOWRM and its SQLCARD
  // Replies 0 to 11 belong to begin bind, the ten sections and end bind, with correlators 1 to 12.
  // Success is a null SQLCA, not one with SQLCODE 0.
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(bind[i].codePoint, 0x2408);
    EXPECT_EQ(bind[i].correlator, i + 1);
    EXPECT_TRUE(SqlcaOf(bind[i]).null) << i;
  }
  EXPECT_EQ(bind[12].codePoint, 0x220C);
  {
    // The block ends the lock before the next exchange, so it isn't held while the host works on a
    // request.
    std::lock_guard lock(Host().Database().Mutex());
    auto* p = Host().Database().FindPackage(kCollection, kPackage);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->owner, "TESTUSER");
    EXPECT_EQ(p->sections.size(), 10u);
    // The vector counts from 0 and sections from 1, so index 6 is section 7.
    EXPECT_EQ(p->sections[6], "DECLARE CUR7 CURSOR FOR C7");
  }
  // The owner's probe now finds the package: a DECLARE cannot be prepared (-84).
  EXPECT_EQ(Sqlcode(Prepare(*owner, 2, "DECLARE CUR2 CURSOR FOR C2").back()), -84);
  // Another user may not run it before the grant...
  auto other = Connect(1, false);
  // The same text gave the owner -84; -551 shows that the package's authority is checked before
  // the statement is looked at.
  EXPECT_EQ(Sqlcode(Prepare(*other, 2, "DECLARE CUR2 CURSOR FOR C2").back()), -551);
  auto g = Immediate(*owner, "GRANT EXECUTE ON PACKAGE QIWS.QELPACKG0 TO PUBLIC");
  ASSERT_EQ(g.size(), 1u);
  Sqlca ca = SqlcaOf(g[0]);
  // Unlike the bind steps, a successful immediate statement answers with a full SQLCA.
  EXPECT_FALSE(ca.null);
  EXPECT_EQ(ca.sqlcode, 0);
  // ...and may after it.
  EXPECT_EQ(Sqlcode(Prepare(*other, 2, "DECLARE CUR2 CURSOR FOR C2").back()), -84);
}

TEST_F(DrdaServerTest, BindIntoAMissingLibraryAnswersNotFoundAndTheRestOfTheBindIsNotActive) {
  auto c = Connect(0, false);
  auto r = c->Exchange(BindChain(RdbName(), "NOLIB", kPackage));
  ASSERT_EQ(r.size(), 14u);
  Sqlca ca = SqlcaOf(r[0]);
  EXPECT_EQ(ca.sqlcode, -204);
  EXPECT_EQ(ca.tokens, (std::vector<std::string>{"QSYS", "NOLIB", "LIB"}));
  // The failed begin leaves no bind active, so the ten sections and the end of the bind, replies 1
  // to 11, are each refused. The chain still runs to its end, which is why 14 replies arrive.
  for (std::size_t i = 1; i < 12; ++i) EXPECT_EQ(r[i].codePoint, 0x2206) << i;  // PKGBNARM
}

TEST_F(DrdaServerTest, QueryRowsSplitAcrossBlocksOfTheRequestedSize) {
  {
    std::lock_guard lock(Host().Database().Mutex());
    auto& db = Host().Database();
    testhost::HostFile f;
    f.library = "QIWS";
    f.name = "MANY";
    f.owner = "TESTUSER";
    f.columns = {{"N", testhost::HostColumnType::Integer(), false, "", ""},
                 {"TXT", testhost::HostColumnType::Varchar(100), true, "", ""},
                 {"AMT", testhost::HostColumnType::Decimal(9, 2), true, "", ""}};
    db.CreateFile(f);
    // Row i has i % 37 copies of one letter, so row lengths vary and block borders fall at
    // changing places within rows. Row 40 holds "ooo", and row 37 an empty text.
    db.InsertRows("QIWS", "MANY", 300, [](std::size_t i, std::vector<testhost::HostValue>& v) {
      v = {static_cast<std::int64_t>(i), std::string(i % 37, 'a' + static_cast<char>(i % 26)),
           static_cast<double>(i) / 4.0};
    });
  }
  auto c = Connect();
  // The ORDER BY lets the checks below use the row's index as its expected N.
  Result r = Query(*c, "SELECT N, TXT, AMT FROM QIWS.MANY ORDER BY N", 512);
  ASSERT_EQ(r.rows.size(), 300u);
  EXPECT_GT(r.blocks.size(), 10u);
  // Blocks are filled to the requested size, so rows run on from one block into the next.
  std::size_t full = 0;
  // Counts the blocks that carry the full 502 bytes. The last block is left out because it holds
  // only the remainder, and the check after the loop allows one more to fall short.
  for (std::size_t i = 0; i + 1 < r.blocks.size(); ++i) full += r.blocks[i] == 512 - 10 ? 1 : 0;
  EXPECT_GE(full, r.blocks.size() - 2);
  for (std::size_t i = 0; i < 300; ++i) {
    const Row& row = r.rows[i];
    EXPECT_EQ(*row[0], U32(static_cast<std::uint32_t>(i)));
    EXPECT_EQ(*row[1], E(std::string(i % 37, 'a' + static_cast<char>(i % 26))));
  }
  // SQLCODE 100 is the normal end of data, not an error.
  EXPECT_EQ(r.end.sqlcode, 100);
  EXPECT_EQ(r.end.sqlstate, "02000");
  // The host ended the query, so it is no longer open.
  EXPECT_EQ(Close(*c, 1)[0].codePoint, 0x2202);  // QRYNOPRM
  EXPECT_EQ(Continue(*c, 1, 512)[0].codePoint, 0x2202);
}

TEST_F(DrdaServerTest, CloseEndsAnOpenQueryAndOpenTwiceIsRefused) {
  auto c = Connect();
  // Only prepared here; Query would read the result to its end and leave nothing open to close.
  ASSERT_EQ(Prepare(*c, 3, "SELECT * FROM QIWS.QCUSTCDT")[0].codePoint, 0x2411);
  auto o = Open(*c, 3, 512);
  ASSERT_GE(o.size(), 2u);
  EXPECT_EQ(o[0].codePoint, 0x2205);  // OPNQRYRM
  EXPECT_EQ(o[0].Param(0x2102), U16(0x2417));
  EXPECT_EQ(o[1].codePoint, 0x241A);
  // The refused second open leaves the first query alone: the close below still finds it and
  // succeeds.
  EXPECT_EQ(Open(*c, 3, 512)[0].codePoint, 0x220F);  // QRYPOPRM
  auto cl = Close(*c, 3);
  ASSERT_EQ(cl.size(), 1u);
  EXPECT_EQ(cl[0].codePoint, 0x2408);
  // After the close the section has no open query, so continuing is refused just as it is after a
  // query that ended by itself.
  EXPECT_EQ(Continue(*c, 3, 512)[0].codePoint, 0x2202);
  // The section stays prepared and opens again from the first row.
  auto again = Open(*c, 3, 32767);
  EXPECT_EQ(again[0].codePoint, 0x2205);
}

// The tokens are the leading ones only: the host may send more, and an empty list means that they
// aren't checked.
struct ErrorCase {
  const char* text;
  int sqlcode;
  const char* sqlstate;
  std::vector<std::string> tokens;
};

TEST_F(DrdaServerTest, PrepareErrorsCarryTheHostsSqlcodes) {
  {
    // Without a grant the new file is closed to other users, which the -551 case below relies on.
    std::lock_guard lock(Host().Database().Mutex());
    testhost::HostFile f;
    f.library = "QIWS";
    f.name = "PRIVATE";
    f.owner = "TESTUSER";
    f.columns = {{"X", testhost::HostColumnType::Integer(), true, "", ""}};
    Host().Database().CreateFile(f);
  }
  const ErrorCase cases[] = {
      {"SELECT * FROM QIWS.NOSUCH", -204, "42704", {"QIWS", "NOSUCH", "FILE"}},
      {"SELECT * FROM NOLIB/QCUSTCDT", -204, "42704", {"QSYS", "NOLIB", "LIB"}},
      {"SELEC * FROM QIWS.QCUSTCDT", -104, "42601", {"SELEC"}},
      {"CREATE TABLE QIWS.T (A INT)", -84, "42612", {}},
      {"SELECT * FROM QIWS.QCUSTCDT WHERE", -104, "42601", {}},
      {"SELECT NOPE FROM QIWS.QCUSTCDT", -206, "42703", {"NOPE"}},
      {"SELECT XYZZY(CUSNUM) FROM QIWS.QCUSTCDT", -204, "42704", {"*LIBL", "XYZZY", "N"}},
      {"SELECT * FROM QIWS.PRIVATE", -551, "42501", {"PRIVATE", "QIWS", "FILE"}},
      {"DECLARE C9 CURSOR FOR S9", -84, "42612", {}},
  };
  auto c = Connect(1);  // OTHER: public authorities only
  for (const auto& k : cases) {
    auto r = Prepare(*c, 1, k.text);
    ASSERT_EQ(r.size(), 1u) << k.text;
    Sqlca ca = SqlcaOf(r[0]);
    EXPECT_EQ(r[0].codePoint, 0x2408) << k.text;
    EXPECT_EQ(ca.sqlcode, k.sqlcode) << k.text;
    EXPECT_EQ(ca.sqlstate, k.sqlstate) << k.text;
    if (!k.tokens.empty()) {
      ASSERT_GE(ca.tokens.size(), k.tokens.size()) << k.text;
      // Compares just as many tokens as the case lists; the size check before it keeps the range
      // inside the vector.
      EXPECT_EQ(std::vector<std::string>(ca.tokens.begin(), ca.tokens.begin() + static_cast<std::ptrdiff_t>(k.tokens.size())), k.tokens) << k.text;
    }
  }
  // The package's own checks: a wrong consistency token, a package that does not exist.
  EXPECT_EQ(Sqlcode(Prepare(*c, 1, "SELECT * FROM QIWS.QCUSTCDT", "OTHERTOK").back()), -818);
  auto missing = c->Exchange(Cat({Dss(0x51, 1, Obj(0x200D, Pkgnamcsn(RdbName(), kCollection, "NOPKG", kToken, 1))),
                                  Dss(0x03, 1, Sqlstt("SELECT * FROM QIWS.QCUSTCDT"))}));
  EXPECT_EQ(Sqlcode(missing.back()), -805);
  // An open of a section that holds nothing: OPNQFLRM with the SQLCA.
  auto o = Open(*c, 7, 512);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].codePoint, 0x2212);
  EXPECT_EQ(Sqlcode(o[1]), -514);
}

TEST_F(DrdaServerTest, SignOnFailuresAreReportedTheWayAppcReportsThem) {
  // Wrong passwords and unknown users are answered alike, both with deferred set; a wrong location
  // is reported without it.
  struct Case {
    const char* user;
    const char* password;
    const char* location;
    appcwire::AppcCodes codes;
    bool deferred;
  } cases[] = {
      {"TESTUSER", "WRONG", "TESTHOST", appcwire::codes::kSecurityNotValid, true},
      {"NOBODY", "TESTPWD", "TESTHOST", appcwire::codes::kSecurityNotValid, true},
      {"TESTUSER", "testpwd", "TESTHOST", appcwire::codes::kOk, false},  // passwords ignore case
      {"TESTUSER", "TESTPWD", "ELSEWHERE", appcwire::codes::kInvalidServerName, false},
  };
  for (const auto& k : cases) {
    // A new connection for each case, so that a refused allocate can't affect the next one.
    CDdmTestClient c(Port());
    auto r = c.Allocate(k.user, k.password, k.location);
    EXPECT_EQ(r.codes, k.codes) << k.user << "/" << k.password;
    EXPECT_EQ(r.deferred, k.deferred) << k.user;
  }
  // Provider kind 2 sends its text fields in EBCDIC.
  appcwire::AllocateRequest a;
  a.providerKind = 2;
  a.encoding = appcwire::TextEncoding::Ebcdic;
  // Returns raw EBCDIC bytes in a std::string, blank-padded to the field's width: 8 for location
  // and mode, 10 for user and password.
  auto text = [](const std::string& s, std::size_t n) {
    Bytes b = Padded(s, n);
    return std::string(b.begin(), b.end());
  };
  a.location = "TESTHOST";
  a.location = text("TESTHOST", 8);
  a.tpName = {0x07, 0xF6, 0xC4, 0xC2};
  a.mode = text("QPCSUPP", 8);
  a.userId = text("TESTUSER", 10);
  a.password = text("TESTPWD", 10);
  CDdmTestClient k2(Port());
  EXPECT_TRUE(k2.Allocate(a).codes.IsOk());
  EXPECT_EQ(k2.Exchange(ConnectChain(RdbName(), kCollection, kPackage)).size(), 3u);
  // An unknown transaction program is the partner's failure too.
  a.tpName = {0x07, 0xF6, 0xC4, 0xC3};
  // Everything but the last byte of the program name equals the request that was just accepted, so
  // the refusal can only come from that name.
  CDdmTestClient tp(Port());
  auto r = tp.Allocate(a);
  EXPECT_EQ(r.codes, appcwire::codes::kTpNotAvailable);
  EXPECT_TRUE(r.deferred);
}

TEST_F(DrdaServerTest, UnknownRdbNameGetsRdbnfnrmAndTheChainIsNotAccessed) {
  CDdmTestClient c(Port());
  ASSERT_TRUE(c.Allocate(User().name, User().password).codes.IsOk());
  auto r = c.Exchange(ConnectChain("NOSUCHRDB", kCollection, kPackage));
  // Each request still gets its own answer: the attributes succeed, the access fails, and the
  // probe is refused because no database is accessed.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].codePoint, 0x1443);
  EXPECT_EQ(r[1].codePoint, 0x2211);  // RDBNFNRM
  EXPECT_EQ(r[1].Param(0x1149), U16(8));
  EXPECT_EQ(r[1].Param(0x2110), Padded("NOSUCHRDB", 18));
  EXPECT_EQ(r[2].codePoint, 0x2204);  // RDBNACRM
}

TEST_F(DrdaServerTest, ValuesOfEveryColumnTypeAreInTheHostsFormats) {
  auto c = Connect();
  // Ordered by ID, so that each row index below stands for a known case: plain, negative, largest,
  // smallest, accented and null values.
  Result r = Query(*c, "SELECT * FROM QIWS.ALLTYPES ORDER BY ID");
  ASSERT_EQ(r.rows.size(), 6u);
  ASSERT_EQ(r.columns.size(), 12u);
  // What the QRYDSC and the SQLDARD have to say about each column. Nullable columns have odd codes
  // in both; only the first, ID, has even ones. Decimals pack precision and scale into the length,
  // so 11 << 8 | 2 is 11 digits with 2 decimals.
  struct Col {
    std::uint8_t type;
    std::uint16_t length;
    std::int16_t sqlType;
  } expected[] = {{0x02, 4, 496},        {0x31, 10, 453},  {0x33, 40, 449}, {0x0F, 11 << 8 | 2, 485},
                  {0x11, 7 << 8 | 3, 489}, {0x05, 2, 501}, {0x03, 4, 497},  {0x0B, 8, 481},
                  {0x0D, 4, 481},        {0x21, 10, 385},  {0x23, 8, 389},  {0x25, 26, 393}};
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(r.columns[i].type, expected[i].type) << i;
    EXPECT_EQ(r.columns[i].length, expected[i].length) << i;
    EXPECT_EQ(r.sqlda[i].sqlType, expected[i].sqlType) << i;
  }
  EXPECT_EQ(r.sqlda[3].precision, 11);
  EXPECT_EQ(r.sqlda[3].scale, 2);
  EXPECT_EQ(r.sqlda[1].ccsid, 37);
  EXPECT_EQ(r.sqlda[1].name, "CHARCOL");
  EXPECT_EQ(r.sqlda[1].label, "Char");
  // Floating values are expected as IEEE bits with the high half first. Going through U32 gives
  // that order whatever the byte order of the test machine.
  auto dbl = [](double d) {
    auto b = std::bit_cast<std::uint64_t>(d);
    return Cat({U32(static_cast<std::uint32_t>(b >> 32)), U32(static_cast<std::uint32_t>(b))});
  };
  auto flt = [](float f) { return U32(std::bit_cast<std::uint32_t>(f)); };
  const Row& plain = r.rows[0];
  EXPECT_EQ(*plain[1], Padded("Plain", 10));
  EXPECT_EQ(*plain[2], E("A varying text"));
  EXPECT_EQ(*plain[3], (Bytes{0x00, 0x00, 0x01, 0x23, 0x45, 0x6C}));  // packed 1234.56
  EXPECT_EQ(*plain[4], (Bytes{0xF0, 0xF0, 0xF1, 0xF2, 0xF5, 0xF0, 0xF0}));  // zoned 12.500
  EXPECT_EQ(*plain[5], U16(7));
  EXPECT_EQ(*plain[6], U32(42));
  EXPECT_EQ(*plain[7], dbl(3.25));
  EXPECT_EQ(*plain[8], flt(0.5f));
  EXPECT_EQ(*plain[9], E("1996-07-04"));
  EXPECT_EQ(*plain[10], E("10.30.00"));
  EXPECT_EQ(*plain[11], E("1996-07-04-10.30.00.123456"));
  const Row& negative = r.rows[1];
  // The same digits as in the plain row; only the sign, the last half byte, changes from C to D.
  EXPECT_EQ(*negative[3], (Bytes{0x00, 0x00, 0x01, 0x23, 0x45, 0x6D}));
  // With scale 3 the seven digits are 0000001, and the minus sits in the upper half of the last
  // byte, making F1 into D1.
  EXPECT_EQ(*negative[4], (Bytes{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xD1}));  // -0.001
  // Two's complement: 0xFFF9 is -7.
  EXPECT_EQ(*negative[5], U16(0xFFF9));
  const Row& largest = r.rows[2];
  EXPECT_EQ(*largest[3], (Bytes{0x99, 0x99, 0x99, 0x99, 0x99, 0x9C}));
  EXPECT_EQ(*largest[4], (Bytes{0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9}));
  EXPECT_EQ(*largest[6], U32(0x7FFFFFFF));
  // 24.00.00 has to arrive as stored and not be turned into 00.00.00.
  EXPECT_EQ(*largest[10], E("24.00.00"));
  const Row& smallest = r.rows[3];
  EXPECT_EQ(*smallest[2], Bytes{});  // an empty VARCHAR
  EXPECT_EQ(*smallest[3], (Bytes{0x99, 0x99, 0x99, 0x99, 0x99, 0x9D}));
  EXPECT_EQ(*smallest[5], U16(0x8000));
  EXPECT_EQ(*smallest[6], U32(0x80000000));
  EXPECT_EQ(*smallest[9], E("0001-01-01"));
  const Row& latin = r.rows[4];
  // Six characters give one byte each, and four blanks (0x40) fill the CHAR(10).
  EXPECT_EQ(*latin[1], (Bytes{0xC3, 0x81, 0x86, 0x51, 0x40, 0x49, 0x40, 0x40, 0x40, 0x40}));  // "Café ñ" in CCSID 37
  const Row& nulls = r.rows[5];
  // Starts at 1 because ID can't be null and has a value in this row too.
  for (std::size_t i = 1; i < 12; ++i) EXPECT_FALSE(nulls[i].has_value()) << i;
}

TEST_F(DrdaServerTest, ParametersFromSqldtaSelectRows) {
  auto c = Connect();
  // SQLDTA: one nullable CHAR(2) parameter 'TX' and one nullable DECIMAL(7,2) 100.00.
  Bytes fdodsc = Obj(0x0010, {0x09, 0x76, 0xD0, 0x31, 0x00, 0x02, 0x0F, 0x07, 0x02, 0x06, 0x71, 0xE4, 0xD0, 0x00, 0x01});
  // The first 00 says the group is present and the second that 'TX' isn't null. After the text
  // another 00 precedes the packed value 00 10 00 0C: digits 0010000 with two decimals are 100.00,
  // and C is plus.
  Bytes fdodta = Obj(0x147A, Cat({{0x00, 0x00}, E("TX"), {0x00, 0x00, 0x10, 0x00, 0x0C}}));
  Bytes sqldta = Obj(0x2412, Cat({fdodsc, fdodta}));
  Result r = Query(*c, "SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE STATE = ? AND BALDUE > ? ORDER BY CUSNUM", 32767, sqldta);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(*r.rows[0][0], (Bytes{0xF1, 0xF0, 0xF4, 0xF4, 0xF2, 0xF0}));  // zoned 104420
}

TEST_F(DrdaServerTest, DataChangesCountRowsAndFollowAuthorityAndTheSessionsUpdateRight) {
  auto owner = Connect();
  auto r = Immediate(*owner, "UPDATE QIWS.QCUSTCDT SET CDTLMT = CDTLMT + 1 WHERE STATE = 'TX'");
  ASSERT_EQ(r.size(), 1u);
  Sqlca ca = SqlcaOf(r[0]);
  EXPECT_EQ(ca.sqlcode, 0);
  // The third counter holds the number of rows changed: two customers are in Texas.
  EXPECT_EQ(ca.errd[2], 2);
  // A change that finds no row is the warning 100 and not an error.
  EXPECT_EQ(SqlcaOf(Immediate(*owner, "DELETE FROM QIWS.QCUSTCDT WHERE CUSNUM = 1")[0]).sqlcode, 100);
  EXPECT_EQ(SqlcaOf(Immediate(*owner, "UPDATE QIWS.QCUSTCDT SET STATE = 'TOOLONG'")[0]).sqlcode, -302);
  EXPECT_EQ(SqlcaOf(Immediate(*owner, "SELECT * FROM QIWS.QCUSTCDT")[0]).sqlcode, -84);
  auto other = Connect(1);
  EXPECT_EQ(SqlcaOf(Immediate(*other, "DELETE FROM QIWS.QCUSTCDT")[0]).sqlcode, -551);
  // The owner again, who does have the authority, so -817 can only come from the session having
  // asked for no updates.
  auto readOnly = Connect(0, true, false);
  EXPECT_EQ(SqlcaOf(Immediate(*readOnly, "DELETE FROM QIWS.QCUSTCDT")[0]).sqlcode, -817);
}

TEST_F(DrdaServerTest, FaultsDropTheLinkInjectCodesAndMalformReplies) {
  auto c = Connect();
  ASSERT_EQ(Prepare(*c, 1, "SELECT * FROM QIWS.QCUSTCDT")[0].codePoint, 0x2411);
  // The link drops after the host's first frame of the OPNQRY reply.
  Host().Faults().Add({testhost::FaultAction::DropLink, 0x200C, 1, {}, true});
  // Send and not Exchange, because Exchange would throw when the link ends without a TURN.
  c->Send(Dss(0x01, 1, Obj(0x200C, Cat({Csn(1), Obj(0x2114, U32(512))}))));
  bool ended = false;
  auto frames = c->ReceiveFrames(std::chrono::seconds(5), &ended);
  EXPECT_TRUE(ended);
  // The one frame sent before the drop is a whole record, so it can still be split into a reply.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(CDdmTestClient::SplitReplies(frames)[0].codePoint, 0x2205);

  // The first link is gone, so a second client is needed. It connects before the faults are added,
  // because the connect chain's probe is itself a 0x200D command and would meet the first of them.
  auto d = Connect();
  appcwire::InjectRequest inject{appcwire::InjectVerb::Receive, appcwire::codes::kAllocationFailureNoRetry};
  Host().Faults().Add({testhost::FaultAction::Inject, 0x200D, 0, inject, true});
  // Faults are matched by command, so both can wait together: the prepare meets the injected codes
  // and the close the malformed reply.
  Host().Faults().Add({testhost::FaultAction::Malformed, 0x2005, 0, {}, true});
  d->Send(Cat({Dss(0x51, 1, Obj(0x200D, Cat({Csn(1), Obj(0x2116, {0xF1})}))), Dss(0x03, 1, Sqlstt("SELECT * FROM QIWS.QCUSTCDT"))}));
  frames = d->ReceiveFrames(std::chrono::seconds(5));
  ASSERT_GE(frames.size(), 2u);
  ASSERT_EQ(frames[0].type, appcwire::FrameType::Inject);
  EXPECT_EQ(appcwire::DecodeInject(frames[0]).codes, appcwire::codes::kAllocationFailureNoRetry);
  // A malformed reply: its object claims more bytes than the DSS has.
  d->Send(Dss(0x01, 1, Obj(0x2005, Csn(1))));
  frames = d->ReceiveFrames(std::chrono::seconds(5));
  // SplitReplies throws because the object's length plus 6 no longer equals the size of the
  // record.
  EXPECT_THROW(CDdmTestClient::SplitReplies(frames), std::runtime_error);
}

TEST_F(DrdaServerTest, AHangingHostStillStopsCleanly) {
  auto c = Connect();
  Host().Faults().Add({testhost::FaultAction::Hang, 0x200D, 0, {}, true});
  c->Send(Cat({Dss(0x51, 1, Obj(0x200D, Cat({Csn(1), Obj(0x2116, {0xF1})}))), Dss(0x03, 1, Sqlstt("SELECT 1 FROM QIWS.QCUSTCDT"))}));
  // Starts as true so that the check below proves ReceiveFrames cleared it after the timeout.
  bool ended = true;
  auto frames = c->ReceiveFrames(std::chrono::milliseconds(300), &ended);
  EXPECT_TRUE(frames.empty());
  EXPECT_FALSE(ended);  // no answer, and the link is still up
  Host().Stop();        // returns although a conversation hangs
}

TEST_F(DrdaServerTest, TheLogHoldsCommandsAndStatementsButNoPassword) {
  auto c = Connect();
  Query(*c, "SELECT LSTNAM FROM QIWS.QCUSTCDT WHERE CUSNUM = 104420");
  // Ends the conversation, which the wait below needs to see. The host handles it on its own time,
  // so reading the log at once could miss the end.
  c->Deallocate();
  ASSERT_TRUE(Host().Log().WaitFor([](const auto& log) { return !log.empty() && log[0].ended; }, std::chrono::seconds(5)));
  auto log = Host().Log().Conversations();
  ASSERT_FALSE(log.empty());
  const auto& conv = log[0];
  EXPECT_EQ(conv.program, "DRDA");
  EXPECT_EQ(conv.user, "TESTUSER");
  std::vector<std::string> names;
  for (const auto& r : conv.requests) names.push_back(r.name);
  // The first connection of the test finds no package, so the bind follows the probe directly.
  // Only these four names are compared.
  std::vector<std::string> expected = {"EXCSAT", "ACCRDB", "PRPSQLSTT", "BGNBND"};
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), expected);
  // Request 2 is the probe of ConnectChain, prepared into section 2.
  EXPECT_EQ(conv.requests[2].sqlcode, -805);
  EXPECT_EQ(conv.requests[2].section, 2);
  EXPECT_EQ(conv.requests[2].statement, "DECLARE CUR2 CURSOR FOR C2");
  bool sawQuery = false;
  for (const auto& r : conv.requests) {
    if (r.name == "OPNQRY") sawQuery = r.statement == "SELECT LSTNAM FROM QIWS.QCUSTCDT WHERE CUSNUM = 104420";
    // The password that Connect sent for this user; none of the logged text fields may contain it.
    for (const std::string* field : {&r.statement, &r.name, &r.reply})
      EXPECT_EQ(field->find("TESTPWD"), std::string::npos);
  }
  EXPECT_TRUE(sawQuery);
  for (const auto& e : log)
    for (const std::string* field : {&e.user, &e.location, &e.mode, &e.outcome}) EXPECT_EQ(field->find("TESTPWD"), std::string::npos);
}

TEST_F(DrdaServerTest, FixtureRegistersTheHostInAppcIni) {
  auto value = platform::ReadProfileString(names::kAppcConfigIni, names::kAppcSystemsSection, SystemName());
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "127.0.0.1:" + std::to_string(Port()));
  // The host's own line must agree with what was read back from the profile.
  EXPECT_EQ(Host().AppcIniLine(), SystemName() + "=" + *value);
}

}  // namespace

namespace {

// The host stands in for the real one in every driver test: a text must not do more than the
// real host lets it, whatever way it is written.
class HostRefusalTest : public DrdaServerTest {
 protected:
  void SetUp() override {
    // The base class comes first, because the host whose database is filled below has to exist by
    // then.
    DrdaServerTest::SetUp();
    // SECRET/PAY: a file of TESTUSER's in a library everybody may use, with no public authority.
    std::lock_guard lock(Host().Database().Mutex());
    auto& db = Host().Database();
    db.CreateLibrary({"SECRET", "Pay", "TESTUSER"});
    // With the library open to the public, a refusal can only be due to the file itself.
    db.SetAuthority({testhost::ObjectType::Library, "SECRET", "SECRET", testhost::kPublicUser,
                     testhost::Authority::ReadOnly()});
    testhost::HostFile f;
    f.library = "SECRET";
    f.name = "PAY";
    f.owner = "TESTUSER";
    f.columns = {{"AMOUNT", testhost::HostColumnType::Integer(), true, "", ""}};
    db.CreateFile(f);
    // The value 100 is what lets the owner's "100 IN" query find a match.
    db.InsertRow("SECRET", "PAY", {std::int64_t{100}});
  }
  // Counts in the database itself, past the server and its authority checks, so the test sees what
  // a statement really did. The table's SQL name is library and file joined by a slash.
  std::int64_t Customers() {
    std::lock_guard lock(Host().Database().Mutex());
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(Host().Database().Handle(), "SELECT COUNT(*) FROM \"QIWS/QCUSTCDT\"", -1, &s, nullptr);
    sqlite3_step(s);
    std::int64_t n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
  }
  // Prepares the text as a query and opens it; answers the SQLCODE of the first refusal (0
  // when both went through) and the rows the open returned.
  std::pair<int, std::size_t> PrepareAndOpen(CDdmTestClient& c, const std::string& text) {
    auto p = Prepare(c, 1, text);
    if (p.size() != 1) return {1, 0};
    if (p[0].codePoint != 0x2411) return {Sqlcode(p[0]), 0};
    auto o = Open(c, 1, 32767);
    std::size_t rows = 0;
    for (const auto& r : o) {
      if (r.codePoint == 0x2212) return {Sqlcode(o.back()), 0};
      if (r.codePoint == 0x241B) rows += r.data.size();
    }
    // Frees section 1 for the next text. The answer is ignored, since a short query may already
    // have ended with its open.
    Close(c, 1);
    return {0, rows};
  }
};

TEST_F(HostRefusalTest, ACommonTableExpressionLeadsOnlyAQuery) {
  // Three sessions with different rights: full, read-only, and a user with public authorities. All
  // must get the same -104, so the refusal comes from the text's form and not from what the
  // session may do.
  auto owner = Connect();
  auto readOnly = Connect(0, true, false);
  auto other = Connect(1);
  std::int64_t before = Customers();
  ASSERT_GT(before, 0);
  const char* texts[] = {
      "WITH A AS (SELECT 1 FROM QIWS.QCUSTCDT) DELETE FROM QIWS.QCUSTCDT",
      "WITH A AS (SELECT 1 FROM QIWS.QCUSTCDT) UPDATE QIWS.QCUSTCDT SET CDTLMT = 0",
      "WITH A AS (SELECT CUSNUM FROM QIWS.QCUSTCDT) INSERT INTO QIWS.QCUSTCDT SELECT * FROM QIWS.QCUSTCDT",
      "WITH A (X) AS (SELECT 1 FROM QIWS.QCUSTCDT), B AS (SELECT 2 FROM A) (DELETE FROM QIWS.QCUSTCDT)",
  };
  for (const char* text : texts) {
    for (CDdmTestClient* c : {owner.get(), readOnly.get(), other.get()}) {
      auto [sqlcode, rows] = PrepareAndOpen(*c, text);
      EXPECT_EQ(sqlcode, -104) << text;
      EXPECT_EQ(rows, 0u) << text;
      // Tries the text as an immediate statement too, since that path doesn't go through prepare
      // and open.
      EXPECT_EQ(Sqlcode(Immediate(*c, text).back()), -104) << text;
    }
  }
  // The count shows that no statement changed the number of rows, whatever SQLCODE it answered.
  EXPECT_EQ(Customers(), before);
  // A query led by common table expressions still runs.
  auto [sqlcode, rows] = PrepareAndOpen(*other, "WITH A AS (SELECT CUSNUM FROM QIWS.QCUSTCDT) SELECT * FROM A");
  EXPECT_EQ(sqlcode, 0);
  EXPECT_GT(rows, 0u);
}

TEST_F(HostRefusalTest, EveryFileAStatementReadsNeedsTheUsersAuthority) {
  auto other = Connect(1);
  // Three ways to reach the file: a bare table name after IN, a common table expression that takes
  // the file's name in one subquery while a sibling subquery reads the real file, and a plain
  // select. The name counts as an expression only where that expression is in scope.
  const char* texts[] = {
      "SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE 100 IN \"SECRET/PAY\"",
      "WITH A AS (SELECT CUSNUM FROM QIWS.QCUSTCDT) SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE EXISTS "
      "(WITH \"SECRET/PAY\" AS (SELECT 1 FROM A) SELECT 1 FROM A) AND EXISTS (SELECT 1 FROM \"SECRET/PAY\")",
      "SELECT * FROM SECRET.PAY",
  };
  for (const char* text : texts) {
    auto p = Prepare(*other, 1, text);
    ASSERT_EQ(p.size(), 1u) << text;
    Sqlca ca = SqlcaOf(p[0]);
    EXPECT_EQ(ca.sqlcode, -551) << text;
    ASSERT_GE(ca.tokens.size(), 3u) << text;
    EXPECT_EQ(ca.tokens[0], "PAY") << text;
    EXPECT_EQ(ca.tokens[1], "SECRET") << text;
    // A refused prepare must leave nothing behind in the section, or the open could still deliver
    // rows.
    auto o = Open(*other, 1, 32767);
    ASSERT_FALSE(o.empty());
    EXPECT_EQ(o[0].codePoint, 0x2212) << text;  // OPNQFLRM: nothing was prepared
  }
  // The owner reads the same texts.
  auto owner = Connect();
  // Shows that the two unusual texts are valid, so the other user's refusal was about authority
  // and not syntax.
  EXPECT_EQ(PrepareAndOpen(*owner, texts[0]).first, 0);
  EXPECT_EQ(PrepareAndOpen(*owner, texts[1]).first, 0);
}

TEST_F(HostRefusalTest, AStatementNestedTooDeeplyIsTooComplexAndTheHostGoesOn) {
  auto c = Connect();
  // The depths run from 200 to 20000, and the third text never closes its parentheses: the limit
  // has to stop it before the missing ones are noticed.
  const std::string texts[] = {
      "SELECT " + std::string(10000, '(') + "1" + std::string(10000, ')') + " FROM QIWS.QCUSTCDT",
      "SELECT " + std::string(16000, '(') + "1" + std::string(16000, ')') + " FROM QIWS.QCUSTCDT",
      "SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE " + std::string(20000, '(') + "1 = 1",
      "SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE " + std::string(200, '(') + "1 = 1" + std::string(200, ')'),
  };
  for (const auto& text : texts) {
    auto r = Prepare(*c, 1, text);
    ASSERT_EQ(r.size(), 1u);
    Sqlca ca = SqlcaOf(r[0]);
    EXPECT_EQ(ca.sqlcode, -101) << text.substr(0, 60);
    EXPECT_EQ(ca.sqlstate, "54001");
  }
  // Two levels still pass on the same connection, and a new one works as well, so the deep texts
  // harmed neither the session nor the host.
  EXPECT_EQ(PrepareAndOpen(*c, "SELECT ((CUSNUM)) FROM QIWS.QCUSTCDT").first, 0);
  auto fresh = Connect(1);
  EXPECT_EQ(PrepareAndOpen(*fresh, "SELECT CUSNUM FROM QIWS.QCUSTCDT").first, 0);
}

class SignOnDeadlineTest : public DrdaServerTest {
 protected:
  // A short limit, so that the test needn't wait long for the host to give up.
  testhost::HostConfig MakeConfig() override {
    auto c = DefaultConfig();
    c.signOnTimeout = std::chrono::milliseconds(300);
    return c;
  }
};

TEST_F(SignOnDeadlineTest, AConnectionThatDoesNotSignOnInTimeIsDropped) {
  // Silent, refused and never deallocated, and a frame cut short: each loses its slot.
  CDdmTestClient silent(Port());
  CDdmTestClient refused(Port());
  EXPECT_TRUE(refused.Allocate(User().name, "WRONG").deferred);
  CDdmTestClient partial(Port());
  // The whole frame holds 100 bytes of payload, so its first 20 bytes leave the host waiting for
  // the rest.
  Bytes header = appcwire::EncodeFrame(appcwire::MakeData(Bytes(100, 0x40)));
  header.resize(20);
  partial.SendRaw(header);
  for (CDdmTestClient* c : {&silent, &refused, &partial}) {
    bool ended = false;
    // The 5 seconds are far longer than the host's 300 ms, so ended can only become true through
    // the host closing the link, not through the client's own timeout.
    c->ReceiveFrames(std::chrono::seconds(5), &ended);
    EXPECT_TRUE(ended);
  }
  // A signed-on conversation has no such deadline.
  auto c = Connect();
  // Waits past the 300 ms limit before using the conversation again.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Prepare(*c, 1, "SELECT CUSNUM FROM QIWS.QCUSTCDT")[0].codePoint, 0x2411);  // SQLDARD
}

}  // namespace
