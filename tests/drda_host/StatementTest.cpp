// Statements that change data, units of work, and the host's errors as DRDA_ErrorMsg tells them.
#include <cstring>

#include "tests/support/DrdaHostFixture.h"

namespace drdahost {
namespace {

using testhost::HostColumnType;

// Every test starts with an empty QIWS/ORDERS. Changes go through ExecDirect or a prepared section
// and are read back with Orders, either on the connection that made them or on a second one, which
// shows what was really committed.
class HostStatementTest : public CDrdaHostTest {
 protected:
  void SetUp() override {
    CDrdaHostTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so it has to be asked for here
    // before the host is used.
    if (HasFatalFailure()) return;
    CreateFile("ORDERS", {{"K", HostColumnType::Integer(), false, "", ""},
                          {"V", HostColumnType::Char(5), true, "", ""}});
  }
  // Returns the number of rows changed. It checks with EXPECT because a fatal ASSERT cannot be
  // used in a function that returns a value; the -99 makes a count that was never set stand out.
  std::int32_t ExecDirect(std::int32_t h, const std::string& sql, bool autocommit = false) {
    std::int32_t rows = -99;
    std::uint16_t rc = Drda().ExecDirect(h, sql.c_str(), autocommit ? 1 : 0, &rows);
    EXPECT_EQ(rc, 0) << sql << ": " << LastError();
    return rows;
  }
  std::vector<Row> Orders(std::int32_t h) { return Query(h, "SELECT K, V FROM QIWS.ORDERS ORDER BY K").rows; }
};

TEST_F(HostStatementTest, ExecuteImmediateCommitAndRollback) {
  ConnectArgs cs;
  // Without this the rollback below would undo nothing, as the NC test further down shows.
  cs.isolation = 3;  // under commitment control
  std::int32_t h = ConnectOrFail(cs);
  ASSERT_NE(h, -1);
  ConnectArgs other;
  other.userId = User(1).name;
  other.password = User(1).password;
  // The second connection belongs to another user and reads the table from outside the first one's
  // unit of work.
  std::int32_t reader = ConnectOrFail(other);
  ASSERT_NE(reader, -1);

  EXPECT_EQ(ExecDirect(h, "INSERT INTO QIWS.ORDERS VALUES (1, 'ONE'), (2, 'TWO')"), 2);
  // A connection sees its own changes before they are committed. V is CHAR(5), so ONE comes back
  // with two blanks.
  EXPECT_EQ(Orders(h), (std::vector<Row>{{"1", "ONE  "}, {"2", "TWO  "}}));
  EXPECT_EQ(Drda().Rollback(h), 0) << LastError();
  EXPECT_EQ(Orders(h), std::vector<Row>{});

  EXPECT_EQ(ExecDirect(h, "INSERT INTO QIWS.ORDERS VALUES (3, 'THREE')"), 1);
  EXPECT_EQ(ExecDirect(h, "UPDATE QIWS.ORDERS SET V = 'DREI' WHERE K = 3"), 1);
  EXPECT_EQ(Drda().Commit(h), 0) << LastError();
  EXPECT_EQ(Drda().Rollback(h), 0) << LastError();  // nothing left to undo
  EXPECT_EQ(Orders(reader), (std::vector<Row>{{"3", "DREI "}}));

  // Prepared once, executed with parameters, autocommit in the same exchange.
  std::int16_t section = 0;
  ASSERT_EQ(Drda().PrepareExecute(h, "INSERT INTO QIWS.ORDERS VALUES (?, ?)", &section), 0) << LastError();
  for (std::int32_t k : {4, 5}) {
    std::int32_t key = k;
    std::string v = "V" + std::to_string(k);
    // The braces zero the fields that are not set, such as the length of the INTEGER parameter.
    ParameterEntry p[2] = {};
    p[0].sqlType = drdarec::kSqlInteger;
    p[0].value = reinterpret_cast<char*>(&key);
    p[1].sqlType = drdarec::kSqlChar;
    p[1].length = static_cast<std::int16_t>(v.size());
    p[1].value = v.data();
    std::int32_t rows = -99;
    // The 1 after the section asks for autocommit, so each insert is committed by its own call.
    ASSERT_EQ(Drda().ExecuteWithParams(h, section, 1, &rows, p, 2), 0) << LastError();
    EXPECT_EQ(rows, 1);
  }
  EXPECT_EQ(Drda().Close(h, section, 1), 0);
  // This rollback must find nothing to undo: rows 4 and 5 are still expected by the reader below.
  EXPECT_EQ(Drda().Rollback(h), 0);
  EXPECT_EQ(Orders(reader), (std::vector<Row>{{"3", "DREI "}, {"4", "V4   "}, {"5", "V5   "}}));
  // A change that finds no row: SQLCODE +100 is no failure, and counts no row.
  EXPECT_EQ(ExecDirect(h, "DELETE FROM QIWS.ORDERS WHERE K = 99", true), 0);
  // Autocommit again, so the reader sees the two rows gone without a separate Commit.
  EXPECT_EQ(ExecDirect(h, "DELETE FROM QIWS.ORDERS WHERE K >= 4", true), 2);
  EXPECT_EQ(Orders(reader), (std::vector<Row>{{"3", "DREI "}}));
}

TEST_F(HostStatementTest, WithoutCommitmentControlEveryChangeStands) {
  std::int32_t h = ConnectOrFail();  // isolation NC
  ASSERT_NE(h, -1);
  EXPECT_EQ(ExecDirect(h, "INSERT INTO QIWS.ORDERS VALUES (7, 'SEVEN')"), 1);
  // The rollback is accepted and reports success, but the row stays.
  EXPECT_EQ(Drda().Rollback(h), 0) << LastError();
  EXPECT_EQ(Orders(h), (std::vector<Row>{{"7", "SEVEN"}}));
}

// One failing statement with the return code and the complete message it must produce. The same
// SQLCODE appears under both call paths, where only the last line of the text, with its own
// number, tells which call failed.
struct HostErrorCase {
  const char* sql;
  bool asOther;           // run as OTHER, who has only public authorities
  bool execDirect;        // through DRDA_ExecDirect rather than DRDA_PrepareSelect
  std::uint16_t code;
  const char* text;
};

TEST_F(HostStatementTest, HostErrorsReadAsTheSqlcodeTable) {
  CreateFile("PRIVATE", {{"X", HostColumnType::Integer(), true, "", ""}});
  {
    std::lock_guard lock(Host().Database().Mutex());
    // Taking away the public authority leaves OTHER with none on this file, which the -551 case
    // relies on.
    Host().Database().RemoveAuthority(testhost::ObjectType::File, "QIWS", "PRIVATE", testhost::kPublicUser);
  }
  const HostErrorCase cases[] = {
      {"SELECT * FROM QIWS.NOSUCH", false, false, drdalib::kPrepareFailed,
       " NOSUCH  in  QIWS  type * FILE  not found.\r\n SQLCODE=-204 SQLSTATE=42704\r\n(262) DRDA SQL Prepare Error"},
      {"SELECT * FROM NOLIB/QCUSTCDT", false, false, drdalib::kPrepareFailed,
       " NOLIB  in  QSYS  type * LIB  not found.\r\n SQLCODE=-204 SQLSTATE=42704\r\n(262) DRDA SQL Prepare Error"},
      {"DELETE FROM QIWS.NOSUCH", false, true, drdalib::kExecDirectFailed,
       " NOSUCH  in  QIWS  type * FILE  not found.\r\n SQLCODE=-204 SQLSTATE=42704\r\n(266) DRDA SQL Execute Direct "
       "Error"},
      {"SELEC * FROM QIWS.QCUSTCDT", false, false, drdalib::kPrepareFailed,
       "Token  SELEC  was not valid. Valid tokens:  SELECT .\r\n SQLCODE=-104 SQLSTATE=42601\r\n(262) DRDA SQL Prepare Error"},
      {"SELECT * FROM QIWS.PRIVATE", true, false, drdalib::kPrepareFailed,
       "Not authorized to object  PRIVATE  in  QIWS  type * FILE .\r\n SQLCODE=-551 SQLSTATE=42501\r\n(262) DRDA SQL "
       "Prepare Error"},
  };
  std::int32_t owner = ConnectOrFail();
  ConnectArgs other;
  other.userId = User(1).name;
  other.password = User(1).password;
  std::int32_t reader = ConnectOrFail(other);
  ASSERT_NE(owner, -1);
  ASSERT_NE(reader, -1);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.sql);
    std::int32_t h = k.asOther ? reader : owner;
    if (k.execDirect) {
      std::int32_t rows = -99;
      EXPECT_EQ(Drda().ExecDirect(h, k.sql, 1, &rows), k.code);
      // The failed call must overwrite the -99 with 0, and likewise the section's -1 in the other
      // branch, so a caller never goes on with a stale value.
      EXPECT_EQ(rows, 0);
    } else {
      std::int16_t section = -1;
      EXPECT_EQ(Drda().PrepareSelect(h, k.sql, &section, nullptr), k.code);
      EXPECT_EQ(section, 0);
    }
    // The message is read right after the failing call, before another call on the library can
    // replace it.
    EXPECT_EQ(LastError(), k.text);
  }
  // The connection goes on after every error.
  EXPECT_EQ(Query(owner, "SELECT COUNT(*) FROM QIWS.QCUSTCDT").rows, (std::vector<Row>{{"12"}}));
}

