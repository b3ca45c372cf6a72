// The SQLCA as the library keeps it: of a connection's latest reply, of the current call, and in
// the process's error state.
#pragma once

#include <cstdint>
#include <string>

namespace drda {

// A fresh or reset one reads as "no SQLCA".
struct CSqlca {
  std::uint8_t nullIndicator = 0xFF;
  std::int32_t sqlcode = -1;
  char sqlstate[6] = {};
  char errproc[9] = {};
  std::uint8_t extensionIndicator = 0xFF;
  char rdbName[19] = {};
  std::int32_t errd[6] = {-1, -1, -1, -1, -1, -1};
  char warn[11] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::string tokens;  // at most 70 characters

  bool Present() const { return nullIndicator != 0xFF; }
  // An SQLCODE of 0 or above, or none at all.
  bool Succeeded() const { return !Present() || sqlcode >= 0; }
  void Reset() { *this = CSqlca(); }
};

}  // namespace drda
