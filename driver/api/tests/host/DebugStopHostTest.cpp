// Debug stops of the whole driver against the test host, with the settings program's FLG area
// written by the test and a script as the user: the read-only stop before translation, then the
// stop before the statement goes over DRDA, whose edit (line breaks as blanks) or unchanged text
// is what the host receives; an edit that is no longer a query never reaches the host.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/ExchangeAreas.h"
#include "common/Names.h"
#include "driver/api/DriverApp.h"
#include "driver/api/tests/InProcessDriver.h"
#include "driver/engine/DebugDialog.h"
#include "driver/engine/HostEngine.h"
#include "platform/Directories.h"
#include "platform/SharedMapping.h"
#include "tests/support/DriverHostFixture.h"
#include "tests/support/FakeTransfer.h"
#include "ui/Script.h"

namespace {

using inprocess::Diagnostic;
using inprocess::Sql;
namespace dd = debugdialog;

constexpr const char* kQuery = "select cusnum from qiws.qcustcdt where cusnum > 0";

class DebugStopHostTest : public testsupport::CDriverHostFixture {
 protected:
  void SetUp() override {
    CDriverHostFixture::SetUp();
    if (HasFatalFailure()) return;
    // A fresh engine: the area is looked for once per engine, at its first stop attempt.
    TheApp().SetEngine(std::make_unique<CHostEngine>(TheApp().EngineServices()));
    area_ = platform::CSharedMapping::Create(names::kFlagsArea, exchange::kFlagsAreaSize);
    ASSERT_TRUE(area_);
    std::memset(area_->WritableView().data(), 0, exchange::kFlagsAreaSize);
    SetSwitches(kDataSource, exchange::kDebugSelect);
    ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
    ASSERT_EQ(SQLConnect(hdbc_, Sql(kDataSource), SQL_NTS, Sql(User().name.c_str()), SQL_NTS,
                         Sql(User().password.c_str()), SQL_NTS),
              SQL_SUCCESS)
        << Diagnostic(nullptr, hdbc_, nullptr);
    ASSERT_EQ(SQLAllocStmt(hdbc_, &hstmt_), SQL_SUCCESS);
    // Only what the statements send counts, not the connect's package binding.
    before_ = AllPrepared().size();
    commandsBefore_ = CountCommands("EXCSQLIMM") + CountCommands("EXCSQLSTT");
  }
  void TearDown() override {
    if (hstmt_) SQLFreeStmt(hstmt_, SQL_DROP);
    if (hdbc_) SQLDisconnect(hdbc_);
    if (hdbc_) SQLFreeConnect(hdbc_);
    if (henv_) SQLFreeEnv(henv_);
    platform::CSharedMapping::Remove(names::kFlagsArea);
    CDriverHostFixture::TearDown();
  }

  void SetSwitches(const std::string& name, std::uint8_t mask) {
    auto* record = reinterpret_cast<exchange::DataSourceTraceRecord*>(area_->WritableView().data());
    std::strncpy(record->name, name.c_str(), sizeof record->name - 1);
    record->debugMask = mask;
    record->debugFlags = exchange::kDebugOn;
  }
  // The statement texts that came with PRPSQLSTT, since the connect.
  std::vector<std::string> AllPrepared() {
    std::vector<std::string> texts;
    for (const auto& c : Host().Log().Conversations())
      for (const auto& r : c.requests)
        if (r.name == "PRPSQLSTT") texts.push_back(r.statement);
    return texts;
  }
  std::vector<std::string> Prepared() {
    std::vector<std::string> texts = AllPrepared();
    texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(before_));
    return texts;
  }
  // The read-only stop goes on unchanged; the stop before sending gets the script's edit.
  static ui::UserScript ProceedBoth(int button, const std::string& edit = {}) {
    ui::UserScript script;
    script.ExpectDialog(dd::kDialogId).Click(IDCANCEL).ExpectDialog(dd::kDialogId);
    if (!edit.empty()) script.Type(dd::kTextEdit, edit);
    script.Click(button);
    return script;
  }
  std::string StmtDiagnostic() const { return Diagnostic(nullptr, nullptr, hstmt_); }

