/*
 * Runs the library's operations under one mutex, on top of a transport that talks to the host. A
 * successful open stores a CRequest under a new handle; field fetches walk its descriptions, and
 * record fetches drain its queue, asking the link for another batch when it is empty. Fetched
 * pointers lead into memory owned by the request, or by the client for fetch code 8, and hold only
 * until the next such fetch or the end of the owner. Failures are thrown as CTransferFailure and
 * become results in Answer. Fetch faults are copied into a request when it opens, so a later plan
 * leaves it alone.
 */
#include "outside/vqxfer32/TransferClient.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>

#include "outside/appc/EbcdicTables.h"
#include "outside/vqxfer32/TransferMessages.h"
#include "outside/vqxfer32/TransferRequestLog.h"
#include "platform/ByteOrder.h"

namespace vqxfer {
namespace {

// A failure of an operation: its result and the message fetch code 8 then answers.
struct CTransferFailure {
  std::uint16_t result;
  std::string message;
};

// Callers may pass null for any of the sign-on strings; constructing a std::string from null would
// be undefined.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Applies a description malformation of the fault plan.
void Malform(FieldBytes& f, Malformation m) {
  using namespace xferlib::field;
  if (m == Malformation::Undescribable) f[kTypeAt] = 14;
  if (m == Malformation::Wrap) {
    // Types with a scale have a one-byte length, so 0x7F gives 127. The others have two bytes, low
    // byte first: 0xFF, 0x7F gives 0x7FFF, or 32767.
    if (HasScale(f[kTypeAt])) {
      f[kLengthAt] = 0x7F;
    } else {
      f[kLengthAt] = 0xFF;
      f[kLengthAt + 1] = 0x7F;
    }
  }
}

// Where the first varying field of a description starts, and its maximum length.
std::optional<std::pair<std::size_t, std::size_t>> FirstVaryingField(const std::vector<FieldBytes>& fields) {
  using namespace xferlib::field;
  // Sums the lengths of the fixed fields in front. Fixed fields of 4 and 10 bytes before a varying
  // one of at most 20 give (14, 20).
  std::size_t offset = 0;
  for (const FieldBytes& f : fields) {
    std::size_t length =
        HasScale(f[kTypeAt]) ? f[kLengthAt] : static_cast<std::size_t>(f[kLengthAt] | f[kLengthAt + 1] << 8);
    if (f[kFlagsAt] & kVarying) return std::make_pair(offset, length);
    offset += length;
  }
  return std::nullopt;
}

}  // namespace

// One open request. Erasing it from requests_ destroys its link and the memory that callers'
// record pointers lead into.
struct CTransferClient::CRequest {
  std::string server;
  std::uint16_t codePage = 0;
  std::vector<FieldBytes> fields;
  std::size_t nextField = 0;
  std::deque<TransferRecord> records;
  // Null once the last batch has come or a batch has failed; FetchRecord takes a non-null link to
  // mean that more can be asked for.
  std::unique_ptr<ITransferLink> link;
  std::optional<CTransferFailure> failure;  // the request failed on a batch: every later fetch says so
  // The extra byte holds the terminating zero. The buffer grows for longer records and does not
  // shrink.
  std::vector<char> memory = std::vector<char>(xferlib::kMinRecordMemory + 1, '\0');
  std::array<std::uint16_t, xferlib::kLengthCount> lengths{};
  // Faults armed when the request opened.
  std::optional<ResultFault> fieldFault, recordFault;
  std::size_t fieldFaults = 0, recordFaults = 0;
  std::optional<std::size_t> dropAfter;
  std::size_t delivered = 0;
  Malformation malformed = Malformation::None;

