// A DRDA library for tests of the driver's connect, written to the library's contract
// (common/DrdaLibrary.h) for its connect and disconnect only: each DRDA_Connect is noted with the
// update allowance it asked for, and answers what the test scripted for conversations of that
// allowance. The test reaches the same loaded library by its path and drives it through the
// FakeDrda_ functions.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/DrdaLibrary.h"
#include "platform/Export.h"

namespace {

struct State {
  std::mutex mutex;
  std::uint16_t readOnlyResult = 0;  // the answer to connects that allow no updates
  int readOnlyFailures = 0;          // how many of them give it before they succeed
  std::uint16_t updateResult = 0;    // the answer to connects that allow updates
  std::int32_t nextHandle = 100;
  std::vector<std::string> calls;
  std::string call;
};

State& TheState() {
  static State s;
  return s;
}

}  // namespace

DV_EXPORT_C void FakeDrda_Reset() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.readOnlyResult = 0;
  s.readOnlyFailures = 0;
  s.updateResult = 0;
  s.nextHandle = 100;
  s.calls.clear();
}

// Connects without updates answer `result` for the next `times` calls; connects with updates
// answer `updateResult` always.
DV_EXPORT_C void FakeDrda_Script(std::uint16_t result, int times, std::uint16_t updateResult) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.readOnlyResult = result;
  s.readOnlyFailures = times;
  s.updateResult = updateResult;
}

DV_EXPORT_C int FakeDrda_CallCount() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  return static_cast<int>(s.calls.size());
}

// "Connect|allow update|result|handle" or "Disconnect|handle".
DV_EXPORT_C const char* FakeDrda_Call(int i) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.call = i >= 0 && static_cast<std::size_t>(i) < s.calls.size() ? s.calls[static_cast<std::size_t>(i)] : "";
  return s.call.c_str();
}

DV_EXPORT_C std::uint16_t DRDA_Connect(std::int32_t, const char*, const char*, const char*, const char*, const char*,
                                       const char*, const char*, const char*, const char*, std::int32_t* handle,
                                       std::uint16_t, std::int32_t, std::uint16_t, std::int32_t allowUpdate) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  std::uint16_t result = 0;
  if (allowUpdate != 0) {
    result = s.updateResult;
  } else if (s.readOnlyFailures > 0) {
    --s.readOnlyFailures;
    result = s.readOnlyResult;
  }
  const std::int32_t h = result == 0 ? s.nextHandle++ : -1;
  if (handle) *handle = h;
  s.calls.push_back("Connect|" + std::to_string(allowUpdate) + "|" + std::to_string(result) + "|" + std::to_string(h));
  return result;
}

DV_EXPORT_C std::uint16_t DRDA_Disconnect(std::int32_t handle) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.calls.push_back("Disconnect|" + std::to_string(handle));
  return 0;
}
