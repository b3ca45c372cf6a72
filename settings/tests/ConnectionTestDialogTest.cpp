// The connection test against the test host: the dialog is played by the scripted backend, the
// host libraries are the built ones loaded by name (the DRDA library over the APPC stand-ins'
// TCP transport), the host runs in the test process. What is checked is the result log line by
// line, what the host saw, and the log saved through the save-as dialog.
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "settings/ConnectionTestText.h"
#include "tests/support/FakeTransfer.h"
#include "settings/SettingsStrings.h"
#include "settings/TestDialog.h"
#include "settings/tests/SettingsFixture.h"
#include "tests/support/DrdaHostFixture.h"
#include "ui/Script.h"

namespace settingstest {
namespace {

using namespace settings;
using ui::UserScript;

// The log lines of a good run of the router path, up to the transfer library.
const std::string kRouterLibraries =
    "ROUTER TYPE = Dorvane Router\r\n\r\n"
    "Successfully loaded M32APPC.DLL\r\n"
    "Dorvane Marlo/400 Library.\r\n\r\n"
    "Successfully loaded VQALIAS.DLL\r\n\r\n"
    "Successfully loaded VQDRDA.DLL\r\n\r\n";
const std::string kTransferLoaded = "Successfully loaded VQXFER.DLL\r\n\r\n";
// Belongs to the router path only; the expected log of the SNA path is put together without it.
const std::string kRouterWarning =
    "Warning : EHNAPPC.DLL, EHNRTRW.DLL, EHNTFW.DLL must be from the same software supplier !!!.\r\n\r\n";
const std::string kLibrariesLoaded = "DLL Test completed successfully.\r\n\r\n";
// Ends right after the extract line, so that a test can put an extract error between this text and
// the "- Select Test" line.
const std::string kTransferHead =
    "\r\nTRANSFER TEST\r\n"
    "\r\nSystem name: TESTHOST\r\n"
    "- Extract Tables Test\r\n";
const std::string kTransferPassed =
    kTransferHead + "- Select Test\r\n" + "Transfer Test completed successfully.\r\n\r\n";
const std::string kTransferStopped = "Transfer Test has not been completed.\r\n\r\n";
const std::string kDrdaHead =
    "\r\nDRDA TEST\r\n"
    "\r\nSystem name: TESTHOST\r\n"
    "- Select Test\r\n";
const std::string kDrdaPassed = "DRDA Test completed successfully.\r\n\r\n";
const std::string kDrdaFailed = "DRDA Test has not been completed.\r\n\r\n";
// The order of the parts is the order of the run: all libraries are loaded and reported before the
// transfer test, and the DRDA test comes last.
const std::string kAllLoaded = kRouterLibraries + kTransferLoaded + kRouterWarning + kLibrariesLoaded;
const std::string kGoodLog = kAllLoaded + kTransferPassed + kDrdaHead + kDrdaPassed;

// Gives each test a running host, an ODBC configuration with the data source GOOD, and its own
// application object. A test changes the surroundings first (libraries, authorities, faults, more
// sources), then calls RunTest once or more and compares the log, and finally looks at what the
// host recorded.
class ConnectionTest : public drdahost::CDrdaHostTest {
 protected:
  // The test always sends CCSID 280: the host and the stand-ins use it as well.
  std::uint16_t Ccsid() const override { return 280; }

  void SetUp() override {
    CDrdaHostTest::SetUp();
    // A failed ASSERT in the base class only leaves that function, so the failure has to be asked
    // for here before building on a host that did not start.
    if (HasFatalFailure()) return;
    odbc_ = std::make_unique<testsupport::COdbcConfig>();
    AddSource("GOOD", {});
  }
  // The tests set these variables for the whole process, so they are put back here; otherwise a
  // later test would load from a cut-down library directory or run with another test's faults.
  void TearDown() override {
    ::setenv("DVODBC_LIBDIR", testsupport::DistDirectory().c_str(), 1);
    ::unsetenv("DVODBC_TRANSFER_FAULTS");
    ::unsetenv("DVODBC_TRANSFER_LOG");
    CDrdaHostTest::TearDown();
  }

