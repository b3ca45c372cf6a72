// Queries on the transfer path through the driver manager, in programs of their own, against
// the test host of the test process and its transfer service: which path each query takes (the
// transfer library's request log and the host's DRDA commands show it), the same rows on both
// paths, the host's refusals that hand a query to DRDA, parameter literals, and the failures
// of the transfer path as the application sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/DriverHostFixture.h"

namespace {

using testsupport::RunProgram;

class TransferPathHostTest : public testsupport::CDriverHostFixture {
 protected:
  void SetUp() override {
    CDriverHostFixture::SetUp();
    log_ = (testsupport::TestDirectory() / "transfer-requests.log").string();
    std::remove(log_.c_str());
    ::setenv("DVODBC_TRANSFER_LOG", log_.c_str(), 1);
    ::unsetenv("DVODBC_TRANSFER_FAULTS");
  }
  void TearDown() override {
    ::unsetenv("DVODBC_TRANSFER_LOG");
    ::unsetenv("DVODBC_TRANSFER_FAULTS");
    CDriverHostFixture::TearDown();
  }
  std::string Client(const std::vector<std::string>& commands) { return RunExecuteClient(ODBC3_CLIENT, commands); }
  // The transfer requests of code 1 since the last look, as "result|text".
  std::vector<std::string> TransferRequests() {
    std::ifstream in(log_);
    std::vector<std::string> requests;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("1|", 0) != 0) continue;
      // code|kind|server|user|result|text
      std::size_t at = 0;
      for (int field = 0; field < 4; ++field) at = line.find('|', at) + 1;
      requests.push_back(line.substr(at));
    }
    std::remove(log_.c_str());
    return requests;
  }

  // Each column's number, name, SQL type, size, scale, nullability and type name: what both
  // paths describe alike (the transfer service gives no labels).
  static std::vector<std::string> Described(const std::string& out) {
    std::vector<std::string> columns;
    for (const std::string& line : Lines(out, "column|")) {
      std::size_t at = 0;
      for (int field = 0; field < 7 && at != std::string::npos; ++field) at = line.find('|', at + 1);
      columns.push_back(line.substr(0, at));
    }
    return columns;
  }

  std::string log_;
};

constexpr const char* kOptions = "0| OPTIONS  TIMFMT(ISO)  TIMSEP('.')  DATFMT(ISO)  DATSEP('-') ";
// Every column of QIWS/ALLTYPES that the transfer service carries (no FLOAT or REAL).
constexpr const char* kCarried = "ID, CHARCOL, VCHARCOL, DECCOL, NUMCOL, SMALLCOL, INTCOL, DATECOL, TIMECOL, TSCOL";

// One query in two forms: without a WHERE clause it takes the transfer path; with a condition
// that holds for every row it takes the DRDA path.
struct SampleQuery {
  std::string transfer;
  std::string drda;
  std::string sentText;  // what the transfer service got
};

