// The engine on its own, with handles of the tests' own: its data and the data source's keys it
// reads, the identity it carries, the access path, and the operations whose host library is not
// there (no host library lies beside this test program).
#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/Names.h"
#include "driver/base/ODBCException.h"
#include "driver/engine/ConnectDialog.h"
#include "driver/engine/DataSourceKeys.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/NameParts.h"
#include "driver/engine/tests/FakeHandleViews.h"
#include "platform/Directories.h"
#include "platform/Profile.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Dialogs.h"
#include "ui/Script.h"
#include "ui/WinUser.h"

namespace {

using enginetest::CFakeConnection;
using enginetest::CFakeEnvironment;
using enginetest::CFakeServices;
using enginetest::CFakeStatement;

// The installer keeps what it read for a while; a write through it forgets that, so files
// changed behind its back are read again.
void ForgetInstallerCache() {
  std::string scratch = (testsupport::TestDirectory() / "installer-scratch.ini").string();
  SQLWritePrivateProfileString("scratch", nullptr, nullptr, scratch.c_str());
}

TEST(EngineKeysTest, AppcBufferLengthFollowsTheSixteenBitRule) {
  const std::pair<const char*, std::int16_t> cases[] = {{"", 32767},
                                                        {"0", 32767},
                                                        {"100", 512},
                                                        {"511", 512},
                                                        {"512", 512},
                                                        {"4096", 4096},
                                                        {"40000", 512},
                                                        {"65536", 32767},
                                                        {"-5", 512},
                                                        {"abc", 32767},
                                                        {"12abc", 512},
                                                        {" 2048", 2048},
                                                        {"99999999999999999999", 512}};
  for (auto [text, expected] : cases) EXPECT_EQ(AppcBufferLengthFromText(text), expected) << text;
}

TEST(EngineKeysTest, HostCodePageComesFromTheKeyOrTheOemCodePage) {
  EXPECT_EQ(HostCodePageFor(0, 437), 37);
  EXPECT_EQ(HostCodePageFor(0, 861), 871);
  EXPECT_EQ(HostCodePageFor(0, 850), 280);
  EXPECT_EQ(HostCodePageFor(500, 437), 500);
}

TEST(NamePartsTest, TheLeadingLibraryOfANameAndTheCollectionOfTheConnect) {
  struct Case {
    const char* text;
    const char* leading;     // LeadingNamePart
    const char* collection;  // DrdaCollectionName
  };
  const Case cases[] = {
      {"MYLIB,QGPL", "MYLIB", "MYLIB"},
      {"LIB.FILE", "LIB", "LIB"},
      {"LIB", "LIB", "LIB"},
      {"QIWS,MYLIB", "QIWS", "QIWS"},
      {"MYLIB.X", "MYLIB", "MYLIB"},
      {"A/B,C", "A", "A"},
      {"A.B/C", "A", "A"},
      {"A/B.C", "A", "A"},
      {"AB,C.D", "AB", "AB"},
      {"", "", ""},
      {",A", ",A", ",A"},
      {".A", ".A", ".A"},
      // A leading separator counts for the name only when a ',' follows.
      {"/A,B", "/A", "/A,B"},
      {".A,B", ".A", ".A,B"},
      {"A,", "A", "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeadingNamePart(c.text), c.leading) << c.text;
    EXPECT_EQ(DrdaCollectionName(c.text), c.collection) << c.text;
  }
}

// The engine with no host library beside it, and a data source TEST.
class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("DVODBC_LIBDIR");
    DataSource("TEST", {{"Database", "qiws"}, {"Server", "host1"}, {"TranslationDLL", ""}});
  }
  void DataSource(const std::string& name, const std::map<std::string, std::string>& keys = {}) {
    config_.AddDataSource(name, keys);
    ForgetInstallerCache();
  }

  testsupport::COdbcConfig config_;
  CFakeServices services_;
  CHostEngine engine_{services_};
};

// The tests of the host libraries' wrappers and the host paths.
class HostEngineTest : public EngineTest {};

