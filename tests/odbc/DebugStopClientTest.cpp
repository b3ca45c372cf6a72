// Debug stops in an application of its own: the ODBC 3 client in C, through the driver manager,
// with the settings program's FLG area written by the test and a script file as the user. The
// application has no window the driver could find: the dialog is shown over the desktop.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/ExchangeAreas.h"
#include "common/Names.h"
#include "platform/SharedMapping.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/DriverHostFixture.h"
#include "ui/Script.h"

namespace {

class DebugStopClientTest : public testsupport::CDriverHostFixture {
 protected:
  // Runs even when an ASSERT has ended the test early. The flags area is found by name, so one
  // left behind could carry its debug flags into a later test.
  void TearDown() override {
    platform::CSharedMapping::Remove(names::kFlagsArea);
    CDriverHostFixture::TearDown();
  }
};

TEST_F(DebugStopClientTest, TheClientsQueryStopsTwiceAndTheEditIsWhatTheHostRuns) {
  auto area = platform::CSharedMapping::Create(names::kFlagsArea, exchange::kFlagsAreaSize);
  ASSERT_TRUE(area);
  auto* record = reinterpret_cast<exchange::DataSourceTraceRecord*>(area->WritableView().data());
  // Clears the whole area, not just the first record, so no stray bytes pass for further records.
  // It also supplies the terminating null that the strncpy below, one byte short of the field, may
  // not write.
  std::memset(record, 0, exchange::kFlagsAreaSize);
  std::strncpy(record->name, kDataSource, sizeof record->name - 1);
  record->debugMask = exchange::kDebugSelect;
  record->debugFlags = exchange::kDebugOn;

  const std::string script = (testsupport::TestDirectory() / "debug.script").string();
  // The first stop is left by button 2 with its text untouched; at the second the statement is
  // replaced and button 1 accepts it. The file holds the line breaks as backslash sequences, so
  // each action stays on one line.
  std::ofstream(script) << "dialog 113\n"
                           "click 2\n"
                           "dialog 113\n"
                           "type 1008 SELECT LSTNAM\\r\\nFROM QIWS.QCUSTCDT\\r\\nWHERE CUSNUM > 0\n"
                           "click 1\n";
  // The record read at the end must come from this run, not from an earlier one.
  std::filesystem::remove(ui::RecordPathFor(script));
  testsupport::ProgramOptions options;
  options.environment[ui::kScriptVariable] = script;
  testsupport::ProgramResult r =
      testsupport::RunProgram({ODBC3_CLIENT, "--execute", kDataSource, User().name, User().password,
                               "direct:SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE CUSNUM > 0", "count"},
                              options);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("SQLExecDirect=0\nrows=12\n"), std::string::npos) << r.out;

  std::vector<std::string> prepared;
  for (const auto& c : Host().Log().Conversations())
    for (const auto& q : c.requests)
      if (q.name == "PRPSQLSTT" && q.statement.find("QCUSTCDT") != std::string::npos) prepared.push_back(q.statement);
  // Each carriage return and each line feed of the typed text reaches the host as a blank, hence
  // two blanks before FROM and WHERE. Comparing the whole list also shows that the application's
  // own CUSNUM query was not prepared as well.
  EXPECT_EQ(prepared, std::vector<std::string>{"SELECT LSTNAM  FROM QIWS.QCUSTCDT  WHERE CUSNUM > 0"});

  ui::ScriptRecord shown;
  std::string error;
  ASSERT_TRUE(ui::ReadRecordFile(ui::RecordPathFor(script), shown, error)) << error;
  ASSERT_EQ(shown.dialogs.size(), 2u);
  EXPECT_EQ(shown.dialogs[0].atInit.Control(1017).text, "String To Parse");
  EXPECT_EQ(shown.dialogs[1].atInit.Control(1017).text,
            std::string("DataSource:  ") + kDataSource +
                "\r\nFunction      :  SQLExecute/SQLExecuteDirect\r\nQuery Type:  DRDA - Read Only");
  EXPECT_EQ(shown.dialogs[1].owner, ui::OwnerKind::Foreign);
  EXPECT_TRUE(shown.errors.empty());
  EXPECT_EQ(shown.unusedActions, 0);
}

}  // namespace
