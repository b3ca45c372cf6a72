// The options dialog through the scripted dialog backend: what it shows, the VQ400.INI keys it
// writes, the bytes of the exchange areas afterwards (through read-only mappings), and the trace
// library's predicates (libdvodbe32.so, loaded by name), which follow what the dialog saved.
#include <sqlext.h>

#include <atomic>
#include <thread>

#include "common/TraceLibrary.h"
#include "platform/InterProcessLock.h"
#include "platform/Library.h"
#include "settings/SettingsStrings.h"
#include "settings/TraceOptionsDialog.h"
#include "settings/tests/SettingsFixture.h"
#include "ui/Script.h"

namespace settingstest {
namespace {

using namespace settings;
using ui::DialogView;
using ui::UserScript;

// Control ids of the seven statement check boxes, used by the scripts below to check them and to
// look at their state.
constexpr int kSelect = 1002, kInsert = 1003, kUpdate = 1005, kDelete = 1006, kCreate = 1009, kDrop = 1010,
              kGeneral = 1004;

// The trace library as the driver reaches it: loaded by name, its predicates bound by name.
class CTraceLibrary {
 public:
  // A failed load is reported as a test failure here, but does not end the test by itself.
  CTraceLibrary() : lib_(platform::CLibrary::Load(names::kTraceLibrary, reinterpret_cast<const void*>(&platform::LoadLibrary))) {
    EXPECT_TRUE(lib_) << "libdvodbe32.so";
  }
  // The predicate for a connection of the data source.
  bool Traces(const std::string& dataSource, int functionId) {
    // Only the addresses of these eight integers matter: they serve as connection handles and
    // their contents are not read here. Successive calls use different handles, and the ninth
    // comes back to the first.
    static int connections[8];
    static int next = 0;
    void* hdbc = &connections[next++ % 8];
    // The predicate is asked about a handle, not a name, so the handle has to be tied to the data
    // source before IsTraceOn is called. The decltype takes each function's type from its
    // declaration in the header.
    lib_.Entry<decltype(DoMapHdbc2DSN)>("DoMapHdbc2DSN")(hdbc, dataSource.c_str());
    bool on = lib_.Entry<decltype(IsTraceOn)>("IsTraceOn")(functionId, hdbc, kTraceHandleConnection) != 0;
    // The mapping is removed before the result is returned, because the same address will later
    // stand for a connection of another data source.
    lib_.Entry<decltype(UndoMapHdbc2DSN)>("UndoMapHdbc2DSN")(hdbc);
    return on;
  }
  // Asks about one function, SQLFetch, as a sample. No data source is named, as the global trace
  // does not depend on one.
  bool GlobalTraceOn() { return lib_.Entry<decltype(IsGlobalTraceOn)>("IsGlobalTraceOn")(SQL_API_SQLFETCH) != 0; }

 private:
  platform::CLibrary lib_;
};

// True when another thread (the driver of another process alike) can take the exchange lock now.
bool LockIsFree() {
  bool taken = false;
  std::thread other([&] {
    auto lock = platform::CInterProcessLock::Open(names::kExchangeSemaphore);
    // A wait of zero makes this a plain try: it answers at once whether the lock is free. A lock
    // that was obtained is released again, so that the question changes nothing.
    taken = lock->Lock(std::chrono::milliseconds(0));
    if (taken) lock->Unlock();
  });
  // The join comes before taken is read, so the two threads do not touch it at the same time.
  other.join();
  return taken;
}

class TraceOptionsTest : public SettingsTest {
 protected:
  // The base class sets up first, as the sources are added to its environment. They are added out
  // of alphabetical order, so that a sorted list in the dialog can be told from one in listing
  // order.
  void SetUp() override {
    SettingsTest::SetUp();
    AddDataSource("Gamma");
    AddDataSource("Alpha");
    AddDataSource("Beta");
  }
  // The program's start with this VQ400.INI.
  void Start(const std::string& ini) {
    // The file is written before the load that reads it. Tests that loop over cases call Start
    // again on the same application, so each case replaces the INI file and loads anew.
    WriteVq400Ini(ini);
    app_.CreateExchangeObjects();
    app_.LoadTraceSettings();
  }
  // Plays the script (built in place: UserScript().Click(...)) on the dialog.
  ui::ScriptRecord Run(UserScript& script) {
    // The script has to be active before the dialog opens, since it supplies the user's actions
    // while OnTraceOptions runs. It is moved from, so the caller's script is spent afterwards.
    ui::ActiveScript active(std::move(script));
    app_.OnTraceOptions();
    ui::ScriptRecord record = active.Record();
    // Errors noted by the script become test failures. An action left over means the dialog closed
    // earlier than the test assumed, and exactly one dialog must have been shown, because callers
    // read dialogs[0].
    for (const auto& e : record.errors) ADD_FAILURE() << e;
    EXPECT_EQ(record.unusedActions, 0);
    EXPECT_EQ(record.dialogs.size(), 1u);
    return record;
  }
  static bool Enabled(const DialogView& v, int id) { return v.Control(id).enabled; }
  static bool Checked(const DialogView& v, int id) { return v.Control(id).checked; }
  // The texts of the marked list entries in the order of the list; items and marked run in
  // parallel, one mark for each item.
  static std::vector<std::string> Marked(const DialogView& v, int id) {
    std::vector<std::string> items;
    const auto& c = v.Control(id);
    for (std::size_t i = 0; i < c.items.size(); ++i)
      if (c.marked[i]) items.push_back(c.items[i]);
    return items;
  }

