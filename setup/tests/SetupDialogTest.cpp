// The setup dialog (DIALOG 901) played by a script, reached through SQLConfigDataSource with a
// window handle: what it shows, the keys it writes and the boxes it raises.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "setup/SetupDialog.h"
#include "setup/tests/SetupFixture.h"
#include "ui/Script.h"

namespace setuptest {
namespace {

using namespace setup;
using ui::ActiveScript;
using ui::DialogView;
using ui::ScriptRecord;
using ui::UserScript;

// The administrator's window: a handle the setup library must never dereference.
const HWND kParent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10));

// Plays the dialog through a script. SetUp supplies the hosts that the router lists, RunDialog
// carries out one request with its script, and FillRequired adds the two values without which OK
// is refused.
class SetupDialogTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // Read after the base class's SetUp because DVODBC_WINDIR must be set by now: a path cannot be
    // built from a null pointer.
    std::filesystem::path windows = std::getenv("DVODBC_WINDIR");
    std::ofstream(windows / "APPC.INI", std::ios::trunc)
        << "[Systems]\nSYSA=127.0.0.1:4460\nSYSB=127.0.0.1:4461\nTENCHARSXY=127.0.0.1:4462\n";
  }

  // Runs one request with the foreign window and returns its result, so that the caller can assert
  // on it; the record of what was shown comes back through the reference. Script errors and
  // actions left over count as failures of the test, which makes this helper unfit for a script
  // that is meant to be refused something.
  BOOL RunDialog(WORD request, const std::string& attributes, UserScript script, ScriptRecord& record) {
    // Has to exist before Config is called and until the record has been taken, since the script
    // plays only while it is active.
    ActiveScript active(std::move(script));
    BOOL result = Config(kParent, request, attributes);
    record = active.Record();
    for (const auto& e : record.errors) ADD_FAILURE() << "script: " << e;
    // Actions left over mean that the dialog closed before the script was through.
    EXPECT_EQ(record.unusedActions, 0);
    return result;
  }

  // Takes the script by value and gives it back, so callers move theirs in, assign the result and
  // then add the closing click. The combo's text is emptied before 273 is selected.
  static UserScript FillRequired(UserScript script) {
    script.Type(kRdbNameEdit, "RDB1").Type(kCodePageCombo, "").Select(kCodePageCombo, "273");
    return script;
  }
};

