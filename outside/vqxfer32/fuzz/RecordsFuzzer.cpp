// Field descriptions and data records as the fuzzer makes them, handed out by the library
// through its in-process transport and read back as the driver reads them: whatever the
// descriptions, lengths, varying prefixes and malformations, the library keeps its side of the
// contract (a CContractViolation escapes and fails the run, unless the fault plan asked for
// lengths beyond the record) and the reader refuses what a reader must not use without reading
// beyond a record.
//
// Input: a control byte (malformation, batch size), the field count, that many 35-byte
// descriptions, then records as [size (2)][first-field length (2)][bytes].
#include <cstddef>
#include <cstdint>
#include <memory>

#include "outside/vqxfer32/ScriptedTransport.h"
#include "outside/vqxfer32/TransferClient.h"
#include "outside/vqxfer32/fuzz/ContractReader.h"
#include "platform/ByteReader.h"

namespace {

using namespace vqxfer;

volatile std::uint8_t sink = 0;

struct CInputOverrun {
  [[noreturn]] static void Raise() { throw std::out_of_range("input"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::CByteReader<CInputOverrun> in({data, size});
  if (!in.Has(2)) return 0;
  std::uint8_t control = in.U8();
  std::size_t fieldCount = in.U8() % 48;
  ScriptedAnswer answer;
  answer.batchSize = control >> 4;
  for (std::size_t i = 0; i < fieldCount && in.Has(xferlib::field::kSize); ++i) {
    FieldBytes f{};
    auto b = in.Bytes(f.size());
    std::copy(b.begin(), b.end(), f.begin());
    answer.fields.push_back(f);
  }
  while (in.Has(4) && answer.records.size() < 64) {
    std::size_t n = in.BE16();
    std::uint16_t first = in.BE16();
    auto b = in.Bytes(std::min(n, in.Remaining()));
    answer.records.push_back({{b.begin(), b.end()}, first});
  }
  FaultPlan plan;
  plan.malformed = static_cast<Malformation>((control & 0x0F) % 6);
  if (control & 0x08) plan.fetchRecord = ResultFault{99, std::size_t{control & 0x03u}, "", ""};

  auto transport = std::make_unique<CScriptedTransport>();
  transport->SetDefault(answer);
  CTransferClient client(std::move(transport));
  client.SetFaults(plan);
  std::int32_t handle = -1;
  if (client.Request(1, "", "FUZZ", "U", "P", xferlib::kOpen, "SELECT", 37, 512, &handle) != 0) return 0;
  xfercheck::CContractReader reader(
      [&](std::int32_t h, std::uint16_t code, char** r, std::uint16_t** l) { return client.Fetch(h, code, r, l); },
      handle);
  xfercheck::Description description;
  bool described = false;
  try {
    described = reader.ReadDescription(description) == xferlib::kNoMoreRecords;
  } catch (const xfercheck::CRecordRefused&) {}
  for (int tries = 0; tries < 200; ++tries) {
    xfercheck::Fetched f;
    std::uint16_t rc = 0;
    try {
      rc = reader.Next(f);
    } catch (const xfercheck::CContractViolation&) {
      // Lengths beyond the record are the one break of the contract the library commits on
      // purpose; the reader must have seen it.
      if (plan.malformed != Malformation::Lengths) throw;
      continue;
    }
    if (rc == xferlib::kNoMoreRecords) break;
    if (rc != 0) {
      reader.Message();
      continue;
    }
    if (!described) continue;
    try {
      // Every byte a reader gets is read, so that one beyond the record would show.
      for (const auto& v : xfercheck::ReadDataRecord(description, f.bytes))
        for (std::uint8_t b : v.bytes) sink = static_cast<std::uint8_t>(sink + b);
    } catch (const xfercheck::CRecordRefused&) {}
  }
  char text[16] = "abcdefghijklmno";
  client.EbcdicToAnsi(handle, text, text, sizeof text);
  client.Request(1, "", "", "", "", xferlib::kEnd, "", 0, 0, &handle);
  if (client.OpenRequests() != 0) __builtin_trap();
  return 0;
}