  CSettingsApp app_;
  // The library is loaded when the fixture is constructed, so before SetUp and before Start
  // creates the exchange objects.
  CTraceLibrary trace_;
};

TEST_F(TraceOptionsTest, OpensWithTheSourcesSortedTheOfferedFunctionsAndTheSourceControlsDisabled) {
  Start("[GlobalTraceSection]\nGlobalTrace=1\n[Stale]\nTraceFlag=1\n");
  auto record = Run(UserScript().ExpectDialog(kTraceOptionsDialogId).Click(IDCANCEL));
  // The state when the dialog opened, before any scripted action; atEnd holds the state when it
  // closed.
  const DialogView& v = record.dialogs[0].atInit;
  EXPECT_EQ(v.caption, "Debug/Trace Options");
  EXPECT_EQ(v.Control(kDataSourceList).items, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  const auto& functions = v.Control(kFunctionList).items;
  EXPECT_EQ(functions.size(), 50u);
  // The order ignores case. The comparison asks for less than, so equal neighbours would still
  // count as sorted.
  EXPECT_TRUE(std::is_sorted(functions.begin(), functions.end(),
                             [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }));
  for (const char* absent : {"SQLAllocConnect", "SQLAllocEnv", "SQLFreeConnect", "SQLFreeEnv", "SQLDataSources", "SQLDrivers"})
    EXPECT_EQ(std::count(functions.begin(), functions.end(), absent), 0) << absent;
  // Entries are matched on their exact text, spelling included. SQLSetParam and SQLBindParameter
  // are offered as two separate entries.
  for (const char* present : {"SQLColumnPriviliges", "SQLTablePriviliges", "SQLSetParam", "SQLBindParameter"})
    EXPECT_EQ(std::count(functions.begin(), functions.end(), present), 1) << present;
  // These controls describe one data source, and none has been chosen yet. The list itself stays
  // enabled, as it is the way to choose one.
  for (int id : {kDebugOnOffCheck, kSourceTraceCheck, kTraceAllCheck, kFunctionList, kSourceFileLabel, kSourceFileEdit,
                 kSelect, kInsert, kUpdate, kDelete, kCreate, kDrop, kGeneral})
    EXPECT_FALSE(Enabled(v, id)) << id;
  EXPECT_TRUE(Enabled(v, kDataSourceList));
  EXPECT_TRUE(Checked(v, kTraceOnOffCheck));
  EXPECT_TRUE(Enabled(v, kGlobalTraceCheck));
  EXPECT_EQ(v.Control(kGlobalFileEdit).limit, kTraceFileLimit);
  EXPECT_EQ(v.Control(kSourceFileEdit).limit, kTraceFileLimit);
  // Centred on the scripted desktop (1280 x 1024), halves rounded down.
  EXPECT_EQ(v.rect.left, (1280 - (v.rect.right - v.rect.left)) / 2);
  EXPECT_EQ(v.rect.top, (1024 - (v.rect.bottom - v.rect.top)) / 2);
  // Opening deletes stale sections again; Cancel writes nothing.
  EXPECT_EQ(platform::ReadProfileSections(names::kVq400Ini), (std::vector<std::string>{"GlobalTraceSection"}));
  // The missing file name keys are not filled in with defaults either.
  EXPECT_EQ(SectionKeys("GlobalTraceSection"), (Keys{{"GlobalTrace", "1"}}));
}

TEST_F(TraceOptionsTest, TheGlobalTraceControlsShowWhatVq400IniHolds) {
  struct Case {
    const char* what;
    std::string ini;
    bool checked, checkEnabled, editEnabled;
    std::string shown;
  };
  // The box is checked only when tracing is on, a global file is named, and no source has a trace
  // of its own; the edit field is enabled exactly when the box is checked. The stored default
  // \gtrace.log is shown as <default>. With the master switch off the field shows <default> even
  // though \all.log is stored, whereas a source's own trace leaves \all.log visible.
  const Case cases[] = {
      {"the default global file", "[GlobalTraceSection]\nGlobalTrace=1\nGlobalTraceFileName=\\gtrace.log\n", true, true,
       true, "<default>"},
      {"a global file of its own", "[GlobalTraceSection]\nGlobalTrace=1\nGlobalTraceFileName=\\all.log\n", true, true,
       true, "\\all.log"},
      {"deselected: the last file", "[GlobalTraceSection]\nGlobalTrace=1\nGlobalTraceFileName= \nGlobalTraceFileNameOld=\\last.log\n",
       false, true, false, "\\last.log"},
      {"deselected without a last file", "[GlobalTraceSection]\nGlobalTrace=1\n", false, true, false, "<default>"},
      {"the master switch off", "[GlobalTraceSection]\nGlobalTrace=0\nGlobalTraceFileName=\\all.log\n", false, false,
       false, "<default>"},
      {"a source with its own trace", "[GlobalTraceSection]\nGlobalTrace=1\nGlobalTraceFileName=\\all.log\n[Beta]\nTraceFlag=1\n",
       false, true, false, "\\all.log"},
  };
  for (const Case& c : cases) {
    Start(c.ini);
    auto record = Run(UserScript().Click(IDCANCEL));
    const DialogView& v = record.dialogs[0].atInit;
    EXPECT_EQ(Checked(v, kGlobalTraceCheck), c.checked) << c.what;
    EXPECT_EQ(Enabled(v, kGlobalTraceCheck), c.checkEnabled) << c.what;
    EXPECT_EQ(Enabled(v, kGlobalFileEdit), c.editEnabled) << c.what;
    EXPECT_EQ(v.Control(kGlobalFileEdit).text, c.shown) << c.what;
  }
}

TEST_F(TraceOptionsTest, OkWithoutASourceSavesOnlyTheGlobalKeysAndTheRequests) {
  Start("[GlobalTraceSection]\nGlobalTrace=0\n[Alpha]\nTraceFlag=1\nSQLFetch=1\n");
  // Only the master switch is touched. No data source is double-clicked, so there is no shown
  // source whose settings could be saved.
  Run(UserScript().Check(kTraceOnOffCheck).Click(IDOK));
  EXPECT_EQ(SectionKeys("GlobalTraceSection"),
            (Keys{{"GlobalTrace", "1"}, {"GlobalTraceFileName", ""}, {"GlobalTraceFileNameOld", "\\gtrace.log"}}));
  // SectionKeys gives the deselected name as empty, so the blank itself can only be seen in the
  // raw text of the file.
  EXPECT_NE(ReadFile(Vq400Ini()).find("GlobalTraceFileName= \n"), std::string::npos) << "one blank";
  // No DebugFlag or TraceAll is added, unlike in a section saved through the source controls.
  EXPECT_EQ(SectionKeys("Alpha"), (Keys{{"TraceFlag", "1"}, {"SQLFetch", "1"}}));
  CAreaReader areas;
  // Turning the master switch on sets no start, stop or restart bit here, as neither the global
  // trace nor a source trace was changed.
  EXPECT_EQ(areas.GlobalFlags(), exchange::kGlobalTracingOn);
  EXPECT_EQ(areas.GlobalFile(), "");
  // Alpha's start-up record, untouched, now traced through the master switch.
  EXPECT_TRUE(trace_.Traces("Alpha", SQL_API_SQLFETCH));
  EXPECT_FALSE(trace_.Traces("Alpha", SQL_API_SQLCONNECT));
  EXPECT_FALSE(trace_.GlobalTraceOn());
}

TEST_F(TraceOptionsTest, ASourceTraceOfChosenFunctionsIsSavedAndPublished) {
  Start("[GlobalTraceSection]\nGlobalTrace=1\n[Alpha]\nSQLAllocEnv=1\nSQLDataSources=1\nSQLConnect=1\n");
  auto record = Run(UserScript()
                        .DoubleClick(kDataSourceList, "Alpha")
                        .Inspect([](const DialogView& v) {
                          EXPECT_TRUE(Enabled(v, kSourceTraceCheck));
                          EXPECT_FALSE(Checked(v, kSourceTraceCheck));
                          EXPECT_FALSE(Enabled(v, kTraceAllCheck));
                          EXPECT_FALSE(Enabled(v, kFunctionList));
                          EXPECT_FALSE(Enabled(v, kSourceFileEdit));
                          EXPECT_EQ(v.Control(kSourceFileEdit).text, "<default>");
                          // The INI file has three function keys for Alpha, but SQLAllocEnv and
                          // SQLDataSources are not in the list, so only SQLConnect can appear
                          // marked. The mark is shown although the source trace is off and the
                          // list is disabled.
                          EXPECT_EQ(Marked(v, kFunctionList), (std::vector<std::string>{"SQLConnect"}));
                          EXPECT_TRUE(Enabled(v, kDebugOnOffCheck));
                          EXPECT_FALSE(Enabled(v, kSelect));
                        })
                        .Check(kSourceTraceCheck)
                        .Inspect([](const DialogView& v) {
                          EXPECT_TRUE(Enabled(v, kTraceAllCheck));
                          EXPECT_TRUE(Enabled(v, kFunctionList));
                          EXPECT_TRUE(Enabled(v, kSourceFileEdit));
                          EXPECT_TRUE(Enabled(v, kSourceFileLabel));
                        })
                        .Mark(kFunctionList, "SQLConnect", false)
                        .Mark(kFunctionList, "SQLFetch")
                        .Mark(kFunctionList, "SQLExecDirect")
                        .Mark(kFunctionList, "SQLBindParameter")
                        .Type(kSourceFileEdit, "\\alpha.log")
                        .Click(IDOK));
  EXPECT_EQ(record.dialogs[0].result, IDOK);
  // The two functions the list does not offer lose their keys.
  EXPECT_EQ(SectionKeys("Alpha"), (Keys{{"DebugFlag", "0"},
                                        {"TraceFlag", "1"},
                                        {"TraceAll", "0"},
                                        {"SQLExecDirect", "1"},
                                        {"SQLFetch", "1"},
                                        {"SQLBindParameter", "1"},
                                        {"TraceFileName", "\\alpha.log"}}));
  CAreaReader areas;
  const auto* r = areas.Find("Alpha");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TracedFunctions(*r), (std::vector<int>{11, 13, 72}));
  // kTraceStatusSwitched marks a trace turned on through the dialog; the start-up load gives a
  // source with TraceFlag=1 the On bit without it.
  EXPECT_EQ(r->traceStatus, exchange::kTraceStatusOn | exchange::kTraceStatusSwitched);
  EXPECT_EQ(areas.TraceFile("Alpha"), "\\alpha.log");
  // Alpha had no file name, which means the default, and now has \alpha.log. The changed file adds
  // the restart request to the start request.
  EXPECT_EQ(areas.GlobalFlags(),
            exchange::kGlobalTracingOn | exchange::kGlobalStartSource | exchange::kGlobalRestartSources);

  EXPECT_TRUE(trace_.Traces("Alpha", SQL_API_SQLFETCH));
  EXPECT_TRUE(trace_.Traces("Alpha", SQL_API_SQLBINDPARAMETER));
  EXPECT_FALSE(trace_.Traces("Alpha", SQL_API_SQLCONNECT));
  // Beta has no trace of its own, and the trace of Alpha does not spread to it.
  EXPECT_FALSE(trace_.Traces("Beta", SQL_API_SQLFETCH));
  // The library matches names with regard to case, unlike the profile functions that read the INI
  // file.
  EXPECT_FALSE(trace_.Traces("alpha", SQL_API_SQLFETCH));
}

TEST_F(TraceOptionsTest, TraceAllTracesEveryFunctionAndLeavesTheFunctionKeys) {
  Start("[GlobalTraceSection]\nGlobalTrace=1\n[Beta]\nTraceFlag=1\nSQLFetch=1\nTraceFileName=\\beta.log\n");
  Run(UserScript()
          .DoubleClick(kDataSourceList, "Beta")
          .Inspect([](const DialogView& v) {
            EXPECT_TRUE(Checked(v, kSourceTraceCheck));
            EXPECT_EQ(v.Control(kSourceFileEdit).text, "\\beta.log");
            EXPECT_EQ(Marked(v, kFunctionList), (std::vector<std::string>{"SQLFetch"}));
          })
          .Check(kTraceAllCheck)
          .Inspect([](const DialogView& v) { EXPECT_FALSE(Enabled(v, kFunctionList)); })
          .Click(IDOK));
  EXPECT_EQ(SectionKeys("Beta"), (Keys{{"TraceFlag", "1"},
                                       {"SQLFetch", "1"},
                                       {"TraceFileName", "\\beta.log"},
                                       {"DebugFlag", "0"},
                                       {"TraceAll", "1"}}));
  CAreaReader areas;
  EXPECT_EQ(areas.Find("Beta")->traceStatus,
            exchange::kTraceStatusOn | exchange::kTraceStatusAll | exchange::kTraceStatusSwitched);
  // The file did not change: start the source trace, no restart.
  EXPECT_EQ(areas.GlobalFlags(), exchange::kGlobalTracingOn | exchange::kGlobalStartSource);
  // Neither function has a key in Beta's section; the All bit alone makes the library trace them.
  EXPECT_TRUE(trace_.Traces("Beta", SQL_API_SQLCONNECT));
  EXPECT_TRUE(trace_.Traces("Beta", SQL_API_SQLTABLES));
}

TEST_F(TraceOptionsTest, SelectingGlobalTraceTurnsEverySourceTraceOff) {
  Start("[GlobalTraceSection]\nGlobalTrace=1\n[Alpha]\nTraceFlag=1\nTraceAll=1\n[Beta]\nTraceFlag=1\nSQLFetch=1\n");
  // Shows that the source trace really was on, so that its absence after the dialog is the
  // dialog's doing.
  ASSERT_TRUE(trace_.Traces("Alpha", SQL_API_SQLFETCH));
  Run(UserScript()
          .Inspect([](const DialogView& v) { EXPECT_FALSE(Checked(v, kGlobalTraceCheck)); })
          .Check(kGlobalTraceCheck)
          .Inspect([](const DialogView& v) {
            EXPECT_TRUE(Enabled(v, kGlobalFileEdit));
            EXPECT_EQ(v.Control(kGlobalFileEdit).text, "<default>");
          })
          .Click(IDOK));
  EXPECT_EQ(SectionKeys("GlobalTraceSection"), (Keys{{"GlobalTrace", "1"},
                                                     {"GlobalTraceFileName", "\\gtrace.log"},
                                                     {"GlobalTraceFileNameOld", "\\gtrace.log"}}));
  // Gamma had no section at all and still gets TraceFlag=0: the switch-off is written for each
  // data source, not just for those with a trace.
  for (const char* source : {"Alpha", "Beta", "Gamma"}) EXPECT_EQ(IniValue(source, "TraceFlag"), "0") << source;
  CAreaReader areas;
  // Only the On bit is cleared. Alpha keeps its All bit, which traces nothing without On, as the
  // check through the library shows further down.
  EXPECT_EQ(areas.Find("Alpha")->traceStatus, exchange::kTraceStatusAll);
  EXPECT_EQ(areas.Find("Beta")->traceStatus, 0);
  // The request is to start the global trace. Nothing asks for a source trace to start or restart.
  EXPECT_EQ(areas.GlobalFlags(), exchange::kGlobalTracingOn | exchange::kGlobalSelected | exchange::kGlobalStartGlobal);
  EXPECT_EQ(areas.GlobalFile(), "\\gtrace.log");
  EXPECT_TRUE(trace_.GlobalTraceOn());
  EXPECT_FALSE(trace_.Traces("Alpha", SQL_API_SQLFETCH));
  EXPECT_FALSE(trace_.Traces("Beta", SQL_API_SQLFETCH));

  // The next selection shows the source's trace off, and the global trace still selected.
  auto record = Run(UserScript()
                        .DoubleClick(kDataSourceList, "Beta")
                        .Inspect([](const DialogView& v) {
                          EXPECT_FALSE(Checked(v, kSourceTraceCheck));
                          EXPECT_TRUE(Checked(v, kGlobalTraceCheck));
                          EXPECT_FALSE(Enabled(v, kSourceFileEdit));
                        })
                        .Click(IDCANCEL));
  EXPECT_TRUE(Checked(record.dialogs[0].atInit, kGlobalTraceCheck));
}

TEST_F(TraceOptionsTest, DeselectingGlobalTraceKeepsTheLastFileForNextTime) {
  Start("[GlobalTraceSection]\nGlobalTrace=1\nGlobalTraceFileName=\\all.log\nGlobalTraceFileNameOld=\\all.log\n");
  ASSERT_TRUE(trace_.GlobalTraceOn());
  Run(UserScript().Check(kGlobalTraceCheck, false).Click(IDOK));
  // The empty name records that the global trace is deselected, and the old name keeps \all.log to
  // offer it again.
  EXPECT_EQ(SectionKeys("GlobalTraceSection"),
            (Keys{{"GlobalTrace", "1"}, {"GlobalTraceFileName", ""}, {"GlobalTraceFileNameOld", "\\all.log"}}));
  CAreaReader areas;
  // kGlobalStopGlobal asks for the running global trace to end, while the master switch stays on.
  EXPECT_EQ(areas.GlobalFlags(), exchange::kGlobalTracingOn | exchange::kGlobalStopGlobal);
  EXPECT_EQ(areas.GlobalFile(), "");
  EXPECT_FALSE(trace_.GlobalTraceOn());

  auto record = Run(UserScript().Click(IDCANCEL));
  const DialogView& v = record.dialogs[0].atInit;
  EXPECT_FALSE(Checked(v, kGlobalTraceCheck));
  EXPECT_FALSE(Enabled(v, kGlobalFileEdit));
  // The text comes from the old name, since the current one is now empty. The field stays disabled
  // until the box is checked again.
  EXPECT_EQ(v.Control(kGlobalFileEdit).text, "\\all.log");
}

TEST_F(TraceOptionsTest, DefaultStandsForTheDefaultTraceFiles) {
  Start("[GlobalTraceSection]\nGlobalTrace=1\nGlobalTraceFileName=\\all.log\n"
        "[Gamma]\nTraceFlag=0\nTraceFileName=\\own.log\n");
  // Global: "<default>" typed in 1018 saves "\gtrace.log".
  Run(UserScript().Type(kGlobalFileEdit, "<default>").Click(IDOK));
  EXPECT_EQ(IniValue("GlobalTraceSection", "GlobalTraceFileName"), "\\gtrace.log");
  CAreaReader areas;
  EXPECT_EQ(areas.GlobalFile(), "\\gtrace.log");

  // Source: "<default>" typed in 1023 stands for "\dtrace.log".
  Run(UserScript()
          .Check(kGlobalTraceCheck, false)
          .DoubleClick(kDataSourceList, "Gamma")
          .Check(kSourceTraceCheck)
          .Inspect([](const DialogView& v) { EXPECT_EQ(v.Control(kSourceFileEdit).text, "\\own.log"); })
          .Type(kSourceFileEdit, "<default>")
          .Click(IDOK));
  EXPECT_EQ(IniValue("Gamma", "TraceFileName"), "\\dtrace.log");
  // The reader was created before this second run and still sees the new name, because it looks at
  // the shared areas and not at a copy taken earlier.
  EXPECT_EQ(areas.TraceFile("Gamma"), "\\dtrace.log");
  // TraceFlag is on, but with TraceAll off and no function marked there is nothing to trace.
  EXPECT_FALSE(trace_.Traces("Gamma", SQL_API_SQLFETCH));  // no function chosen
}

TEST_F(TraceOptionsTest, SourceTraceFileNamesAreCheckedForLengthAndDuplicates) {
  struct Case {
    std::string typed;
    std::vector<std::string> boxes;
  };
  // The part after the last backslash and before the extension may have six characters: abcdef and
  // trace1 pass, abcdefg and trace12 with seven do not. In /var/tmp/abcdefgh even the last part
  // has eight. A name that another source holds is a duplicate although that source is not traced.
  // Both checks run, the duplicate first, so \betalonger.log brings two boxes.
  const Case cases[] = {
      {"\\abcdef.log", {}},
      {"\\abcdefg.log", {std::string(kTraceFileTooLong)}},
      {"C:\\my.dir\\trace1", {}},  // the dot before the last backslash is no extension
      {"C:\\my.dir\\trace12", {std::string(kTraceFileTooLong)}},
      {"/var/tmp/abcdefgh", {std::string(kTraceFileTooLong)}},
      {"\\beta.log", {std::string(kDuplicatedTraceFile)}},
      {"\\betalonger.log", {std::string(kDuplicatedTraceFile), std::string(kTraceFileTooLong)}},
  };
  for (const Case& c : cases) {
    Start("[GlobalTraceSection]\nGlobalTrace=1\n[Alpha]\nTraceFlag=1\nTraceFileName=\\alpha.log\n"
          "[Beta]\nTraceFileName=\\beta.log\n[Gamma]\nTraceFileName=\\betalonger.log\n");
    UserScript script;
    // Debug is switched on in the same save, to show which parts go through when the file name is
    // refused.
    script.DoubleClick(kDataSourceList, "Alpha").Check(kDebugOnOffCheck).Type(kSourceFileEdit, c.typed).Click(IDOK);
    // The boxes appear while OK is being handled, so their answers follow the click, in the order
    // in which the boxes come.
    for (const auto& box : c.boxes) script.Answer(IDOK, box);
    auto record = Run(script);
    ASSERT_EQ(record.messageBoxes.size(), c.boxes.size()) << c.typed;
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(record.messageBoxes[i].text, c.boxes[i]) << c.typed;
      EXPECT_EQ(record.messageBoxes[i].caption, "Tarvo") << c.typed;
      EXPECT_EQ(record.messageBoxes[i].flags & MB_ICONMASK, MB_ICONEXCLAMATION) << c.typed;
    }
    bool accepted = c.boxes.empty();
    // A refused name leaves the old one both in the INI file and in the exchange area, so the two
    // stay in step.
    EXPECT_EQ(IniValue("Alpha", "TraceFileName"), accepted ? c.typed : "\\alpha.log") << c.typed;
    CAreaReader areas;
    EXPECT_EQ(areas.TraceFile("Alpha"), accepted ? c.typed : "\\alpha.log") << c.typed;
    // Without a new file there is nothing to start or restart, so both request bits stay clear.
    EXPECT_EQ(areas.GlobalFlags() & (exchange::kGlobalStartSource | exchange::kGlobalRestartSources),
              accepted ? exchange::kGlobalStartSource | exchange::kGlobalRestartSources : 0)
        << c.typed;
    // What the refusal does not stop: the debug flags and the function trace.
    EXPECT_EQ(IniValue("Alpha", "DebugFlag"), "1") << c.typed;
    EXPECT_EQ(IniValue("Alpha", "TraceAll"), "0") << c.typed;
    if (!accepted) {
      // The field is put back to the stored name, so a refused text is not left standing in the
      // dialog.
      EXPECT_EQ(record.dialogs[0].atEnd.Control(kSourceFileEdit).text, "\\alpha.log") << c.typed;
    }
  }
}

TEST_F(TraceOptionsTest, DebugStopsAreSavedFromTheStatementBoxes) {
  Start("[Alpha]\nDebugFlag=0\nInsert=1\nUpdate=1\n");
  auto record = Run(UserScript()
                        .DoubleClick(kDataSourceList, "Alpha")
                        .Inspect([](const DialogView& v) {
                          // The boxes show the stored keys even while they are disabled, so what
                          // is stored can be seen before debug is turned on.
                          EXPECT_TRUE(Checked(v, kInsert));
                          EXPECT_TRUE(Checked(v, kUpdate));
                          for (int id : {kSelect, kInsert, kUpdate, kDelete, kCreate, kDrop, kGeneral})
                            EXPECT_FALSE(Enabled(v, id)) << id;
                          // The master switch is off: no source trace controls.
                          EXPECT_FALSE(Enabled(v, kSourceTraceCheck));
                        })
                        .Check(kDebugOnOffCheck)
                        .Check(kInsert, false)
                        .Check(kSelect)
                        .Check(kDrop)
                        .Check(kGeneral)
                        .Click(IDOK));
  // Insert was unchecked and its key is removed. Update was not touched and keeps its 1. TraceAll
  // and TraceFileName are not written here, where tracing is off.
  EXPECT_EQ(SectionKeys("Alpha"), (Keys{{"DebugFlag", "1"}, {"Update", "1"}, {"Select", "1"}, {"Drop", "1"},
                                        {"General", "1"}, {"TraceFlag", "0"}}));
  CAreaReader areas;
  const auto* r = areas.Find("Alpha");
  EXPECT_EQ(r->debugMask, exchange::kDebugSelect | exchange::kDebugUpdate | exchange::kDebugDrop | exchange::kDebugGeneral);
  EXPECT_EQ(r->debugFlags, exchange::kDebugOn);

  // Debug off disables the statement boxes again; their checks are saved as they stand.
  Run(UserScript()
          .DoubleClick(kDataSourceList, "Alpha")
          .Check(kDebugOnOffCheck, false)
          .Inspect([](const DialogView& v) { EXPECT_FALSE(Enabled(v, kSelect)); })
          .Click(IDOK));
  EXPECT_EQ(IniValue("Alpha", "DebugFlag"), "0");
  // The flag and the mask are separate: switching debug off clears kDebugOn, and the chosen
  // statements stay for the next time.
  EXPECT_EQ(areas.Find("Alpha")->debugFlags, 0);
  EXPECT_EQ(areas.Find("Alpha")->debugMask,
            exchange::kDebugSelect | exchange::kDebugUpdate | exchange::kDebugDrop | exchange::kDebugGeneral);
}

TEST_F(TraceOptionsTest, ChoosingAnotherSourceSavesTheShownOneAndCancelKeepsThat) {
  Start("[GlobalTraceSection]\nGlobalTrace=1\n");
  Run(UserScript()
          .DoubleClick(kDataSourceList, "Alpha")
          .Check(kDebugOnOffCheck)
          .Check(kSelect)
          .DoubleClick(kDataSourceList, "Beta")
          .Inspect([](const DialogView& v) {
            EXPECT_FALSE(Checked(v, kDebugOnOffCheck));
            EXPECT_FALSE(Checked(v, kSelect));
            // The save is over: the dialog waits without holding the lock.
            EXPECT_TRUE(LockIsFree());
          })
          .Check(kDebugOnOffCheck)
          .Click(IDCANCEL));
  EXPECT_EQ(IniValue("Alpha", "DebugFlag"), "1");
  EXPECT_EQ(IniValue("Alpha", "Select"), "1");
  // The key is absent, not 0: Cancel drops only what was changed since the last save, which here
  // is Beta's debug check.
  EXPECT_EQ(IniValue("Beta", "DebugFlag"), std::nullopt);
  CAreaReader areas;
  EXPECT_EQ(areas.Find("Alpha")->debugFlags, exchange::kDebugOn);
  EXPECT_EQ(areas.Find("Beta")->debugFlags, 0);
}

TEST_F(TraceOptionsTest, SwitchingTracingOffAsksTheSourceTracesToRestart) {
  Start("[GlobalTraceSection]\nGlobalTrace=1\n[Alpha]\nTraceFlag=1\nSQLFetch=1\n");
  ASSERT_TRUE(trace_.Traces("Alpha", SQL_API_SQLFETCH));
  Run(UserScript()
          .DoubleClick(kDataSourceList, "Alpha")
          .Check(kTraceOnOffCheck, false)
          .Inspect([](const DialogView& v) {
            EXPECT_FALSE(Enabled(v, kSourceTraceCheck));
            EXPECT_FALSE(Enabled(v, kGlobalTraceCheck));
            EXPECT_FALSE(Enabled(v, kFunctionList));
          })
          .Click(IDOK));
  EXPECT_EQ(IniValue("GlobalTraceSection", "GlobalTrace"), "0");
  EXPECT_EQ(IniValue("Alpha", "TraceFlag"), "1");
  CAreaReader areas;
  // With the master switch off kGlobalTracingOn is gone, and the restart request is the only bit
  // left.
  EXPECT_EQ(areas.GlobalFlags(), exchange::kGlobalRestartSources);
  // Alpha keeps its own trace setting, in the record as in the INI file, so turning the master
  // switch on again can bring the trace back. Until then the library answers no.
  EXPECT_EQ(areas.Find("Alpha")->traceStatus, exchange::kTraceStatusOn);
  EXPECT_FALSE(trace_.Traces("Alpha", SQL_API_SQLFETCH));
}

TEST_F(TraceOptionsTest, ASaveThatCannotTakeTheLockWarnsAndKeepsVq400Ini) {
  Start("[GlobalTraceSection]\nGlobalTrace=0\n");
  // Start comes before this and before the holder thread, as it publishes the start-up state
  // itself. The short wait makes the save give up soon, while the holder keeps the lock until
  // release is set.
  app_.SetLockWait(std::chrono::milliseconds(100));
  std::atomic<bool> taken{false}, release{false};
  std::thread holder([&] {
    auto lock = platform::CInterProcessLock::Open(names::kExchangeSemaphore);
    ASSERT_TRUE(lock->Lock(std::chrono::milliseconds(1000)));
    // Set only once the lock is held, so that the dialog cannot open before the lock is really out
    // of reach.
    taken = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lock->Unlock();
  });
  while (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto record = Run(UserScript()
                        .Check(kTraceOnOffCheck)
                        .DoubleClick(kDataSourceList, "Alpha")
                        .Check(kDebugOnOffCheck)
                        .Click(IDOK)
                        .Answer(IDOK, std::string(kNotPublished)));
  // The thread is released and joined before the fatal assertion below. Leaving the test with a
  // joinable std::thread would end the whole program.
  release = true;
  holder.join();
  // The save covers the global keys and Alpha's keys, yet the user is warned once.
  ASSERT_EQ(record.messageBoxes.size(), 1u);
  EXPECT_EQ(record.messageBoxes[0].caption, "Tarvo");
  EXPECT_EQ(IniValue("GlobalTraceSection", "GlobalTrace"), "1");
  EXPECT_EQ(IniValue("Alpha", "DebugFlag"), "1");
  CAreaReader areas;
  // The INI file has the new values, but the areas still hold those of the start: tracing off and
  // no debug for Alpha.
  EXPECT_EQ(areas.GlobalFlags(), 0);
  EXPECT_EQ(areas.Find("Alpha")->debugFlags, 0);
}

}  // namespace
}  // namespace settingstest