  std::unique_ptr<platform::CSharedMapping> area_;
  std::size_t before_ = 0;
  int commandsBefore_ = 0;
  SQLHENV henv_ = nullptr;
  SQLHDBC hdbc_ = nullptr;
  SQLHSTMT hstmt_ = nullptr;
};

TEST_F(DebugStopHostTest, TheEditReachesTheHostWithBlanksForLineBreaks) {
  ui::ActiveScript active(ProceedBoth(IDOK, "SELECT LSTNAM\r\nFROM QIWS.QCUSTCDT\nWHERE CUSNUM > 0"));
  ASSERT_EQ(SQLExecDirect(hstmt_, Sql(kQuery), SQL_NTS), SQL_SUCCESS) << StmtDiagnostic();
  EXPECT_EQ(Prepared(), std::vector<std::string>{"SELECT LSTNAM  FROM QIWS.QCUSTCDT WHERE CUSNUM > 0"});
  char name[16] = {};
  SQLLEN length = 0;
  ASSERT_EQ(SQLFetch(hstmt_), SQL_SUCCESS) << StmtDiagnostic();
  ASSERT_EQ(SQLGetData(hstmt_, 1, SQL_C_CHAR, name, sizeof name, &length), SQL_SUCCESS) << StmtDiagnostic();
  EXPECT_GT(length, 0);

  ui::ScriptRecord record = active.Record();
  ASSERT_EQ(record.dialogs.size(), 2u);
  const ui::DialogView& parse = record.dialogs[0].atInit;
  EXPECT_EQ(parse.Control(dd::kHeaderText).text, "String To Parse");
  EXPECT_EQ(parse.Control(dd::kTextEdit).text, kQuery);
  EXPECT_TRUE(parse.Control(dd::kTextEdit).readOnly);
  const ui::DialogView& send = record.dialogs[1].atInit;
  EXPECT_EQ(send.Control(dd::kHeaderText).text,
            std::string("DataSource:  ") + kDataSource +
                "\r\nFunction      :  SQLExecute/SQLExecuteDirect\r\nQuery Type:  DRDA - Read Only");
  EXPECT_FALSE(send.Control(dd::kTextEdit).readOnly);
  EXPECT_TRUE(record.errors.empty());
}

TEST_F(DebugStopHostTest, ProceedUnmodifiedSendsTheTranslatedText) {
  ui::ActiveScript active(ProceedBoth(IDCANCEL, "SELECT LSTNAM FROM QIWS.QCUSTCDT WHERE CUSNUM > 0"));
  ASSERT_EQ(SQLExecDirect(hstmt_, Sql(kQuery), SQL_NTS), SQL_SUCCESS) << StmtDiagnostic();
  ui::ScriptRecord record = active.Record();
  ASSERT_EQ(record.dialogs.size(), 2u);
  std::string shown = record.dialogs[1].atInit.Control(dd::kTextEdit).text;
  EXPECT_NE(shown.find("SELECT CUSNUM FROM QIWS"), std::string::npos) << shown;
  ASSERT_EQ(Prepared().size(), 1u);
  EXPECT_EQ(Prepared()[0], shown.substr(shown.find_first_not_of(' ')));
}

