// The libraries that SQLBrowseConnect and the connect dialog offer, read through the transfer
// library: a transfer library of the tests' own serves the records and notes every request; the
// connection itself is opened on the test host. (The engine's listings on their own are tested
// in driver/engine/transfer/tests and driver/engine/catalog/tests.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/tests/InProcessDriver.h"
#include "driver/engine/ConnectDialog.h"
#include "tests/support/FakeTransfer.h"
#include "platform/Directories.h"
#include "tests/support/DriverHostFixture.h"
#include "ui/Script.h"

namespace {

using inprocess::Diagnostic;
using inprocess::Sql;

// Each test starts with an allocated but unconnected handle and a transfer library that holds no
// records, so it chooses its own way to connect and fills the library before the driver asks for a
// list.
class HostListsTest : public testsupport::CDriverHostFixture {
 protected:
  void SetUp() override {
    CDriverHostFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the ODBC calls would run on a half-built fixture.
    if (HasFatalFailure()) return;
    ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
    static int anchor;
    xfer_ = std::make_unique<CFakeTransfer>(platform::ModuleDirectory(&anchor) / "libvqxfer32.so");
  }
  // Handles go in ODBC order: disconnect, free the connection, then the environment. The null
  // checks cover a SetUp that stopped early. The transfer library outlives the handles that may
  // use it, and the host goes last.
  void TearDown() override {
    if (hdbc_ && Dbc().IsConnected()) SQLDisconnect(hdbc_);
    if (hdbc_) SQLFreeConnect(hdbc_);
    if (henv_) SQLFreeEnv(henv_);
    xfer_.reset();
    CDriverHostFixture::TearDown();
  }
  // A failed assertion here ends this helper only; the calling test goes on.
  void Open(const char* dsn = kDataSource) {
    ASSERT_EQ(
        SQLConnect(hdbc_, Sql(dsn), SQL_NTS, Sql(User().name.c_str()), SQL_NTS, Sql(User().password.c_str()), SQL_NTS),
        SQL_SUCCESS)
        << Diagnostic(nullptr, hdbc_, nullptr);
  }
  // The driver's connection handle is the CConnection pointer itself, which lets tests look at its
  // state directly.
  CConnection& Dbc() const { return *static_cast<CConnection*>(hdbc_); }
  // The request the library saw as its notes write it, for the test host's user.
  std::string Request(int code, const std::string& text, int bufferLength, const std::string& handle,
                      int codePage = kCcsid, int kind = 1) const {
    // Request(1, "EXTRACT TABLES ", 2048, "-1") gives "1|1||system|user|password|EXTRACT TABLES
    // |ccsid|2048|-1", with the alias field between kind and system left empty.
    return std::to_string(code) + "|" + std::to_string(kind) + "||" + SystemName() + "|" + User().name + "|" +
           User().password + "|" + text + "|" + std::to_string(codePage) + "|" + std::to_string(bufferLength) + "|" +
           handle;
  }

  SQLHENV henv_ = nullptr;
  SQLHDBC hdbc_ = nullptr;
  std::unique_ptr<CFakeTransfer> xfer_;
};

TEST_F(HostListsTest, BrowseOffersTheLibrariesOfTheHostOfItsOwnDataSourceOnly) {
  AddDataSource("OTHERDSN");
  Open();
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  xfer_->AddText("QGPL");
  xfer_->AddText("QIWS");
  char out[256] = {};
  SQLSMALLINT length = 0;
  std::string request = std::string("DSN=") + kDataSource + ";UID=" + User().name + ";PWD=" + User().password;
  // The request names no DATABASE, so the browse stops with SQL_NEED_DATA and offers the choices.
  // The handle stays in the browse, and the next call supplies just the missing attribute.
  EXPECT_EQ(
      SQLBrowseConnect(hdbc_, Sql(request.c_str()), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length),
      SQL_NEED_DATA);
  EXPECT_STREQ(out, "DATABASE={QGPL,QIWS}");
  // "DATABASE=" is 9 characters and "{QGPL,QIWS}" 11; the closing null is not counted.
  EXPECT_EQ(length, 20);
  ASSERT_EQ(
      SQLBrowseConnect(hdbc_, Sql("DATABASE=qiws"), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length),
      SQL_SUCCESS)
      << Diagnostic(nullptr, hdbc_, nullptr);
  // The library was given as "qiws" and is held in upper case.
  EXPECT_EQ(Dbc().Database(), "QIWS");
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);

