// The trace and debug keys of VQ400.INI and their form in a data source's DataSourceTraceRecord:
// the ODBC function keys, the statement keys, the trace and debug groups, and the readers that
// the start-up load and the options dialog share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace settings {

// The record's trace group (function bitmap and status byte) and debug group (statement mask and
// debug flags), as the exchange operations copy them.
using TraceGroup = std::array<std::uint8_t, 10>;
using DebugGroup = std::array<std::uint8_t, 2>;
inline constexpr std::size_t kTraceStatusByte = 9;
inline constexpr std::size_t kDebugMaskByte = 0;
inline constexpr std::size_t kDebugFlagsByte = 1;

// Default trace files, and how an edit shows them.
inline constexpr std::string_view kDefaultSourceTraceFile = "\\dtrace.log";
inline constexpr std::string_view kDefaultGlobalTraceFile = "\\gtrace.log";
inline constexpr std::string_view kShownDefault = "<default>";

// Values are read with the 80-character buffers of the profile functions.
inline constexpr int kIniBufferSize = 80;

// One ODBC function that can be traced: its id (1-23, 40-72), its VQ400.INI key (string id + 110)
// and whether the options dialog offers it.
struct TraceFunction {
  int id;
  std::string_view key;
  bool offered;
};
std::span<const TraceFunction> TraceFunctions();
// The key of function id n, empty for an id without one.
std::string_view FunctionKey(int id);

void SetFunctionBit(TraceGroup& group, int id);
bool FunctionBit(const TraceGroup& group, int id);

// The statement keys "Select" ... "General" and their mask bits 0x01 ... 0x40.
struct StatementKey {
  std::string_view key;
  std::uint8_t bit;
};
std::span<const StatementKey> StatementKeys();

// VQ400.INI in the Windows directory, through the profile functions.
int ReadIniInt(std::string_view section, std::string_view key);
std::string ReadIniString(std::string_view section, std::string_view key);
// Writes a value, or removes the key when there is none.
void WriteIni(std::string_view section, std::string_view key, std::optional<std::string_view> value);
inline std::string_view IniFlag(bool on) { return on ? "1" : "0"; }

// What VQ400.INI holds for one data source.
struct SourceTraceKeys {
  bool traceFlag = false;
  bool traceAll = false;
  bool debugFlag = false;
  TraceGroup trace{};  // the bits of the function keys; status 0x01 TraceFlag, 0x02 TraceAll
  DebugGroup debug{};  // the mask of the statement keys; flags 0x01 DebugFlag
  std::string traceFile;  // as stored, empty when absent
};
SourceTraceKeys ReadSourceTraceKeys(std::string_view dataSource);

}  // namespace settings
