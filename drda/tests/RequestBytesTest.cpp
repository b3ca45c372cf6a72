// Every request the library builds, byte for byte, against expected bytes written from the DDM
// and FD:OCA definitions (texts in CCSID 037, numbers big-endian).
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/Names.h"
#include "drda/tests/support/LibraryFixture.h"
#include "platform/Profile.h"
#include "tests/support/Ebcdic037.h"

namespace drdatest {
namespace {

class RequestBytesTest : public CLibraryTest {
 protected:
  // The computer name goes into the connect request as PC1, so it has to be in the profile before
  // a test connects.
  void SetUp() override {
    platform::WriteProfileString(names::kSystemIni, names::kNetworkSection, names::kKeyComputerName, "PC1");
    CLibraryTest::SetUp();
  }
  // PKGNAMCSN of RDB1 / QIWS / QELPACKG0 with the library's consistency token.
  static Bytes PackageName(std::uint16_t section) {
    // The three names are blank-padded to 18 bytes, followed by the 8-byte token and the section
    // number. With the 4-byte header that makes 4 + 54 + 8 + 2 = 68 bytes.
    return Ddm(0x2113, EPadded("RDB1", 18) + EPadded("QIWS", 18) + EPadded("QELPACKG0", 18) + E("VQDRDA01") +
                           U16(section));
  }
  // Needs at least one recorded request, since back() on an empty list is undefined.
  static Bytes LastRequest(const CScriptedHost& h) { return h.requests.back().Stream(); }
};

TEST_F(RequestBytesTest, ConnectChain) {
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0);
  // The process id is part of the name sent to the host, so the expected bytes are built at run
  // time; it is cut to 16 bits.
  auto pid = static_cast<std::uint16_t>(::getpid());
  Bytes excsat = Ddm(0x1041, Ddm(0x115E, E("VQODBC400.") + U16(pid)) +
                                 Ddm(0x1404, Bytes{0x14, 0x03, 0x00, 0x03, 0x14, 0x44, 0x00, 0x03, 0x24, 0x0F, 0x00,
                                                   0x03, 0x24, 0x07, 0x00, 0x03}) +
                                 Ddm(0x1147, E("Windows3.X")) + Ddm(0x116D, E("PC1")));
  Bytes accrdb = Ddm(0x2001, Ddm(0x2110, EPadded("RDB1", 18)) + Bytes{0x00, 0x06, 0x21, 0x0F, 0x24, 0x07} +
                                 Ddm(0x002F, E("QTDSQL400")) +
                                 Bytes{0x00, 0x0A, 0x00, 0x35, 0x00, 0x06, 0x11, 0x9C, 0x00, 0x25} +
                                 Bytes{0x00, 0x05, 0x21, 0x1A, 0xF1} + Ddm(0x112E, E("QEL01011")) +
                                 Bytes{0x00, 0x06, 0x21, 0x21, 0x24, 0x3C} + Bytes{0x00, 0x06, 0x21, 0x20, 0x24, 0x26} +
                                 Bytes{0x00, 0x05, 0x21, 0x3B, 0xF1});
  Bytes probe = Ddm(0x200D, PackageName(2) + Bytes{0x00, 0x05, 0x21, 0x16, 0xF1});
  // The statement text is preceded by its length in four bytes, here 26 characters.
  Bytes sqlstt = Ddm(0x2414, U32(26) + E("DECLARE CUR2 CURSOR FOR C2"));
  // In the format byte, 0x40 chains another DSS, 0x10 says that it keeps the same correlation id,
  // and the low digit is 1 for a request and 3 for an object. The statement text is thus tied to
  // the probe by id 3, and 0x03 ends the chain.
  Bytes expected = Dss(0x41, 1, excsat) + Dss(0x41, 2, accrdb) + Dss(0x51, 3, probe) + Dss(0x03, 3, sqlstt);
  EXPECT_EQ(Hex(host.requests[0].Stream()), Hex(expected));
  // 4 + 16 + 20 + 14 + 7 = 61. The sizes also guard the helpers that build the expected bytes,
  // since a wrong header there would change them.
  EXPECT_EQ(excsat.size(), 61u);
  EXPECT_EQ(accrdb.size(), 89u);
}

TEST_F(RequestBytesTest, BindChainWithCursorStability) {
  // The probe at connect answers that the package does not exist, which makes the library bind it;
  // the bind is therefore the second request.
  model.probeSqlcode = -805;
  std::int32_t h = -1;
  CConnectArgs a;
  a.isolation = 3;
  ASSERT_EQ(Connect(&h, a), 0);
  const CRequest& bind = host.requests[1];
  // The same names and token as in PackageName but without a section, because the bind begins and
  // ends for the package as a whole.
  Bytes pkgnamct = Ddm(0x2112, EPadded("RDB1", 18) + EPadded("QIWS", 18) + EPadded("QELPACKG0", 18) + E("VQDRDA01"));
  Bytes bgnbnd = Ddm(0x2002, pkgnamct + Bytes{0x00, 0x06, 0x21, 0x1D, 0x24, 0x22} + Ddm(0x2128, E("QIWS")) +
                                 Bytes{0x00, 0x06, 0x21, 0x1E, 0x24, 0x25} +
                                 Bytes{0x00, 0x0A, 0x11, 0x9A, 0x00, 0x06, 0x11, 0x9C, 0x00, 0x25} +
                                 Bytes{0x00, 0x06, 0x21, 0x24, 0x24, 0x42} + Bytes{0x00, 0x06, 0x21, 0x1C, 0x24, 0x1F} +
                                 Bytes{0x00, 0x06, 0x21, 0x32, 0x24, 0x17} + Bytes{0x00, 0x06, 0x21, 0x22, 0x24, 0x29} +
                                 Bytes{0x00, 0x06, 0x21, 0x21, 0x24, 0x3C} + Bytes{0x00, 0x06, 0x21, 0x20, 0x24, 0x26} +
                                 Bytes{0x00, 0x06, 0x21, 0x23, 0x24, 0x2E} + Ddm(0x0045, E("Qel Software Package")));
  EXPECT_EQ(Hex(bind.dss[0]), Hex(Dss(0x41, 1, bgnbnd)));
  // Section s takes two DSS, the bind command at index 2s - 1 and its statement right behind, both
  // with correlation id s + 1. Section 10 is thus at index 19 with id 11.
  EXPECT_EQ(Hex(bind.dss[1]), Hex(Dss(0x51, 2, Ddm(0x2004, PackageName(1)))));
  EXPECT_EQ(Hex(bind.dss[2]), Hex(Dss(0x43, 2, Ddm(0x2414, U32(26) + E("DECLARE CUR1 CURSOR FOR C1")))));
  EXPECT_EQ(Hex(bind.dss[19]), Hex(Dss(0x51, 11, Ddm(0x2004, PackageName(10)))));
  // Cursor stability: ENDBND ends the chain and no commit follows.
  ASSERT_EQ(bind.dss.size(), 22u);
  // One begin, ten sections of two DSS and one end make 22. The last value, 0x000A, matches the
  // ten sections, and format 0x01 shows that nothing is chained behind.
  EXPECT_EQ(Hex(bind.dss[21]), Hex(Dss(0x01, 12, Ddm(0x2009, pkgnamct + Bytes{0x00, 0x06, 0x21, 0x27, 0x00, 0x0A}))));
}

TEST_F(RequestBytesTest, StatementRequests) {
  std::int32_t h = -1;
  CConnectArgs a;
  a.isolation = 3;
  // 8192 is 0x2000, the block size expected in the open and continue requests below.
  a.blockSize = 8192;
  ASSERT_EQ(Connect(&h, a), 0);
  for (int i = 0; i < 3; ++i) model.rows = model.rows + RowSqlcaPrefix() + CharValue("A", 4);
  model.columns = {CColumnSpec{452, 4, 0, 0, "C", ""}};
  // Blocks this small cannot hold the three rows, so the second fetch has to ask the host for more
  // and the query is still open at the close.
  model.blockBytes = 6;
  std::int16_t section = 0;
  ASSERT_EQ(Drda().PrepareSelect(h, "SELECT C FROM T", &section, nullptr), 0);
  EXPECT_EQ(Hex(LastRequest(host)),
            Hex(Dss(0x51, 1, Ddm(0x200D, PackageName(1) + Bytes{0x00, 0x05, 0x21, 0x16, 0xF1})) +
                Dss(0x03, 1, Ddm(0x2414, U32(15) + E("SELECT C FROM T")))));
  ASSERT_EQ(Drda().Select(h, section), 0);
  EXPECT_EQ(Hex(host.requests[host.requests.size() - 1].Stream()),
            Hex(Dss(0x01, 1, Ddm(0x200C, PackageName(1) + Bytes{0x00, 0x08, 0x21, 0x14, 0x00, 0x00, 0x20, 0x00}))));
  char* row = nullptr;
  ASSERT_EQ(Drda().Fetch(h, section, &row, nullptr), 0);
  // The first fetch is served from the open's answer; this one sends the continue request, which
  // repeats the block size.
  ASSERT_EQ(Drda().Fetch(h, section, &row, nullptr), 0);
  EXPECT_EQ(Hex(LastRequest(host)),
            Hex(Dss(0x01, 1, Ddm(0x2006, PackageName(1) + Bytes{0x00, 0x08, 0x21, 0x14, 0x00, 0x00, 0x20, 0x00}))));
  // Still open: the close sends CLSQRY.
  ASSERT_EQ(Drda().Close(h, section, 0), 0);
  EXPECT_EQ(Hex(LastRequest(host)), Hex(Dss(0x01, 1, Ddm(0x2005, PackageName(1)))));

  std::int32_t rows = 0;
  // The 1 asks for a commit, which is chained to the statement in the same request under
  // correlation id 2.
  ASSERT_EQ(Drda().Execute(h, section, 1, &rows), 0);
  EXPECT_EQ(Hex(LastRequest(host)),
            Hex(Dss(0x41, 1, Ddm(0x200B, PackageName(1))) + Bytes{0x00, 0x0A, 0xD0, 0x01, 0x00, 0x02, 0x00, 0x04, 0x20, 0x0E}));
  // With 0 no commit is chained. The immediate statement runs in section 2, which leaves the
  // prepared statement in section 1 alone.
  ASSERT_EQ(Drda().ExecDirect(h, "SET A", 0, &rows), 0);
  EXPECT_EQ(Hex(LastRequest(host)),
            Hex(Dss(0x51, 1, Ddm(0x200A, PackageName(2))) + Dss(0x03, 1, Ddm(0x2414, U32(5) + E("SET A")))));
  ASSERT_EQ(Drda().Commit(h), 0);
  EXPECT_EQ(Hex(LastRequest(host)), "00 0A D0 01 00 01 00 04 20 0E");
  ASSERT_EQ(Drda().Rollback(h), 0);
  EXPECT_EQ(Hex(LastRequest(host)), "00 0A D0 01 00 01 00 04 20 0F");
}

TEST_F(RequestBytesTest, ParameterDescriptorsAndData) {
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0);
  std::int16_t section = 0;
  ASSERT_EQ(Drda().PrepareSelect(h, "SELECT 1", &section, nullptr), 0);
  // Seven digits and a sign in four bytes, already in the host's packed form, so they are sent
  // unchanged.
  char packed[4] = {0x01, 0x23, 0x45, 0x6D};
  char text[] = "XY";
  char date[] = "2024-01-31";
  // The numbers are in the machine's byte order here and must arrive big-endian: 1.5 as 3F F8 and
  // six zero bytes, -2 as FF FE.
  double d = 1.5;
  std::int16_t small = -2;
  ParameterEntry p[] = {
      {1, 0, 0, 0, 1, 0, nullptr},                         // NULL CHAR
      {3, 4, 7, 2, 0, 0, packed},                          // DECIMAL(7,2)
      {12, 2, 0, 0, 0, 0, text},                           // VARCHAR
      {9, 10, 0, 0, 0, 0, date},                           // DATE
      {8, 8, 0, 0, 0, 0, reinterpret_cast<char*>(&d)},     // DOUBLE
      {5, 2, 0, 0, 0, 0, reinterpret_cast<char*>(&small)}, // SMALLINT
      {1, 0, 0, 0, 0, 0, nullptr},                         // empty CHAR: one blank
  };
  ASSERT_EQ(Drda().SelectWithParams(h, section, p, 7), 0) << Drda().LastError();
  // Seven descriptors of three bytes and a three-byte header give the length 24. The types are the
  // odd, nullable forms, so a null indicator precedes each value in the data.
  Bytes fdodsc = Bytes{24, 0x76, 0xD0, 0x31, 0x00, 0x01, 0x0F, 0x07, 0x02, 0x33, 0x00, 0x02, 0x21, 0x00, 0x0A,
                       0x0B, 0x00, 0x08, 0x05, 0x00, 0x02, 0x31, 0x00, 0x01} +
                 Bytes{0x06, 0x71, 0xE4, 0xD0, 0x00, 0x01};
  // After the leading byte, 0xFF alone stands for the NULL CHAR. The varying text carries its
  // length 0x0002 before XY, while the date has a fixed length of ten and carries none.
  Bytes fdodta = Bytes{0x00, 0xFF, 0x00, 0x01, 0x23, 0x45, 0x6D, 0x00, 0x00, 0x02, 0xE7, 0xE8, 0x00} +
                 E("2024-01-31") + Bytes{0x00, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0xFE, 0x00, 0x40};
  EXPECT_EQ(Hex(host.requests.back().Find(0x2412)), Hex(Dss(0x03, 1, Ddm(0x2412, Ddm(0x0010, fdodsc) + Ddm(0x147A, fdodta)))));
}