// Starts from an empty attribute list, so whatever the dialog shows at first is its own default
// and whatever is stored comes from the script or from fixed values.
TEST_F(SetupDialogTest, AddingShowsTheDialogAndWritesTheKeysOfTheDialog) {
  UserScript script;
  script.ExpectDialog(kSetupDialogId)
      .Inspect([](const DialogView& v) {
        EXPECT_FALSE(v.Control(IDOK).enabled);  // no name yet
        EXPECT_TRUE(v.Control(kNameEdit).enabled);
      })
      .Type(kNameEdit, "SAMPLE")
      .Inspect([](const DialogView& v) { EXPECT_TRUE(v.Control(IDOK).enabled); })
      .Type(kDescriptionEdit, "Sample data")
      .Type(kHostSystemCombo, "SYSA")
      .Type(kLibraryEdit, "QGPL,QIWS")
      .Type(kRdbNameEdit, "RDB1")
      .Select(kCodePageCombo, "280")
      .Check(kTarvoCheck)
      .Click(IDOK);
  ScriptRecord record;
  ASSERT_TRUE(RunDialog(ODBC_ADD_DSN, Attributes({}), std::move(script), record));

  ASSERT_EQ(record.dialogs.size(), 1u);
  const ui::ShownDialog& shown = record.dialogs[0];
  EXPECT_EQ(shown.caption, "DV/ODBC R/O Setup");
  // The handle 0x10 belongs to no window of the dialog layer, so the owner is recorded as foreign.
  EXPECT_EQ(shown.owner, ui::OwnerKind::Foreign);
  EXPECT_EQ(shown.result, IDOK);
  // The state recorded when the dialog was initialized, before the script typed anything. The
  // limits are written as numbers, so changing a constant in SetupDialog.h fails here.
  const DialogView& init = shown.atInit;
  EXPECT_EQ(init.Control(kNameEdit).limit, 32);
  EXPECT_EQ(init.Control(kDescriptionEdit).limit, 255);
  EXPECT_EQ(init.Control(kRdbNameEdit).limit, 18);
  EXPECT_TRUE(init.Control(kRdbNameEdit).enabled);
  EXPECT_TRUE(init.Control(kRdbNameLabel).enabled);
  EXPECT_EQ(init.Control(kNameLabel).text, "Data Source &Name");
  EXPECT_EQ(init.Control(kTarvoCheck).text, " Activate &Tarvo");
  EXPECT_FALSE(init.Control(kTarvoCheck).checked);
  EXPECT_EQ(init.Control(kCodePageCombo).items,
            (std::vector<std::string>{"037", "273", "277", "278", "280", "284", "285", "297", "500"}));
  EXPECT_TRUE(init.Control(kHostSystemCombo).items.empty());  // filled on the first drop-down only
  EXPECT_TRUE(record.messageBoxes.empty());

  // The script sets no query type, read-only mode or router; the dialog supplies these three
  // itself. SDK follows the Tarvo check box, and LUAlias is absent because the router value begins
  // with 1.
  EXPECT_EQ(User().KeysOf("SAMPLE"), (Keys{{"Driver", kDriverName},
                                           {"Description", "Sample data"},
                                           {"Server", "SYSA"},
                                           {"Database", "QGPL,QIWS"},
                                           {"SelectQueryType", "0 - Automatic"},
                                           {"ReadOnly", "1 - Read Only"},
                                           {"RDBName", "RDB1"},
                                           {"APPCRouter", "1 - DV/Router"},
                                           {"CodePage", "280"},
                                           {"SDK", "1 - SDK Active"}}));
}

TEST_F(SetupDialogTest, ConfiguringShowsTheStoredValuesForcesTheDriversAndKeepsTheRest) {
  // The stored section holds the opposite of the dialog's fixed values: a remote query type,
  // read/write access and a router beginning with 0. That brings in CommitLevel, the remote SQL
  // keys and LUAlias, which must all be gone after OK.
  WriteUserIni(
      "[HOST]\nDriver=" + std::string(kDriverName) +
      "\nDescription=stored\nServer=SYSB\nDatabase=LIB1\nSelectQueryType=3 - Remote\nReadOnly=0 - Read/Write\n"
      "CommitLevel=2\nRemoteSqlBufferLen=2048\nSelectForUpdate=Y\nRDBName=RDBX\nAPPCRouter=0 - MS SNA Server\n"
      "LUAlias=LU01\nCodePage=277\nSDK=0 - No SDK\nLastUser=JOE\nOptSelectFlag=0\nTranslationName=Latin\n"
      "TranslationDLL=/opt/tr.so\n");
  UserScript script;
  // The request passes only the name, so the values seen in the controls were read from the stored
  // section.
  script
      .Inspect([](const DialogView& v) {
        EXPECT_EQ(v.Control(kNameEdit).text, "HOST");
        EXPECT_EQ(v.Control(kDescriptionEdit).text, "stored");
        EXPECT_EQ(v.Control(kHostSystemCombo).text, "SYSB");
        EXPECT_EQ(v.Control(kLibraryEdit).text, "LIB1");
        EXPECT_EQ(v.Control(kRdbNameEdit).text, "RDBX");
        EXPECT_EQ(v.Control(kCodePageCombo).text, "277");
        // Stored as "0 - No SDK", which shows as an unchecked box and is written back unchanged.
        EXPECT_FALSE(v.Control(kTarvoCheck).checked);
        EXPECT_TRUE(v.Control(IDOK).enabled);
      })
      .Type(kDescriptionEdit, "changed")
      .Click(IDOK);
  ScriptRecord record;
  ASSERT_TRUE(RunDialog(ODBC_CONFIG_DSN, Attributes({"DSN=HOST"}), std::move(script), record));
  // The dialog's fixed values replace the stored ones; the keys of other router kinds and of
  // remote SQL go; the keys the dialog does not know stay.
  EXPECT_EQ(User().KeysOf("HOST"), (Keys{{"Driver", kDriverName},
                                         {"Description", "changed"},
                                         {"Server", "SYSB"},
                                         {"Database", "LIB1"},
                                         {"SelectQueryType", "0 - Automatic"},
                                         {"ReadOnly", "1 - Read Only"},
                                         {"RDBName", "RDBX"},
                                         {"APPCRouter", "1 - DV/Router"},
                                         {"CodePage", "277"},
                                         {"SDK", "0 - No SDK"},
                                         {"LastUser", "JOE"},
                                         {"OptSelectFlag", "0"},
                                         {"TranslationName", "Latin"},
                                         {"TranslationDLL", "/opt/tr.so"}}));
}

