// The settings program's operations on the exchange areas. Each holds the exchange lock for its
// own length only; none calls another, so the lock is never taken twice.
#include <cstring>
#include <algorithm>
#include <utility>

#include "common/ExchangeAreas.h"
#include "common/Names.h"
#include "settings/SettingsApp.h"

namespace settings {
namespace {

static_assert(sizeof(exchange::DataSourceTraceRecord) == 172);
static_assert(exchange::kTraceGroupSize == std::tuple_size_v<TraceGroup>);
static_assert(exchange::kDebugGroupSize == std::tuple_size_v<DebugGroup>);

constexpr std::uint8_t kRequestBits = exchange::kGlobalStartGlobal | exchange::kGlobalStopGlobal |
                                      exchange::kGlobalStartSource | exchange::kGlobalRestartSources;

// Copies a text into a fixed field, cut to leave room for its NUL, the rest of the field zeroed.
void CopyField(char* field, std::size_t size, std::string_view text) {
  std::size_t n = std::min(text.size(), size - 1);
  if (n > 0) std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

std::string_view FieldText(const char* field, std::size_t size) { return {field, ::strnlen(field, size)}; }

}  // namespace

// Holds the exchange lock for one operation.
class CSettingsApp::CAreaLock {
 public:
  explicit CAreaLock(CSettingsApp& app) : app_(app), held_(app.TakeLock()) {}
  ~CAreaLock() {
    if (held_) app_.lock_->Unlock();
  }
  CAreaLock(const CAreaLock&) = delete;
  CAreaLock& operator=(const CAreaLock&) = delete;
  explicit operator bool() const { return held_; }

