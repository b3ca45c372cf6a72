/*
 * Drives the trace library through entry points looked up by name, first with its answers set by
 * hand, then with its answers taken from shared memory that the tests fill in. A test publishes a
 * data source's record and the global switches, ties a handle to the source's name, asks whether a
 * call is traced, makes trace calls and reads the resulting file. The shared areas have fixed
 * names, so a later test may meet what an earlier one left there. EndTrace comes before the file
 * is read.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <cstring>
#include <fstream>
#include <sstream>

#include "common/ExchangeAreas.h"
#include "common/Names.h"
#include "common/TraceLibrary.h"
#include "platform/Directories.h"
#include "platform/Library.h"
#include "platform/SharedMapping.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The library as the driver meets it: loaded by name, bound by name.
class TraceLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    lib_ = platform::CLibrary::Load((testsupport::DistDirectory() / "libdvodbe32.so").string(), nullptr);
    // A fatal failure in SetUp makes the test framework skip the test body, so no test looks up
    // names in a library that did not load.
    ASSERT_TRUE(lib_);
  }
  template <class F>
  F* Fn(const char* name) {
    // The lookup goes by name alone, so F has to be the entry's real signature; nothing here would
    // notice a wrong one.
    auto* f = lib_.Entry<F>(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  std::string Log() {
    auto* read = Fn<int(char*, int)>("DvTraceReadLog");
    // The first call, with no buffer, gives the length of the log. One more byte is reserved for
    // the terminating NUL, which pop_back drops again so that the result compares equal to plain
    // text.
    std::string s(static_cast<std::size_t>(read(nullptr, 0)) + 1, '\0');
    read(s.data(), static_cast<int>(s.size()));
    s.pop_back();
    return s;
  }
  platform::CLibrary lib_;
};

TEST_F(TraceLibraryTest, RecordingModeLogsCallsAndAnswersPredicatesAsSet) {
  // The values 1, 0, 1 set here are the ones the three predicates give back below, whatever
  // function or handle they are asked about.
  Fn<void(int, int, int)>("DvTraceStartRecording")(1, 0, 1);
  Fn<void()>("DvTraceClearLog")();
  EXPECT_EQ(Fn<int(int, void*, int)>("IsTraceOn")(4, nullptr, 2), 1);
  EXPECT_EQ(Fn<int(int)>("IsGlobalTraceOn")(1), 0);
  EXPECT_EQ(Fn<int()>("IsTraceActive")(), 1);
  Fn<int(int)>("APINameTrace")(SQL_API_SQLCONNECT);
  auto* connect = Fn<decltype(ConnectTrace)>("ConnectTrace");
  connect(nullptr, reinterpret_cast<const SQLCHAR*>("DSN1"), SQL_NTS, reinterpret_cast<const SQLCHAR*>("ME"), 2,
          reinterpret_cast<const SQLCHAR*>("****"), 4);
  Fn<int(int)>("FunctionReturn")(-1);
  // The three predicates were called after the log was cleared, yet leave no line in it. A null
  // handle is written as NULL, and the length SQL_NTS as its number, -3.
  EXPECT_EQ(Log(),
            "APINameTrace(7, SQLConnect)\n"
            "ConnectTrace(NULL, \"DSN1\", -3, \"ME\", 2, \"****\", 4)\n"
            "FunctionReturn(-1)\n");
  Fn<void()>("DvTraceStopRecording")();
}

TEST_F(TraceLibraryTest, RealModeFollowsTheExchangeAreasAndWritesTheTraceFile) {
  auto flags = platform::CSharedMapping::Create(names::kFlagsArea, exchange::kFlagsAreaSize);
  auto global = platform::CSharedMapping::Create(names::kGlobalArea, exchange::kGlobalAreaSize);
  ASSERT_TRUE(flags && global);
  auto* record = reinterpret_cast<exchange::DataSourceTraceRecord*>(flags->WritableView().data());
  std::strcpy(record->name, "Traced");
  record->traceStatus = exchange::kTraceStatusOn;
  // Each function has one bit, counted from function 1. SQLConnect is 7, so (7 - 1) / 8 picks byte
  // 0 and (7 - 1) % 8 bit 6. SQLDisconnect is 9, byte 1 bit 0, which stays clear and is why it is
  // expected to be untraced below.
  record->functionBitmap[(SQL_API_SQLCONNECT - 1) / 8] |= 1 << ((SQL_API_SQLCONNECT - 1) % 8);
  std::strcpy(record->traceFile, "\\dtrace.log");
  auto* area = reinterpret_cast<exchange::GlobalTraceArea*>(global->WritableView().data());
  area->flags = exchange::kGlobalTracingOn;

  // Only the addresses of these variables matter: they serve as handles.
  int hdbc = 0, other = 0;
  Fn<decltype(DoMapHdbc2DSN)>("DoMapHdbc2DSN")(&hdbc, "Traced");
  Fn<decltype(DoMapHdbc2DSN)>("DoMapHdbc2DSN")(&other, "traced");  // names match exactly
  auto* isTraceOn = Fn<int(int, void*, int)>("IsTraceOn");
  EXPECT_EQ(isTraceOn(SQL_API_SQLCONNECT, &hdbc, kTraceHandleConnection), 1);
  EXPECT_EQ(isTraceOn(SQL_API_SQLDISCONNECT, &hdbc, kTraceHandleConnection), 0);
  EXPECT_EQ(isTraceOn(SQL_API_SQLCONNECT, &other, kTraceHandleConnection), 0);
  int hstmt = 0;
  // A statement has no data source name of its own. It is tied to its connection, and through that
  // to the record named "Traced".
  Fn<decltype(DoMapHstmt2Hdbc)>("DoMapHstmt2Hdbc")(&hstmt, &hdbc);
  EXPECT_EQ(isTraceOn(SQL_API_SQLCONNECT, &hstmt, kTraceHandleStatement), 1);

  ASSERT_EQ(isTraceOn(SQL_API_SQLCONNECT, &hdbc, kTraceHandleConnection), 1);
  Fn<int(int)>("APINameTrace")(SQL_API_SQLCONNECT);
  auto* dcIn = Fn<decltype(DriverConnectInTrace)>("DriverConnectInTrace");
  dcIn(&hdbc, nullptr, reinterpret_cast<const SQLCHAR*>("DSN=Traced;PWD=secret;UID=me"), SQL_NTS, 100, 0);
  // A braced value may hold ';' and '}}': it is masked whole.
  dcIn(&hdbc, nullptr, reinterpret_cast<const SQLCHAR*>("DSN=Traced;pwd={top;se}}cret};UID=me"), SQL_NTS, 100, 0);
  EXPECT_EQ(Fn<int()>("IsTraceActive")(), 1);
  Fn<int()>("EndTrace")();
  EXPECT_EQ(Fn<int()>("IsTraceActive")(), 0);

  std::ifstream in(platform::ResolveWindowsPath("\\dtrace.log"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("APINameTrace(7, SQLConnect)"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("PWD=******;UID=me"), std::string::npos) << text.str();
  // One star stands for each character of the value, braces included: {top;se}}cret} has 14
  // characters, so 14 stars.
  EXPECT_NE(text.str().find("pwd=**************;UID=me"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("secret"), std::string::npos);
  // This would catch a mask that ended at the ';' or at the first '}' inside the braces and left
  // the tail of the password readable.
  EXPECT_EQ(text.str().find("cret"), std::string::npos);

  // The master switch off stops every trace.
  area->flags = 0;
  // Asked once, without waiting: a change inside areas the library already reads has to count at
  // the very next call.
  EXPECT_EQ(isTraceOn(SQL_API_SQLCONNECT, &hdbc, kTraceHandleConnection), 0);
  area->flags = exchange::kGlobalTracingOn | exchange::kGlobalSelected;
  std::strcpy(area->traceFile, "\\gtrace.log");
  EXPECT_EQ(Fn<int(int)>("IsGlobalTraceOn")(1), 1);
}

// Areas as the settings program publishes them: one data source traced for SQLConnect into
// the given file, tracing switched on.
struct PublishedAreas {
  // If either area cannot be created, the constructor returns early with nothing filled in, so a
  // test has to check both pointers before it goes on.
  explicit PublishedAreas(const char* dsn, const char* traceFile) {
    flags = platform::CSharedMapping::Create(names::kFlagsArea, exchange::kFlagsAreaSize);
    global = platform::CSharedMapping::Create(names::kGlobalArea, exchange::kGlobalAreaSize);
    if (!flags || !global) return;
    // The bitmap is only added to below, so bits left in the area by an earlier test would
    // otherwise stay set.
    std::memset(flags->WritableView().data(), 0, exchange::kFlagsAreaSize);
    auto* record = reinterpret_cast<exchange::DataSourceTraceRecord*>(flags->WritableView().data());
    std::strcpy(record->name, dsn);
    record->traceStatus = exchange::kTraceStatusOn;
    record->functionBitmap[(SQL_API_SQLCONNECT - 1) / 8] |= 1 << ((SQL_API_SQLCONNECT - 1) % 8);
    std::strcpy(record->traceFile, traceFile);
    // Assigned, not or-ed, so a kGlobalSelected left by an earlier test is dropped and the data
    // source's own file is used.
    reinterpret_cast<exchange::GlobalTraceArea*>(global->WritableView().data())->flags = exchange::kGlobalTracingOn;
  }
  std::unique_ptr<platform::CSharedMapping> flags, global;
};

// Waits out the library's once-a-second look at the areas.
template <class F>
bool Eventually(F&& condition) {
  // Up to 40 tries 100 ms apart, about four seconds, cover several of the library's looks. A
  // condition that already holds costs no wait.
  for (int i = 0; i < 40; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST_F(TraceLibraryTest, TraceFilesAreTheUsersAloneAppendedAndNeverReachedThroughALink) {
  PublishedAreas areas("Private", "\\private.log");
  ASSERT_TRUE(areas.flags && areas.global);
  auto path = platform::ResolveWindowsPath("\\private.log");
  std::ofstream(path) << "earlier\n";
  // The file starts out readable by everyone and executable by its owner, so the check at the end
  // shows that the library narrows an existing file to owner read and write.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  int hdbc = 0;
  Fn<decltype(DoMapHdbc2DSN)>("DoMapHdbc2DSN")(&hdbc, "Private");
  auto* isTraceOn = Fn<int(int, void*, int)>("IsTraceOn");
  ASSERT_TRUE(Eventually([&] { return isTraceOn(SQL_API_SQLCONNECT, &hdbc, kTraceHandleConnection) == 1; }));
  // The file has to be open while the descriptors are scanned, so this call precedes the scan and
  // EndTrace follows it.
  Fn<int(int)>("APINameTrace")(SQL_API_SQLCONNECT);
  // The open trace file does not pass to programs this process starts.
  bool found = false;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // With an error code, a descriptor whose link cannot be read gives an empty path, which does
    // not match and is passed over.
    if (std::filesystem::read_symlink(fd.path(), ec) != path) continue;
    found = true;
    EXPECT_NE(::fcntl(std::stoi(fd.path().filename().string()), F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_TRUE(found);
  Fn<int()>("EndTrace")();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // rfind from position 0 tests only the start of the text: the old line is still first and the
  // new one follows it.
  EXPECT_EQ(text.str().rfind("earlier\nAPINameTrace(7, SQLConnect)", 0), 0u) << text.str();
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A link in place of the trace file is left alone.
  auto victim = platform::ResolveWindowsPath("\\victim.log");
  // The link's target is not created here, so a library that opened the file through the link
  // would bring victim.log into being.
  std::filesystem::create_symlink(victim, platform::ResolveWindowsPath("\\linked.log"));
  std::strcpy(reinterpret_cast<exchange::DataSourceTraceRecord*>(areas.flags->WritableView().data())->traceFile,
              "\\linked.log");
  ASSERT_EQ(isTraceOn(SQL_API_SQLCONNECT, &hdbc, kTraceHandleConnection), 1);
  Fn<int(int)>("APINameTrace")(SQL_API_SQLCONNECT);
  Fn<int()>("EndTrace")();
  EXPECT_FALSE(std::filesystem::exists(victim));
}

TEST_F(TraceLibraryTest, TheSwitchesOfASettingsProgramThatIsGoneCountNoMore) {
  PublishedAreas areas("Gone", "\\gone.log");
  ASSERT_TRUE(areas.flags && areas.global);
  int hdbc = 0;
  Fn<decltype(DoMapHdbc2DSN)>("DoMapHdbc2DSN")(&hdbc, "Gone");
  auto* isTraceOn = Fn<int(int, void*, int)>("IsTraceOn");
  ASSERT_TRUE(Eventually([&] { return isTraceOn(SQL_API_SQLCONNECT, &hdbc, kTraceHandleConnection) == 1; }));
  // The program ends: its areas' names go, and its last switches with them.
  platform::CSharedMapping::Remove(names::kFlagsArea);
  // The mappings in `areas` are still held and their switches still on. Only the names are gone,
  // so the answer can change only if the library looks the names up again.
  platform::CSharedMapping::Remove(names::kGlobalArea);
  EXPECT_TRUE(Eventually([&] { return isTraceOn(SQL_API_SQLCONNECT, &hdbc, kTraceHandleConnection) == 0; }));
  // A new start's areas are read again.
  PublishedAreas again("Gone", "\\gone.log");
  // The handle is not tied to "Gone" a second time, so that tie has to outlive the loss of the
  // areas.
  EXPECT_TRUE(Eventually([&] { return isTraceOn(SQL_API_SQLCONNECT, &hdbc, kTraceHandleConnection) == 1; }));
}

}  // namespace