TEST_F(DebugStopHostTest, AnEditThatWouldChangeTheHostIsRefusedAndNeverSent) {
  for (const char* edit : {"DELETE FROM QIWS.QCUSTCDT", "DROP TABLE QIWS.QCUSTCDT", "NOT A STATEMENT AT ALL"}) {
    ui::ActiveScript active(ProceedBoth(IDOK, edit));
    EXPECT_EQ(SQLExecDirect(hstmt_, Sql(kQuery), SQL_NTS), SQL_ERROR) << edit;
    const std::string diagnostic = StmtDiagnostic();
    if (std::string_view(edit).starts_with("NOT"))
      EXPECT_NE(diagnostic.find("37000"), std::string::npos) << diagnostic;
    else
      EXPECT_EQ(diagnostic, "S1000|0|[Dorvane][DV/DVODBC]  Error: Read-Only Driver") << edit;
    EXPECT_EQ(active.Record().dialogs.size(), 2u);
  }
  EXPECT_TRUE(Prepared().empty());
  EXPECT_EQ(CountCommands("EXCSQLIMM") + CountCommands("EXCSQLSTT"), commandsBefore_);
}

TEST_F(DebugStopHostTest, OnlyTheChosenKindsStop) {
  SetSwitches(kDataSource, exchange::kDebugGeneral | exchange::kDebugDelete);
  ui::ActiveScript active{ui::UserScript()};
  ASSERT_EQ(SQLExecDirect(hstmt_, Sql(kQuery), SQL_NTS), SQL_SUCCESS) << StmtDiagnostic();
  EXPECT_TRUE(active.Record().dialogs.empty());
  EXPECT_EQ(Prepared().size(), 1u);
}

// A catalog request stops under its function's title; its edit is what the transfer library is
// asked, and an edit that no longer reads is refused before anything is asked.
TEST_F(DebugStopHostTest, ACatalogRequestStopsUnderItsTitleAndSendsItsEdit) {
  static int anchor;
  CFakeTransfer xfer(platform::ModuleDirectory(&anchor) / "libvqxfer32.so");
  SetSwitches(kDataSource, exchange::kDebugGeneral);  // EXTRACT is no verb of its own
  // The texts of the library's code-1 requests ("code|kind|alias|server|user|password|text|...").
  auto requests = [&] {
    std::vector<std::string> texts;
    for (const std::string& call : xfer.Calls()) {
      if (call.rfind("1|", 0) != 0) continue;
      std::size_t at = 0;
      for (int field = 0; field < 6; ++field) at = call.find('|', at) + 1;
      texts.push_back(call.substr(at, call.find('|', at) - at));
    }
    xfer.Reset();
    return texts;
  };
  auto databases = [&] { return SQLTables(hstmt_, Sql("%"), SQL_NTS, Sql(""), SQL_NTS, Sql(""), SQL_NTS, nullptr, 0); };
  {
    ui::UserScript script;
    script.ExpectDialog(dd::kDialogId).Type(dd::kTextEdit, "EXTRACT\r\nTABLES(AUT)").Click(IDOK);
    ui::ActiveScript active(std::move(script));
    EXPECT_EQ(databases(), SQL_SUCCESS) << StmtDiagnostic();
    ui::ScriptRecord record = active.Record();
    ASSERT_EQ(record.dialogs.size(), 1u);
    const ui::DialogView& shown = record.dialogs[0].atInit;
    EXPECT_NE(shown.Control(dd::kHeaderText).text.find("SQLTables (DATABASE List)"), std::string::npos)
        << shown.Control(dd::kHeaderText).text;
    EXPECT_EQ(shown.Control(dd::kTextEdit).text, "EXTRACT TABLES");
    EXPECT_EQ(requests(), std::vector<std::string>{"EXTRACT  TABLES(AUT)"});
  }
  SQLFreeStmt(hstmt_, SQL_CLOSE);
  {
    ui::UserScript script;
    script.ExpectDialog(dd::kDialogId).Type(dd::kTextEdit, "DELETE FROM QIWS.QCUSTCDT").Click(IDOK);
    ui::ActiveScript active(std::move(script));
    EXPECT_EQ(databases(), SQL_ERROR);
    EXPECT_EQ(StmtDiagnostic(), "S1000|0|[Dorvane][DV/DVODBC]  Error: Read-Only Driver");
    EXPECT_TRUE(requests().empty());
  }
}

}  // namespace