// Cancelling answers FALSE just as a failure does; the installer code is what tells the two apart.
TEST_F(SetupDialogTest, CancelWritesNothing) {
  WriteUserIni("[HOST]\nDriver=x\nServer=SYSA\n");
  // Read back from the file rather than taken from the literal, so the comparison holds for
  // exactly what was on disk before the dialog.
  const std::string before = FileText(UserIni());
  UserScript script;
  script.Type(kDescriptionEdit, "not saved").Click(IDCANCEL);
  ScriptRecord record;
  EXPECT_FALSE(RunDialog(ODBC_CONFIG_DSN, Attributes({"DSN=HOST"}), std::move(script), record));
  EXPECT_EQ(InstallerError().first, static_cast<DWORD>(ODBC_ERROR_USER_CANCELED));
  EXPECT_EQ(FileText(UserIni()), before);
  ASSERT_EQ(record.dialogs.size(), 1u);
  EXPECT_EQ(record.dialogs[0].result, IDCANCEL);
}

// Walks one dialog through its refusals. The RDB name and the code page are both missing at the
// first OK, and the RDB name is reported first; the code page comes up only once the other is
// filled. After each box the focus must be on the field at fault, and the dialog goes on with what
// was typed so far.
TEST_F(SetupDialogTest, MissingValuesKeepTheDialogOpen) {
  UserScript script;
  // Typing a name and clearing it again shows that OK follows the text as it changes, not only the
  // state at the start.
  script.Type(kNameEdit, "X")
      .Type(kNameEdit, "")
      .Inspect([](const DialogView& v) { EXPECT_FALSE(v.Control(IDOK).enabled); })  // no name, no OK
      .Type(kNameEdit, "NEW")
      .Click(IDOK)
      .Answer(IDOK, "RDB name parameter missing!")
      .Inspect([](const DialogView& v) { EXPECT_EQ(v.focusId, kRdbNameEdit); })
      .Type(kRdbNameEdit, "RDB1")
      .Click(IDOK)
      .Answer(IDOK, "Host code page parameter missing!")
      .Inspect([](const DialogView& v) { EXPECT_EQ(v.focusId, kCodePageCombo); })
      .Type(kDescriptionEdit, "two\nlines")
      .Select(kCodePageCombo, "500")
      .Click(IDOK)
      .Answer(IDOK, "line break")
      .Inspect([](const DialogView& v) { EXPECT_EQ(v.focusId, kDescriptionEdit); })
      .Type(kDescriptionEdit, "one line")
      .Click(IDOK);
  ScriptRecord record;
  ASSERT_TRUE(RunDialog(ODBC_ADD_DSN, Attributes({}), std::move(script), record));
  ASSERT_EQ(record.messageBoxes.size(), 3u);
  // Covers the two boxes for missing values; the third, about the line break, is checked only by
  // the text that the script answers.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(record.messageBoxes[i].caption, "ODBC Data Source Setup");
    EXPECT_EQ(record.messageBoxes[i].flags, MB_OK);
    EXPECT_EQ(record.messageBoxes[i].ownerTemplateId, kSetupDialogId);
  }
  EXPECT_EQ(User().KeysOf("NEW").at("CodePage"), "500");
  EXPECT_EQ(User().KeysOf("NEW").at("Description"), "one line");
}