  // The same handle browsing another data source: nothing goes to the host of the first one,
  // and the data source's own Database key is taken.
  std::size_t requests = xfer_->Calls().size();
  request = "DSN=OTHERDSN;UID=" + User().name + ";PWD=" + User().password;
  EXPECT_EQ(
      SQLBrowseConnect(hdbc_, Sql(request.c_str()), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length),
      SQL_SUCCESS)
      << Diagnostic(nullptr, hdbc_, nullptr);
  EXPECT_EQ(xfer_->Calls().size(), requests);
  EXPECT_EQ(Dbc().Database(), "QIWS");
}

TEST_F(HostListsTest, TheDialogsDatabaseListIsReadOncePerDialog) {
  xfer_->AddText("QIWS      Sample library");
  xfer_->AddText("QGPL");
  std::vector<std::string> items;
  ui::UserScript script;
  // The blank before the name must not reach the library: the requests expected below carry the
  // bare user name.
  script.Type(connectdialog::kUserIdEdit, " " + User().name)
      .Type(connectdialog::kPasswordEdit, User().password)
      .DropDown(connectdialog::kDatabaseCombo)
      .DropDown(connectdialog::kDatabaseCombo)
      .Inspect([&](const ui::DialogView& v) { items = v.Control(connectdialog::kDatabaseCombo).items; })
      .Type(connectdialog::kDatabaseCombo, "QIWS")
      .Click(IDOK);
  ui::ActiveScript user(std::move(script));
  std::string in = std::string("DSN=") + kDataSource;
  ASSERT_EQ(SQLDriverConnect(hdbc_, nullptr, Sql(in.c_str()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_PROMPT),
            SQL_SUCCESS)
      << Diagnostic(nullptr, hdbc_, nullptr);
  // The records were served with QIWS first, so the list is sorted, and an entry keeps the whole
  // record with its description.
  EXPECT_EQ(items, (std::vector<std::string>{"QGPL", "QIWS      Sample library"}));
  EXPECT_EQ(Dbc().Database(), "QIWS");
  // Comparing the complete call list proves the single read: a second one on the second drop-down
  // would add entries. The later request carries the handle 4711 in place of -1.
  EXPECT_EQ(xfer_->Calls(), (std::vector<std::string>{Request(1, "EXTRACT TABLES ", 2048, "-1"),
                                                      Request(5, "EXTRACT TABLES ", 0, "4711")}));
  EXPECT_TRUE(user.Record().errors.empty());
}

TEST_F(HostListsTest, ARefusedListSaysSoOnceAndLeavesOneBlankEntry) {
  xfer_->SetOpenResult(4);
  std::vector<std::string> items;
  ui::UserScript script;
  // Only the first drop-down has an answer scripted, since the second must bring no box.
  script.DropDown(connectdialog::kDatabaseCombo)
      .Answer(IDOK, "Check User ID and/or Password")
      .DropDown(connectdialog::kDatabaseCombo)
      .Inspect([&](const ui::DialogView& v) { items = v.Control(connectdialog::kDatabaseCombo).items; })
      .Click(IDCANCEL);
  ui::ActiveScript user(std::move(script));
  std::string in = std::string("DSN=") + kDataSource;
  EXPECT_EQ(SQLDriverConnect(hdbc_, nullptr, Sql(in.c_str()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_PROMPT),
            SQL_NO_DATA_FOUND);
  EXPECT_EQ(items, std::vector<std::string>{" "});
  // The refusal is remembered for this dialog, so the second drop-down does not ask again.
  EXPECT_EQ(xfer_->Calls().size(), 1u);
  auto record = user.Record();
  ASSERT_EQ(record.messageBoxes.size(), 1u);
  EXPECT_EQ(record.messageBoxes[0].caption, "DV/ODBC_32 Transfer Connection Error!");
  EXPECT_EQ(record.messageBoxes[0].flags, MB_ICONEXCLAMATION);
  EXPECT_EQ(record.messageBoxes[0].owner, ui::OwnerKind::Dialog);
  EXPECT_TRUE(record.errors.empty());
}

}  // namespace
