// The host's SQL on storage: names, special registers, host functions and result types.
#include <gtest/gtest.h>

#include "testhost/store/HostStatement.h"
#include "testhost/store/SampleLibrary.h"

using namespace testhost;

namespace {

// Runs host SQL texts through CHostStatement::Prepare on an in-memory database that SetUp fills
// with the sample library, then checks the first value, the column descriptions or the refusal.
// First prepares a text, steps it once and reads column zero, while the other tests call Prepare
// themselves. Names supplies the user, the default library and the server name that the texts
// resolve against. GoogleTest builds a new fixture for each test, so no test sees another's data.
class HostSqlTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateSampleLibrary(db_, "TESTUSER"); }
  SessionNames Names() const { return {"TESTUSER", "QIWS", "TESTRDB"}; }
  std::string First(const std::string& sql) {
    std::unique_ptr<CHostStatement> s;
    // A refused text is recorded as a failure with its message and first token. The empty string
    // returned then lets the remaining cases of the table run.
    try {
      s = CHostStatement::Prepare(db_, sql, Names());
    } catch (const CSqlError& e) {
      ADD_FAILURE() << e.what() << (e.Tokens().empty() ? "" : " " + e.Tokens()[0]);
      return "";
    }
    // ASSERT_TRUE cannot be used here because it returns without a value, and this function
    // returns a string.
    EXPECT_TRUE(s->Step()) << sql;
    // SQLite owns this text and frees it with the statement, so it is copied into the returned
    // string before s is destroyed. A null pointer becomes <NULL>, which keeps SQL NULL apart from
    // an empty string.
    auto p = sqlite3_column_text(s->Handle(), 0);
    return p ? reinterpret_cast<const char*>(p) : "<NULL>";
  }
  CHostDatabase db_{":memory:"};
};

// Each text runs alone and only its first column of the first row counts. Some results follow from
// the host's rules: the date 1996-07-04 sums to 1996 + 7 + 4 = 2007, HEX('Ab 1') shows the EBCDIC
// bytes C1 82 40 F1, and X'C1C2' reads back as AB.
TEST_F(HostSqlTest, HostSqlRunsOnStorage) {
  struct Case {
    const char* sql;
    const char* first;
  } cases[] = {
      {"SELECT COUNT(*) FROM QIWS/QCUSTCDT", "12"},
      {"SELECT COUNT(*) FROM QCUSTCDT", "12"},  // the default library
      {"SELECT LSTNAM FROM QIWS.QCUSTCDT C WHERE C.CUSNUM = 104420", "Barlow"},
      {"SELECT QIWS.QCUSTCDT.LSTNAM FROM QIWS.QCUSTCDT WHERE CUSNUM = 104420", "Barlow"},
      {"SELECT LSTNAM CONCAT '/' CONCAT STATE FROM QIWS.QCUSTCDT WHERE CUSNUM = 104420", "Barlow/TX"},
      {"SELECT COUNT(*) FROM QIWS.QCUSTCDT WHERE LSTNAM = 'Barlow  '", "1"},  // blank-padded comparison
      {"SELECT COUNT(*) FROM QIWS.QCUSTCDT WHERE LSTNAM LIKE 'b%'", "0"},       // LIKE is case-sensitive
      {"SELECT COUNT(*) FROM QIWS.ALLTYPES WHERE CHARCOL ISNOT NULL", "5"},
      {"SELECT STRIP(INIT, T) FROM QIWS.QCUSTCDT WHERE CUSNUM = 104420", "K R"},
      {"SELECT STRIP('xxaxx', B, 'x') FROM QIWS.QCUSTCDT WHERE CUSNUM = 104420", "a"},
      {"SELECT TRANSLATE(LSTNAM) FROM QIWS.QCUSTCDT WHERE CUSNUM = 104420", "BARLOW"},
      {"SELECT SUBSTR(STREET, 4, 5) FROM QIWS.QCUSTCDT WHERE CUSNUM = 104420", "Birch"},
      {"SELECT YEAR(DATECOL) + MONTH(DATECOL) + DAY(DATECOL) FROM QIWS.ALLTYPES WHERE ID = 1", "2007"},
      {"SELECT DAYS(DATECOL) FROM QIWS.ALLTYPES WHERE ID = 5", "719163"},
      {"SELECT DATE(719163) FROM QIWS.ALLTYPES WHERE ID = 5", "1970-01-01"},
      {"SELECT HOUR(TSCOL) FROM QIWS.ALLTYPES WHERE ID = 2", "23"},
      {"SELECT MICROSECOND(TSCOL) FROM QIWS.ALLTYPES WHERE ID = 1", "123456"},
      {"SELECT CHAR(DATECOL, USA) FROM QIWS.ALLTYPES WHERE ID = 1", "07/04/1996"},
      {"SELECT DIGITS(INTCOL) FROM QIWS.ALLTYPES WHERE ID = 1", "0000000042"},
      {"SELECT HEX('Ab 1') FROM QIWS.ALLTYPES WHERE ID = 1", "C18240F1"},
      {"SELECT ABSVAL(INTCOL) FROM QIWS.ALLTYPES WHERE ID = 2", "42"},
      {"SELECT MOD(INTCOL, 5) FROM QIWS.ALLTYPES WHERE ID = 1", "2"},
      {"SELECT VALUE(CHARCOL, 'none') FROM QIWS.ALLTYPES WHERE ID = 6", "none"},
      {"SELECT USER FROM QIWS.ALLTYPES WHERE ID = 1", "TESTUSER"},
      {"SELECT CURRENT SERVER FROM QIWS.ALLTYPES WHERE ID = 1", "TESTRDB"},
      {"SELECT LENGTH(CURRENT TIMESTAMP) FROM QIWS.ALLTYPES WHERE ID = 1", "26"},
      {"SELECT X'C1C2' FROM QIWS.ALLTYPES WHERE ID = 1", "AB"},
      {"SELECT CUSNUM FROM QIWS.QCUSTCDT ORDER BY CUSNUM DESC FETCH FIRST 1 ROWS ONLY", "689455"},
      {"SELECT CUSNUM FROM QIWS.QCUSTCDT ORDER BY CUSNUM OPTIMIZE FOR 1 ROW FOR READ ONLY", "104420"},
      {"SELECT MAX(RRN(QCUSTCDT)) FROM QIWS.QCUSTCDT", "12"},
      {"SELECT COUNT(*) FROM QIWS.QCUSTCDT A JOIN QIWS.QCUSTCDT B ON A.CITY = B.CITY WHERE A.CUSNUM <> B.CUSNUM", "12"},
      {"SELECT COUNT(*) FROM QIWS.QCUSTCDT WHERE CUSNUM IN (SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE STATE = 'TX')", "2"},
  };
  for (const auto& k : cases) {
    // A mismatch would otherwise print only First(k.sql) and not say which text failed.
    SCOPED_TRACE(k.sql);
    EXPECT_EQ(First(k.sql), k.first);
  }
}