// The list is filled when the combo first drops down. The second drop-down must leave it alone: if
// it added the hosts again, there would be six items instead of three.
TEST_F(SetupDialogTest, TheHostSystemListComesFromTheRouterOnce) {
  UserScript script;
  script.Type(kNameEdit, "NEW")
      .DropDown(kHostSystemCombo)
      .DropDown(kHostSystemCombo)
      .Inspect([](const DialogView& v) {
        // File order; a name of 10 characters has no NUL in the router's reply.
        EXPECT_EQ(v.Control(kHostSystemCombo).items, (std::vector<std::string>{"SYSA", "SYSB", "TENCHARSXY"}));
      })
      .Select(kHostSystemCombo, "SYSB");
  // The required values go in before the click on OK, which would otherwise raise a box that the
  // script does not answer.
  script = FillRequired(std::move(script));
  script.Click(IDOK);
  ScriptRecord record;
  ASSERT_TRUE(RunDialog(ODBC_ADD_DSN, Attributes({}), std::move(script), record));
  EXPECT_EQ(User().KeysOf("NEW").at("Server"), "SYSB");
}

// Copies the library to a directory of its own and unsets DVODBC_LIBDIR, so that neither the place
// of the library nor the variable leads to the router.
TEST_F(SetupDialogTest, WithoutTheRouterLibraryTheListStaysEmptySilently) {
  // A copy of the setup library (with the dialog layer it needs) where no router lies beside it.
  ::unsetenv("DVODBC_LIBDIR");
  auto alone = testsupport::TestDirectory() / "alone";
  std::filesystem::create_directories(alone);
  for (const char* lib : {"libdvodbs32.so", "libdvui.so"})
    std::filesystem::copy_file(testsupport::DistDirectory() / lib, alone / lib);
  // Points the driver's Setup entry at the copy, so that the installer loads that one and not the
  // library in the distribution directory.
  std::ofstream(testsupport::TestDirectory() / "etc" / "odbcinst.ini")
      << "[" << kDriverName << "]\nSetup=" << (alone / "libdvodbs32.so").string() << "\n";
  UserScript script;
  script.DropDown(kHostSystemCombo)
      .Inspect([](const DialogView& v) { EXPECT_TRUE(v.Control(kHostSystemCombo).items.empty()); })
      .Click(IDCANCEL);
  ScriptRecord record;
  // FALSE comes from the click on Cancel; the missing router shows only in the empty list and must
  // not raise a box.
  EXPECT_FALSE(RunDialog(ODBC_ADD_DSN, Attributes({}), std::move(script), record));
  EXPECT_TRUE(record.messageBoxes.empty());
}

// Cancel is still clicked after Help, so opening the help must leave the dialog open.
TEST_F(SetupDialogTest, HelpOpensTheIndexOfTheHelpFile) {
  UserScript script;
  script.Click(kHelpButton).Click(IDCANCEL);
  ScriptRecord record;
  // The result is not looked at: the dialog is cancelled, and only the recorded help call matters
  // here.
  RunDialog(ODBC_ADD_DSN, Attributes({}), std::move(script), record);
  ASSERT_EQ(record.helpCalls.size(), 1u);
  EXPECT_EQ(record.helpCalls[0].file, (std::filesystem::path(std::getenv("DVODBC_WINDIR")) / "DVODBSTP.HLP").string());
  EXPECT_EQ(record.helpCalls[0].command, HELP_INDEX);
  EXPECT_EQ(record.helpCalls[0].ownerTemplateId, kSetupDialogId);
}

