// A DRDA library for the engine's tests, written to the library's contract (common/DrdaLibrary.h):
// the DRDA_ entry points over the answers and rows a test gives, with every call the engine
// makes noted (FakeDrda.h). Each DRDA_Connect is noted with the update allowance it asked for
// and answers what the test scripted for connects of that allowance.
//
// The test reaches the same loaded library by its path: through FakeDrda_State (FakeDrda.h), or
// from C through the other FakeDrda_ functions.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/DrdaLibrary.h"
#include "driver/engine/tests/FakeDrda.h"
#include "platform/Export.h"

namespace {

// Plays a scripted DRDA host in memory: connect, prepare, select, describe and fetch take their
// answers from one shared state and append a text note of the call to it. The remaining execute
// entry points, commit and rollback answer fixed codes and leave no note. A query runs as prepare,
// select, fetch, where the select rewinds the row cursor that successful fetches advance.
// Connection handles and sections do not separate anything, so all connections see the same
// columns and rows. The state is built on first use and keeps its notes from one test to the next
// until it is reset.
fakedrda::State& TheState() {
  static fakedrda::State s;
  return s;
}

}  // namespace

DV_EXPORT_C fakedrda::State* FakeDrda_State() { return &TheState(); }

DV_EXPORT_C void FakeDrda_Reset() { TheState().Reset(); }

// Connects without updates answer `result` for the next `times` calls; connects with updates
// answer `updateResult` always.
DV_EXPORT_C void FakeDrda_Script(std::uint16_t result, int times, std::uint16_t updateResult) {
  fakedrda::State& s = TheState();
  s.readOnlyResult = result;
  // Counted down by each connect without updates: with `times` 2 the third such connect succeeds.
  // Zero or less leaves `result` unused.
  s.readOnlyFailures = times;
  s.updateResult = updateResult;
}

DV_EXPORT_C int FakeDrda_CallCount() { return static_cast<int>(TheState().calls.size()); }

DV_EXPORT_C const char* FakeDrda_Call(int i) {
  fakedrda::State& s = TheState();
  // The text is copied into the state so that the returned pointer survives growth of the note
  // list; it holds until the next call of this function. An index outside the notes gives "".
  s.call = i >= 0 && static_cast<std::size_t>(i) < s.calls.size() ? s.calls[static_cast<std::size_t>(i)] : "";
  return s.call.c_str();
}

DV_EXPORT_C std::uint16_t DRDA_Connect(std::int32_t, const char*, const char*, const char*, const char*, const char*,
                                       const char*, const char*, const char*, const char*, std::int32_t* handle,
                                       std::uint16_t, std::int32_t, std::uint16_t, std::int32_t allowUpdate) {
  fakedrda::State& s = TheState();
  std::uint16_t result = 0;
  if (allowUpdate != 0) {
    result = s.updateResult;
  } else if (s.readOnlyFailures > 0) {
    --s.readOnlyFailures;
    result = s.readOnlyResult;
  }
  // Only a successful connect uses up a handle number. A failed one reports -1 to the caller and
  // in its note, so an update connect scripted to answer 5 is noted as "Connect|1|5|-1".
  const std::int32_t h = result == 0 ? s.nextHandle++ : -1;
  if (handle) *handle = h;
  s.calls.push_back("Connect|" + std::to_string(allowUpdate) + "|" + std::to_string(result) + "|" + std::to_string(h));
  return result;
}

DV_EXPORT_C std::uint16_t DRDA_Disconnect(std::int32_t handle) {
  TheState().calls.push_back("Disconnect|" + std::to_string(handle));
  return 0;
}

DV_EXPORT_C std::uint16_t DRDA_EbcdicToAnsi(std::int32_t, char* destination, const char* source,
                                            std::uint16_t length) {
  TheState().calls.push_back("Translate|" + std::to_string(length));
  // Flipping the high bit is its own inverse, so tests encode and decode with the same step: 0xC1
  // becomes 0x41, 'A'. No NUL is added after the `length` bytes.
  for (std::uint16_t i = 0; i < length; ++i) destination[i] = static_cast<char>(source[i] ^ 0x80);
  return 0;
}

DV_EXPORT_C std::uint16_t DRDA_PrepareSelect(std::int32_t, const char* sql, std::int16_t* section,
                                             std::int16_t* columnCount) {
  fakedrda::State& s = TheState();
  // The null check matters because building a std::string from a null pointer is undefined.
  s.calls.push_back("Prepare|" + std::string(sql ? sql : "<null>"));
  // A scripted failure leaves both outputs as the caller set them.
  if (s.prepareResult != 0) return s.prepareResult;
  *section = s.section;
  *columnCount = static_cast<std::int16_t>(s.columns.size());
  return 0;
}

