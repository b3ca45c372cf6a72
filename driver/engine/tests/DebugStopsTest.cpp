// The debug stops of the engine with an FLG area the test writes and a script as the user of
// the dialog: which first words stop under which switches, the texts the dialog shows, what
// each button does to the text that is sent, the read-only rule for an edit, and how often the
// area is looked for.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/ExchangeAreas.h"
#include "common/Names.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StatementKind.h"
#include "driver/engine/DebugDialog.h"
#include "driver/engine/DebugSwitches.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/tests/FakeHandleViews.h"
#include "driver/engine/tests/RecordingEngine.h"
#include "platform/SharedMapping.h"
#include "ui/Script.h"

namespace {

using enginetest::CFakeConnection;
using enginetest::CFakeServices;
using enginetest::CFakeStatement;
namespace dd = debugdialog;

// The fake statement's Diagnostic() gives SQLSTATE, native code and message joined by '|', so one
// comparison checks all three.
constexpr const char* kReadOnly = "S1000|0|[Dorvane][DV/DVODBC]  Error: Read-Only Driver";
// The seven low bits, one for each statement kind that can stop; the mask loop below runs over the
// same bits, 0x01 to 0x40.
constexpr std::uint8_t kAllKinds = 0x7F;

// The host paths are recorded; the stops are the engine's own.
class CStoppingEngine final : public enginetest::CRecordingPaths<CHostEngine> {
 public:
  using CRecordingPaths::CRecordingPaths;
  // Naming CHostEngine in the call bypasses virtual dispatch and whatever the recording layer does
  // with a stop, so the real dialog code runs.
  void DebugStatement(std::string_view text, std::string_view header, CStatementView& s, int fixed) override {
    CHostEngine::DebugStatement(text, header, s, fixed);
  }
  void DebugQuery(std::string_view text, std::string_view title, CStatementView& s) override {
    CHostEngine::DebugQuery(text, title, s);
  }
};

// The settings program's FLG area with records of the test's choice.
class CFlagsArea {
 public:
  // A failed EXPECT does not leave the constructor, so the null check guards the memset. Zeroing
  // gives every record an empty name, which ends the list: a search stops right after the records
  // a test has set.
  CFlagsArea() : area_(platform::CSharedMapping::Create(names::kFlagsArea, exchange::kFlagsAreaSize)) {
    EXPECT_TRUE(area_);
    if (area_) std::memset(area_->WritableView().data(), 0, exchange::kFlagsAreaSize);
  }
  // Only the name goes here; the mapping itself is released afterwards, when area_ is destroyed.
  // The missing name is how an engine learns that the settings program has ended.
  ~CFlagsArea() { platform::CSharedMapping::Remove(names::kFlagsArea); }

  // Writes straight into the shared memory, so an engine that has already attached sees the new
  // values at its next stop. The index must be below kFlagsAreaRecords. A name as long as the
  // field is stored without a NUL.
  void Set(std::size_t index, const std::string& name, std::uint8_t mask, std::uint8_t flags) {
    auto* records = reinterpret_cast<exchange::DataSourceTraceRecord*>(area_->WritableView().data());
    exchange::DataSourceTraceRecord& r = records[index];
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
    r.debugMask = mask;
    r.debugFlags = flags;
  }

 private:
  std::unique_ptr<platform::CSharedMapping> area_;
};

class DebugStopsTest : public testing::Test {
 protected:
  // The data must exist before the identity is taken. The identity then carries the source name,
  // TEST by default, under which the area's record is looked up.
  void SetUp() override {
    connection_.MakeData(engine_);
    engine_.TakeIdentity(connection_);
  }
  // Areas local to a test body have already removed the name by now; this keeps any leftover one
  // from reaching the next test, whose engine would attach to it.
  void TearDown() override { platform::CSharedMapping::Remove(names::kFlagsArea); }

