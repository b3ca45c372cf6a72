#include "driver/engine/DebugSwitches.h"

#include <array>
#include <cstring>
#include <utility>

#include "common/ExchangeAreas.h"
#include "platform/AsciiText.h"

namespace debugstops {
namespace {

constexpr std::size_t kRecordSize = sizeof(exchange::DataSourceTraceRecord);
constexpr std::size_t kNameSize = sizeof(exchange::DataSourceTraceRecord::name);
constexpr std::size_t kMaskOffset = offsetof(exchange::DataSourceTraceRecord, debugMask);
constexpr std::size_t kFlagsOffset = offsetof(exchange::DataSourceTraceRecord, debugFlags);
// What a record needs to be read: its name and its two debug bytes. The writer fills whole
// records only, but a last record cut by the area's end is read as far as these bytes go.
constexpr std::size_t kReadSize = kFlagsOffset + 1;

constexpr std::array<std::pair<std::string_view, std::uint8_t>, 6> kVerbs{{
    {"SELECT", exchange::kDebugSelect},
    {"INSERT", exchange::kDebugInsert},
    {"UPDATE", exchange::kDebugUpdate},
    {"DELETE", exchange::kDebugDelete},
    {"CREATE", exchange::kDebugCreate},
    {"DROP", exchange::kDebugDrop},
}};

// The record's name up to its NUL; false when the name field holds no NUL.
bool RecordName(std::span<const std::byte> record, std::string_view& name) {
  const char* field = reinterpret_cast<const char*>(record.data());
  const void* end = std::memchr(field, '\0', kNameSize);
  if (end == nullptr) return false;
  name = std::string_view(field, static_cast<std::size_t>(static_cast<const char*>(end) - field));
  return true;
}

}  // namespace

bool FindDebugSwitches(std::span<const std::byte> area, std::string_view dataSourceName, DebugSwitches& switches) {
  switches = {};
  if (dataSourceName.empty()) return false;
  for (std::size_t offset = 0; offset + kReadSize <= area.size(); offset += kRecordSize) {
    std::span<const std::byte> record = area.subspan(offset, kReadSize);
    if (record[0] == std::byte{0}) return false;
    std::string_view name;
    if (RecordName(record, name) && name == dataSourceName) {
      switches.statementMask = std::to_integer<std::uint8_t>(record[kMaskOffset]);
      switches.flags = std::to_integer<std::uint8_t>(record[kFlagsOffset]);
      return true;
    }
  }
  return false;
}

std::string_view FirstWord(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find(' ', start) - start);
}

std::uint8_t DebugVerbBit(std::string_view text) {
  const std::string_view word = FirstWord(text);
  for (const auto& [verb, bit] : kVerbs)
    if (platform::EqualIgnoringCase(word, verb)) return bit;
  return exchange::kDebugGeneral;
}

bool StopsAt(const DebugSwitches& switches, std::string_view text) {
  if ((switches.flags & exchange::kDebugOn) == 0) return false;
  return (switches.statementMask & DebugVerbBit(text)) != 0;
}

}  // namespace debugstops
