// The exchange-area operations of the settings program, read back byte for byte through
// read-only mappings as the driver and the trace library map the areas.
#include <atomic>
#include <thread>

#include "platform/InterProcessLock.h"
#include "settings/tests/SettingsFixture.h"

namespace settingstest {
namespace {

using settings::CSettingsApp;
using settings::DebugGroup;
using settings::GlobalTraceUpdate;
using settings::TraceGroup;

// These tests change the areas through app_ and check them mainly through a separate CAreaReader,
// so a layout error shared by the program's own writing and reading cannot hide itself. No data
// sources or ini file are set up, as the operations are called directly.
class ExchangeAreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A previous writer's contents are cleared when the areas are created again.
    auto old = platform::CSharedMapping::Create(names::kFlagsArea, exchange::kFlagsAreaSize);
    // The mapping in old stays open until SetUp returns, so CreateExchangeObjects meets an area
    // that still exists and is full of 0x5A. On a new area, which starts as zeros, a missing clear
    // would go unnoticed.
    std::memset(old->WritableView().data(), 0x5A, exchange::kFlagsAreaSize);
    app_.CreateExchangeObjects();
  }
  CSettingsApp app_;
};

TEST_F(ExchangeAreasTest, AreasAreCreatedClearedAndSizedForEveryReader) {
  CAreaReader areas;
  // The reader's accessors dereference the mappings without checking them, so a failed mapping has
  // to end the test here.
  ASSERT_TRUE(areas.Mapped());
  EXPECT_EQ(areas.FlagsBytes(), std::vector<std::uint8_t>(exchange::kFlagsAreaSize, 0));
  EXPECT_EQ(areas.SpareBytes(), std::vector<std::uint8_t>(exchange::kSpareAreaSize, 0));
  EXPECT_EQ(areas.GlobalFlags(), 0);
  EXPECT_EQ(areas.GlobalFile(), "");
  EXPECT_EQ(app_.RecordCount(), 0u);
}

TEST_F(ExchangeAreasTest, AnAppendedRecordHasTheLayoutThatReadersExpect) {
  // Source SAMPLE: own trace on while tracing was switched on, SQLExecDirect (11) and SQLFetch
  // (13) traced, debugging on at SELECT.
  TraceGroup trace{0x00, 0x14, 0, 0, 0, 0, 0, 0, 0, 0x11};
  DebugGroup debug{0x01, 0x01};
  ASSERT_TRUE(app_.AppendDataSourceRecord("SAMPLE", &trace, &debug, "\\dtrace.log"));
  ASSERT_TRUE(app_.AppendDataSourceRecord("SECOND", nullptr, nullptr, std::nullopt));

  CAreaReader areas;
  std::vector<std::uint8_t> bytes = areas.FlagsBytes();
  // Starting from zeros makes the comparison cover the gaps as well: the bytes behind each name
  // and file, the groups SECOND was not given, and the unused rest of the area. The copies below
  // fix the record layout: name at 0, trace group at 80, debug group at 90, file at 92, next
  // record at 172.
  std::vector<std::uint8_t> expected(exchange::kFlagsAreaSize, 0);
  std::memcpy(expected.data(), "SAMPLE", 6);
  std::memcpy(expected.data() + 80, trace.data(), trace.size());
  std::memcpy(expected.data() + 90, debug.data(), debug.size());
  std::memcpy(expected.data() + 92, "\\dtrace.log", 11);
  std::memcpy(expected.data() + 172, "SECOND", 6);
  EXPECT_EQ(bytes, expected);
  // Function ids count from 1, so id n is bit (n - 1) % 8 of byte (n - 1) / 8. Id 11 is bit 2 of
  // byte 1 (0x04) and id 13 is bit 4 of the same byte (0x10), which gives the 0x14 above.
  EXPECT_EQ(TracedFunctions(areas.Record(0)), (std::vector<int>{11, 13}));
  EXPECT_EQ(areas.RecordNames(), (std::vector<std::string>{"SAMPLE", "SECOND"}));
}