// Groups of at most 84 descriptors: the continuation header before the 85th and the 169th.
TEST_F(RequestBytesTest, ParameterGroupsOf84) {
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0);
  std::int16_t section = 0;
  ASSERT_EQ(Drda().PrepareSelect(h, "SELECT 1", &section, nullptr), 0);
  // 84 fills one group exactly, 85 adds a group with a single descriptor, and 169 is two full
  // groups plus one.
  for (int n : {84, 85, 169}) {
    SCOPED_TRACE(n);
    // The entries point into this vector, so it must keep its size and outlive the call.
    std::vector<std::int32_t> values(static_cast<std::size_t>(n), 7);
    std::vector<ParameterEntry> p;
    for (auto& v : values) p.push_back({4, 4, 0, 0, 0, 0, reinterpret_cast<char*>(&v)});
    ASSERT_EQ(Drda().SelectWithParams(h, section, p.data(), n), 0);
    Bytes sqldta = host.requests.back().Find(0x2412);
    // DSS 6 + SQLDTA 4 + FDODSC 4, then the first group.
    ASSERT_GT(sqldta.size(), 14u + 255u + 3u);
    // 84 descriptors take 3 * 84 + 3 = 255 bytes, the largest value the length byte can hold; one
    // more would overflow it.
    EXPECT_EQ(sqldta[14], n >= 84 ? 255 : 3 * n + 3);
    EXPECT_EQ(sqldta[15], 0x76);
    if (n > 84) {
      // The length includes the group's own header, so the continuation begins exactly 255 bytes
      // after the first group.
      std::size_t second = 14 + 255;
      // For 85 parameters one descriptor is left, giving 3 * 1 + 3 = 6; for 169 the second group
      // is full again.
      EXPECT_EQ(sqldta[second], n >= 168 ? 255 : 3 * (n - 84) + 3);
      EXPECT_EQ(sqldta[second + 1], 0x7F);
      EXPECT_EQ(sqldta[second + 2], 0x00);
      if (n == 169) {
        // The 169th parameter sits alone in a third group of six bytes, again with the
        // continuation type.
        EXPECT_EQ(sqldta[second + 255], 0x06);
        EXPECT_EQ(sqldta[second + 256], 0x7F);
      }
    }
  }
}

}  // namespace
}  // namespace drdatest