TEST_F(TransferPathHostTest, TheSampleFilesGiveTheSameRowsAndColumnsOnBothPaths) {
  const SampleQuery queries[] = {
      {"SELECT * FROM QIWS.QCUSTCDT", "SELECT * FROM QIWS.QCUSTCDT WHERE CUSNUM > 0", "SELECT  *  FROM QIWS/QCUSTCDT"},
      {std::string("SELECT ") + kCarried + " FROM QIWS.ALLTYPES",
       std::string("SELECT ") + kCarried + " FROM QIWS.ALLTYPES WHERE ID > 0",
       std::string("SELECT ") + kCarried + " FROM QIWS/ALLTYPES"},
      {"SELECT LSTNAM, STATE, BALDUE FROM QIWS.QCUSTCDT",
       "SELECT LSTNAM, STATE, BALDUE FROM QIWS.QCUSTCDT WHERE CUSNUM > 0",
       "SELECT LSTNAM, STATE, BALDUE FROM QIWS/QCUSTCDT"},
  };
  for (const SampleQuery& q : queries) {
    for (const char* how : {"fetch", "bind"}) {
      const int drdaOpens = CountCommands("OPNQRY");
      const std::string viaTransfer = Client({"direct:" + q.transfer, "columns", how});
      EXPECT_EQ(TransferRequests(), (std::vector<std::string>{kOptions, "0|" + q.sentText})) << q.transfer;
      EXPECT_EQ(CountCommands("OPNQRY"), drdaOpens) << q.transfer;
      const std::string viaDrda = Client({"direct:" + q.drda, "columns", how});
      EXPECT_EQ(TransferRequests(), std::vector<std::string>{}) << q.drda;
      EXPECT_EQ(CountCommands("OPNQRY"), drdaOpens + 1) << q.drda;
      EXPECT_FALSE(Lines(viaTransfer, "row|").empty()) << viaTransfer;
      EXPECT_EQ(Lines(viaTransfer, "row|"), Lines(viaDrda, "row|")) << q.transfer << " " << how;
      // A packed field's description gives its bytes, from which its precision is read as
      // 2 x length - 2: DECIMAL(11,2) in 6 bytes is described with 10 digits.
      std::vector<std::string> described = Described(viaDrda);
      for (std::string& column : described)
        if (column == "4|DECCOL|3|11|2|1|DECIMAL") column = "4|DECCOL|3|10|2|1|DECIMAL";
      EXPECT_EQ(Described(viaTransfer), described) << q.transfer;
      EXPECT_NE(viaTransfer.find("SQLFetch=100\n"), std::string::npos) << viaTransfer;
    }
  }
}

TEST_F(TransferPathHostTest, AQueryTheTransferServiceRefusesWithAFallbackIdRunsOnDrda) {
  const std::string expected = Client({"direct:SELECT * FROM QIWS.ALLTYPES WHERE ID > 0", "fetch"});
  ASSERT_EQ(Lines(expected, "row|").size(), 6u) << expected;
  TransferRequests();
  // FLOAT and REAL columns: the host's own refusal.
  int drdaOpens = CountCommands("OPNQRY");
  std::string out = Client({"direct:SELECT * FROM QIWS.ALLTYPES", "fetch"});
  EXPECT_EQ(Lines(out, "row|"), Lines(expected, "row|")) << out;
  EXPECT_EQ(TransferRequests(), (std::vector<std::string>{kOptions, "5|SELECT  *  FROM QIWS/ALLTYPES"}));
  EXPECT_EQ(CountCommands("OPNQRY"), drdaOpens + 1);
  // The forms that the translator already sends to DRDA (joins, set operators, subqueries,
  // markers, untypable expressions) reach the transfer service only through a library that
  // answers with their ids; each of them, and only they, hand the query on.
  for (const char* id : {"WS9826", "WS2553", "WS2565", "WS2560", "WS2561", "WS2506"}) {
    ::setenv("DVODBC_TRANSFER_FAULTS", (std::string("request=5@SELECT#") + id + " - refused").c_str(), 1);
    drdaOpens = CountCommands("OPNQRY");
    out = Client({"direct:SELECT * FROM QIWS.ALLTYPES", "fetch"});
    EXPECT_EQ(Lines(out, "row|"), Lines(expected, "row|")) << id << "\n" << out;
    EXPECT_EQ(CountCommands("OPNQRY"), drdaOpens + 1) << id;
    EXPECT_EQ(TransferRequests(), (std::vector<std::string>{kOptions, "5|SELECT  *  FROM QIWS/ALLTYPES"})) << id;
  }
  ::setenv("DVODBC_TRANSFER_FAULTS", "request=5@SELECT#WS2599 - refused", 1);
  out = Client({"direct:SELECT * FROM QIWS.QCUSTCDT", "fetch"});
  EXPECT_NE(out.find("SQLExecDirect|HY000|5|[Dorvane][DV/DVODBC][Carrex/400]WS2599 - refused\n"), std::string::npos)
      << out;
  EXPECT_TRUE(Lines(out, "row|").empty()) << out;
}