TEST_F(EngineTest, ConnectionDataReadsTheDataSourcesKeys) {
  DataSource("KEYS",
             {{"SDK", "0 - No SDK"}, {"RDBName", std::string(40, 'R')}, {"LUAlias", "lu01"}, {"CodePage", "500"}});
  std::string vq400 = (platform::WindowsDirectory() / std::string(names::kVq400Ini)).string();
  platform::WriteProfileString(vq400, "KEYS", "APPCBufferLen", "40000");
  ForgetInstallerCache();
  CFakeConnection c;
  c.dataSourceName = "KEYS";
  c.MakeData(engine_);
  const CConnectionData& data = *c.Data();
  EXPECT_EQ(&data.Connection(), &c);
  EXPECT_EQ(data.dataSourceName, "KEYS");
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
  CFakeConnection c;
  c.dataSourceName = "BARE";
  c.MakeData(engine_);
  const CConnectionData& data = *c.Data();
  EXPECT_EQ(data.appcBufferLength, 32767);
  EXPECT_EQ(data.sdk, 1);
  EXPECT_EQ(data.rdbName, "");
  EXPECT_EQ(data.luAlias, "");
  EXPECT_EQ(data.hostCodePage, 280);  // the driver's OEM code page is 850
  EXPECT_EQ(ReadDataSourceInteger("BARE", "SDK", 7, names::kOdbcIni), 7);
  EXPECT_EQ(ReadDataSourceInteger("", "SDK", 9, names::kOdbcIni), 9);
}

TEST_F(EngineTest, EveryConnectReadsTheKeysAfresh) {
  DataSource("TEST", {{"SDK", "0"}});
  ui::UserScript script;
  script.Answer(IDOK).Answer(IDOK);
  ui::ActiveScript user(std::move(script));
  CFakeConnection c;
  EXPECT_THROW(engine_.ConnectDataSource(c), CODBCException);
  EXPECT_EQ(c.Data()->luAlias, "");
  DataSource("TEST", {{"SDK", "0"}, {"LUAlias", "second"}});
  EXPECT_THROW(engine_.ConnectDataSource(c), CODBCException);
  EXPECT_EQ(c.Data()->luAlias, "SECOND");
  // Without the DRDA library each attempt fails as an unavailable library, and says so.
  EXPECT_EQ(c.Diagnostic(), "S1000|-1|");
  EXPECT_EQ(user.Record().messageBoxes.size(), 2u);
}

TEST_F(EngineTest, StatementDataStartsOnTheTransferPathOfAnAutomaticConnection) {
  CFakeConnection c;
  c.MakeData(engine_);
  CFakeStatement s(engine_, c);
  CStatementData& data = *s.Data();
  EXPECT_EQ(&data.Statement(), &s);
  EXPECT_EQ(&data.Connection(), &c);
  EXPECT_EQ(data.transferRequest, -1);
  EXPECT_EQ(data.drdaSection, 0);
  EXPECT_EQ(data.extensionKind, 0);
  AccessPath path = AccessPath::RemoteSql;
  std::int32_t length = -1;
  ASSERT_TRUE(data.GetAccessPath(path, length));
  EXPECT_EQ(path, AccessPath::Transfer);
  EXPECT_EQ(length, 0);
  // The translator's choice decides while the configured path is automatic.
  data.automaticChoice = AccessPath::Drda;
  ASSERT_TRUE(data.GetAccessPath(path, length));
  EXPECT_EQ(path, AccessPath::Drda);
  // A configured path overrides the choice; a value that is no path answers false.
  for (AccessPath configured : {AccessPath::Drda, AccessPath::Transfer, AccessPath::RemoteSql}) {
    data.configuredAccessPath = configured;
    ASSERT_TRUE(data.GetAccessPath(path, length));
    EXPECT_EQ(path, configured);
  }
  data.configuredAccessPath = static_cast<AccessPath>(7);
  path = AccessPath::Automatic;
  EXPECT_FALSE(data.GetAccessPath(path, length));
  EXPECT_EQ(path, AccessPath::Automatic);
}