// The name edit and its label are disabled for the data source called Default, while its other
// values can still be saved with OK.
TEST_F(SetupDialogTest, TheDefaultDataSourceCannotBeRenamed) {
  WriteUserIni("[Default]\nDriver=" + std::string(kDriverName) + "\nRDBName=R\nCodePage=037\n");
  UserScript script;
  script
      .Inspect([](const DialogView& v) {
        EXPECT_EQ(v.Control(kNameEdit).text, "Default");
        EXPECT_FALSE(v.Control(kNameEdit).enabled);
        EXPECT_FALSE(v.Control(kNameLabel).enabled);
      })
      .Type(kNameEdit, "Other")  // refused: the edit is disabled
      .Click(IDOK);
  ScriptRecord record;
  // Does the work of RunDialog by hand, because that helper would report the expected script error
  // as a failure.
  ActiveScript active(std::move(script));
  ASSERT_TRUE(Config(kParent, ODBC_CONFIG_DSN, Attributes({"DSN=Default"})));
  record = active.Record();
  // The one error is the refused typing. The script then went on to click OK, and the section is
  // stored under its old name.
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_NE(record.errors[0].find("disabled"), std::string::npos);
  EXPECT_TRUE(User().Has("Default"));
  EXPECT_FALSE(User().Has("Other"));
  EXPECT_EQ(User().KeysOf("Default").at("RDBName"), "R");
}

// LastUser has no control in the dialog, so finding it under B shows that the stored keys moved
// along and were not merely rebuilt from the controls.
TEST_F(SetupDialogTest, RenamingMovesTheDataSourceWithItsKeys) {
  WriteUserIni("[A]\nDriver=" + std::string(kDriverName) + "\nRDBName=R\nCodePage=037\nLastUser=JOE\n[Z]\nDriver=z\n");
  UserScript script;
  script.Type(kNameEdit, "B").Click(IDOK);
  ScriptRecord record;
  ASSERT_TRUE(RunDialog(ODBC_CONFIG_DSN, Attributes({"DSN=A"}), std::move(script), record));
  EXPECT_FALSE(User().Has("A"));
  EXPECT_EQ(User().KeysOf("B").at("LastUser"), "JOE");
  EXPECT_EQ(User().KeysOf("B").at("RDBName"), "R");
  EXPECT_TRUE(User().Has("Z"));
}