  // Starts from a working router source and lets changes replace or add single keys. An empty
  // value stays as a key with no text: {"APPCRouter", ""} gives a source whose router type is
  // empty, not one with the default router.
  void AddSource(const std::string& name, const Keys& changes) {
    Keys keys{{"Server", "testhost"}, {"RDBName", "testrdb"}, {"APPCRouter", "1 - DV/Router"},
              {"Database", "qiws,qgpl"}, {"CodePage", "280"}};
    for (const auto& [k, v] : changes) keys[k] = v;
    odbc_->AddDataSource(name, keys);
  }

  struct Outcome {
    ui::ScriptRecord record;
    std::string log;
  };
  // Opens the test dialog and runs the test for the data source; then `more` plays on in the
  // dialog (the default closes it).
  Outcome RunTest(const std::string& dataSource, const std::string& user, const std::string& password,
                  const std::function<void(UserScript&)>& more = {}) {
    // The whole play is written before the dialog opens, because OnTestEnvironment returns only
    // when the dialog has ended. The script therefore has to include the click that closes it.
    UserScript script;
    script.ExpectDialog(kTestDialogId)
        .Inspect([](const ui::DialogView& v) {
          EXPECT_TRUE(v.Control(kStartTestButton).enabled);
          EXPECT_FALSE(v.Control(kSaveOnFileButton).enabled);
          EXPECT_FALSE(v.Control(kTestLogEdit).enabled);
        })
        .Select(kTestDataSourceCombo, dataSource)
        .Type(kTestUserEdit, user)
        .Type(kTestPasswordEdit, password)
        .Click(kStartTestButton)
        .Inspect([](const ui::DialogView& v) {
          // One test per opening; the log can be kept.
          EXPECT_FALSE(v.Control(kStartTestButton).enabled);
          EXPECT_TRUE(v.Control(kSaveOnFileButton).enabled);
          EXPECT_TRUE(v.Control(kTestLogEdit).enabled);
          for (int id : {kTestUserEdit, kTestPasswordEdit, kTestDataSourceCombo}) EXPECT_FALSE(v.Control(id).enabled);
        });
    // A caller that passes its own steps takes over the closing as well; the default close is not
    // added behind them.
    if (more)
      more(script);
    else
      script.Click(kTestCloseButton);
    // The script must stay active during the whole call below, and its record is read before it
    // goes out of scope.
    ui::ActiveScript active(std::move(script));
    app_.OnTestEnvironment();
    Outcome out;
    out.record = active.Record();
    // Script errors become test failures here, so the tests themselves need to compare only the
    // log and the record.
    for (const auto& e : out.record.errors) ADD_FAILURE() << e;
    // Steps left over would mean that the dialog ended earlier than the script expected.
    EXPECT_EQ(out.record.unusedActions, 0);
    // The log is the edit's text at the moment the dialog ended, so it includes whatever `more`
    // typed into it. If the dialog never opened, the log stays empty.
    if (const auto* d = out.record.FindDialog(kTestDialogId)) out.log = d->atEnd.Control(kTestLogEdit).text;
    return out;
  }

  // DVODBC_LIBDIR holding only the named libraries of the build, and, for each of corrupt, a file
  // of that name that is no library; answers the directory.
  std::filesystem::path OnlyLibraries(const std::vector<const char*>& present,
                                      const std::vector<const char*>& corrupt = {}) {
    static int libDirs = 0;  // the test directory is the process's: one name per use
    // The counter gives "libs1", "libs2" and so on. A reused directory would make create_symlink
    // throw, since it does not replace an existing name.
    auto dir = testsupport::TestDirectory() / ("libs" + std::to_string(++libDirs));
    std::filesystem::create_directories(dir);
    for (const char* lib : present) std::filesystem::create_symlink(testsupport::DistDirectory() / lib, dir / lib);
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before anything tries to load it.
    for (const char* lib : corrupt) std::ofstream(dir / lib) << "not a library";
    ::setenv("DVODBC_LIBDIR", dir.c_str(), 1);
    return dir;
  }

