// The debug switches read from an FLG area that another program wrote: the input's first byte
// gives the length of the data-source name looked for, the next bytes the name, and the rest is
// the area (as long as it is, at most the area's size) and, read again, a statement text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/ExchangeAreas.h"
#include "driver/engine/DebugSwitches.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t nameLength = data[0];
  if (nameLength > size - 1) nameLength = size - 1;
  std::string_view name(reinterpret_cast<const char*>(data + 1), nameLength);
  std::size_t rest = size - 1 - nameLength;
  if (rest > exchange::kFlagsAreaSize) rest = exchange::kFlagsAreaSize;
  // An area of its own length, so that a read past it is seen.
  std::vector<std::byte> area(reinterpret_cast<const std::byte*>(data + 1 + nameLength),
                              reinterpret_cast<const std::byte*>(data + 1 + nameLength + rest));
  debugstops::DebugSwitches switches;
  bool found = debugstops::FindDebugSwitches(area, name, switches);
  if (!found && (switches.statementMask != 0 || switches.flags != 0)) __builtin_trap();
  std::string_view text(reinterpret_cast<const char*>(area.data()), area.size());
  std::uint8_t bit = debugstops::DebugVerbBit(text);
  if (bit == 0 || (bit & (bit - 1)) != 0 || bit > exchange::kDebugGeneral) __builtin_trap();
  debugstops::StopsAt(switches, text);
  return 0;
}