// Answering No leads back to the name edit with nothing replaced; the second OK asks again, and
// Yes lets A take the place of the other data source.
TEST_F(SetupDialogTest, RenamingOntoAnotherDataSourceAsksFirst) {
  WriteUserIni("[A]\nDriver=" + std::string(kDriverName) + "\nRDBName=R\nCodePage=037\n[C]\nDriver=other\nServer=KEEP\n");
  UserScript script;
  // Typed in lower case against the stored [C]: the test for an existing name ignores case here
  // too.
  script.Type(kNameEdit, "c")
      .Click(IDOK)
      .Answer(IDNO, "\"c\" already exists")
      .Inspect([](const DialogView& v) { EXPECT_EQ(v.focusId, kNameEdit); })
      .Click(IDOK)
      .Answer(IDYES);
  ScriptRecord record;
  ASSERT_TRUE(RunDialog(ODBC_CONFIG_DSN, Attributes({"DSN=A"}), std::move(script), record));
  ASSERT_EQ(record.messageBoxes.size(), 2u);
  // The second button, No, is the default, so pressing Enter does not replace the other data
  // source.
  EXPECT_EQ(record.messageBoxes[0].flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_FALSE(User().Has("A"));
  // The section now holds what came from A. Server=KEEP is gone, and the key is there only because
  // the dialog writes its own empty one.
  Keys c = User().KeysOf("c");
  EXPECT_EQ(c.at("RDBName"), "R");
  EXPECT_EQ(c.count("Server"), 1u);  // the dialog's own Server key, empty
  EXPECT_EQ(c.at("Server"), "");
}

// The name passes the dialog's own checks and fails only when it is written. The script can still
// click Cancel afterwards, so the dialog must have stayed open.
TEST_F(SetupDialogTest, ANameTheInstallerRefusesIsReportedAndTheDialogStays) {
  UserScript script;
  script.Type(kNameEdit, "bad[name");
  script = FillRequired(std::move(script));
  script.Click(IDOK).Answer(IDOK, "\"bad[name\" could not be written").Click(IDCANCEL);
  ScriptRecord record;
  EXPECT_FALSE(RunDialog(ODBC_ADD_DSN, Attributes({}), std::move(script), record));
  ASSERT_EQ(record.messageBoxes.size(), 1u);
  // A failed write has its own caption and an exclamation icon, unlike the boxes for missing
  // values.
  EXPECT_EQ(record.messageBoxes[0].caption, "DV/ODBC R/O Setup Error");  // string 500
  EXPECT_EQ(record.messageBoxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_TRUE(User().sections.empty());
}

// Calls Config without a script. The attributes would be enough for a silent add, but a window was
// passed: when the dialog cannot be shown, the request fails and does not fall back to adding
// silently.
TEST_F(SetupDialogTest, WithoutADisplayOrAScriptTheDialogFails) {
  EXPECT_FALSE(Config(kParent, ODBC_ADD_DSN, Attributes({"DSN=A", "Server=S"})));
  auto [code, message] = InstallerError();
  EXPECT_EQ(code, static_cast<DWORD>(ODBC_ERROR_GENERAL_ERR));
  EXPECT_NE(message.find("cannot be shown"), std::string::npos) << message;
  EXPECT_TRUE(User().sections.empty());
}

// A program the project does not control (python3 through ctypes) calls SQLConfigDataSource
// with a window; the script file plays its user and the record lands beside it.
TEST_F(SetupDialogTest, AScriptFilePlaysTheUserOfAnotherProgram) {
  const auto dir = testsupport::TestDirectory();
  const std::string scriptPath = (dir / "setup.script").string();
  // The numbers are the control ids of SetupDialog.h: 400 is the name edit, 919 the RDB name and
  // 929 the code page combo.
  std::ofstream(scriptPath) << "dialog 901\ntype 400 PYDSN\ntype 919 RDB9\nselect 929 285\nclick IDOK\n";
  // Handle 16 is the same 0x10 as kParent, request 1 is ODBC_ADD_DSN, and the two NULs form an
  // empty attribute list. A refused request ends the program with status 3.
  const std::string program =
      "import ctypes\n"
      "lib = ctypes.CDLL('libodbcinst.so.2')\n"
      "ok = lib.SQLConfigDataSource(ctypes.c_void_p(16), 1, b'DV/ODBC R/O', b'\\0\\0')\n"
      "raise SystemExit(0 if ok else 3)\n";
  // The script variable is set in the child only, so the test process keeps its own environment.
  // Status 127 means that python3 could not be started.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("DVODBC_UI_SCRIPT", scriptPath.c_str(), 1);
    // An empty macro means that nothing has to be preloaded. With a preload, leak detection is
    // turned off so that a leak report when python3 ends cannot change the exit status checked
    // below.
    if (const char* preload = DVODBC_PYTHON_PRELOAD; *preload) {
      ::setenv("LD_PRELOAD", preload, 1);
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    ::execl("/usr/bin/python3", "python3", "-c", program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Checked first, because the exit status has a meaning only for a child that ended normally and
  // not through a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ScriptRecord record;
  std::string error;
  // The dialog ran in the other process, so its record has to be read from the file that belongs
  // to the script's path.
  ASSERT_TRUE(ui::ReadRecordFile(ui::RecordPathFor(scriptPath), record, error)) << error;
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(record.errors.empty()) << record.errors.front();
  ASSERT_EQ(record.dialogs.size(), 1u);
  EXPECT_EQ(record.dialogs[0].templateId, kSetupDialogId);
  EXPECT_EQ(record.dialogs[0].atEnd.Control(kCodePageCombo).text, "285");
  EXPECT_EQ(User().KeysOf("PYDSN").at("RDBName"), "RDB9");
}

}  // namespace
}  // namespace setuptest