TEST_F(HostSqlTest, ResultColumnsCarryHostTypes) {
  // The statement is prepared but not stepped, so the types must be known before any row is read.
  auto s = CHostStatement::Prepare(
      db_, "SELECT CUSNUM, BALDUE * 2 AS TWICE, COUNT(*), SUM(BALDUE), LSTNAM CONCAT INIT, DATE(DATECOL) "
           "FROM QIWS.QCUSTCDT, QIWS.ALLTYPES GROUP BY CUSNUM, BALDUE, LSTNAM, INIT, DATECOL", Names());
  const auto& c = s->Columns();
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0].type, HostColumnType::Numeric(6, 0));
  EXPECT_FALSE(c[0].nullable);
  EXPECT_EQ(c[0].name, "CUSNUM");
  // Arithmetic widens the precision to 31 and keeps the scale of BALDUE at 2, and SUM below does
  // the same.
  EXPECT_EQ(c[1].type, HostColumnType::Decimal(31, 2));
  EXPECT_EQ(c[1].name, "TWICE");
  EXPECT_EQ(c[2].type, HostColumnType::Integer());
  // COUNT returns 0 rather than NULL when there is nothing to count.
  EXPECT_FALSE(c[2].nullable);
  EXPECT_EQ(c[3].type, HostColumnType::Decimal(31, 2));
  EXPECT_EQ(c[4].type, HostColumnType::Varchar(11));
  EXPECT_EQ(c[5].type, HostColumnType::Date());
}

TEST_F(HostSqlTest, TextsCannotReachStorageOutsideTheHostsFiles) {
  // The list covers SQLite's own catalog, the host's bookkeeping table, functions that belong to
  // SQLite (also with a quoted name), a second statement after a semicolon, and commands that are
  // not queries. Nothing is stepped, so the refusal has to come from Prepare itself.
  for (const char* sql : {"SELECT * FROM sqlite_master", "SELECT * FROM host_library",
                          "SELECT load_extension('x') FROM QIWS.QCUSTCDT", "SELECT * FROM QIWS.QCUSTCDT; DROP TABLE X",
                          "ATTACH DATABASE 'x' AS Y", "PRAGMA writable_schema = 1",
                          "SELECT \"sqlite_version\"() FROM QIWS.QCUSTCDT"}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(CHostStatement::Prepare(db_, sql, Names()), CSqlError);
  }
}

}  // namespace