TEST_F(HostStatementTest, ValueThatCannotBeSentEndsTheResultWherever) {
  // Rows of 49 bytes in blocks of 512: the bad row lands at every place of a query block,
  // including its very end, where the row with the error's SQLCA no longer fits.
  CreateFile("ERRS", {{"ID", HostColumnType::Integer(), false, "", ""},
                      {"PAD", HostColumnType::Char(40), false, "", ""},
                      {"S", HostColumnType::Smallint(), true, "", ""}});
  {
    std::lock_guard lock(Host().Database().Mutex());
    Host().Database().InsertRows("QIWS", "ERRS", 60, [](std::size_t i, std::vector<testhost::HostValue>& v) {
      // S is always ID + 1, so the fetch loop can check each row from its position.
      v = {static_cast<std::int64_t>(i), std::string("P"), static_cast<std::int64_t>(i + 1)};
    });
  }
  ConnectArgs a;
  a.blockSize = 512;
  std::int32_t h = ConnectOrFail(a);
  ASSERT_NE(h, -1);
  int openFailures = 0, fetchFailures = 0;
  // At most ten rows of 49 bytes fit in 512, so 30 positions span several blocks. With 60 rows in
  // the file there are always good rows after the bad one.
  for (int bad = 0; bad < 30; ++bad) {
    SCOPED_TRACE(bad);
    // A date that is not valid in one row only (rows come in the order they were written).
    std::string sql = "SELECT ID, PAD, S, DATE(CASE WHEN ID = " + std::to_string(bad) +
                      " THEN '2001-02-30' ELSE '2001-02-28' END) FROM QIWS.ERRS";
    std::int16_t section = 0, count = 0;
    ASSERT_EQ(Drda().PrepareSelect(h, sql.c_str(), &section, &count), 0) << LastError();
    auto columns = Describe(h, section, count);
    // An error in the first block comes with the open's reply: the open fails.
    std::uint16_t opened = Drda().Select(h, section);
    // Which of the two ways the error arrives depends on where the bad row lies, and both are
    // accepted here; the counters after the loop make sure that both occurred.
    if (opened != 0) {
      EXPECT_EQ(opened, drdalib::kSelectFailed);
      EXPECT_EQ(LastError(), "Syntax of date, time, or timestamp value not valid.\r\n SQLCODE=-180 SQLSTATE=22007\r\n(263) DRDA SQL Select Error");
      // The bad row only moves further back. Once it has left the first block, no later round may
      // fail at the open again.
      EXPECT_EQ(fetchFailures, 0) << "the open failed after a fetch had";
      ++openFailures;
      // The section was prepared even though the open failed, so it is still closed before the
      // next round.
      EXPECT_EQ(Drda().Close(h, section, 1), 0);
      continue;
    }
    ++fetchFailures;
    char* row = nullptr;
    std::uint16_t* ends = nullptr;
    std::uint16_t rc;
    int rows = 0;
    while ((rc = Drda().Fetch(h, section, &row, &ends)) == 0) {
      // Column 2 is S: the first row fetched must read 1, the second 2.
      EXPECT_EQ(DecodeRow(h, columns, row, ends)[2], std::to_string(rows + 1));
      ++rows;
    }
    EXPECT_EQ(rc, drdalib::kFetchFailed);
    // All rows before the bad one must be delivered before the error is reported: with bad = 12
    // these are rows 0 to 11, twelve in all.
    EXPECT_EQ(rows, bad);
    EXPECT_EQ(LastError(), "Syntax of date, time, or timestamp value not valid.\r\n SQLCODE=-180 SQLSTATE=22007\r\n(267) DRDA Fetch Error");
    EXPECT_EQ(Drda().Close(h, section, 1), 0);
  }
  EXPECT_GT(openFailures, 0);
  EXPECT_GT(fetchFailures, 10);
  // The connection is still good.
  EXPECT_EQ(Query(h, "SELECT COUNT(*) FROM QIWS.ERRS").rows, (std::vector<Row>{{"60"}}));
}