  // The DRDA libraries of the build with the tests' own transfer library (written to the
  // contract, it answers every request) in their place.
  std::unique_ptr<CFakeTransfer> WithFakeTransferLibrary() {
    // The transfer library is left out of this list because its name is needed for the link below,
    // and create_symlink fails on a name that is already taken.
    auto dir = OnlyLibraries({"libm32appc.so", "libvqalia32.so", "libvqdrda32.so"});
    std::filesystem::create_symlink(DVODBC_FAKE_TRANSFER_LIBRARY, dir / "libvqxfer32.so");
    return std::make_unique<CFakeTransfer>(dir / "libvqxfer32.so");
  }

  // Copies the matching conversations in the order in which Conversations() gives them, so an
  // index into the result counts only this program's conversations.
  std::vector<testhost::ConversationLog> ConversationsOf(const std::string& program) {
    std::vector<testhost::ConversationLog> out;
    for (const auto& c : Conversations())
      if (c.program == program) out.push_back(c);
    return out;
  }

  // The statements the host prepared, over every conversation.
  std::vector<std::string> PreparedStatements() {
    // rfind with position 0 can match only at the very start, so a statement beginning with
    // DECLARE is left out while one that merely contains the word is kept.
    std::vector<std::string> texts;
    for (const auto& c : Conversations())
      for (const auto& r : c.requests)
        if (r.name == "PRPSQLSTT" && r.statement.rfind("DECLARE", 0) != 0) texts.push_back(r.statement);
    return texts;
  }