TEST_F(ExchangeAreasTest, RecordsAreFoundByTheirExactNameAndOnlyGivenGroupsChange) {
  TraceGroup trace{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x03};
  DebugGroup debug{0x7F, 0x01};
  ASSERT_TRUE(app_.AppendDataSourceRecord("Payroll", &trace, &debug, "\\pay.log"));

  TraceGroup readTrace{};
  DebugGroup readDebug{};
  std::string file;
  ASSERT_TRUE(app_.ReadDataSourceRecord("Payroll", &readTrace, &readDebug, &file));
  EXPECT_EQ(readTrace, trace);
  EXPECT_EQ(readDebug, debug);
  EXPECT_EQ(file, "\\pay.log");

  // Another letter case is another name: nothing is found, the outputs are cleared.
  readTrace.fill(0xEE);
  readDebug.fill(0xEE);
  file = "stale";
  EXPECT_FALSE(app_.ReadDataSourceRecord("PAYROLL", &readTrace, &readDebug, &file));
  EXPECT_EQ(readTrace, TraceGroup{});
  EXPECT_EQ(readDebug, DebugGroup{});
  EXPECT_EQ(file, "");
  // A write does not fall back to appending: without a record of exactly this name it returns
  // false.
  EXPECT_FALSE(app_.WriteDataSourceRecord("payroll", &trace, nullptr, std::nullopt));

  DebugGroup noDebug{};
  // A null pointer leaves its group alone, while a pointer to a zeroed group writes the zeros. The
  // trace bytes must therefore survive both of these calls.
  ASSERT_TRUE(app_.WriteDataSourceRecord("Payroll", nullptr, &noDebug, std::nullopt));
  // The 6 characters of this file replace the 8 of \pay.log. If the rest of the field were not
  // zeroed, "og" would remain at offsets 6 and 7.
  ASSERT_TRUE(app_.WriteDataSourceRecord("Payroll", nullptr, nullptr, "\\p.log"));
  CAreaReader areas;
  const auto& r = areas.Record(0);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const std::uint8_t*>(&r) + 80, trace.data(), 10), 0);
  EXPECT_EQ(r.debugMask, 0);
  EXPECT_EQ(r.debugFlags, 0);
  EXPECT_EQ(areas.TraceFile("Payroll"), "\\p.log");
  // A shorter file leaves no tail of the longer one behind it.
  EXPECT_EQ(std::string(r.traceFile + 6, r.traceFile + 80), std::string(74, '\0'));
}

TEST_F(ExchangeAreasTest, GlobalTraceFlagsFollowOnlyTheGivenValues) {
  struct Step {
    const char* what;
    GlobalTraceUpdate update;
    std::uint8_t flags;
    std::string file;
  };
  GlobalTraceUpdate on;
  on.tracingOn = true;
  on.globalSelected = true;
  on.startGlobal = true;
  on.fileName = "\\gtrace.log";
  GlobalTraceUpdate nothing;
  GlobalTraceUpdate sourceRequests;
  sourceRequests.startSourceTrace = true;
  sourceRequests.restartSourceTraces = true;
  // Taken from 0x3D, this update clears 0x20 and 0x01 for the two false values and sets 0x02 for
  // the stop request, giving 0x1E. The untouched 0x10, 0x08 and 0x04 stay.
  GlobalTraceUpdate deselect;
  deselect.globalSelected = false;
  deselect.startGlobal = false;
  deselect.stopGlobal = true;
  GlobalTraceUpdate off;
  off.tracingOn = false;
  off.startSourceTrace = false;
  off.fileName = "\\other.log";
  // The steps build on each other, so their order matters: each expected value is the previous one
  // with just the given members changed. The last step, for example, clears 0x10 and 0x04 from
  // 0x1E and leaves 0x0A.
  const Step steps[] = {
      {"master on, global selected, start requested", on, 0x31, "\\gtrace.log"},
      {"nothing given changes nothing", nothing, 0x31, "\\gtrace.log"},
      {"source requests add to the others", sourceRequests, 0x3D, "\\gtrace.log"},
      {"a deselected global trace without file empties the name", deselect, 0x1E, ""},
      {"a given file is stored whatever the flags", off, 0x0A, "\\other.log"},
  };
  // One reader serves the whole loop, because a shared mapping shows later writes without being
  // opened again.
  CAreaReader areas;
  for (const Step& s : steps) {
    ASSERT_TRUE(app_.WriteGlobalTraceArea(s.update)) << s.what;
    EXPECT_EQ(areas.GlobalFlags(), s.flags) << s.what;
    EXPECT_EQ(areas.GlobalFile(), s.file) << s.what;
  }
}

