#include "driver/engine/SettingsProgram.h"

#include <cstdlib>
#include <thread>

#include "platform/Process.h"
#include "platform/WindowSocket.h"

namespace {

using namespace std::chrono_literals;

// An address inside the driver: the program is started from the driver's own directory.
void DriverAnchor() {}

// The program starts as an icon, not in the user's way.
constexpr const char* kMinimized = "--minimized";

constexpr auto kPollInterval = 50ms;
constexpr auto kAnswerWait = 200ms;
constexpr auto kSettleTime = 500ms;

// The program this process started last: reaped once it has ended, so that no ended child
// stays behind as a zombie.
pid_t g_startedProgram = 0;

bool WindowExists(std::string_view title, std::chrono::milliseconds answerWait) {
  return platform::FindWindowByTitle(title, answerWait).has_value();
}

}  // namespace

std::chrono::milliseconds SettingsProgramWait() {
  if (const char* v = std::getenv("DVODBC_TEST_SETTINGS_WAIT_MS"); v && *v) {
    char* end = nullptr;
    long ms = std::strtol(v, &end, 10);
    if (end && *end == '\0' && ms >= 0) return std::chrono::milliseconds(ms);
  }
  return 5000ms;
}

void StartProgramAndWaitForWindow(std::string_view title, std::string_view program, bool& started) {
  if (g_startedProgram != 0 && !platform::IsProcessRunning(g_startedProgram)) g_startedProgram = 0;
  if (WindowExists(title, kAnswerWait)) return;
  pid_t pid = platform::StartProgram(program, {kMinimized}, reinterpret_cast<const void*>(&DriverAnchor));
  started = pid != 0;
  if (!started) return;
  g_startedProgram = pid;
  // This process has no window messages to pump while it waits.
  auto deadline = std::chrono::steady_clock::now() + SettingsProgramWait();
  while (!WindowExists(title, kAnswerWait)) {
    if (!platform::IsProcessRunning(pid) || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(kPollInterval);
  }
  std::this_thread::sleep_for(kSettleTime);
}
