// WinCSV (WINCSV32): the CONVERT verb fills a 256-byte translation table between the PC's OEM
// code page and a host CCSID, built from iconv.
#include <cstdio>
#include <cstring>

#include "common/AppcProviders.h"
#include "outside/appc/EbcdicTables.h"

#define DV_EXPORT extern "C" __attribute__((visibility("default")))

DV_EXPORT std::uint16_t WinCSV(void* verbBlock) {
  if (!verbBlock) return appc::kApParameterCheck;
  auto& b = *static_cast<WinCsvConvert*>(verbBlock);
  auto fail = [&](std::uint32_t secondary) {
    appc::WriteBe16(b.primaryRc, appc::kApParameterCheck);
    (void)secondary;
    return appc::kApParameterCheck;
  };
  if (b.opcode != appc::kOpConvert) return fail(appc::kApInvalidVerb);
  if (!b.table || b.direction > 1) return fail(appc::kApBadLength);
  // Direction 0: OEM page to CCSID; 1: CCSID to OEM page.
  std::uint16_t ccsid = b.direction == 0 ? b.targetCodePage : b.sourceCodePage;
  std::uint16_t pc = b.direction == 0 ? b.sourceCodePage : b.targetCodePage;
  const appcstandin::CHostTables* t =
      appcstandin::CachedHostTables(ccsid, appcstandin::PcCodePageName(pc).c_str());
  if (!t) return fail(appc::kApBadLength);
  std::memcpy(b.table, b.direction == 0 ? t->pcToEbcdic.data() : t->ebcdicToPc.data(), 256);
  appc::WriteBe16(b.primaryRc, appc::kApOk);
  return appc::kApOk;
}

DV_EXPORT void* WinAsyncCSV(AppcWindow, void*) { return nullptr; }
DV_EXPORT int WinCSVStartup(std::uint16_t, void*) { return 0; }
DV_EXPORT int WinCSVCleanup(void) { return 1; }
DV_EXPORT int GetCsvReturnCode(void* verbBlock, std::uint32_t bufferLength, char* buffer) {
  if (!verbBlock || !buffer || bufferLength == 0) return 0;
  auto* b = static_cast<const WinCsvConvert*>(verbBlock);
  int n = std::snprintf(buffer, bufferLength, "primary 0x%04X", static_cast<unsigned>(appc::ReadBe16(b->primaryRc)));
  return n < 0 ? 0 : n;
}
