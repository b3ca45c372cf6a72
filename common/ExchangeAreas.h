// Layouts of the exchange areas that the settings program publishes to every driver and to
// the trace library. Byte layouts are fixed: the structs are checked against their offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exchange {

inline constexpr std::size_t kFlagsAreaSize = 6000;
inline constexpr std::size_t kGlobalAreaSize = 200;
inline constexpr std::size_t kSpareAreaSize = 1000;

// Bits of DataSourceTraceRecord::traceStatus.
inline constexpr std::uint8_t kTraceStatusOn = 0x01;       // the source's own trace (TraceFlag)
inline constexpr std::uint8_t kTraceStatusAll = 0x02;      // every function is traced (TraceAll)
inline constexpr std::uint8_t kTraceStatusSwitched = 0x10; // tracing was on when the record was saved

// Bits of DataSourceTraceRecord::debugMask: the statement kinds at which the driver stops.
inline constexpr std::uint8_t kDebugSelect = 0x01;
inline constexpr std::uint8_t kDebugInsert = 0x02;
inline constexpr std::uint8_t kDebugUpdate = 0x04;
inline constexpr std::uint8_t kDebugDelete = 0x08;
inline constexpr std::uint8_t kDebugCreate = 0x10;
inline constexpr std::uint8_t kDebugDrop = 0x20;
inline constexpr std::uint8_t kDebugGeneral = 0x40;

// Bits of DataSourceTraceRecord::debugFlags.
inline constexpr std::uint8_t kDebugOn = 0x01;

// One data source in the FLG area (172 bytes). functionBitmap and traceStatus travel together
// as the 10-byte trace group; debugMask and debugFlags as the 2-byte debug group.
struct DataSourceTraceRecord {
  char name[80];                  // NUL-terminated data-source name
  std::uint8_t functionBitmap[9]; // function id n traced when bit (n-1)%8 of byte (n-1)/8 is set
  std::uint8_t traceStatus;
  std::uint8_t debugMask;
  std::uint8_t debugFlags;
  char traceFile[80];             // NUL-terminated trace file name
};
static_assert(sizeof(DataSourceTraceRecord) == 172);
static_assert(offsetof(DataSourceTraceRecord, functionBitmap) == 80);
static_assert(offsetof(DataSourceTraceRecord, traceStatus) == 89);
static_assert(offsetof(DataSourceTraceRecord, debugMask) == 90);
static_assert(offsetof(DataSourceTraceRecord, debugFlags) == 91);
static_assert(offsetof(DataSourceTraceRecord, traceFile) == 92);

inline constexpr std::size_t kTraceGroupOffset = 80;
inline constexpr std::size_t kTraceGroupSize = 10;
inline constexpr std::size_t kDebugGroupOffset = 90;
inline constexpr std::size_t kDebugGroupSize = 2;

// The FLG area holds this many records back to back; the first with an empty name ends the list.
inline constexpr std::size_t kFlagsAreaRecords = kFlagsAreaSize / sizeof(DataSourceTraceRecord);
static_assert(kFlagsAreaRecords == 34);

// True when function id n (1-23, 40-72) is selected in a record's bitmap.
constexpr bool IsFunctionTraced(const DataSourceTraceRecord& record, unsigned functionId) {
  if (functionId == 0 || functionId > 72) return false;
  unsigned bit = functionId - 1;
  return (record.functionBitmap[bit / 8] >> (bit % 8)) & 1u;
}

// Bits of GlobalTraceArea::flags. The first four are requests, the last two states.
inline constexpr std::uint8_t kGlobalStartGlobal = 0x01;
inline constexpr std::uint8_t kGlobalStopGlobal = 0x02;
inline constexpr std::uint8_t kGlobalStartSource = 0x04;
inline constexpr std::uint8_t kGlobalRestartSources = 0x08;
inline constexpr std::uint8_t kGlobalTracingOn = 0x10;
inline constexpr std::uint8_t kGlobalSelected = 0x20;

// The GLB area (200 bytes).
struct GlobalTraceArea {
  std::uint8_t flags;
  char traceFile[199];  // NUL-terminated, empty when none
};
static_assert(sizeof(GlobalTraceArea) == kGlobalAreaSize);

}  // namespace exchange