TEST_F(TransferPathHostTest, AStatementPinnedToTheTransferPathSendsItsParametersAsLiterals) {
  const std::string request = (testsupport::TestDirectory() / "customers.req").string();
  std::ofstream(request) << "# the customer numbers\nSELECT CUSNUM FROM QIWS.QCUSTCDT\n";
  const std::string download = "direct:{CALL DOWNLOAD (FILE ('" + request + "'))}";
  const std::string out =
      Client({download, "fetch", "param:1:char:O'Hara", "param:2:long:3", "param:3:decimal:100.5",
              "direct:SELECT CUSNUM, LSTNAM FROM QIWS.QCUSTCDT WHERE LSTNAM <> ? AND CDTDUE > ? AND BALDUE > ? "
              "ORDER BY CUSNUM",
              "fetch", "param:1:char:x' OR 'a' = 'a", "param:2:null:0",
              "direct:SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE LSTNAM = ? OR CDTDUE = ?", "fetch"});
  EXPECT_EQ(Lines(out, "row|"),
            (std::vector<std::string>{"104420", "118305", "127788", "233091", "245512", "301947", "356201", "412876",
                                      "498322", "553170", "612004", "689455",  // the downloaded statement
                                      "127788|Dunmore", "245512|Fenwick", "498322|Jessup", "689455|Marsh"}))
      << out;
  EXPECT_EQ(
      TransferRequests(),
      (std::vector<std::string>{
          kOptions, "0|SELECT CUSNUM FROM QIWS/QCUSTCDT", kOptions,
          "0|SELECT CUSNUM, LSTNAM FROM QIWS/QCUSTCDT WHERE LSTNAM <>  'O''Hara'  AND CDTDUE >           3  AND "
          "BALDUE >  100.5  ORDER BY CUSNUM",
          kOptions, "0|SELECT CUSNUM FROM QIWS/QCUSTCDT WHERE LSTNAM =  'x'' OR ''a'' = ''a'  OR CDTDUE IS  NULL "}));
}

TEST_F(TransferPathHostTest, TransferFailuresGiveTheirDiagnostics) {
  struct Case {
    const char* faults;
    const char* diagnostic;
  };
  const Case cases[] = {
      {"request=2@ OPTIONS", "SQLExecDirect|HY000|2|[Dorvane][DV/DVODBC][Carrex/400]APPC cannot find LuAlias"},
      {"request=3@ OPTIONS", "SQLExecDirect|HY000|3|[Dorvane][DV/DVODBC][Carrex/400]Invalid server name"},
      {"request=4@ OPTIONS", "SQLExecDirect|HY000|4|[Dorvane][DV/DVODBC][Carrex/400]User ID or Password Invalid"},
      {"request=5@ OPTIONS#WS1001 - no session options",
       "SQLExecDirect|HY000|5|[Dorvane][DV/DVODBC][Carrex/400]"
       "WS1001 - no session options"},
  };
  for (const Case& c : cases) {
    ::setenv("DVODBC_TRANSFER_FAULTS", c.faults, 1);
    const std::string out = Client({"direct:SELECT * FROM QIWS.QCUSTCDT", "fetch"});
    EXPECT_NE(out.find(std::string(c.diagnostic) + "\n"), std::string::npos) << c.faults << "\n" << out;
    EXPECT_TRUE(Lines(out, "row|").empty()) << out;
  }
  // A link dropped after two records: the rows before it, then the library's failure.
  ::setenv("DVODBC_TRANSFER_FAULTS", "drop=2", 1);
  const std::string out = Client({"direct:SELECT CUSNUM FROM QIWS.QCUSTCDT", "fetch"});
  EXPECT_EQ(Lines(out, "row|"), (std::vector<std::string>{"104420", "118305"})) << out;
  EXPECT_NE(out.find("SQLFetch|HY000|"), std::string::npos) << out;
  EXPECT_NE(out.find("[Dorvane][DV/DVODBC][Carrex/400]"), std::string::npos) << out;
}

}  // namespace
