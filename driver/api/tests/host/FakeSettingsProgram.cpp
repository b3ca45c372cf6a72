// A stand-in for the settings program in tests of its start: it notes each start with its
// arguments in the file $DVODBC_FAKE_SETTINGS_LOG, opens its window (the window socket titled "Tarvo") after
// $DVODBC_FAKE_SETTINGS_DELAY_MS milliseconds, or never when that is "never", and ends when
// it is asked to close, or after a minute.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "common/Names.h"
#include "platform/WindowSocket.h"

namespace {

void Note(const std::string& what, const std::string& arguments = "") {
  if (const char* log = std::getenv("DVODBC_FAKE_SETTINGS_LOG"); log && *log)
    std::ofstream(log, std::ios::app) << what << " " << ::getpid() << arguments << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace std::chrono;
  std::string arguments;
  for (int i = 1; i < argc; ++i) arguments += std::string(" ") + argv[i];
  Note("start", arguments);
  const auto end = steady_clock::now() + minutes(1);
  std::string delay = std::getenv("DVODBC_FAKE_SETTINGS_DELAY_MS") ? std::getenv("DVODBC_FAKE_SETTINGS_DELAY_MS") : "0";
  if (delay == "never") {
    std::this_thread::sleep_until(end);
    return 1;
  }
  std::this_thread::sleep_for(milliseconds(std::atoi(delay.c_str())));
  auto window = platform::CWindowSocketServer::Listen(names::kSettingsWindowTitle);
  if (!window) return 2;
  while (steady_clock::now() < end) {
    pollfd p{window->Fd(), POLLIN, 0};
    if (::poll(&p, 1, 100) > 0 && window->HandlePending()) {
      Note("close");
      return 0;
    }
  }
  return 3;
}
