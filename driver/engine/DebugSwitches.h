// The debug switches of the FLG exchange area as the driver reads them: the record of a data
// source and the statement kind a text's first word stands for. Pure functions over the area's
// bytes, which another program writes: every read stays inside the area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace debugstops {

// The two debug bytes of a data source's record.
struct DebugSwitches {
  std::uint8_t statementMask = 0;
  std::uint8_t flags = 0;
};

// Looks for the record whose name equals dataSourceName exactly (letter case counts) among the
// records from the area's start; the list ends at a record with an empty name or at the area's
// end. A name without its NUL inside the name field matches nothing. False, and both switches
// 0, when there is no such record.
bool FindDebugSwitches(std::span<const std::byte> area, std::string_view dataSourceName, DebugSwitches& switches);

// The first word of a text: after its leading blanks, up to the next blank or its end.
std::string_view FirstWord(std::string_view text);

// The statement-mask bit of a text: its first word after leading blanks, upper-cased, is one of
// SELECT, INSERT, UPDATE, DELETE, CREATE and DROP, or any other statement (EXTRACT, an empty
// word, a word glued to a bracket).
std::uint8_t DebugVerbBit(std::string_view text);

// True when the switches stop at the text: debug stops on and the text's bit in the mask.
bool StopsAt(const DebugSwitches& switches, std::string_view text);

}  // namespace debugstops