  // A query of the statement, translated for a path.
  void Query(AccessPath path, AccessPath configured = AccessPath::Automatic) {
    statement_.hasProgram = true;
    statement_.kind = kKindQuery;
    statement_.text = "select cusnum from qiws.qcustcdt";
    // The leading blank is deliberate: blanks before the first word are skipped, so this still
    // counts as a SELECT.
    statement_.translatedText = " SELECT CUSNUM FROM QIWS.QCUSTCDT";
    // This choice decides the path only while the configured path is Automatic; any other
    // configured path overrides it.
    statement_.Data()->automaticChoice = path;
    statement_.Data()->configuredAccessPath = configured;
  }
  // The stop before sending, played by script; the record of what was shown.
  ui::ScriptRecord Stop(ui::UserScript script, std::string_view title = "SQLExecute/SQLExecuteDirect") {
    // The script answers dialogs for as long as this object lives, so the record has to be taken
    // before the function returns.
    ui::ActiveScript active(std::move(script));
    // Clearing first means that Diagnostic() afterwards tells of this stop alone. A refusal is
    // thrown and swallowed below, and tests read it from the statement.
    statement_.ClearError();
    try {
      engine_.DebugQuery(statement_.translatedText, title, statement_);
    } catch (const CODBCException&) {}
    return active.Record();
  }
  static ui::UserScript Proceed(int button, const std::string& edit = {}) {
    ui::UserScript script;
    script.ExpectDialog(dd::kDialogId);
    // The typing has to be queued before the click that closes the dialog. An empty edit means
    // that nothing is typed, not that the text is cleared.
    if (!edit.empty()) script.Type(dd::kTextEdit, edit);
    script.Click(button);
    return script;
  }