TEST_F(EngineTest, DrdaPathTestFollowsTheConnectionData) {
  CFakeConnection c;
  EXPECT_FALSE(CHostEngine::IsDrdaPath(c));  // no data yet
  c.MakeData(engine_);
  CConnectionData& data = *c.Data();
  EXPECT_TRUE(CHostEngine::IsDrdaPath(c));
  data.configuredAccessPath = AccessPath::Transfer;
  EXPECT_FALSE(CHostEngine::IsDrdaPath(c));
  data.readOnly = 0;
  EXPECT_TRUE(CHostEngine::IsDrdaPath(c));
  data.configuredAccessPath = AccessPath::RemoteSql;
  EXPECT_FALSE(CHostEngine::IsDrdaPath(c));
}

TEST_F(EngineTest, RefreshSessionTakesTheIdentityWhenTheDataSourceChanges) {
  CFakeConnection first, second, third;
  first.userId = "FIRST";
  first.password = "P1";
  second.dataSourceName = third.dataSourceName = "OTHER";
  second.userId = "SECOND";
  second.password = "P2";
  second.server = "HOST2";
  third.userId = "THIRD";
  third.password = "P3";
  for (CFakeConnection* c : {&first, &second, &third}) c->MakeData(engine_);
  CFakeStatement ofFirst(engine_, first), ofSecond(engine_, second), ofThird(engine_, third);
  engine_.TakeIdentity(second);  // as its connect does

  engine_.RefreshSession(ofSecond);
  EXPECT_EQ(engine_.Identity().dataSourceName, "OTHER");
  engine_.RefreshSession(ofFirst);
  EXPECT_EQ(engine_.Identity().dataSourceName, "TEST");
  EXPECT_EQ(engine_.Identity().userId, "FIRST");
  EXPECT_EQ(engine_.Identity().server, "HOST1");
  EXPECT_EQ(engine_.Identity().readOnly, 1);
  engine_.RefreshSession(ofSecond);
  EXPECT_EQ(engine_.Identity().userId, "SECOND");
  EXPECT_EQ(engine_.Identity().server, "HOST2");

  // The same data source under another user does not change the identity.
  engine_.RefreshSession(ofThird);
  EXPECT_EQ(engine_.Identity().userId, "SECOND");
  EXPECT_EQ(engine_.Identity().password, "P2");

  // A statement the registry no longer holds (one that goes) changes nothing.
  services_.registryKnowsStatements = false;
  engine_.RefreshSession(ofFirst);
  EXPECT_EQ(engine_.Identity().dataSourceName, "OTHER");
}