  // Hands out bytes as the current record.
  void Deliver(std::span<const std::uint8_t> bytes, std::uint16_t firstField, char** record,
               std::uint16_t** lengthsOut) {
    std::size_t n = bytes.size();
    // Lengths are reported in 16 bits. A record of 65536 bytes or more is refused, because its
    // length would wrap.
    if (n > std::numeric_limits<std::uint16_t>::max())
      throw CTransferFailure{xferlib::kFailedWithMessage, messages::BrokenAnswer(server)};
    // Growing may move the buffer, and the copy below overwrites it in any case, so the previous
    // record's pointer is of no more use.
    if (memory.size() < n + 1) memory.assign(n + 1, '\0');
    if (n > 0) std::memcpy(memory.data(), bytes.data(), n);
    memory[n] = '\0';
    auto length = static_cast<std::uint16_t>(n);
    // The first field cannot be longer than the record: 12 given with a 10-byte record is reported
    // as 10. The terminating zero is not counted.
    lengths = {std::min(firstField, length), length, length};
    *record = memory.data();
    *lengthsOut = lengths.data();
  }
};

CTransferClient::CTransferClient(std::unique_ptr<ITransferTransport> transport) : transport_(std::move(transport)) {}

// Defined here because destroying the map's unique_ptrs needs the complete CRequest.
CTransferClient::~CTransferClient() = default;

// Only a failure replaces lastFailure_. A success or a returned kNoMoreRecords leaves it, so fetch
// code 8 can still answer with an older failure.
template <class F>
std::uint16_t CTransferClient::Answer(F&& operation) {
  try {
    return operation();
  } catch (CTransferFailure& f) {
    lastFailure_ = std::move(f.message);
    return f.result;
  } catch (const std::exception& e) {
    lastFailure_ = messages::InternalError(e.what());
    return xferlib::kFailedWithMessage;
  }
}

std::uint16_t CTransferClient::Request(std::uint16_t providerKind, const char* luAlias, const char* server,
                                       const char* userId, const char* password, std::uint16_t requestCode,
                                       const char* text, std::uint16_t codePage, std::uint16_t bufferLength,
                                       std::int32_t* handle) {
  std::lock_guard lock(mutex_);
  // Built outside the operation because the log entry needs the server and user even when the
  // operation fails.
  SignOn who{providerKind, Text(luAlias), Text(server), Text(userId), Text(password)};
  std::uint16_t result = Answer([&]() -> std::uint16_t {
    switch (requestCode) {
      case xferlib::kOpen:
        if (!handle) throw CTransferFailure{xferlib::kInvalidHandle, messages::NoHandleOutput()};
        if (!text) throw CTransferFailure{xferlib::kFailedWithMessage, messages::NoRequestText()};
        return Open(who, text, codePage, bufferLength, handle);
      case xferlib::kFinish:
      case xferlib::kRelease:
        // Finishing closes the request (its link ends the conversation); releasing finds
        // nothing left. Unknown and finished handles are accepted.
        if (handle) requests_.erase(*handle);
        return xferlib::kOk;
      case xferlib::kEnd:
        if (handle) requests_.erase(*handle);
        // With neither server nor user given, every open request is closed; with either one, only
        // the handle's.
        if (who.server.empty() && who.user.empty()) requests_.clear();
        return xferlib::kOk;
      default: throw CTransferFailure{xferlib::kFailedWithMessage, messages::UnknownRequestCode(requestCode)};
    }
  });
  // Failed requests are logged as well, since Answer has already made them a result. The password
  // is not passed on.
  LogRequest({requestCode, providerKind, who.server, who.user, result, text ? std::string_view(text) : ""});
  return result;
}

std::uint16_t CTransferClient::Open(const SignOn& who, std::string_view text, std::uint16_t codePage,
                                    std::uint16_t bufferLength, std::int32_t* handle) {
  // Checked before anything is sent, so a request whose data could not be translated does not
  // reach the host.
  if (!AnsiTable(codePage))
    throw CTransferFailure{xferlib::kFailedWithMessage, messages::UnsupportedCodePage(codePage)};
  // Kept even if the open fails further on; EbcdicToAnsi uses it for handles it does not know.
  lastCodePage_ = codePage;
  ArmFaults();
  // The text is matched before the count, so other requests do not use the fault up. With a count
  // of 2, the first two matching requests fail and the third goes to the transport.
  if (faults_.request && FaultMatches(*faults_.request, text) &&
      (!faults_.request->count || requestFaultsUsed_ < *faults_.request->count)) {
    ++requestFaultsUsed_;
    const ResultFault& f = *faults_.request;
    throw CTransferFailure{f.result, f.message.empty() ? messages::InjectedFailure(f.result) : f.message};
  }
  OpenResult opened = transport_->Open(who, text, codePage, bufferLength);
  if (opened.result != xferlib::kOk) throw CTransferFailure{opened.result, std::move(opened.message)};

  auto request = std::make_unique<CRequest>();
  request->server = who.server;
  request->codePage = codePage;
  request->fields = std::move(opened.fields);
  // Changed once, in the stored copy, so every field fetch hands out the malformed description.
  for (FieldBytes& f : request->fields) Malform(f, faults_.malformed);
  request->records.assign(std::make_move_iterator(opened.first.records.begin()),
                          std::make_move_iterator(opened.first.records.end()));
  if (opened.first.more) request->link = std::move(opened.link);
  // An open may succeed although its first batch failed. The caller still gets a handle and can
  // fetch the fields, but record fetches answer with this failure.
  if (opened.first.result != xferlib::kOk)
    request->failure = CTransferFailure{opened.first.result, std::move(opened.first.message)};
  request->fieldFault = faults_.fetchField;
  request->recordFault = faults_.fetchRecord;
  request->dropAfter = faults_.dropAfter;
  request->malformed = faults_.malformed;
  // Taken only when nothing can fail with a result of the host any more; a refused open leaves
  // *handle untouched.
  std::int32_t h = NewHandle();
  requests_[h] = std::move(request);
  *handle = h;
  return xferlib::kOk;
}

std::uint16_t CTransferClient::Fetch(std::int32_t handle, std::uint16_t fetchCode, char** record,
                                     std::uint16_t** lengths) {
  std::lock_guard lock(mutex_);
  return Answer([&]() -> std::uint16_t {
    // Answered before the handle is looked up, because a failed open gives the caller no handle to
    // ask with.
    if (fetchCode == xferlib::kFetchMessage) return FetchMessage(record, lengths);
    if (!record || !lengths) throw CTransferFailure{xferlib::kInvalidHandle, messages::NoOutput()};
    auto it = requests_.find(handle);
    if (it == requests_.end()) throw CTransferFailure{xferlib::kInvalidHandle, messages::InvalidHandle(handle)};
    switch (fetchCode) {
      case xferlib::kFetchField: return FetchField(*it->second, record, lengths);
      case xferlib::kFetchRecord: return FetchRecord(*it->second, record, lengths);
      default: throw CTransferFailure{xferlib::kFailedWithMessage, messages::UnknownFetchCode(fetchCode)};
    }
  });
}

namespace {

// Whether an armed result fault answers this call (and counts it).
bool TakeFault(const std::optional<ResultFault>& fault, std::size_t& used) {
  // A fault without a count is never used up. With a count of 2, calls one and two take it and the
  // third goes through.
  if (!fault || (fault->count && used >= *fault->count)) return false;
  ++used;
  return true;
}

[[noreturn]] void ThrowFault(const ResultFault& f) {
  throw CTransferFailure{f.result, f.message.empty() ? messages::InjectedFailure(f.result) : f.message};
}

}  // namespace

std::uint16_t CTransferClient::FetchField(CRequest& r, char** record, std::uint16_t** lengths) {
  // Comes before nextField moves, so a fault skips no description: once it is used up, the next
  // fetch gets the field that was due.
  if (TakeFault(r.fieldFault, r.fieldFaults)) ThrowFault(*r.fieldFault);
  if (r.nextField >= r.fields.size()) return xferlib::kNoMoreRecords;
  const FieldBytes& f = r.fields[r.nextField++];
  r.Deliver(f, static_cast<std::uint16_t>(f.size()), record, lengths);
  return xferlib::kOk;
}

std::uint16_t CTransferClient::FetchRecord(CRequest& r, char** record, std::uint16_t** lengths) {
  // An injected result is not stored in r.failure, so fetching can go on once its count is used
  // up.
  if (TakeFault(r.recordFault, r.recordFaults)) ThrowFault(*r.recordFault);
  // Throws a copy, since Answer moves the message out of what it catches and the stored failure
  // needs its text for later fetches.
  if (r.failure) throw CTransferFailure(*r.failure);
  // With a limit of 3, three records are delivered and the fourth fetch fails, even if the request
  // had only three. A limit of 0 fails the first fetch.
  if (r.dropAfter && r.delivered >= *r.dropAfter) {
    r.link.reset();
    r.records.clear();
    r.failure = CTransferFailure{xferlib::kFailedWithMessage, messages::LinkLost(r.server)};
    throw CTransferFailure(*r.failure);
  }
  // A loop, because a batch may be empty and still announce more; a single try would report the
  // end too early.
  while (r.records.empty() && r.link) {
    TransferBatch batch = r.link->Next();
    if (batch.result != xferlib::kOk) {
      r.link.reset();
      r.failure = CTransferFailure{batch.result, std::move(batch.message)};
      throw CTransferFailure(*r.failure);
    }
    r.records.assign(std::make_move_iterator(batch.records.begin()), std::make_move_iterator(batch.records.end()));
    // The last batch is in the queue by now, so dropping the link loses nothing and stops the loop
    // from asking again.
    if (!batch.more) r.link.reset();
  }
  if (r.records.empty()) return xferlib::kNoMoreRecords;
  TransferRecord next = std::move(r.records.front());
  r.records.pop_front();
  ++r.delivered;
  std::vector<std::uint8_t>& bytes = next.bytes;
  // Only the kinds that alter the record's bytes act here. Wrap and Undescribable changed the
  // descriptions at the open, and Lengths has to wait for Deliver.
  switch (r.malformed) {
    case Malformation::Short:
      if (!bytes.empty()) bytes.pop_back();
      break;
    case Malformation::Prefix:
      // Needs a varying field whose two-byte length lies inside the record; otherwise the record
      // goes out unchanged. A maximum of 20 is overwritten with 21, high byte first.
      if (auto v = FirstVaryingField(r.fields); v && v->first + 2 <= bytes.size())
        platform::StoreBigEndian16(bytes.data() + v->first, static_cast<std::uint16_t>(v->second + 1));
      break;
    default: break;
  }
  r.Deliver(bytes, next.firstFieldLength, record, lengths);
  // Done after Deliver, which sets all the lengths and would cut the first one back. A 10-byte
  // record then reports 11 for its first field and its row.
  if (r.malformed == Malformation::Lengths) {
    r.lengths[xferlib::kFirstFieldLength] = static_cast<std::uint16_t>(r.lengths[xferlib::kRecordLength] + 1);
    r.lengths[xferlib::kRowLength] = static_cast<std::uint16_t>(r.lengths[xferlib::kRecordLength] + 1);
  }
  return xferlib::kOk;
}

std::uint16_t CTransferClient::FetchMessage(char** record, std::uint16_t** lengths) {
  if (!lastFailure_) return xferlib::kNoMoreRecords;
  // Returned, not thrown: a throw would pass through Answer and replace the very message being
  // asked for.
  if (!record || !lengths) return xferlib::kInvalidHandle;
  auto n = static_cast<std::uint16_t>(
      std::min<std::size_t>(lastFailure_->size(), std::numeric_limits<std::uint16_t>::max()));
  // The message has a buffer of its own, so reading it leaves the current record of every request
  // intact. Text beyond 65535 bytes is cut off.
  message_.assign(std::max<std::size_t>(xferlib::kMinRecordMemory, n) + 1, '\0');
  std::memcpy(message_.data(), lastFailure_->data(), n);
  messageLengths_ = {n, n, n};
  *record = message_.data();
  *lengths = messageLengths_.data();
  return xferlib::kOk;
}

std::uint16_t CTransferClient::EbcdicToAnsi(std::int32_t handle, char* destination, const char* source,
                                            std::uint16_t length) {
  std::lock_guard lock(mutex_);
  return Answer([&]() -> std::uint16_t {
    // Tested before the pointers, so an empty conversion succeeds even with null ones.
    if (length == 0) return xferlib::kOk;
    if (!destination || !source) throw CTransferFailure{xferlib::kInvalidHandle, messages::NoOutput()};
    auto it = requests_.find(handle);
    // An unknown or finished handle falls back on the code page last accepted by an open, or 37
    // before there was one.
    const platform::ByteTable* table = AnsiTable(it != requests_.end() ? it->second->codePage : lastCodePage_);
    if (!table) {
      // Without a table the bytes pass unchanged; memmove allows the two ranges to overlap.
      if (destination != source) std::memmove(destination, source, length);
      return xferlib::kOk;
    }
    // Each byte is read before its place is written, so converting in place works. The cast keeps
    // bytes from 0x80 up from becoming negative indexes where char is signed.
    for (std::uint16_t i = 0; i < length; ++i)
      destination[i] = static_cast<char>((*table)[static_cast<std::uint8_t>(source[i])]);
    return xferlib::kOk;
  });
}

void CTransferClient::SetFaults(const FaultPlan& plan) {
  std::lock_guard lock(mutex_);
  faults_ = plan;
  faultsSetByTest_ = true;
  requestFaultsUsed_ = 0;
}

std::size_t CTransferClient::OpenRequests() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void CTransferClient::ArmFaults() {
  if (faultsSetByTest_) return;
  const char* value = std::getenv(kFaultsVariable);
  std::string text = value ? value : "";
  // An unchanged text must not arm again: resetting the use count at every request would keep a
  // counted fault from ever running out.
  if (text == armedFaults_) return;
  // Remembered before parsing, so a text that is not a plan gives an empty plan once and is not
  // parsed again at each request.
  armedFaults_ = text;
  faults_ = ParseFaultPlan(text).value_or(FaultPlan{});
  requestFaultsUsed_ = 0;
}

// EBCDIC of the CCSID to ANSI through the PC's OEM code page, as the DRDA library translates.
const platform::ByteTable* CTransferClient::AnsiTable(std::uint16_t codePage) {
  // A code page without tables stays in the map as an empty optional, so it is looked up only
  // once. The returned pointer stays good because map entries do not move and none is erased.
  auto [it, added] = ansiTables_.try_emplace(codePage);
  if (added) {
    if (const appcstandin::CHostTables* t = appcstandin::CachedHostTables(codePage, platform::kOemCodePage)) {
      platform::ByteTable table{};
      const platform::ByteTable& oemToAnsi = platform::OemToAnsiTable();
      // Chains two tables into one lookup: in code page 37 the byte 0xC1 is 'A', which becomes
      // 0x41 in the OEM page and 0x41 in ANSI.
      for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = oemToAnsi[t->ebcdicToPc[static_cast<std::size_t>(i)]];
      it->second = table;
    }
  }
  return it->second ? &*it->second : nullptr;
}

std::int32_t CTransferClient::NewHandle() {
  for (;;) {
    std::int32_t h = nextHandle_;
    // Goes from 2147483647 back to 1, which avoids signed overflow and keeps handles positive.
    // Numbers still open are skipped.
    nextHandle_ = nextHandle_ == std::numeric_limits<std::int32_t>::max() ? 1 : nextHandle_ + 1;
    if (!requests_.count(h)) return h;
  }
}

}  // namespace vqxfer
