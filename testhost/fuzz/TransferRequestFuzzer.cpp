// Request texts from the fuzzer through the host's transfer service, as the transfer library
// hands them on: OPTIONS, the transfer dialect's SELECTs rewritten onto the store, EXTRACT
// requests; the answer is read in small batches to its end (at most a few hundred records, the
// store's work for one text bounded). The first byte chooses the user and the CCSID; the rest is
// the text in ANSI. Nothing may crash, and every answer must keep its layouts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/TransferLibrary.h"
#include "testhost/store/SampleLibrary.h"
#include "testhost/transfer/ServiceMessages.h"
#include "testhost/transfer/TransferService.h"

namespace {

using namespace testhost;

// The store's steps one text may take before it is interrupted.
constexpr int kStepBudget = 200000;
int stepsLeft = kStepBudget;

int CountSteps(void*) { return --stepsLeft < 0 ? 1 : 0; }

struct Host {
  HostConfig config;
  std::unique_ptr<CHostDatabase> db;
  std::unique_ptr<transfer::CTransferService> service;
};

Host& TheHost() {
  static Host* host = [] {
    auto* h = new Host;
    h->config.users = {{"FUZZ", "FUZZPWD"}, {"OTHER", "OTHERPWD"}};
    h->db = std::make_unique<CHostDatabase>(":memory:");
    CreateSampleLibrary(*h->db, "FUZZ");
    sqlite3_progress_handler(h->db->Handle(), 100, CountSteps, nullptr);
    h->service = std::make_unique<transfer::CTransferService>(h->config, *h->db);
    return h;
  }();
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Host& host = TheHost();
  stepsLeft = kStepBudget;
  static const std::uint16_t kCcsids[] = {37, 280, 500, 871};
  std::uint8_t control = data[0];
  transfer::TransferSignOn who{"TESTHOST", control & 1 ? "OTHER" : "FUZZ", control & 2 ? "TESTLU" : ""};
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  transfer::TransferAnswer answer = host.service->Open(who, text, kCcsids[(control >> 2) & 3]);
  if (answer.result != 0) {
    if (answer.message.empty() || answer.cursor) __builtin_trap();
    return 0;
  }
  for (const auto& f : answer.fields)
    if (xferlib::field::IsUndescribable(f[xferlib::field::kTypeAt])) __builtin_trap();
  std::size_t records = 0;
  try {
    for (bool more = true; more && records < 300;) {
      std::vector<transfer::OutRecord> batch;
      more = answer.cursor->Fill(batch, (control >> 4) * 64u + 1);
      for (const auto& r : batch) {
        if (r.firstFieldLength > r.bytes.size() || r.bytes.size() > 32767) __builtin_trap();
        ++records;
      }
    }
  } catch (const transfer::CRefusal& r) {
    if (r.message.empty()) __builtin_trap();
  }
  return 0;
}