  // Held by pointer because it may be created only after the base class has set up its
  // surroundings, which is later than the fixture's construction.
  std::unique_ptr<testsupport::COdbcConfig> odbc_;
  CSettingsApp app_;
};

TEST_F(ConnectionTest, AGoodDataSourcePassesBothTests) {
  auto requests = testsupport::TestDirectory() / "transfer.log";
  ::setenv("DVODBC_TRANSFER_LOG", requests.c_str(), 1);
  auto out = RunTest("GOOD", "testuser", "testpwd");
  EXPECT_EQ(out.log, kGoodLog);
  // The transfer test's requests, each ended with its own text, by the upper-cased user.
  EXPECT_EQ(
      ReadFile(requests),
      "1|1|TESTHOST|TESTUSER|0|EXTRACT TABLES\n5|1|TESTHOST|TESTUSER|0|EXTRACT TABLES\n"
      "1|1|TESTHOST|TESTUSER|0|SELECT * FROM QIWS/QCUSTCDT\n5|1|TESTHOST|TESTUSER|0|SELECT * FROM QIWS/QCUSTCDT\n");
  std::vector<std::string> transfers;
  // The host's own record is compared as well as the library's log, which shows that the requests
  // really reached the host and under which user.
  for (const auto& c : ConversationsOf("TRANSFER"))
    for (const auto& r : c.requests) transfers.push_back(c.user + ": " + r.statement);
  EXPECT_EQ(transfers, (std::vector<std::string>{"TESTUSER: EXTRACT TABLES", "TESTUSER: SELECT * FROM QIWS/QCUSTCDT"}));
  auto drda = ConversationsOf("DRDA");
  ASSERT_FALSE(drda.empty());
  // Upper-cased user, the first library of the list as the collection, the test's query.
  EXPECT_EQ(drda.front().user, "TESTUSER");
  // The host lives in this process, so its database is looked at under its lock, which is held
  // until the test returns.
  std::lock_guard lock(Host().Database().Mutex());
  // The source's list "qiws,qgpl" is cut at the comma and upper-cased, which makes QIWS the
  // collection that holds the package.
  EXPECT_NE(Host().Database().FindPackage("QIWS", "QELPACKG0"), nullptr);
  // Exactly one statement may be prepared. It names the table with a period, while the transfer
  // test names the same table with a slash.
  EXPECT_EQ(PreparedStatements(), (std::vector<std::string>{"SELECT * FROM QIWS.QCUSTCDT"}));
  EXPECT_EQ(CountCommands("OPNQRY"), 1);
  // The wait cursor is shown around each transfer and DRDA step and taken back.
  const auto& cursors = out.record.cursors;
  // Three is the number of steps in the log: Extract Tables, the transfer select and the DRDA
  // select.
  EXPECT_EQ(std::count(cursors.begin(), cursors.end(), IDC_WAIT), 3);
  ASSERT_FALSE(cursors.empty());
  // The last cursor set must be another one, or the wait cursor would remain after the test.
  EXPECT_NE(cursors.back(), IDC_WAIT);
}

// The transfer library's contract: a library written to it (the tests' own) serves both
// requests of the transfer test, each read to its end, and the test passes.
TEST_F(ConnectionTest, ATransferLibraryOfTheContractPassesTheTransferTest) {
  // The library has to be in place, and its rows added, before RunTest, because the dialog loads
  // the library and reads the rows inside that call.
  auto transfer = WithFakeTransferLibrary();
  transfer->AddText("QIWS      Sample library");
  transfer->AddBytes(CFakeTransfer::Host("QIWS/QCUSTCDT  TABLE"), {13, 2, 20});
  auto out = RunTest("GOOD", "testuser", "testpwd");
  // The same log as with the built library: the rows served here are read but leave no trace in
  // the text.
  EXPECT_EQ(out.log, kGoodLog);
  const std::string who = "|1||TESTHOST|TESTUSER|TESTPWD|";
  // Each request that opens (1) is followed by the one that ends it (5) before the next text
  // starts. Opening passes 32767 and a handle of 0; ending passes 0 and the handle 4711. User and
  // password arrive in upper case although they were typed in lower case.
  EXPECT_EQ(transfer->Calls(), (std::vector<std::string>{
                                   "1" + who + "EXTRACT TABLES|280|32767|0",
                                   "5" + who + "EXTRACT TABLES|280|0|4711",
                                   "1" + who + "SELECT * FROM QIWS/QCUSTCDT|280|32767|0",
                                   "5" + who + "SELECT * FROM QIWS/QCUSTCDT|280|0|4711",
                               }));
}

TEST_F(ConnectionTest, AWrongPasswordStopsTheTestAtTheTransferQuery) {
  auto out = RunTest("GOOD", "testuser", "wrong");
  // The refusal comes twice because a failed extract does not end the transfer test; the select is
  // still tried. Only the failing select stops the run, so no DRDA heading follows.
  EXPECT_EQ(out.log, kAllLoaded + kTransferHead + "Transfer Error : Invalid user ID or password\r\n" +
                         "- Select Test\r\n" + "Transfer Error : Invalid user ID or password\r\n\r\n" +
                         kTransferStopped);
  EXPECT_TRUE(ConversationsOf("DRDA").empty());
}

// The tests' transfer library accepts any password, which carries the run past the transfer test.
// The first refusal then comes from the host when the DRDA library connects.
TEST_F(ConnectionTest, AWrongPasswordEndsTheDrdaTestWithTheLibrarysText) {
  auto transfer = WithFakeTransferLibrary();
  auto out = RunTest("GOOD", "testuser", "wrong");
  EXPECT_EQ(out.log, kAllLoaded + kTransferPassed + kDrdaHead +
                         "Error : User ID or Password Invalid\r\n(259) DRDA Connect Error\r\n\r\n" + kDrdaFailed);
  // The connect failed, so no statement may have reached the host.
  EXPECT_TRUE(PreparedStatements().empty());
}

TEST_F(ConnectionTest, AnEmptyTableIsAWorkingConnection) {
  {
    // The block gives the lock back before RunTest, during which the host itself works on this
    // database.
    std::lock_guard lock(Host().Database().Mutex());
    // The quotes make library, slash and table one single SQL name; without them the slash would
    // be read as an operator.
    Host().Database().Exec("DELETE FROM \"QIWS/QCUSTCDT\"");
  }
  // No rows is a normal end of data for both tests, so the log is the same as with a filled table.
  EXPECT_EQ(RunTest("GOOD", "testuser", "testpwd").log, kGoodLog);
}

// The counterpart to a failed extract: here the extract passes and the select fails, and this
// alone is enough to end the run before the DRDA test.
TEST_F(ConnectionTest, AFailingTransferQueryStopsTheTestBeforeTheDrdaTest) {
  {
    std::lock_guard lock(Host().Database().Mutex());
    Host().Database().RemoveAuthority(testhost::ObjectType::File, "QIWS", "QCUSTCDT", testhost::kPublicUser);
  }
  // Signs on as OTHER, who could read the file only through the public authority just removed.
  auto out = RunTest("GOOD", "other", "otherpwd");
  EXPECT_EQ(out.log, kAllLoaded + kTransferHead + "- Select Test\r\n" +
                         "Transfer Error : Error in Transfer request.\r\n\r\n" + kTransferStopped);
  EXPECT_TRUE(ConversationsOf("DRDA").empty());
  // An ASSERT, because the next check indexes the second conversation: the first is the extract,
  // the second the select.
  ASSERT_EQ(ConversationsOf("TRANSFER").size(), 2u);
  // The host's detailed SQL0551 text stays in its reply; the log shows only the general transfer
  // error.
  EXPECT_EQ(ConversationsOf("TRANSFER")[1].requests.at(0).reply,
            "SQL0551 - Not authorized to object QCUSTCDT in QIWS type *FILE.");
}

TEST_F(ConnectionTest, AFailedExtractIsLoggedAndTheQueryStillRuns) {
  ::setenv("DVODBC_TRANSFER_FAULTS", "request=5*1@EXTRACT", 1);
  auto out = RunTest("GOOD", "testuser", "testpwd");
  // The error line stands between the extract and the select, and the transfer test still ends as
  // completed: its result depends on the select, not on the extract.
  EXPECT_EQ(out.log, kAllLoaded + kTransferHead + "Transfer Error : Error in Transfer request.\r\n" +
                         "- Select Test\r\n" + "Transfer Test completed successfully.\r\n\r\n" + kDrdaHead +
                         kDrdaPassed);
}

TEST_F(ConnectionTest, AFailedPrepareShowsTheHostsErrorAndClosesNothing) {
  // OTHER may use the package but not read the file; the transfer test passes on its own library.
  ASSERT_NE(ConnectOrFail(), -1);  // TESTUSER binds the package and grants it
  {
    // The authority is taken away only after TESTUSER has connected, so the package is already
    // bound when OTHER comes to use it.
    std::lock_guard lock(Host().Database().Mutex());
    Host().Database().RemoveAuthority(testhost::ObjectType::File, "QIWS", "QCUSTCDT", testhost::kPublicUser);
  }
  // With the built library the transfer select would fail for OTHER and stop the run before the
  // DRDA test, which is the part checked here.
  auto transfer = WithFakeTransferLibrary();
  auto out = RunTest("GOOD", "other", "otherpwd");
  // Has to stop the test on failure: npos plus the length of the heading would wrap round to a
  // small number, and substr would return the wrong part of the log.
  ASSERT_NE(out.log.find(kDrdaHead), std::string::npos) << out.log;
  std::string drda = out.log.substr(out.log.find(kDrdaHead) + kDrdaHead.size());
  EXPECT_EQ(drda.rfind("Error : ", 0), 0u) << drda;
  EXPECT_NE(drda.find("(262)"), std::string::npos) << drda;  // the prepare's code, not the close's
  EXPECT_EQ(drda.find("(270)"), std::string::npos) << drda;
  EXPECT_TRUE(drda.ends_with("\r\n\r\n" + kDrdaFailed)) << drda;
  // The prepare failed, so no query was opened and there is nothing to close on the host.
  EXPECT_EQ(CountCommands("CLSQRY"), 0);
}

// Each case provides a different set of libraries and expects the log to end at the first one that
// cannot be loaded. The logs thereby fix the load order: router library, LU-alias library, DRDA
// library, transfer library.
TEST_F(ConnectionTest, MissingAndBrokenLibrariesEndTheTestWhereTheyAreNeeded) {
  AddSource("SNA", {{"APPCRouter", "0 - MS SNA Server"}});
  AddSource("CLIENT", {{"APPCRouter", "2 - Client Access"}});
  AddSource("NOROUTER", {{"APPCRouter", ""}});
  struct Case {
    const char* what;
    std::string source;
    // present names the built libraries to link, corrupt the names that get a file of plain text;
    // a name in neither list is not found.
    std::vector<const char*> present, corrupt;
    std::string log;
  };
  // The two texts separate a file that does not exist from one that exists but cannot be loaded.
  const std::string notFound = "System Error: File was not found\r\n";
  const std::string corrupt =
      "System Error: System was out of memory, executable file was corrupt, or relocations were invalid\r\n";
  // The SNA path tries both of its libraries before it gives up, so with neither present both
  // errors appear. With only WINAPPC present, the log shows just the WINCSV error and no success
  // line for the other. The last two cases end at the router type, before any load is tried, so
  // their empty directories do not matter.
  const Case cases[] = {
      {"no transfer library",
       "GOOD",
       {"libm32appc.so", "libvqalia32.so", "libvqdrda32.so"},
       {},
       kRouterLibraries + "Error on load VQXFER.DLL\r\n" + notFound},
      {"a transfer library that is no library",
       "GOOD",
       {"libm32appc.so", "libvqalia32.so", "libvqdrda32.so"},
       {"libvqxfer32.so"},
       kRouterLibraries + "Error on load VQXFER.DLL\r\n" + corrupt},
      {"no router library",
       "GOOD",
       {"libvqalia32.so", "libvqdrda32.so"},
       {},
       "ROUTER TYPE = Dorvane Router\r\n\r\nError on load M32APPC.DLL\r\n" + notFound},
      {"a router library that is no library",
       "GOOD",
       {"libvqalia32.so", "libvqdrda32.so"},
       {"libm32appc.so"},
       "ROUTER TYPE = Dorvane Router\r\n\r\nError on load M32APPC.DLL\r\n" + corrupt},
      {"no DRDA library",
       "GOOD",
       {"libm32appc.so", "libvqalia32.so"},
       {},
       "ROUTER TYPE = Dorvane Router\r\n\r\nSuccessfully loaded M32APPC.DLL\r\nDorvane Marlo/400 Library.\r\n\r\n"
       "Successfully loaded VQALIAS.DLL\r\n\r\nError on load VQDRDA.DLL\r\n" +
           notFound},
      {"no LU-alias library",
       "GOOD",
       {"libm32appc.so", "libvqdrda32.so"},
       {},
       "ROUTER TYPE = Dorvane Router\r\n\r\nSuccessfully loaded M32APPC.DLL\r\nDorvane Marlo/400 Library.\r\n\r\n"
       "Error on load VQALIAS.DLL\r\n" +
           notFound},
      {"the SNA path without WinCSV",
       "SNA",
       {"libwappc32.so", "libvqalia32.so", "libvqdrda32.so"},
       {},
       "ROUTER TYPE = SNA Server\r\n\r\nError on load WINCSV.DLL\r\n" + notFound},
      {"the SNA path without either library",
       "SNA",
       {"libvqalia32.so"},
       {},
       "ROUTER TYPE = SNA Server\r\n\r\nError on load WINAPPC.DLL\r\n" + notFound + "Error on load WINCSV.DLL\r\n" +
           notFound},
      {"a router type the test does not serve", "CLIENT", {}, {}, "ROUTER TYPE = \r\n\r\nRouter unknown \r\n"},
      {"no router type", "NOROUTER", {}, {}, "ROUTER TYPE = \r\n\r\nRouter unknown \r\n"},
  };
  // Each case runs in a newly opened dialog, as the start button works only once per opening.
  for (const Case& c : cases) {
    OnlyLibraries(c.present, c.corrupt);
    EXPECT_EQ(RunTest(c.source, "testuser", "testpwd").log, c.log) << c.what;
  }
  // Checked after the loop, so it covers every case: no host is contacted until all libraries are
  // loaded.
  EXPECT_TRUE(Conversations().empty());
}

TEST_F(ConnectionTest, TheSnaServerPathLoadsWinAppcAndWinCsv) {
  AddSource("SNA", {{"APPCRouter", "0 - MS SNA Server"}});
  // Differs from the router log in the two SNA libraries at the top and in having no supplier
  // warning between the transfer library and the line that completes the DLL test.
  EXPECT_EQ(RunTest("SNA", "testuser", "testpwd").log,
            "ROUTER TYPE = SNA Server\r\n\r\n"
            "Successfully loaded WINAPPC.DLL\r\n\r\n"
            "Successfully loaded WINCSV.DLL\r\n\r\n"
            "Successfully loaded VQALIAS.DLL\r\n\r\n"
            "Successfully loaded VQDRDA.DLL\r\n\r\n" +
                kTransferLoaded + kLibrariesLoaded + kTransferPassed + kDrdaHead + kDrdaPassed);
  // Without this check the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(Conversations().empty());
  for (const auto& c : Conversations()) EXPECT_EQ(c.providerKind, 2) << c.program;
}

TEST_F(ConnectionTest, TheLogIsSavedWhereTheUserChoseItLinesCutAt100) {
  auto path = testsupport::TestDirectory() / "chosen" / "RESULT.TXT";
  // Only the directory is made beforehand; both files in it must come from the dialog.
  std::filesystem::create_directories(path.parent_path());
  // Longer than the 100 characters a saved line may have, so 20 of the 120 must be missing from
  // the file.
  std::string longLine(120, 'x');
  auto out = RunTest("GOOD", "testuser", "testpwd", [&](UserScript& s) {
    s.Click(kSaveOnFileButton).SaveAs(path.string());
    // The log stays editable and can be saved again.
    s.Type(kTestLogEdit, "first\r\n" + longLine + "\r\n\r\nlast").Click(kSaveOnFileButton).SaveAs(path.string() + ".2");
    // The cancelled dialog still counts among the three recorded below, but it must leave no file
    // behind.
    s.Click(kSaveOnFileButton).CancelFileDialog();
    s.Click(kTestCloseButton);
  });
  ASSERT_EQ(out.record.fileDialogs.size(), 3u);
  EXPECT_EQ(out.record.fileDialogs[0].initialName, "TEST.TXT");
  EXPECT_EQ(out.record.fileDialogs[0].filter, "Text (*.TXT)| *.txt | All (*.*)| *.* ||");
  // The log is saved unchanged because its lines already end in CR LF and none is over the limit;
  // the longest, the supplier warning, has 91 characters.
  EXPECT_EQ(ReadFile(path), kGoodLog);
  // The empty line is kept, and "last", typed without a line end, gets one.
  EXPECT_EQ(ReadFile(path.string() + ".2"), "first\r\n" + std::string(100, 'x') + "\r\n\r\nlast\r\n");
  // Nothing else was written anywhere beside them.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(path.parent_path())) files.push_back(e.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"RESULT.TXT", "RESULT.TXT.2"}));
}

// The path chosen is an existing directory, so it cannot be opened for writing by any user,
// whatever the permissions. The error box is answered with OK, and the dialog must still be open
// afterwards for the close click to be used.
TEST_F(ConnectionTest, AFileThatCannotBeWrittenIsReportedByItsCause) {
  auto directory = testsupport::TestDirectory() / "a-directory";
  std::filesystem::create_directories(directory);
  auto out = RunTest("GOOD", "testuser", "testpwd", [&](UserScript& s) {
    s.Click(kSaveOnFileButton).SaveAs(directory.string()).Answer(IDOK).Click(kTestCloseButton);
  });
  // Has to hold before the first message box is indexed.
  ASSERT_EQ(out.record.messageBoxes.size(), 1u);
  EXPECT_EQ(out.record.messageBoxes[0].text, "The file could not be accessed");
  EXPECT_EQ(out.record.messageBoxes[0].caption, "Error");
  // The flags also carry the box's buttons; the mask leaves only the icon to compare.
  EXPECT_EQ(out.record.messageBoxes[0].flags & MB_ICONMASK, MB_ICONERROR);
}

}  // namespace
}  // namespace settingstest