TEST_F(ExchangeAreasTest, ClearingTheRequestsKeepsTheStates) {
  GlobalTraceUpdate all;
  all.tracingOn = all.globalSelected = all.startGlobal = all.stopGlobal = true;
  all.startSourceTrace = all.restartSourceTraces = true;
  ASSERT_TRUE(app_.WriteGlobalTraceArea(all));
  ASSERT_TRUE(app_.ClearTraceRequests());
  CAreaReader areas;
  // With all six members true the flag byte was 0x3F; clearing drops the four start, stop and
  // restart bits and leaves the two states.
  EXPECT_EQ(areas.GlobalFlags(), exchange::kGlobalTracingOn | exchange::kGlobalSelected);
  GlobalTraceUpdate states;
  states.tracingOn = true;
  states.globalSelected = false;
  ASSERT_TRUE(app_.WriteGlobalTraceArea(states));
  EXPECT_EQ(areas.GlobalFlags(), exchange::kGlobalTracingOn);
}

TEST_F(ExchangeAreasTest, TheAreaHoldsThirtyFourRecordsAndNothingIsWrittenBehindThem) {
  for (int i = 0; i < 34; ++i) ASSERT_TRUE(app_.AppendDataSourceRecord("DSN" + std::to_string(i), nullptr, nullptr, "\\f.log"));
  TraceGroup trace;
  trace.fill(0xFF);
  EXPECT_FALSE(app_.AppendDataSourceRecord("DSN34", &trace, nullptr, "\\f.log"));
  EXPECT_EQ(app_.RecordCount(), 34u);
  CAreaReader areas;
  std::vector<std::uint8_t> bytes = areas.FlagsBytes();
  // 34 records of 172 bytes take 5848 of the 6000 bytes, and the remaining 152 are too few for
  // another record. The 0xFF trace group of the refused append would show up here if any of it had
  // been written.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 34 * 172, bytes.end()), std::vector<std::uint8_t>(152, 0));
  EXPECT_EQ(areas.RecordNames().size(), 34u);
  EXPECT_FALSE(app_.WriteDataSourceRecord("DSN34", &trace, nullptr, std::nullopt));
}

TEST_F(ExchangeAreasTest, NamesAndFilesAreBoundedToTheirFields) {
  // A name of 80 characters would fill its field and leave no room for the terminating zero, so 79
  // is the longest accepted. An empty name is refused because readers take it as the end of the
  // list.
  std::string longName(80, 'N');
  EXPECT_FALSE(app_.AppendDataSourceRecord(longName, nullptr, nullptr, std::nullopt));
  EXPECT_FALSE(app_.AppendDataSourceRecord("", nullptr, nullptr, std::nullopt));
  // The explicit length keeps the embedded zero in the view. Stored, such a name would read back
  // as just "A".
  EXPECT_FALSE(app_.AppendDataSourceRecord(std::string_view("A\0B", 3), nullptr, nullptr, std::nullopt));
  std::string name79(79, 'M');
  // Unlike a name, an overlong file is cut rather than refused: 200 characters become 79 plus the
  // terminating zero. The record appended next shows that nothing spilled over.
  ASSERT_TRUE(app_.AppendDataSourceRecord(name79, nullptr, nullptr, std::string(200, 'F')));
  ASSERT_TRUE(app_.AppendDataSourceRecord("NEXT", nullptr, nullptr, std::nullopt));
  std::string longFile(300, 'G');
  GlobalTraceUpdate g;
  g.fileName = longFile;
  ASSERT_TRUE(app_.WriteGlobalTraceArea(g));

  CAreaReader areas;
  EXPECT_EQ(areas.RecordNames(), (std::vector<std::string>{name79, "NEXT"}));
  EXPECT_EQ(areas.TraceFile(name79), std::string(79, 'F'));
  EXPECT_EQ(areas.GlobalFile(), std::string(198, 'G'));
}

