// The program itself, build/dist/tarvo32, as the driver and the user start it (under Qt's
// offscreen platform): one instance at a time, the exchange areas filled at start-up, the
// driver's close request, a missing driver library, and its export table.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/InterProcessLock.h"
#include "platform/WindowSocket.h"
#include "settings/tests/SettingsFixture.h"
#include "ui/Script.h"

extern char** environ;

namespace settingstest {
namespace {

using namespace std::chrono_literals;

class CProgram {
 public:
  // Starts the program with the test's environment, changed as given (nullopt removes a variable).
  CProgram(const std::filesystem::path& program, const std::map<std::string, std::optional<std::string>>& changes = {}) {
    std::map<std::string, std::optional<std::string>> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      auto eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env["QT_QPA_PLATFORM"] = "offscreen";
    for (const auto& [k, v] : changes) env[k] = v;
    std::vector<std::string> entries;
    for (const auto& [k, v] : env)
      if (v) entries.push_back(k + "=" + *v);
    std::vector<char*> envp;
    for (auto& s : entries) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = 0;
  }
  ~CProgram() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  CProgram(const CProgram&) = delete;
  CProgram& operator=(const CProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  // The exit status once the program ended within the time; nullopt while it runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exited_) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(10ms);
    }
    return status_;
  }

 private:
  pid_t pid_ = 0;
  bool exited_ = false;
  int status_ = -1;
};

std::filesystem::path Tarvo() { return testsupport::DistDirectory() / "tarvo32"; }

bool WaitForWindow(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (platform::FindWindowByTitle(names::kSettingsWindowTitle, 200ms)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

class ProgramTest : public SettingsTest {};

TEST_F(ProgramTest, RunsOnceFillsTheAreasAndEndsOnTheDriversCloseRequest) {
  AddDataSource("First");
  AddDataSource("Second");
  WriteVq400Ini("[GlobalTraceSection]\nGlobalTrace=1\nGlobalTraceFileName=\\all.log\n"
                "[Second]\nDebugFlag=1\nSelect=1\nTraceFileName=\\two.log\n[Gone]\nTraceFlag=1\n");
  CProgram first(Tarvo());
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(WaitForWindow(20s)) << "tarvo32 shows no window";

  CAreaReader areas;
  ASSERT_TRUE(areas.Mapped());
  EXPECT_EQ(areas.RecordNames(), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(areas.Find("Second")->debugMask, exchange::kDebugSelect);
  EXPECT_EQ(areas.Find("Second")->debugFlags, exchange::kDebugOn);
  EXPECT_EQ(areas.TraceFile("Second"), "\\two.log");
  EXPECT_EQ(areas.TraceFile("First"), "\\dtrace.log");
  EXPECT_EQ(areas.GlobalFlags(), exchange::kGlobalTracingOn | exchange::kGlobalSelected);
  EXPECT_EQ(areas.GlobalFile(), "\\all.log");
  EXPECT_EQ(platform::ReadProfileSections(names::kVq400Ini), (std::vector<std::string>{"GlobalTraceSection", "Second"}));

  // A second start finds the first and ends at once.
  CProgram second(Tarvo());
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(second.WaitForExit(20s), 0);
  EXPECT_EQ(first.WaitForExit(0ms), std::nullopt) << "the first one runs on";
  EXPECT_TRUE(platform::FindWindowByTitle(names::kSettingsWindowTitle).has_value());

  // The driver's close request (its WM_CLOSE) ends the program.
  EXPECT_TRUE(platform::PostCloseToWindow(names::kSettingsWindowTitle));
  EXPECT_EQ(first.WaitForExit(20s), 0);
  EXPECT_FALSE(platform::FindWindowByTitle(names::kSettingsWindowTitle, 200ms).has_value());
  // The areas stay for the drivers that mapped them, with their last contents.
  EXPECT_EQ(areas.RecordNames(), (std::vector<std::string>{"First", "Second"}));
}

TEST_F(ProgramTest, StartedWhileTheDriverHoldsTheLockItAnswersAndPublishesOnceTheLockIsFree) {
  // The driver starts the program from inside an ODBC call and waits for its window, holding the
  // exchange lock all the while.
  AddDataSource("Waiting");
  auto lock = platform::CInterProcessLock::Open(names::kExchangeSemaphore);
  ASSERT_TRUE(lock->Lock(1s));
  CProgram program(Tarvo());
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(WaitForWindow(20s)) << "no window while the lock is held";
  lock->Unlock();
  std::vector<std::string> names;
  for (int i = 0; i < 1000 && names.empty(); ++i) {
    CAreaReader areas;
    if (areas.Mapped()) names = areas.RecordNames();
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Waiting"}));
  EXPECT_TRUE(platform::PostCloseToWindow(names::kSettingsWindowTitle));
  EXPECT_EQ(program.WaitForExit(20s), 0);
}

TEST_F(ProgramTest, AMissingDriverLibraryIsReportedAndTheProgramStillRuns) {
  // A copy of the program in a directory without the driver, its own libraries found through the
  // library path.
  auto dir = testsupport::TestDirectory() / "nodriver";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(Tarvo(), dir / "tarvo32");
  auto script = testsupport::TestDirectory() / "answer.script";
  std::ofstream(script) << "answer ok Tried unsuccessfully to load DVODBC32.DLL\n";
  AddDataSource("Only");
  CProgram program(dir / "tarvo32", {{"LD_LIBRARY_PATH", testsupport::DistDirectory().string()},
                                     {"DVODBC_LIBDIR", std::nullopt},
                                     {ui::kScriptVariable, script.string()}});
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForWindow(20s));
  ui::ScriptRecord record;
  std::string error;
  for (int i = 0; i < 200 && record.messageBoxes.empty(); ++i) {
    ui::ReadRecordFile(ui::RecordPathFor(script.string()), record, error);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(record.messageBoxes.size(), 1u) << error;
  EXPECT_EQ(record.messageBoxes[0].text, "Tried unsuccessfully to load DVODBC32.DLL");
  EXPECT_EQ(record.messageBoxes[0].caption, "Tarvo Error!");
  EXPECT_EQ(record.messageBoxes[0].owner, ui::OwnerKind::None);
  EXPECT_TRUE(record.errors.empty());
  CAreaReader areas;
  EXPECT_EQ(areas.RecordNames(), (std::vector<std::string>{"Only"}));
  EXPECT_TRUE(platform::PostCloseToWindow(names::kSettingsWindowTitle));
  EXPECT_EQ(program.WaitForExit(20s), 0);
}

TEST_F(ProgramTest, ExportsDoNothingAndNothingElse) {
  std::string command = "nm -D --defined-only " + Tarvo().string();
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> functions;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char type = 0;
    char name[256] = {};
    if (std::sscanf(line, "%*s %c %255s", &type, name) == 2 && (type == 'T' || type == 'W')) functions.push_back(name);
  }
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(functions, (std::vector<std::string>{"DoNothing"}));
}

}  // namespace
}  // namespace settingstest