 private:
  CSettingsApp& app_;
  bool held_;
};

bool CSettingsApp::TakeLock() {
  if (!lock_) return false;
  std::chrono::milliseconds wait = saving_ && lockGivenUp_ ? std::chrono::milliseconds(0) : lockWait_;
  // The wait goes in slices, so that the window socket keeps answering: the driver may hold the
  // lock while it waits for this program's window.
  constexpr std::chrono::milliseconds kSlice{100};
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (lock_->Lock(std::clamp(left, std::chrono::milliseconds(0), kSlice))) return true;
    if (left <= kSlice) break;
    if (presence_) presence_->Service();
  }
  ++skippedOperations_;
  if (saving_) lockGivenUp_ = true;
  return false;
}

void CSettingsApp::BeginSave() {
  saving_ = true;
  lockGivenUp_ = false;
  skippedOperations_ = 0;
}

int CSettingsApp::EndSave() {
  saving_ = false;
  lockGivenUp_ = false;
  return std::exchange(skippedOperations_, 0);
}

void CSettingsApp::CreateExchangeObjects() {
  try {
    lock_ = platform::CInterProcessLock::Open(names::kExchangeSemaphore);
  } catch (const std::exception&) {
    lock_.reset();  // every operation answers false
  }
  auto create = [](std::string_view name, std::size_t size) {
    auto area = platform::CSharedMapping::Create(name, size);
    if (area) std::memset(area->WritableView().data(), 0, size);
    return area;
  };
  flags_ = create(names::kFlagsArea, exchange::kFlagsAreaSize);
  spare_ = create(names::kSpareArea, exchange::kSpareAreaSize);
  global_ = create(names::kGlobalArea, exchange::kGlobalAreaSize);
  writePosition_ = 0;
}

void CSettingsApp::ReleaseExchangeObjects() {
  // The names go with the program, so that no reader maps the switches of a program that is
  // gone; readers that mapped an area keep their view. The lock stays: drivers go on using it.
  for (auto [area, name] : {std::pair{&flags_, names::kFlagsArea}, std::pair{&spare_, names::kSpareArea},
                            std::pair{&global_, names::kGlobalArea}}) {
    if (*area) platform::CSharedMapping::Remove(name);
    area->reset();
  }
  lock_.reset();
  writePosition_ = 0;
}

bool CSettingsApp::ClearTraceRequests() {
  if (!global_) return false;
  CAreaLock held(*this);
  if (!held) return false;
  // Only the requests: the two states stay, so that readers never see tracing off in between.
  auto* area = reinterpret_cast<exchange::GlobalTraceArea*>(global_->WritableView().data());
  area->flags = static_cast<std::uint8_t>(area->flags & ~kRequestBits);
  return true;
}

bool CSettingsApp::WriteGlobalTraceArea(const GlobalTraceUpdate& u) {
  if (!global_) return false;
  CAreaLock held(*this);
  if (!held) return false;
  auto* area = reinterpret_cast<exchange::GlobalTraceArea*>(global_->WritableView().data());
  std::uint8_t flags = area->flags;
  auto apply = [&](const std::optional<bool>& given, std::uint8_t bit) {
    if (given) flags = static_cast<std::uint8_t>(*given ? flags | bit : flags & ~bit);
  };
  apply(u.tracingOn, exchange::kGlobalTracingOn);
  apply(u.globalSelected, exchange::kGlobalSelected);
  apply(u.startGlobal, exchange::kGlobalStartGlobal);
  apply(u.stopGlobal, exchange::kGlobalStopGlobal);
  apply(u.startSourceTrace, exchange::kGlobalStartSource);
  apply(u.restartSourceTraces, exchange::kGlobalRestartSources);
  area->flags = flags;
  if (u.fileName)
    CopyField(area->traceFile, sizeof area->traceFile, *u.fileName);
  else if (u.globalSelected && !*u.globalSelected)
    CopyField(area->traceFile, sizeof area->traceFile, {});
  return true;
}

bool CSettingsApp::AppendDataSourceRecord(std::string_view name, const TraceGroup* trace, const DebugGroup* debug,
                                          std::optional<std::string_view> traceFile) {
  // An empty name would end the readers' list; a longer one, or one with a NUL inside, would not
  // be the source's name.
  if (!flags_ || name.empty() || name.size() >= sizeof(exchange::DataSourceTraceRecord::name) ||
      name.find('\0') != std::string_view::npos)
    return false;
  if (writePosition_ + kRecordSize > exchange::kFlagsAreaRecords * kRecordSize) return false;
  CAreaLock held(*this);
  if (!held) return false;
  auto* record = reinterpret_cast<exchange::DataSourceTraceRecord*>(flags_->WritableView().data() + writePosition_);
  std::memset(record, 0, kRecordSize);
  CopyField(record->name, sizeof record->name, name);
  auto* bytes = reinterpret_cast<std::uint8_t*>(record);
  if (trace) std::memcpy(bytes + exchange::kTraceGroupOffset, trace->data(), trace->size());
  if (debug) std::memcpy(bytes + exchange::kDebugGroupOffset, debug->data(), debug->size());
  if (traceFile) CopyField(record->traceFile, sizeof record->traceFile, *traceFile);
  writePosition_ += kRecordSize;
  return true;
}

bool CSettingsApp::ReadDataSourceRecord(std::string_view name, TraceGroup* trace, DebugGroup* debug,
                                        std::string* traceFile) {
  auto clear = [&] {
    if (trace) trace->fill(0);
    if (debug) debug->fill(0);
    if (traceFile) traceFile->clear();
    return false;
  };
  if (!flags_) return false;
  CAreaLock held(*this);
  if (!held) return false;
  const std::byte* view = flags_->View().data();
  for (std::size_t at = 0; at < writePosition_; at += kRecordSize) {
    const auto* record = reinterpret_cast<const exchange::DataSourceTraceRecord*>(view + at);
    if (FieldText(record->name, sizeof record->name) != name) continue;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
    if (trace) std::memcpy(trace->data(), bytes + exchange::kTraceGroupOffset, trace->size());
    if (debug) std::memcpy(debug->data(), bytes + exchange::kDebugGroupOffset, debug->size());
    if (traceFile) *traceFile = FieldText(record->traceFile, sizeof record->traceFile);
    return true;
  }
  return clear();
}

bool CSettingsApp::WriteDataSourceRecord(std::string_view name, const TraceGroup* trace, const DebugGroup* debug,
                                         std::optional<std::string_view> traceFile) {
  if (!flags_) return false;
  CAreaLock held(*this);
  if (!held) return false;
  std::byte* view = flags_->WritableView().data();
  for (std::size_t at = 0; at < writePosition_; at += kRecordSize) {
    auto* record = reinterpret_cast<exchange::DataSourceTraceRecord*>(view + at);
    if (FieldText(record->name, sizeof record->name) != name) continue;
    auto* bytes = reinterpret_cast<std::uint8_t*>(record);
    if (trace) std::memcpy(bytes + exchange::kTraceGroupOffset, trace->data(), trace->size());
    if (debug) std::memcpy(bytes + exchange::kDebugGroupOffset, debug->data(), debug->size());
    if (traceFile) CopyField(record->traceFile, sizeof record->traceFile, *traceFile);
    return true;
  }
  return false;
}

}  // namespace settings
