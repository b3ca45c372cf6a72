// A transfer library for tests, written to the library's contract (common/TransferLibrary.h):
// the KTF_ entry points over records that the test gives, with every request noted. Its "EBCDIC"
// is ANSI with the high bit of each byte flipped, so that text the caller forgets to translate
// reads as garbage.
//
// The test reaches the same loaded library by its path and drives it through the FakeTransfer_
// functions (FakeTransfer.h).
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/TransferLibrary.h"
#include "platform/Export.h"

namespace {

struct Record {
  std::string bytes;
  std::vector<std::uint16_t> lengths;
};

struct State {
  std::mutex mutex;
  std::uint16_t openResult = 0;
  std::vector<Record> records;
  std::size_t next = 0;
  std::int32_t openHandle = -1;
  std::vector<std::string> calls;
  std::string lastCall;
};

State& TheState() {
  static State s;
  return s;
}

constexpr std::int32_t kHandle = 4711;

std::string Text(const char* s) { return s ? s : "<null>"; }

}  // namespace

DV_EXPORT_C std::uint16_t KTF_Request(std::uint16_t providerKind, const char* luAlias, const char* server,
                                      const char* userId, const char* password, std::uint16_t requestCode,
                                      const char* text, std::uint16_t codePage, std::uint16_t bufferLength,
                                      std::int32_t* handle) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.calls.push_back(std::to_string(requestCode) + "|" + std::to_string(providerKind) + "|" + Text(luAlias) + "|" +
                    Text(server) + "|" + Text(userId) + "|" + Text(password) + "|" + Text(text) + "|" +
                    std::to_string(codePage) + "|" + std::to_string(bufferLength) + "|" +
                    (handle ? std::to_string(*handle) : "<null>"));
  if (requestCode != xferlib::kOpen) {
    if (handle && *handle == s.openHandle) s.openHandle = -1;
    return 0;
  }
  if (s.openResult != 0) return s.openResult;
  s.next = 0;
  s.openHandle = kHandle;
  if (handle) *handle = kHandle;
  return 0;
}

DV_EXPORT_C std::uint16_t KTF_Fetch(std::int32_t handle, std::uint16_t fetchCode, char** record,
                                    std::uint16_t** lengths) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  if (handle != s.openHandle || fetchCode != xferlib::kFetchRecord) return 99;
  if (s.next >= s.records.size()) return xferlib::kNoMoreRecords;
  Record& r = s.records[s.next++];
  *record = r.bytes.data();
  *lengths = r.lengths.data();
  return 0;
}

DV_EXPORT_C std::uint16_t KTF_EbcdicToAnsi(std::int32_t, char* destination, const char* source, std::uint16_t length) {
  for (std::uint16_t i = 0; i < length; ++i) destination[i] = static_cast<char>(source[i] ^ 0x80);
  return 0;
}

// ---- Control -----------------------------------------------------------------------------

DV_EXPORT_C void FakeTransfer_Reset() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.openResult = 0;
  s.records.clear();
  s.next = 0;
  s.openHandle = -1;
  s.calls.clear();
}

DV_EXPORT_C void FakeTransfer_SetOpenResult(std::uint16_t rc) {
  std::lock_guard lock(TheState().mutex);
  TheState().openResult = rc;
}

// A record of raw bytes (host bytes as they are) with the lengths the fetch hands out; no
// lengths: the record's own length. The fetch hands out at least three lengths, as the contract
// says (the missing ones 0), and [1] is always the record's own length.
DV_EXPORT_C void FakeTransfer_AddRecord(const char* bytes, std::uint16_t length, const std::uint16_t* lengths,
                                        int lengthCount) {
  Record r;
  r.bytes.assign(bytes, length);
  if (lengthCount > 0)
    r.lengths.assign(lengths, lengths + lengthCount);
  else
    r.lengths.push_back(length);
  if (r.lengths.size() < 3) r.lengths.resize(3, 0);
  r.lengths[1] = length;
  std::lock_guard lock(TheState().mutex);
  TheState().records.push_back(std::move(r));
}

DV_EXPORT_C int FakeTransfer_CallCount() {
  std::lock_guard lock(TheState().mutex);
  return static_cast<int>(TheState().calls.size());
}

// The i-th request as "code|kind|alias|server|user|password|text|code page|buffer|handle".
DV_EXPORT_C const char* FakeTransfer_Call(int i) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.lastCall = i >= 0 && static_cast<std::size_t>(i) < s.calls.size() ? s.calls[static_cast<std::size_t>(i)] : "";
  return s.lastCall.c_str();
}

// Whether a request is open (opened and not yet finished or ended).
DV_EXPORT_C int FakeTransfer_IsOpen() {
  std::lock_guard lock(TheState().mutex);
  return TheState().openHandle != -1;
}
