// The start-up load: the driver manager's data sources of this driver, their VQ400.INI keys
// published as records in listing order, the global trace state, and the clean-up of sections
// that belong to no data source.
#include "settings/DataSources.h"
#include "settings/tests/SettingsFixture.h"

namespace settingstest {
namespace {

using settings::CSettingsApp;

// Most tests put the data sources and VQ400.INI in place, run the start-up load, and then check
// the application's lists, the exchange areas through CAreaReader, and what is left in the INI
// file. Input has to be complete before Load, which is where it is read.
class StartupLoadTest : public SettingsTest {
 protected:
  // The exchange objects come first, since the trace settings are published into them.
  void Load() {
    app_.CreateExchangeObjects();
    app_.LoadTraceSettings();
  }
  CSettingsApp app_;
};

TEST_F(StartupLoadTest, TheDriversDataSourcesGetRecordsInListingOrder) {
  AddDataSource("Zeta");
  // The filter goes by driver name: another driver's source and one with an empty driver name are
  // left out, while Writer, added with the same helper, passes because of DV/ODBC R/W.
  AddForeignDataSource("Other", "Some Other Driver");
  AddDataSource("Alpha");
  AddForeignDataSource("NoDriver", "");
  AddForeignDataSource("Writer", "DV/ODBC R/W");
  Load();
  EXPECT_EQ(app_.DataSources(), (std::vector<std::string>{"Zeta", "Alpha", "Writer"}));
  CAreaReader areas;
  EXPECT_EQ(areas.RecordNames(), (std::vector<std::string>{"Zeta", "Alpha", "Writer"}));
}

TEST_F(StartupLoadTest, RecordsCarryTheTraceAndDebugKeysOfVq400Ini) {
  AddDataSource("Traced");
  AddDataSource("Debugged");
  AddDataSource("Plain");
  // Keys set to 0, such as SQLColumns and Update, count like absent ones. Traced has no debug keys
  // and Debugged no trace keys, so a value that leaks into the wrong record shows up.
  WriteVq400Ini(
      "[Traced]\nTraceFlag=1\nTraceAll=1\nSQLExecDirect=1\nSQLFetch=1\nSQLBindParameter=1\nSQLColumns=0\n"
      "TraceFileName=\\trc.log\n"
      "[Debugged]\nDebugFlag=1\nSelect=1\nDrop=1\nGeneral=1\nUpdate=0\n"
      "[Plain]\nAPPCBufferLen=4096\n");
  Load();
  CAreaReader areas;
  const auto* traced = areas.Find("Traced");
  ASSERT_NE(traced, nullptr);
  // The ODBC ids of SQLExecDirect, SQLFetch and SQLBindParameter. TraceAll=1 sets a status bit and
  // adds no further functions here.
  EXPECT_EQ(TracedFunctions(*traced), (std::vector<int>{11, 13, 72}));
  EXPECT_EQ(traced->traceStatus, exchange::kTraceStatusOn | exchange::kTraceStatusAll);
  EXPECT_EQ(traced->debugMask, 0);
  EXPECT_EQ(traced->debugFlags, 0);
  EXPECT_EQ(areas.TraceFile("Traced"), "\\trc.log");

  const auto* debugged = areas.Find("Debugged");
  ASSERT_NE(debugged, nullptr);
  EXPECT_EQ(debugged->debugMask, exchange::kDebugSelect | exchange::kDebugDrop | exchange::kDebugGeneral);
  EXPECT_EQ(debugged->debugFlags, exchange::kDebugOn);
  EXPECT_EQ(debugged->traceStatus, 0);
  EXPECT_TRUE(TracedFunctions(*debugged).empty());

  // No TraceFileName: the default file.
  EXPECT_EQ(areas.TraceFile("Plain"), "\\dtrace.log");
  EXPECT_EQ(areas.TraceFile("Debugged"), "\\dtrace.log");
}

TEST_F(StartupLoadTest, TheGlobalTraceStateIsPublished) {
  struct Case {
    const char* ini;
    std::uint8_t flags;
    std::string file;
    std::string old;
  };
  // The two flags are independent: GlobalTrace=1 gives kGlobalTracingOn, a file name that is not
  // empty gives kGlobalSelected. The last row has GlobalTrace=0 and \g.log, so only the second is
  // set. A missing old name falls back to \gtrace.log even when a current name is given.
  const Case cases[] = {
      {"", 0, "", "\\gtrace.log"},
      {"[GlobalTraceSection]\nGlobalTrace=1\nGlobalTraceFileName=\\all.log\nGlobalTraceFileNameOld=\\all.log\n",
       exchange::kGlobalTracingOn | exchange::kGlobalSelected, "\\all.log", "\\all.log"},
      // A deselected global trace is stored as one blank, which reads as empty.
      {"[GlobalTraceSection]\nGlobalTrace=1\nGlobalTraceFileName= \nGlobalTraceFileNameOld=\\last.log\n",
       exchange::kGlobalTracingOn, "", "\\last.log"},
      {"[GlobalTraceSection]\nGlobalTrace=0\nGlobalTraceFileName=\\g.log\n", exchange::kGlobalSelected, "\\g.log",
       "\\gtrace.log"},
  };
  for (const Case& c : cases) {
    WriteVq400Ini(c.ini);
    CSettingsApp app;
    app.CreateExchangeObjects();
    app.LoadTraceSettings();
    CAreaReader areas;
    EXPECT_EQ(areas.GlobalFlags(), c.flags) << c.ini;
    EXPECT_EQ(areas.GlobalFile(), c.file) << c.ini;
    EXPECT_EQ(app.Trace().globalTraceFileOld, c.old) << c.ini;
  }
}

TEST_F(StartupLoadTest, SectionsOfNoDataSourceAreDeleted) {
  AddDataSource("MyDsn");
  AddDataSource("Keep");
  AddForeignDataSource("Foreign", "Some Other Driver");
  WriteVq400Ini(
      "[GlobalTraceSection]\nGlobalTrace=1\n"
      "[mydsn]\nAPPCBufferLen=8192\n"  // the profile functions find it for MyDsn
      "[Gone]\nTraceFlag=1\n"
      "[Foreign]\nTraceFlag=1\n"
      "[DRDA TRACE SECTION]\nDRDATrace=1\n"
      "[Transfer Trace Section]\nx=1\n"
      "[Keep]\nDebugFlag=1\n");
  Load();
  // Gone has no source and Foreign belongs to another driver, so both go. The three sections with
  // fixed names need no source, and mydsn stays because case does not count in the match.
  EXPECT_EQ(platform::ReadProfileSections(names::kVq400Ini),
            (std::vector<std::string>{"GlobalTraceSection", "mydsn", "DRDA TRACE SECTION", "Transfer Trace Section",
                                      "Keep"}));
  EXPECT_EQ(IniValue("MyDsn", "APPCBufferLen"), "8192");
  CAreaReader areas;
  EXPECT_EQ(areas.RecordNames(), (std::vector<std::string>{"MyDsn", "Keep"}));
}

TEST_F(StartupLoadTest, NothingIsDeletedWhenNoDataSourceIsListed) {
  WriteVq400Ini("[Somebody]\nTraceFlag=1\n[Else]\nDebugFlag=1\n");
  Load();
  EXPECT_TRUE(app_.DataSources().empty());
  EXPECT_EQ(platform::ReadProfileSections(names::kVq400Ini), (std::vector<std::string>{"Somebody", "Else"}));
  CAreaReader areas;
  EXPECT_TRUE(areas.RecordNames().empty());
}

TEST_F(StartupLoadTest, AnIncompleteListingDeletesNothing) {
  WriteVq400Ini("[Somebody]\nTraceFlag=1\n");
  settings::DataSourceListing listing;
  // A name other than Somebody makes that section stale by this listing, so the complete flag
  // alone decides whether it goes.
  listing.names = {"Other"};
  listing.complete = false;
  settings::DeleteStaleSections(listing);
  EXPECT_EQ(platform::ReadProfileSections(names::kVq400Ini), (std::vector<std::string>{"Somebody"}));
  listing.complete = true;
  settings::DeleteStaleSections(listing);
  EXPECT_TRUE(platform::ReadProfileSections(names::kVq400Ini).empty());
}

TEST_F(StartupLoadTest, DataSourcesBeyondTheAreasRecordsAreListedButGetNoRecord) {
  // DS100 to DS135. With room for 34 records, DS100 to DS133 get one, and DS134 is the first
  // without.
  for (int i = 0; i < 36; ++i) AddDataSource("DS" + std::to_string(100 + i));
  WriteVq400Ini("[DS135]\nDebugFlag=1\n");
  Load();
  EXPECT_EQ(app_.DataSources().size(), 36u);
  EXPECT_EQ(app_.RecordCount(), 34u);
  CAreaReader areas;
  EXPECT_EQ(areas.RecordNames().size(), 34u);
  EXPECT_EQ(areas.Find("DS134"), nullptr);
  // Its section is no stale section.
  EXPECT_EQ(IniValue("DS135", "DebugFlag"), "1");
}

}  // namespace
}  // namespace settingstest
