// The host's catalog files: generated from the sample library's schema, kept up to date when
// files come and go, readable by every user with the driver's own SELECTs, and listed nowhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/store/CatalogFiles.h"
#include "testhost/store/HostStatement.h"
#include "testhost/store/SampleLibrary.h"
#include "testhost/transfer/TransferDialect.h"

using namespace testhost;

namespace {

using Rows = std::vector<std::string>;

class CatalogFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.CreateLibrary({"EMPTYLIB", "No files", "TESTUSER"});
    CreateSampleLibrary(db_, "TESTUSER");
  }
  // Every row of a query in the transfer dialect, as the user runs it: its columns joined by
  // '|', NULL as "-".
  Rows Run(const std::string& text, const std::string& user = "OTHER") {
    Rows rows;
    try {
      auto s = CHostStatement::Prepare(db_, transfer::RewriteTransferSelect(text), {user, user, "TESTRDB"});
      while (s->Step()) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(s->Handle()); ++i) {
          if (i) row += "|";
          auto p = sqlite3_column_text(s->Handle(), i);
          row += p ? reinterpret_cast<const char*>(p) : "-";
        }
        rows.push_back(row);
      }
    } catch (const CSqlError& e) {
      ADD_FAILURE() << text << ": " << e.what();
    }
    return rows;
  }
  CHostDatabase db_{":memory:"};
};

TEST_F(CatalogFilesTest, TheDriversRequestsReadTheSampleLibrarysKeys) {
  struct Case {
    const char* text;
    Rows rows;
  } cases[] = {
      // SQLTables at level 4.
      {"SELECT DBXLFI, DBXLIB, DBXATR, DBXTXT FROM QSYS/QADBXDIC WHERE DBXLIB='QIWS'",
       {"ALLTYPES|QIWS|PF|One column of every host type", "CUSTORD|QIWS|PF|Orders by customer",
        "CUSTORDDAT|QIWS|LF|Orders by date, latest first", "CUSTORDNUM|QIWS|LF|Orders by order number",
        "QCUSTCDT|QIWS|PF|Customer status and credit"}},
      {"SELECT DBXLFI, DBXLIB, DBXATR, DBXTXT FROM QSYS/QADBXDIC WHERE DBXLFI LIKE 'CUSTORD%' AND DBXLIB='QIWS'",
       {"CUSTORD|QIWS|PF|Orders by customer", "CUSTORDDAT|QIWS|LF|Orders by date, latest first",
        "CUSTORDNUM|QIWS|LF|Orders by order number"}},
      // SQLColumns at level 4: the fields in their order.
      {"SELECT DBILFL, DBITYP, DBIILN, DBINLN, DBINSC, DBIRDX, DBINUL, DBITXT FROM QSYS/QADBILFI "
       "WHERE DBILIB = 'QIWS' AND DBILFI = 'CUSTORD'",
       {"CUSNUM|NUMERIC|6|6|0|10|N|Customer number", "ORDNUM|NUMERIC|5|5|0|10|N|Order number",
        "ORDDAT|DATE|10|0|0|0|N|Order date", "AMOUNT|DECIMAL|5|9|2|10|N|Order amount",
        "NOTE|VARCHAR|32|0|0|0|Y|Delivery note"}},
      // The key discovery at level 4.
      {"SELECT DBXFIL, DBXUNQ FROM QSYS/QADBXDIC WHERE DBXUNQ ISNOT NULL AND (DBXLIB = 'QIWS') ",
       {"ALLTYPES|U", "CUSTORD|U", "CUSTORDDAT|N", "CUSTORDNUM|U", "QCUSTCDT|U"}},
      {"SELECT DBFFIL, DBFFDP FROM QSYS/QADBLDEP WHERE DBFLIB = 'QIWS'", {"CUSTORD|CUSTORDDAT", "CUSTORD|CUSTORDNUM"}},
      {"SELECT DBKFIL,DBKFLD,DBKPOS,DBKORD FROM QSYS/QADBKATR WHERE DBKLIB='QIWS'",
       {"ALLTYPES|ID|1|A", "CUSTORD|CUSNUM|1|A", "CUSTORD|ORDNUM|2|A", "CUSTORDDAT|ORDDAT|1|D", "CUSTORDNUM|ORDNUM|1|A",
        "QCUSTCDT|CUSNUM|1|A"}},
      // The probe of a host whose level is not known.
      {"SELECT DBFFIL, DBXFIL, DBXUNQ FROM   QSYS/QADBXDIC, QSYS/QADBLDEP WHERE  DBFLDP = DBXLIB  AND DBFFDP = DBXFIL "
       " AND DBXUNQ ISNOT NULL  AND (DBXLIB = 'QIWS') ",
       {"CUSTORD|CUSTORDDAT|N", "CUSTORD|CUSTORDNUM|U"}},
      // The key discovery of an older host, over the library's own files.
      {"SELECT DBXFIL, DBXIDV FROM QSYS/QADBXDIC WHERE (DBXNKF > 0) AND (DBXLIB = 'QIWS') ",
       {"ALLTYPES|1", "CUSTORD|2", "CUSTORDDAT|3", "CUSTORDNUM|4", "QCUSTCDT|5"}},
      {"SELECT Q30IFI, Q30DKA FROM QIWS/QIDCTP30 WHERE Q30IFI IN (4, 3, 2)", {"2|U", "3|N", "4|U"}},
      {"SELECT Q51IFI, Q10DEN, Q51RSQ, Q51KVO FROM QIWS/QIDCTP51, QIWS/QIDCTP10 WHERE Q51IDI = Q10IDI AND "
       "(Q51IFI IN (4, 3, 2)) ",
       {"2|CUSNUM|1|A", "2|ORDNUM|2|A", "3|ORDDAT|1|D", "4|ORDNUM|1|A"}},
      // A library without files has catalog files without rows.
      {"SELECT DBXFIL FROM QSYS/QADBXDIC WHERE DBXLIB = 'EMPTYLIB'", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.text), c.rows) << c.text;
}