TEST_F(ExchangeAreasTest, MissingAreasAndAHeldLockSkipTheOperation) {
  // A lock held by another thread (another process behaves alike) for longer than the wait.
  app_.SetLockWait(std::chrono::milliseconds(150));
  // The record has to exist before the lock is taken, so that the failed write below is due to the
  // lock and not to an unknown name.
  ASSERT_TRUE(app_.AppendDataSourceRecord("HELD", nullptr, nullptr, std::nullopt));
  std::atomic<bool> taken{false}, release{false};
  std::thread holder([&] {
    auto lock = platform::CInterProcessLock::Open(names::kExchangeSemaphore);
    ASSERT_TRUE(lock->Lock(std::chrono::milliseconds(1000)));
    taken = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lock->Unlock();
  });
  while (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  DebugGroup debug{0x01, 0x01};
  GlobalTraceUpdate g;
  g.tracingOn = true;
  // BeginSave and EndSave bracket the operations of one save. Once one of them has timed out on
  // the lock, the following ones no longer wait, and EndSave returns how many were skipped, here
  // 3. Three full waits of 150 ms would take 450 ms and break the 400 ms limit below.
  app_.BeginSave();
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(app_.WriteDataSourceRecord("HELD", nullptr, &debug, std::nullopt));
  EXPECT_FALSE(app_.WriteGlobalTraceArea(g));
  EXPECT_FALSE(app_.ClearTraceRequests());
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(app_.EndSave(), 3);
  // The first operation waited; the others of the same save gave up at once.
  EXPECT_LT(waited, std::chrono::milliseconds(400));
  release = true;
  holder.join();

  CAreaReader areas;
  EXPECT_EQ(areas.Record(0).debugMask, 0);
  EXPECT_EQ(areas.GlobalFlags(), 0);
  // The same call as before succeeds now that the lock is free and the save is over, so an earlier
  // timeout does not block later operations.
  ASSERT_TRUE(app_.WriteDataSourceRecord("HELD", nullptr, &debug, std::nullopt));
  EXPECT_EQ(areas.Record(0).debugMask, 1);

  // Without the areas, operations report false instead of touching memory that is no longer
  // mapped.
  app_.ReleaseExchangeObjects();
  EXPECT_FALSE(app_.ClearTraceRequests());
  EXPECT_FALSE(app_.WriteGlobalTraceArea(g));
  EXPECT_FALSE(app_.AppendDataSourceRecord("X", nullptr, nullptr, std::nullopt));
  TraceGroup t;
  EXPECT_FALSE(app_.ReadDataSourceRecord("HELD", &t, nullptr, nullptr));
  EXPECT_FALSE(app_.WriteDataSourceRecord("HELD", &t, nullptr, std::nullopt));
}

TEST_F(ExchangeAreasTest, TheAreasGoWithTheProgramAndReadersKeepTheirLastView) {
  ASSERT_TRUE(app_.AppendDataSourceRecord("KEPT", nullptr, nullptr, std::nullopt));
  CAreaReader before;
  ASSERT_TRUE(before.Mapped());
  app_.ReleaseExchangeObjects();
  // This reader mapped the areas before the release, so its view keeps the contents, while a
  // reader created afterwards finds nothing to open.
  EXPECT_EQ(before.RecordNames(), std::vector<std::string>{"KEPT"});
  EXPECT_FALSE(CAreaReader().Mapped());
  // The lock stays for the drivers.
  EXPECT_NO_THROW(platform::CInterProcessLock::Open(names::kExchangeSemaphore));
}

}  // namespace
}  // namespace settingstest