TEST_F(HostEngineTest, OperationsOfTheHostPathsFailAsAnUnavailableLibrary) {
  CFakeConnection c;
  c.MakeData(engine_);
  CFakeStatement s(engine_, c);
  auto failsUnavailable = [&](auto&& operation) {
    s.ClearError();
    bool threw = false;
    try {
      operation();
    } catch (const CODBCException& e) {
      threw = e.GetRetCode() == SQL_ERROR;
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(s.Diagnostic(), "S1000|-1|");
  };
  // A statement that is no query has no rows and no values, with or without a host.
  EXPECT_EQ(engine_.Fetch(s), SQL_NO_DATA_FOUND);
  EXPECT_EQ(engine_.GetData(s, 1, SQL_C_CHAR, nullptr, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(s.Diagnostic(), "");
  // A query with its program, on either path. Without its library the DRDA path's entry points
  // answer 0xFFFF; the transfer path is not built yet.
  s.hasProgram = true;
  s.kind = 1;
  s.translatedText = "SELECT CUSNUM FROM QIWS/QCUSTCDT";
  s.Data()->automaticChoice = AccessPath::Drda;
  for (auto operation : {&CHostEngine::Prepare, &CHostEngine::Execute}) {
    s.ClearError();
    EXPECT_THROW((engine_.*operation)(s), CODBCException);
    EXPECT_EQ(s.Diagnostic(), "S1000|65535|[Dorvane][DV/DVODBC][SQL/400][DRDA Error]");
  }
  s.Data()->automaticChoice = AccessPath::Transfer;
  failsUnavailable([&] { engine_.Prepare(s); });
  failsUnavailable([&] { engine_.Execute(s); });
  failsUnavailable([&] { engine_.Tables(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); });
  failsUnavailable([&] { engine_.GetTypeInfo(s, SQL_ALL_TYPES); });
  // Nothing open on the host: closing has nothing to do; an open request needs the host.
  s.ClearError();
  EXPECT_NO_THROW(engine_.CloseCursor(s));
  EXPECT_EQ(s.Diagnostic(), "");
  s.Data()->transferRequest = 4;
  failsUnavailable([&] { engine_.CloseCursor(s); });
  s.Data()->transferRequest = -1;
}

TEST_F(HostEngineTest, WithoutTheTransferLibraryEveryRequestSaysSoAndListsStayEmpty) {
  ui::UserScript script;
  script.Answer(IDOK).Answer(IDOK).Answer(IDOK);
  ui::ActiveScript user(std::move(script));
  CHostLibraries& libraries = engine_.HostLibraries();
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
  libraries.KtfEbcdicToAnsi(handle, text, text, 4);
  EXPECT_STREQ(text, "unchanged");

  // SQLBrowseConnect's list of a connection with engine data is the empty one.
  CFakeConnection c;
  c.MakeData(engine_);
  std::string list;
  engine_.ListDatabases(c, "DATABASE=", list);
  EXPECT_EQ(list, "DATABASE={}");
  EXPECT_EQ(user.Record().messageBoxes.size(), 3u);
  // An environment that goes sends no end request, and shows nothing.
  CFakeEnvironment environment;
  engine_.DestroyEnvironmentData(engine_.CreateEnvironmentData(environment));
  EXPECT_EQ(user.Record().messageBoxes.size(), 3u);
}

TEST_F(HostEngineTest, DrdaCallsWithoutTheLibraryAnswerNotAvailable) {
  CHostLibraries& libraries = engine_.HostLibraries();
  ASSERT_FALSE(libraries.IsDrdaLibraryLoaded());
  std::int16_t level = 77;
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
CHostEngine* g_systemListEngine = nullptr;

BOOL SystemListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    g_systemListEngine->FillSystemList(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    ui::EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

std::vector<std::string> ShownSystems(CHostEngine& engine, bool loadBox) {
  static const ui::DialogTemplate systems{
      950,
      "Systems",
      100,
      60,
      {{ui::ControlKind::ComboBox, connectdialog::kHostSystemCombo, "", {4, 4, 90, 60}, CBS_DROPDOWNLIST},
       {ui::ControlKind::Button, IDCANCEL, "Cancel", {4, 40, 40, 14}, 0}}};
  std::vector<std::string> items;
  ui::UserScript script;
  if (loadBox) script.Answer(IDOK, "Tried unsuccessfully to load M32APPC.DLL");
  script.Inspect([&](const ui::DialogView& v) { items = v.Control(connectdialog::kHostSystemCombo).items; })
      .Click(IDCANCEL);
  ui::ActiveScript user(std::move(script));
  g_systemListEngine = &engine;
  ui::DialogBoxParam(systems, nullptr, &SystemListProc, 0);
  g_systemListEngine = nullptr;
  return items;
}

TEST_F(HostEngineTest, TheSystemListComesFromTheRouterLibrary) {
  std::ofstream(platform::WindowsDirectory() / std::string(names::kAppcConfigIni), std::ios::trunc)
      << "[Systems]\nSYSA=127.0.0.1:4460\nLONGNAME10=127.0.0.1:4461\n";
  // Without the router library the list stays empty (its load box is answered by the script).
  EXPECT_TRUE(ShownSystems(engine_, true).empty());
  EXPECT_FALSE(engine_.HostLibraries().IsRouterLibraryLoaded());
  ::setenv("DVODBC_LIBDIR", testsupport::DistDirectory().c_str(), 1);
  // In the router's order; a name of the full ten characters is kept whole.
  EXPECT_EQ(ShownSystems(engine_, false), (std::vector<std::string>{"SYSA", "LONGNAME10"}));
}

}  // namespace