TEST_F(CatalogFilesTest, LogicalFilesShowThePhysicalFilesRecordsInTheirKeyOrder) {
  EXPECT_EQ(Run("SELECT ORDNUM, AMOUNT FROM QIWS/CUSTORDNUM ORDER BY ORDNUM", "TESTUSER"),
            (Rows{"1|112.5", "2|1250.75", "3|-15", "7|1999.99"}));
  // OTHER reads them by its own grants; the physical file's update right is no read of another file.
  EXPECT_EQ(Run("SELECT COUNT(*) FROM QIWS/CUSTORDDAT").size(), 1u);
  EXPECT_THROW(
      db_.InsertRow("QIWS", "CUSTORDNUM",
                    {std::int64_t{1}, std::int64_t{9}, std::string("1996-01-01"), std::int64_t{1}, std::string("x")}),
      std::exception);
  // A logical file over a file that is not a physical file of its library is refused.
  HostFile bad;
  bad.library = "QIWS";
  bad.name = "BADLF";
  bad.basedOn = "CUSTORDNUM";
  EXPECT_THROW(db_.CreateFile(bad), std::invalid_argument);
  bad.basedOn = "NOSUCH";
  EXPECT_THROW(db_.CreateFile(bad), std::invalid_argument);
}

TEST_F(CatalogFilesTest, TheFilesFollowTheSchemaAndAreListedNowhere) {
  HostFile f;
  f.library = "EMPTYLIB";
  f.name = "PARTS";
  f.text = std::string(60, 'x');  // longer than the dictionary's text field
  f.owner = "TESTUSER";
  f.columns = {{"PARTNO", HostColumnType::Char(8), false, "", ""},
               {"QTY", HostColumnType::Integer(), true, "", ""},
               {"WAREHOUSE_LOCATION", HostColumnType::Char(4), false, "", ""}};
  f.key = {{"PARTNO", false}, {"WAREHOUSE_LOCATION", true}};
  db_.CreateFile(f);
  EXPECT_EQ(Run("SELECT DBXFIL, DBXATR, DBXUNQ, DBXIDV, DBXNKF FROM QSYS/QADBXDIC WHERE DBXLIB = 'EMPTYLIB'"),
            (Rows{"PARTS|PF|N|1|2"}));
  EXPECT_EQ(Run("SELECT LENGTH(DBXTXT) FROM QSYS/QADBXDIC WHERE DBXLIB = 'EMPTYLIB'"), (Rows{"50"}));
  EXPECT_EQ(Run("SELECT Q10IDI, Q10DEN FROM EMPTYLIB/QIDCTP10", "TESTUSER"),
            (Rows{"1|PARTNO", "2|QTY", "3|WAREHOUSE_"}));
  EXPECT_EQ(Run("SELECT DBKFLD, DBKPOS, DBKORD FROM QSYS/QADBKATR WHERE DBKLIB = 'EMPTYLIB'"),
            (Rows{"PARTNO|1|A", "WAREHOUSE_|2|D"}));
  EXPECT_EQ(Run("SELECT DBILFL FROM QSYS/QADBILFI WHERE DBILIB = 'EMPTYLIB' AND DBIPOS = 3"),
            (Rows{"WAREHOUSE_LOCATION"}));
  // A library's catalog files are used as the library is: OTHER may not use EMPTYLIB.
  EXPECT_THROW(CHostStatement::Prepare(db_, "SELECT * FROM EMPTYLIB/QIDCTP10", {"OTHER", "OTHER", "TESTRDB"}),
               CSqlError);
  // The other libraries' rows stay as they were.
  EXPECT_EQ(Run("SELECT COUNT(*) FROM QSYS/QADBXDIC WHERE DBXLIB = 'QIWS'"), (Rows{"5"}));

  for (const auto& l : db_.Libraries()) EXPECT_NE(l.name, kCatalogLibrary);
  for (const HostFile* file : db_.Files("QIWS")) EXPECT_NE(file->name.substr(0, 6), "QIDCTP");
  std::vector<std::string> catalog;
  for (const HostFile* file : db_.CatalogFiles()) catalog.push_back(file->library + "/" + file->name);
  EXPECT_EQ(catalog, (std::vector<std::string>{"EMPTYLIB/QIDCTP10", "EMPTYLIB/QIDCTP30", "EMPTYLIB/QIDCTP51",
                                               "QIWS/QIDCTP10", "QIWS/QIDCTP30", "QIWS/QIDCTP51", "QSYS/QADBILFI",
                                               "QSYS/QADBKATR", "QSYS/QADBLDEP", "QSYS/QADBXDIC"}));
  // A library's catalog file names are taken.
  HostFile taken = f;
  taken.name = kAccessPaths;
  EXPECT_THROW(db_.CreateFile(taken), CSqlError);
  // Readable, never writable.
  EXPECT_THROW(CHostStatement::Prepare(db_, "DELETE FROM QSYS/QADBXDIC", {"TESTUSER", "QIWS", "TESTRDB"})->Execute(),
               CSqlError);
}

TEST(CatalogFilesStoreTest, AStoreOpenedAgainHasTheSameFiles) {
  std::string path = ::testing::TempDir() + "/catalog-files-" + std::to_string(::getpid()) + ".db";
  std::remove(path.c_str());
  {
    CHostDatabase db(path);
    CreateSampleLibrary(db, "TESTUSER");
  }
  CHostDatabase db(path);
  ASSERT_NE(db.FindFile("QIWS", "CUSTORDNUM"), nullptr);
  EXPECT_EQ(db.FindFile("QIWS", "CUSTORDNUM")->basedOn, "CUSTORD");
  auto s =
      CHostStatement::Prepare(db, "SELECT COUNT(*) FROM QSYS.QADBKATR WHERE DBKLIB = 'QIWS'", {"OTHER", "QIWS", "R"});
  ASSERT_TRUE(s->Step());
  EXPECT_EQ(sqlite3_column_int(s->Handle(), 0), 6);
  s.reset();
  std::remove(path.c_str());
}

}  // namespace