DV_EXPORT_C std::uint16_t DRDA_PrepareExecute(std::int32_t, const char*, std::int16_t*) { return 262; }

DV_EXPORT_C std::uint16_t DRDA_Select(std::int32_t, std::int32_t section) {
  fakedrda::State& s = TheState();
  s.calls.push_back("Select|" + std::to_string(section));
  // The rewind happens even when the select is scripted to fail.
  s.next = 0;
  return s.selectResult;
}

DV_EXPORT_C std::uint16_t DRDA_SelectWithParams(std::int32_t, std::int32_t section, ParameterEntry* parameters,
                                                std::int32_t count) {
  fakedrda::State& s = TheState();
  s.calls.push_back("SelectWithParams|" + std::to_string(section) + "|" + std::to_string(count));
  // Only the parameters of the latest select are kept.
  s.sent.clear();
  for (std::int32_t i = 0; i < count; ++i) {
    fakedrda::SentParameter p{parameters[i], {}};
    // The entry holds just a pointer to the caller's buffer, so the bytes are copied while the
    // call runs. A null flag, a null pointer or a length of zero or less leaves the copy empty.
    if (!p.entry.nullFlag && p.entry.value && p.entry.length > 0)
      p.value.assign(p.entry.value, p.entry.value + p.entry.length);
    s.sent.push_back(std::move(p));
  }
  s.next = 0;
  return s.selectResult;
}

DV_EXPORT_C std::uint16_t DRDA_Execute(std::int32_t, std::int32_t, std::int32_t, std::int32_t*) { return 265; }
DV_EXPORT_C std::uint16_t DRDA_ExecuteWithParams(std::int32_t, std::int32_t, std::int32_t, std::int32_t*,
                                                 ParameterEntry*, std::int32_t) {
  return 266;
}
DV_EXPORT_C std::uint16_t DRDA_ExecDirect(std::int32_t, const char*, std::int32_t, std::int32_t*) { return 267; }

DV_EXPORT_C std::uint16_t DRDA_DescribeColumn(std::int32_t, std::int32_t, std::int32_t column,
                                              ColumnDescription* description) {
  fakedrda::State& s = TheState();
  s.calls.push_back("Describe|" + std::to_string(column));
  if (s.describeResult != 0) return s.describeResult;
  // Columns count from 1: with three columns, 0 and 4 are refused and 3 reads element 2.
  if (column < 1 || static_cast<std::size_t>(column) > s.columns.size()) return drdalib::kInvalidColumn;
  // The undescribed column still answers success but leaves the description untouched, so the
  // caller is left with whatever it had put there.
  if (column != s.undescribedColumn) *description = s.columns[column - 1];
  return 0;
}

DV_EXPORT_C std::uint16_t DRDA_Fetch(std::int32_t, std::int32_t, char** row, std::uint16_t** columnEnds) {
  fakedrda::State& s = TheState();
  s.calls.push_back("Fetch");
  // At the end the cursor stays put, so further fetches give the end answer again, and the outputs
  // are not written.
  if (s.next >= s.rows.size()) return s.endResult;
  // Taken by reference because the caller gets pointers into this storage; a copy would be gone on
  // return.
  fakedrda::Row& r = s.rows[s.next++];
  *row = reinterpret_cast<char*>(r.bytes.data());
  *columnEnds = r.ends.data();
  return s.rowResult;
}

DV_EXPORT_C std::uint16_t DRDA_Commit(std::int32_t) { return 0; }
DV_EXPORT_C std::uint16_t DRDA_Rollback(std::int32_t) { return 0; }

DV_EXPORT_C std::uint16_t DRDA_Close(std::int32_t, std::int32_t, std::int32_t release) {
  TheState().calls.push_back("Close|" + std::to_string(release));
  return 0;
}

// As the real library: at most length - 1 characters and a NUL, never a longer length back.
DV_EXPORT_C void DRDA_ErrorMsg(char* buffer, std::uint16_t* length) {
  // A length of zero must leave here, since the subtraction below would wrap to a huge count.
  if (!buffer || !length || *length == 0) return;
  const std::string& text = TheState().errorText;
  const std::size_t n = std::min<std::size_t>(text.size(), *length - 1u);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  // The length handed back counts the NUL: a text of 5 gives 6 in a buffer of 20, and 4 in a
  // buffer of 4, which holds 3 characters.
  if (n < *length) *length = static_cast<std::uint16_t>(n + 1);
}

DV_EXPORT_C std::uint16_t DRDA_OSVersion(const char*, std::int16_t* level) {
  if (level) *level = 4;
  return 0;
}
