// The engine: its data, the data source's keys it reads, the identity it carries, the access
// path, and the operations whose host library is not there.
#include <gtest/gtest.h>

#include "ui/Script.h"
#include "ui/WinUser.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/Names.h"
#include "driver/api/tests/InProcessDriver.h"
#include "driver/engine/ConnectDialog.h"
#include "driver/engine/MessageBox.h"
#include "driver/engine/NameParts.h"
#include "ui/Dialogs.h"
#include "platform/Directories.h"
#include "platform/Profile.h"

namespace {

using inprocess::CDriverFixture;
using inprocess::Sql;

// Tests the engine below the ODBC calls, first its conversion functions as tables, then its
// behaviour in two settings. EngineTest uses the fixture's engine, which connects without a host,
// and changes the connection and statement data directly to see which access path or identity
// follows. HostEngineTest starts with no library directory set, so loading a host library fails,
// and a script answers the message boxes that the failures show. Library state and ini files reach
// beyond a single call, which is why keys are written and the environment is set before the step
// that depends on them.
TEST(EngineKeysTest, AppcBufferLengthFollowsTheSixteenBitRule) {
  // The number is cut to a signed 16-bit value; 0 then means the default 32767, and less than 512
  // is raised to 512. So 40000 becomes -25536 and ends as 512, while 65536 becomes 0 and ends as
  // 32767. Text without a leading number counts as 0, and "12abc" counts as 12.
  const std::pair<const char*, std::int16_t> cases[] = {
      {"", 32767},    {"0", 32767},     {"100", 512},   {"511", 512},     {"512", 512},  {"4096", 4096},
      {"40000", 512}, {"65536", 32767}, {"-5", 512},    {"abc", 32767},   {"12abc", 512}, {" 2048", 2048},
      {"99999999999999999999", 512}};
  for (auto [text, expected] : cases) EXPECT_EQ(AppcBufferLengthFromText(text), expected) << text;
}

// A key of 0 means that none is set, and the page is derived from the OEM code page, such as 437
// to 37. A non-zero key wins, as 500 does in the last line.
TEST(EngineKeysTest, HostCodePageComesFromTheKeyOrTheOemCodePage) {
  EXPECT_EQ(HostCodePageFor(0, 437), 37);
  EXPECT_EQ(HostCodePageFor(0, 861), 871);
  EXPECT_EQ(HostCodePageFor(0, 850), 280);
  EXPECT_EQ(HostCodePageFor(500, 437), 500);
}

// Adds nothing to the fixture; the class gives these tests a suite name of their own.
class EngineTest : public CDriverFixture {};

TEST_F(EngineTest, ConnectionDataReadsTheDataSourcesKeys) {
  // The values are picked to show a conversion: the name of 40 characters is cut to 30, the alias
  // is upper-cased, and of "0 - No SDK" the leading number counts.
  DataSource("KEYS", {{"SDK", "0 - No SDK"}, {"RDBName", std::string(40, 'R')}, {"LUAlias", "lu01"},
                                 {"CodePage", "500"}});
  std::string vq400 = (platform::WindowsDirectory() / std::string(names::kVq400Ini)).string();
  // The buffer length is read from a different ini file than the other keys, under the same
  // section name.
  platform::WriteProfileString(vq400, "KEYS", "APPCBufferLen", "40000");
  inprocess::ForgetInstallerCache();
  Open("KEYS");
  const CConnectionData& data = *Dbc().Data();
  // The data refers back to the connection it was made for, by address and not as a copy.
  EXPECT_EQ(&data.Connection(), &Dbc());
  EXPECT_EQ(data.appcBufferLength, 512);
  EXPECT_EQ(data.sdk, 0);
  EXPECT_EQ(data.rdbName, std::string(30, 'R'));
  EXPECT_EQ(data.luAlias, "LU01");
  EXPECT_EQ(data.hostCodePage, 500);
  EXPECT_EQ(data.configuredAccessPath, AccessPath::Automatic);
  EXPECT_EQ(data.packageWord, 0);
  EXPECT_EQ(data.readOnly, 1);
  EXPECT_EQ(data.routerKind, 1);
  EXPECT_EQ(data.requestBufferLength, 0);
}

TEST_F(EngineTest, MissingKeysTakeTheirDefaults) {
  DataSource("BARE");
  Open("BARE");
  const CConnectionData& data = *Dbc().Data();
  EXPECT_EQ(data.appcBufferLength, 32767);
  EXPECT_EQ(data.sdk, 1);
  EXPECT_EQ(data.rdbName, "");
  EXPECT_EQ(data.luAlias, "");
  EXPECT_EQ(data.hostCodePage, 280);  // the driver's OEM code page is 850
  // The fallback passed in comes back when the key is missing, and also when there is no data
  // source name to look under.
  EXPECT_EQ(ReadDataSourceInteger("BARE", "SDK", 7, names::kOdbcIni), 7);
  EXPECT_EQ(ReadDataSourceInteger("", "SDK", 9, names::kOdbcIni), 9);
}

// The alias is added between two connects on one handle. It shows up because a connect builds its
// data anew and does not keep that of the previous one.
TEST_F(EngineTest, EveryConnectReadsTheKeysAfresh) {
  Open();
  EXPECT_EQ(Dbc().Data()->luAlias, "");
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  DataSource("TEST", {{"LUAlias", "second"}});
  Open();
  EXPECT_EQ(Dbc().Data()->luAlias, "SECOND");
}

TEST_F(EngineTest, StatementDataStartsOnTheTransferPathOfAnAutomaticConnection) {
  Open();
  SQLHSTMT hstmt = NewStatement();
  CStatementData& data = *Stmt(hstmt).Data();
  EXPECT_EQ(&data.Statement(), &Stmt(hstmt));
  EXPECT_EQ(&data.Connection(), &Dbc());
  // -1 stands for no open transfer request. Closing the statement relies on this to know that the
  // host has nothing to end.
  EXPECT_EQ(data.transferRequest, -1);
  EXPECT_EQ(data.drdaSection, 0);
  EXPECT_EQ(data.extensionKind, 0);
  // Both variables start with values other than the expected ones, so the checks pass only if the
  // call really wrote them.
  AccessPath path = AccessPath::RemoteSql;
  std::int32_t length = -1;
  ASSERT_TRUE(data.GetAccessPath(path, length));
  EXPECT_EQ(path, AccessPath::Transfer);
  EXPECT_EQ(length, 0);
  // The translator's choice decides while the configured path is automatic ...
  data.automaticChoice = AccessPath::Drda;
  ASSERT_TRUE(data.GetAccessPath(path, length));
  EXPECT_EQ(path, AccessPath::Drda);
  // ... and a translation starts over on the transfer path.
  EXPECT_EQ(SQLNativeSql(hdbc_, Sql("x"), SQL_NTS, nullptr, 0, nullptr), SQL_ERROR);
  // A configured path overrides the choice; a value that is no path answers false.
  for (AccessPath configured : {AccessPath::Drda, AccessPath::Transfer, AccessPath::RemoteSql}) {
    data.configuredAccessPath = configured;
    ASSERT_TRUE(data.GetAccessPath(path, length));
    EXPECT_EQ(path, configured);
  }
  // 7 matches none of the paths. The call then reports false and leaves the caller's variable as
  // it was.
  data.configuredAccessPath = static_cast<AccessPath>(7);
  path = AccessPath::Automatic;
  EXPECT_FALSE(data.GetAccessPath(path, length));
  EXPECT_EQ(path, AccessPath::Automatic);
}

// An automatic connection counts as DRDA. A transfer connection does so when it is not read-only,
// and a remote-SQL connection does not, even with readOnly still at 0 from the step before.
TEST_F(EngineTest, DrdaPathTestFollowsTheConnectionData) {
  EXPECT_FALSE(CHostEngine::IsDrdaPath(Dbc()));  // no data yet
  Open();
  CConnectionData& data = *Dbc().Data();
  EXPECT_TRUE(CHostEngine::IsDrdaPath(Dbc()));
  data.configuredAccessPath = AccessPath::Transfer;
  EXPECT_FALSE(CHostEngine::IsDrdaPath(Dbc()));
  data.readOnly = 0;
  EXPECT_TRUE(CHostEngine::IsDrdaPath(Dbc()));
  data.configuredAccessPath = AccessPath::RemoteSql;
  EXPECT_FALSE(CHostEngine::IsDrdaPath(Dbc()));
}

// The engine holds one identity for all connections and replaces it when a statement of another
// data source comes along. The test moves between two connections and then adds a third that
// shares its data source with the second.
TEST_F(EngineTest, RefreshSessionTakesTheIdentityWhenTheDataSourceChanges) {
  DataSource("OTHER", {{"Server", "host2"}});
  Open("TEST", "first", "p1");
  SQLHSTMT first = NewStatement();
  SQLHDBC second = nullptr;
  ASSERT_EQ(SQLAllocConnect(henv_, &second), SQL_SUCCESS);
  ASSERT_EQ(SQLConnect(second, Sql("OTHER"), SQL_NTS, Sql("second"), SQL_NTS, Sql("p2"), SQL_NTS), SQL_SUCCESS);
  SQLHSTMT other = nullptr;
  ASSERT_EQ(SQLAllocStmt(second, &other), SQL_SUCCESS);
  CHostEngine& engine = *engine_;
  engine.RefreshSession(Stmt(other));
  EXPECT_EQ(engine.Identity().dataSourceName, "OTHER");  // taken at connect already
  engine.RefreshSession(Stmt(first));
  EXPECT_EQ(engine.Identity().dataSourceName, "TEST");
  // The identity has the upper-cased forms, though the connect was given "first".
  EXPECT_EQ(engine.Identity().userId, "FIRST");
  EXPECT_EQ(engine.Identity().server, "HOST1");
  EXPECT_EQ(engine.Identity().readOnly, 1);
  engine.RefreshSession(Stmt(other));
  EXPECT_EQ(engine.Identity().userId, "SECOND");
  EXPECT_EQ(engine.Identity().server, "HOST2");

  // The same data source under another user does not change the identity.
  SQLHDBC third = nullptr;
  ASSERT_EQ(SQLAllocConnect(henv_, &third), SQL_SUCCESS);
  ASSERT_EQ(SQLConnect(third, Sql("OTHER"), SQL_NTS, Sql("third"), SQL_NTS, Sql("p3"), SQL_NTS), SQL_SUCCESS);
  SQLHSTMT thirds = nullptr;
  ASSERT_EQ(SQLAllocStmt(third, &thirds), SQL_SUCCESS);
  // Going to TEST and back makes the identity that of the second connection again, whatever the
  // third connect had left there.
  engine.RefreshSession(Stmt(first));
  engine.RefreshSession(Stmt(other));
  EXPECT_EQ(engine.Identity().userId, "SECOND");
  engine.RefreshSession(Stmt(thirds));
  // The third connection's data source is also OTHER, so its statement causes no change and the
  // second user's identity stays in force.
  EXPECT_EQ(engine.Identity().userId, "SECOND");
  EXPECT_EQ(engine.Identity().password, "P2");
  // The fixture knows its own handle alone, so these two are ended here. SQLDisconnect also frees
  // their statements and has to come before SQLFreeConnect.
  for (SQLHDBC h : {second, third}) {
    SQLDisconnect(h);
    SQLFreeConnect(h);
  }
}

// ---- The host engine without its host libraries -----------------------------------------

class HostEngineTest : public testing::Test {
 protected:
  // The library directory is cleared and the data source written before the handles are allocated,
  // so that neither can come from an earlier test.
  void SetUp() override {
    ::unsetenv("DVODBC_LIBDIR");
    config_.AddDataSource("TEST", {{"TranslationDLL", ""}});
    inprocess::ForgetInstallerCache();
    ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
  }
  // The connection is freed first, as an environment that still has connections cannot be freed.
  void TearDown() override {
    SQLFreeConnect(hdbc_);
    SQLFreeEnv(henv_);
  }
  testsupport::COdbcConfig config_;
  SQLHENV henv_ = nullptr;
  SQLHDBC hdbc_ = nullptr;
};

TEST_F(HostEngineTest, ConnectWithoutTheDrdaLibraryShowsTheLoadBoxAndFails) {
  ui::UserScript script;
  // One answer for the box of each attempt.
  script.Answer(IDOK).Answer(IDOK);
  ui::ActiveScript user(std::move(script));
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_EQ(SQLConnect(hdbc_, Sql("TEST"), SQL_NTS, Sql("u"), SQL_NTS, Sql("p"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(inprocess::Diagnostic(nullptr, hdbc_, nullptr), "S1000|-1|");
    // Every attempt tries the library again, and says so.
    auto boxes = user.Record().messageBoxes;
    // The count grows by one per attempt, which shows that a failed load is not remembered and
    // silently skipped the next time.
    ASSERT_EQ(boxes.size(), static_cast<std::size_t>(attempt));
    EXPECT_EQ(boxes.back().caption, "DV/ODBC_32 DRDA LIBRARY Error!");
    EXPECT_EQ(boxes.back().text, "Tried unsuccessfully to load VQDRDA32.DLL");
    EXPECT_EQ(boxes.back().owner, ui::OwnerKind::None);
    EXPECT_EQ(boxes.back().flags, 0u);
  }
  const CConnection& c = *static_cast<CConnection*>(hdbc_);
  EXPECT_FALSE(c.IsConnected());
  EXPECT_NE(c.Data(), nullptr);  // the keys were read for the attempt
  EXPECT_FALSE(TheApp().HostLibraries().IsDrdaLibraryLoaded());
}

TEST_F(HostEngineTest, OperationsOfTheHostPathsFailAsAnUnavailableLibrary) {
  // A connection opened by hand: the engine's operations need no open link to be asked.
  CConnection& c = *static_cast<CConnection*>(hdbc_);
  // SQLAllocStmt demands an open connection, and marking it as connected is enough to get a
  // statement.
  c.SetConnected(true);
  SQLHSTMT hstmt = nullptr;
  ASSERT_EQ(SQLAllocStmt(hdbc_, &hstmt), SQL_SUCCESS);
  CStatement& s = *static_cast<CStatement*>(hstmt);
  CDriverEngine& engine = *TheApp().GetEngine();
  // Calls the engine directly, below the ODBC functions, so the failure arrives as an exception
  // and not as a return code. The old error is cleared first, so that the state checked belongs to
  // this operation.
  auto failsUnavailable = [&](auto&& operation) {
    s.ClearError();
    bool threw = false;
    try {
      operation();
    } catch (const CODBCException& e) {
      threw = e.GetRetCode() == SQL_ERROR;
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(s.Error().GetState(), "S1000");
    EXPECT_EQ(s.Error().GetNative(), -1);
  };
  failsUnavailable([&] { engine.Prepare(s); });
  failsUnavailable([&] { engine.Execute(s); });
  failsUnavailable([&] { engine.Fetch(s); });
  failsUnavailable([&] { engine.GetData(s, 1, SQL_C_CHAR, nullptr, 0, nullptr); });
  failsUnavailable([&] { engine.Tables(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); });
  failsUnavailable([&] { engine.GetTypeInfo(s, SQL_ALL_TYPES); });
  // Nothing open on the host: closing has nothing to do.
  EXPECT_EQ(SQLFreeStmt(hstmt, SQL_CLOSE), SQL_SUCCESS);
  // Pretends that a transfer request is open. Closing then has to call the missing library and
  // fails, where the same call had just succeeded.
  s.Data()->transferRequest = 4;
  EXPECT_EQ(SQLFreeStmt(hstmt, SQL_CLOSE), SQL_ERROR);
  EXPECT_EQ(inprocess::Diagnostic(nullptr, nullptr, hstmt), "S1000|-1|");
  // Put back before the statement is dropped, because dropping would otherwise try to close the
  // request too.
  s.Data()->transferRequest = -1;
  ASSERT_EQ(SQLFreeStmt(hstmt, SQL_DROP), SQL_SUCCESS);
  // Taken back so that TearDown can free the handle, which is refused for a connection that is
  // still open.
  c.SetConnected(false);
}

TEST(NamePartsTest, TheLeadingLibraryOfANameAndTheCollectionOfTheConnect) {
  struct Case {
    const char* text;
    const char* leading;     // LeadingNamePart
    const char* collection;  // DrdaCollectionName
  };
  // The name ends at the first separator, so A.B/C and A/B.C both give A. With nothing before the
  // separator, as in ",A", the text stays whole. For "/A,B" the two functions differ: the leading
  // part stops at the comma, the collection keeps everything.
  const Case cases[] = {
      {"MYLIB,QGPL", "MYLIB", "MYLIB"}, {"LIB.FILE", "LIB", "LIB"},     {"LIB", "LIB", "LIB"},
      {"QIWS,MYLIB", "QIWS", "QIWS"},   {"MYLIB.X", "MYLIB", "MYLIB"},  {"A/B,C", "A", "A"},
      {"A.B/C", "A", "A"},              {"A/B.C", "A", "A"},            {"AB,C.D", "AB", "AB"},
      {"", "", ""},                     {",A", ",A", ",A"},             {".A", ".A", ".A"},
      // A leading separator counts for the name only when a ',' follows.
      {"/A,B", "/A", "/A,B"},           {".A,B", ".A", ".A,B"},        {"A,", "A", "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeadingNamePart(c.text), c.leading) << c.text;
    EXPECT_EQ(DrdaCollectionName(c.text), c.collection) << c.text;
  }
}

TEST_F(HostEngineTest, WithoutTheTransferLibraryEveryRequestSaysSoAndListsStayEmpty) {
  ui::UserScript script;
  // Three answers: two for the open requests and one for the list of databases. The fetch and the
  // conversion in between show no box.
  script.Answer(IDOK).Answer(IDOK).Answer(IDOK);
  ui::ActiveScript user(std::move(script));
  CHostLibraries& libraries = TheApp().HostLibraries();
  // An arbitrary start value, checked further down to show that failed requests leave the caller's
  // handle alone.
  std::int32_t handle = 5;
  // Ending a session that never began needs no library and shows nothing.
  EXPECT_EQ(libraries.KtfRequest(1, "", "", "", "", xferlib::kEnd, "", 0, 0, &handle), 0);
  EXPECT_TRUE(user.Record().messageBoxes.empty());
  EXPECT_FALSE(libraries.IsTransferLibraryLoaded());

  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_EQ(libraries.KtfRequest(1, "", "SYS", "U", "P", xferlib::kOpen, "SELECT", 37, 1024, &handle), 0xFFFF);
    auto boxes = user.Record().messageBoxes;
    ASSERT_EQ(boxes.size(), static_cast<std::size_t>(attempt));
    EXPECT_EQ(boxes.back().text, "Tried unsuccessfully to load VQXFER32.DLL");
    EXPECT_EQ(boxes.back().caption, "DV/ODBC_32 XFER LIBRARY Error!");
    EXPECT_EQ(boxes.back().owner, ui::OwnerKind::None);
    EXPECT_EQ(boxes.back().flags, 0u);
  }
  EXPECT_EQ(handle, 5);
  char* record = nullptr;
  std::uint16_t* lengths = nullptr;
  EXPECT_EQ(libraries.KtfFetch(handle, xferlib::kFetchRecord, &record, &lengths), 0xFFFF);
  char text[] = "unchanged";
  // Source and target are the same buffer. Without the library no conversion takes place, so the
  // text stays readable.
  libraries.KtfEbcdicToAnsi(handle, text, text, 4);
  EXPECT_STREQ(text, "unchanged");

  // SQLBrowseConnect's list of a connection with engine data is the empty one.
  CConnection& c = *static_cast<CConnection*>(hdbc_);
  // The name has to be set before the connection data is created, since that reads the keys of
  // this data source.
  c.SetDataSourceName("TEST");
  CDriverEngine& engine = *TheApp().GetEngine();
  c.SetData(CEngineDataPtr<CConnectionData>(engine, engine.CreateConnectionData(c)));
  std::string list;
  engine.ListDatabases(c, "DATABASE=", list);
  // The failed listing still gives a well-formed answer, with braces around nothing, and does not
  // throw.
  EXPECT_EQ(list, "DATABASE={}");
  EXPECT_EQ(user.Record().messageBoxes.size(), 3u);
  // An environment that goes sends no end request, and shows nothing.
  SQLHENV other = nullptr;
  ASSERT_EQ(SQLAllocEnv(&other), SQL_SUCCESS);
  ASSERT_EQ(SQLFreeEnv(other), SQL_SUCCESS);
  EXPECT_EQ(user.Record().messageBoxes.size(), 3u);
}

TEST_F(HostEngineTest, DrdaCallsWithoutTheLibraryAnswerNotAvailable) {
  CHostLibraries& libraries = TheApp().HostLibraries();
  ASSERT_FALSE(libraries.IsDrdaLibraryLoaded());
  std::int16_t level = 77;
  // Besides the result of -1, the output arguments matter: the level keeps its 77, and further
  // down the message text and its length keep theirs.
  EXPECT_EQ(libraries.DrdaOSVersion("SYS", &level), -1);
  EXPECT_EQ(level, 77);
  EXPECT_EQ(libraries.DrdaDisconnect(1), -1);
  EXPECT_EQ(libraries.DrdaClose(1, 1, 1), -1);
  EXPECT_EQ(libraries.DrdaFetch(1, 1, nullptr, nullptr), -1);
  char text[8] = "kept";
  std::uint16_t length = sizeof text;
  libraries.DrdaErrorMsg(text, &length);
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(length, sizeof text);
}

// A dialog of the tests with the setup dialog's host-system combo box, filled by the engine.
BOOL SystemListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Filled while the dialog is being set up, so the list is ready, and a possible load box
    // already shown, before the script first looks at the dialog.
    TheApp().GetEngine()->FillSystemList(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    // Without this the DialogBoxParam call in ShownSystems would not return.
    ui::EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

// Runs the small dialog once and returns what its combo box held. The caller has to say whether a
// load box is due, since the script must answer it before it can reach the dialog.
std::vector<std::string> ShownSystems(bool loadBox) {
  static const ui::DialogTemplate systems{
      950, "Systems", 100, 60,
      {{ui::ControlKind::ComboBox, connectdialog::kHostSystemCombo, "", {4, 4, 90, 60}, CBS_DROPDOWNLIST},
       {ui::ControlKind::Button, IDCANCEL, "Cancel", {4, 40, 40, 14}, 0}}};
  std::vector<std::string> items;
  ui::UserScript script;
  // This step comes first because the box appears during WM_INITDIALOG, ahead of the inspection.
  if (loadBox) script.Answer(IDOK, "Tried unsuccessfully to load M32APPC.DLL");
  script.Inspect([&](const ui::DialogView& v) { items = v.Control(connectdialog::kHostSystemCombo).items; })
      .Click(IDCANCEL);
  ui::ActiveScript user(std::move(script));
  ui::DialogBoxParam(systems, nullptr, &SystemListProc, 0);
  return items;
}

// The order matters: the failing load is tried first, then the directory is set and the same
// process loads the library. An earlier failure must not stand in the way of a later success.
TEST_F(HostEngineTest, TheSystemListComesFromTheRouterLibrary) {
  std::ofstream(platform::WindowsDirectory() / std::string(names::kAppcConfigIni), std::ios::trunc)
      << "[Systems]\nSYSA=127.0.0.1:4460\nLONGNAME10=127.0.0.1:4461\n";
  // Without the router library the list stays empty (its load box is answered by the script).
  EXPECT_TRUE(ShownSystems(true).empty());
  EXPECT_FALSE(TheApp().HostLibraries().IsRouterLibraryLoaded());
  ::setenv("DVODBC_LIBDIR", testsupport::DistDirectory().c_str(), 1);
  // In the router's order; a name of the full ten characters is kept whole.
  EXPECT_EQ(ShownSystems(false), (std::vector<std::string>{"SYSA", "LONGNAME10"}));
}

}  // namespace