TEST_F(HostStatementTest, PackageDroppedUnderAnOpenConnection) {
  std::int32_t h = ConnectOrFail();
  ASSERT_NE(h, -1);
  {
    std::lock_guard lock(Host().Database().Mutex());
    // The package goes away while the connection that bound it stays open, so the next prepare
    // refers to something the host no longer has.
    ASSERT_TRUE(Host().Database().DropPackage("QIWS", "QELPACKG0"));
  }
  std::int16_t section = -1;
  EXPECT_EQ(Drda().PrepareSelect(h, "SELECT * FROM QIWS.QCUSTCDT", &section, nullptr), drdalib::kPrepareFailed);
  EXPECT_EQ(LastError(),
            "SQL package  QELPACKG0  in  QIWS  not found.\r\n SQLCODE=-805 SQLSTATE=51002\r\n(262) DRDA SQL Prepare Error");
  // A new connection binds the package again.
  ConnectArgs other;
  other.userId = User(1).name;
  other.password = User(1).password;
  EXPECT_EQ(ConnectOrFail(other) != -1, true);
  // One bind from the first connection and one from the new one; the failed prepare in between did
  // not bind.
  EXPECT_EQ(CountCommands("BGNBND"), 2);
}

TEST_F(HostStatementTest, BindIntoAMissingLibrary) {
  ConnectArgs a;
  a.collection = "NOLIB";
  std::int32_t h = -1;
  // Connect is called directly because the failure is the expected result and its code is needed.
  // The text has no SQLCODE line, unlike the errors of statements.
  EXPECT_EQ(Connect(&h, a), drdalib::kBindFailed);
  EXPECT_EQ(LastError(), "(260)Database (library) not found.");
}

}  // namespace
}  // namespace drdahost