  // The order of these members matters: the engine holds on to the services, and the statement is
  // built from the engine and the connection, so each must be constructed after what it uses and
  // destroyed before it.
  CFakeServices services_;
  CStoppingEngine engine_{services_};
  CFakeConnection connection_;
  CFakeStatement statement_{engine_, connection_};
};

TEST(DebugSwitchesTest, EachFirstWordStopsAtItsOwnBit) {
  struct Case {
    const char* text;
    std::uint8_t bit;
  };
  // Blanks before the word are skipped and letter case is ignored, but the word must end at a
  // blank or at the end of the text. So "DROP" alone counts, while "SELECT(1)", "SELECTX" and a
  // leading tab fall to the general bit, as do empty and blank texts.
  const Case cases[] = {
      {"SELECT * FROM T", exchange::kDebugSelect},
      {"  select x from t", exchange::kDebugSelect},
      {"Insert into T values (1)", exchange::kDebugInsert},
      {"UPDATE T SET A = 1", exchange::kDebugUpdate},
      {"DELETE FROM T", exchange::kDebugDelete},
      {"CREATE TABLE T (A INT)", exchange::kDebugCreate},
      {"drop table T", exchange::kDebugDrop},
      {"DROP", exchange::kDebugDrop},
      {"EXTRACT TABLES ", exchange::kDebugGeneral},
      {"GRANT SELECT ON T TO U", exchange::kDebugGeneral},
      {"SELECT(1)", exchange::kDebugGeneral},
      {"SELECTX", exchange::kDebugGeneral},
      {"\tSELECT", exchange::kDebugGeneral},
      {"", exchange::kDebugGeneral},
      {"   ", exchange::kDebugGeneral},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(debugstops::DebugVerbBit(c.text), c.bit) << c.text;
    // Tries each single-bit mask in turn; exactly one of the seven may stop a given text. The cast
    // is needed because the shift yields an int.
    for (std::uint8_t mask = 1; mask != 0x80; mask = static_cast<std::uint8_t>(mask << 1)) {
      EXPECT_EQ(debugstops::StopsAt({mask, exchange::kDebugOn}, c.text), mask == c.bit) << c.text << " " << int(mask);
      // Flags of 0x02 keep the stop off even in the round where the mask matches, so a matching
      // mask is not enough.
      EXPECT_FALSE(debugstops::StopsAt({mask, 0x02}, c.text)) << "stops are off";
    }
  }
  // Only the view's characters are read: a text cut inside its first word.
  EXPECT_EQ(debugstops::DebugVerbBit(std::string_view("SELECT", 3)), exchange::kDebugGeneral);
}

TEST(DebugSwitchesTest, TheRecordIsFoundByItsExactNameUpToTheFirstEmptyOne) {
  // Plain zeroed memory stands in for the shared area, since the search works on any span of
  // bytes. Record 2 is left empty on purpose, as the gap before record 3.
  std::vector<std::byte> area(exchange::kFlagsAreaSize);
  auto* records = reinterpret_cast<exchange::DataSourceTraceRecord*>(area.data());
  auto set = [&](std::size_t i, const char* name, std::uint8_t mask) {
    std::strncpy(records[i].name, name, sizeof records[i].name);
    records[i].debugMask = mask;
    records[i].debugFlags = 1;
  };
  set(0, "FIRST", 0x01);
  set(1, "Second", 0x02);
  set(3, "AFTERGAP", 0x04);
  debugstops::DebugSwitches s;
  EXPECT_TRUE(debugstops::FindDebugSwitches(area, "Second", s));
  EXPECT_EQ(s.statementMask, 0x02);
  EXPECT_EQ(s.flags, 1);
  EXPECT_FALSE(debugstops::FindDebugSwitches(area, "SECOND", s)) << "letter case counts";
  // A failed search also clears the result: the 0x02 found for "Second" must not survive as the
  // switches of another source.
  EXPECT_EQ(s.statementMask, 0);
  EXPECT_FALSE(debugstops::FindDebugSwitches(area, "AFTERGAP", s)) << "the list ends at an empty name";
  // An empty name must not match the empty record that ends the list.
  EXPECT_FALSE(debugstops::FindDebugSwitches(area, "", s));
  // A name that fills its field without a NUL matches nothing, not even its first 80 characters.
  std::memset(records[2].name, 'N', sizeof records[2].name);
  EXPECT_FALSE(debugstops::FindDebugSwitches(area, std::string(80, 'N'), s));
  EXPECT_TRUE(debugstops::FindDebugSwitches(area, "FIRST", s));
  // The last record the area can hold, and a record cut by the area's end is read no further.
  for (std::size_t i = 2; i < exchange::kFlagsAreaRecords; ++i) set(i, ("DS" + std::to_string(i)).c_str(), 0x08);
  // The loop has filled the gap and replaced the unterminated name, so the list now runs unbroken
  // to index 33.
  EXPECT_TRUE(debugstops::FindDebugSwitches(area, "DS33", s));
  // Record 33 does not lie whole within the first 5000 bytes, so the search must end before it.
  EXPECT_FALSE(debugstops::FindDebugSwitches(std::span(area).first(5000), "DS33", s));
}

TEST_F(DebugStopsTest, TheReadOnlyStopShowsTheApplicationsTextUnderItsHeader) {
  CFlagsArea area;
  // A record of another source comes first with every kind switched on; the mask checked below
  // shows that the search passed over it.
  area.Set(0, "OTHER", kAllKinds, 1);
  area.Set(1, "TEST", exchange::kDebugSelect, 1);
  statement_.text = "  select * from qiws.qcustcdt";
  ui::UserScript script;
  script.ExpectDialog(dd::kDialogId).Type(dd::kTextEdit, "DROP TABLE X").Click(IDOK);
  ui::ActiveScript active(std::move(script));
  engine_.DebugStatement(statement_.text, "String To Parse", statement_, 0);
  ui::ScriptRecord record = active.Record();
  // ASSERT rather than EXPECT, because the next line indexes the list.
  ASSERT_EQ(record.dialogs.size(), 1u);
  const ui::ShownDialog& d = record.dialogs[0];
  EXPECT_EQ(d.caption, "DV/ODBC Debug");
  EXPECT_EQ(d.atInit.Control(dd::kHeaderText).text, "String To Parse");
  EXPECT_EQ(d.atInit.Control(dd::kTextEdit).text, statement_.text);
  EXPECT_TRUE(d.atInit.Control(dd::kTextEdit).readOnly);
  // Neither button abandons the statement: IDCANCEL goes on with the text as it was, IDOK with the
  // edit.
  EXPECT_EQ(d.atInit.Control(IDCANCEL).text, "Proceed (unmodified)");
  EXPECT_EQ(d.atInit.Control(IDOK).text, "Proceed (modified)");
  // The edit is read-only: typing is refused and nothing changes.
  EXPECT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(statement_.text, "  select * from qiws.qcustcdt");
  EXPECT_EQ(engine_.DebugStatementMask(), exchange::kDebugSelect);
  EXPECT_EQ(engine_.DebugFlags(), 1);
  // The lock is given up once while the dialog waits for the user and taken back once after it.
  EXPECT_EQ(services_.lockPauses, 1);
  EXPECT_EQ(services_.lockResumes, 1);
}

TEST_F(DebugStopsTest, TheHeaderNamesTheSourceTheFunctionAndThePath) {
  CFlagsArea area;
  area.Set(0, "TEST", kAllKinds, 1);
  struct Case {
    AccessPath path;
    AccessPath configured;
    std::int32_t readOnly;
    std::int16_t kind;
    const char* queryType;
  };
  // A configured path is named in place of the automatic choice, as in row two, where Transfer was
  // chosen but DRDA shows. Under Automatic, Transfer is marked as automatic while DRDA is named
  // plainly. A catalog kind shows "Transfer" with no read-only or read/write part.
  const Case cases[] = {
      {AccessPath::Drda, AccessPath::Automatic, 1, kKindQuery, "DRDA - Read Only"},
      {AccessPath::Transfer, AccessPath::Drda, 0, kKindQuery, "DRDA - Read/Write"},
      {AccessPath::Transfer, AccessPath::Automatic, 1, kKindQuery, "Automatic (Transfer) - Read Only"},
      {AccessPath::Drda, AccessPath::Transfer, 0, kKindQuery, "Transfer - Read/Write"},
      {AccessPath::Transfer, AccessPath::Automatic, 1, kKindTablesTables, "Transfer"},
  };
  for (const Case& c : cases) {
    Query(c.path, c.configured);
    // Must follow Query(), which sets the kind to kKindQuery.
    statement_.kind = c.kind;
    connection_.Data()->readOnly = c.readOnly;
    // The identity carries its own copy of the read-only setting, so it is taken again after the
    // change.
    engine_.TakeIdentity(connection_);
    ui::ScriptRecord record = Stop(Proceed(IDCANCEL), "SQLPrepare");
    ASSERT_EQ(record.dialogs.size(), 1u) << c.queryType;
    const ui::DialogView& v = record.dialogs[0].atInit;
    EXPECT_EQ(v.Control(dd::kHeaderText).text,
              std::string("DataSource:  TEST\r\nFunction      :  SQLPrepare\r\nQuery Type:  ") + c.queryType);
    EXPECT_EQ(v.Control(dd::kTextEdit).text, " SELECT CUSNUM FROM QIWS.QCUSTCDT");
    // Unlike the stop of DebugStatement, this one comes before sending and lets the user edit.
    EXPECT_FALSE(v.Control(dd::kTextEdit).readOnly);
  }
}

TEST_F(DebugStopsTest, ProceedModifiedSendsTheEditWithBlanksForLineBreaksAndUnmodifiedTheText) {
  CFlagsArea area;
  area.Set(0, "TEST", exchange::kDebugSelect, 1);
  Query(AccessPath::Transfer);
  // An edit longer than a fixed buffer is kept whole: the output holds it.
  const std::string longTail(5000, 'X');
  // Each line-break character becomes one blank: "\r\n" turns into two and the lone "\n" into one,
  // so the text keeps its length.
  Stop(Proceed(IDOK, "SELECT CUSNUM\r\nFROM QIWS.QCUSTCDT\nWHERE CUSNUM > 1 -- " + longTail));
  EXPECT_EQ(statement_.Diagnostic(), "");
  EXPECT_EQ(statement_.translatedText, "SELECT CUSNUM  FROM QIWS.QCUSTCDT WHERE CUSNUM > 1 -- " + longTail);
  ASSERT_EQ(statement_.editsClassified.size(), 1u);
  // The classified text already has its blanks, so the line breaks are replaced before the edit is
  // judged, and what was judged is what is sent.
  EXPECT_EQ(statement_.editsClassified[0], statement_.translatedText);

  Query(AccessPath::Drda);
  Stop(Proceed(IDCANCEL, "SELECT\r\nNOTHING"));
  EXPECT_EQ(statement_.translatedText, " SELECT CUSNUM FROM QIWS.QCUSTCDT");
  // The count stays at one: with IDCANCEL the typed text is dropped without being classified.
  EXPECT_EQ(statement_.editsClassified.size(), 1u);
}

TEST_F(DebugStopsTest, AnEditThatIsNoLongerAQueryIsRefusedAsTheReadOnlyDriverRefusesIt) {
  CFlagsArea area;
  area.Set(0, "TEST", exchange::kDebugSelect, 1);
  for (std::int16_t kind : {kKindDelete, kKindDropTable, kKindExtensionCall, kKindNone}) {
    Query(AccessPath::Drda);
    // The fake statement reports this as the kind of the edited text, so the same typed DELETE can
    // serve for all four kinds, including kKindNone.
    statement_.editedKind = kind;
    Stop(Proceed(IDOK, "DELETE FROM QIWS.QCUSTCDT"));
    EXPECT_EQ(statement_.Diagnostic(), kReadOnly) << kind;
    // A refused edit must leave the earlier text whole, not partly replaced.
    EXPECT_EQ(statement_.translatedText, " SELECT CUSNUM FROM QIWS.QCUSTCDT") << kind;
  }
}

TEST_F(DebugStopsTest, AnEditedCatalogRequestIsCutToItsBufferAndMustStillRead) {
  CFlagsArea area;
  // "EXTRACT" has no bit of its own, so the general bit is what makes these requests stop.
  area.Set(0, "TEST", exchange::kDebugGeneral | exchange::kDebugSelect, 1);
  statement_.kind = kKindTablesTables;
  // The engine edits the request in place; the lambda works on a copy and returns what became of
  // it.
  auto edit = [&](const std::string& request, const std::string& typed) {
    std::string text = request;
    ui::ActiveScript active(Proceed(IDOK, typed));
    statement_.ClearError();
    try {
      engine_.DebugCatalogRequest(text, "SQLTables (TABLE List)", statement_);
    } catch (const CODBCException&) {}
    auto record = active.Record();
    EXPECT_EQ(record.dialogs.size(), 1u);
    if (!record.dialogs.empty()) {
      EXPECT_EQ(record.dialogs[0].atInit.Control(dd::kHeaderText).text,
                "DataSource:  TEST\r\nFunction      :  SQLTables (TABLE List)\r\nQuery Type:  Transfer");
    }
    return text;
  };
  EXPECT_EQ(edit("EXTRACT TABLES ", "EXTRACT TABLES\r\nQIWS"), "EXTRACT TABLES  QIWS");
  EXPECT_EQ(statement_.Diagnostic(), "");
  const std::string longer = "SELECT " + std::string(5000, 'A');
  // A catalog request is cut to kFixedBufferChars, whereas the edit of an ordinary query is kept
  // at any length.
  EXPECT_EQ(edit("EXTRACT TABLES ", longer), longer.substr(0, dd::kFixedBufferChars));
  // EXTRACT and SELECT are accepted above because they read; DELETE is refused, and the request
  // comes back as it was.
  EXPECT_EQ(edit("EXTRACT TABLES ", "DELETE FROM QSYS.QADBXREF"), "EXTRACT TABLES ");
  EXPECT_EQ(statement_.Diagnostic(), kReadOnly);
}

TEST_F(DebugStopsTest, NoStopWithoutTheSwitchesOrTheSourcesOwnRecord) {
  CFlagsArea area;
  area.Set(0, "test", kAllKinds, 1);  // another letter case: another source
  area.Set(1, "OFF", kAllKinds, 0);
  Query(AccessPath::Drda);
  EXPECT_TRUE(Stop({}).dialogs.empty());
  connection_.dataSourceName = "OFF";
  // Changing the connection's name is not enough: the engine looks records up by the identity it
  // last took.
  engine_.TakeIdentity(connection_);
  EXPECT_TRUE(Stop({}).dialogs.empty());
  // The switches are read afresh at every stop.
  area.Set(1, "OFF", exchange::kDebugInsert, 1);
  // The stops are on, but the mask has only the INSERT bit and the text is a SELECT.
  EXPECT_TRUE(Stop({}).dialogs.empty());
  area.Set(1, "OFF", exchange::kDebugSelect, 1);
  EXPECT_EQ(Stop(Proceed(IDCANCEL)).dialogs.size(), 1u);
  // An empty text makes no stop.
  ui::ActiveScript none{ui::UserScript()};
  engine_.DebugQuery("", "SQLPrepare", statement_);
  EXPECT_TRUE(none.Record().dialogs.empty());
}

TEST_F(DebugStopsTest, TheAreaIsLookedForOnceAndNotReadAfterItsProgramEnded) {
  Query(AccessPath::Drda);
  // No settings program at the first attempt: no stops ever after, even once it runs.
  EXPECT_TRUE(Stop({}).dialogs.empty());
  {
    // This area would stop every kind, so an empty record can only mean that the engine did not
    // look for it again.
    CFlagsArea late;
    late.Set(0, "TEST", kAllKinds, 1);
    EXPECT_TRUE(Stop({}).dialogs.empty());
  }
  // A fresh engine finds it; when the program ends (its area's name goes), its switches no longer
  // count, and a later program's area is not looked for again.
  CFakeServices services;
  // The failed attempt is remembered by the engine, not by the process, so a second engine makes
  // its own first attempt.
  CStoppingEngine engine{services};
  CFakeStatement statement{engine, connection_};
  statement.hasProgram = true;
  statement.kind = kKindQuery;
  engine.TakeIdentity(connection_);
  auto stop = [&](ui::UserScript script) {
    ui::ActiveScript active(std::move(script));
    engine.DebugQuery(" SELECT 1 FROM T", "SQLPrepare", statement);
    return active.Record().dialogs.size();
  };
  {
    // The inner block ends this area's life: its destructor removes the name before the next area
    // is created.
    CFlagsArea running;
    running.Set(0, "TEST", kAllKinds, 1);
    EXPECT_EQ(stop(Proceed(IDCANCEL)), 1u);
  }
  CFlagsArea next;
  next.Set(0, "TEST", kAllKinds, 1);
  // Zero shows both that the ended program's switches are dropped and that the new area of the
  // same name is not opened.
  EXPECT_EQ(stop({}), 0u);
}

TEST_F(DebugStopsTest, ACallThatCannotTakeTheLockBackAfterTheDialogDoesNotGoOn) {
  CFlagsArea area;
  area.Set(0, "TEST", kAllKinds, 1);
  Query(AccessPath::Drda);
  // The fake services now fail to take the lock back once the dialog has closed.
  services_.resumeSucceeds = false;
  Stop(Proceed(IDOK, "SELECT 2 FROM T"));
  EXPECT_EQ(statement_.Diagnostic(), "S1000|0|[Dorvane][DV/DVODBC] General Error");
  // The edit was a valid query, yet it is not taken over: the lock is checked before the statement
  // is touched.
  EXPECT_EQ(statement_.translatedText, " SELECT CUSNUM FROM QIWS.QCUSTCDT");
  EXPECT_EQ(services_.lockPauses, 1);
  // Taking the lock back is tried once and not repeated.
  EXPECT_EQ(services_.lockResumes, 1);
}

}  // namespace
