// WinCSV (WINCSV32): the CONVERT verb fills a 256-byte translation table between the PC's OEM
// code page and a host CCSID, built from iconv.
#include <cstdio>
#include <cstring>

#include "common/AppcProviders.h"
#include "outside/appc/EbcdicTables.h"
#include "platform/ByteOrder.h"
#include "platform/Export.h"

DV_EXPORT_C std::uint16_t WinCSV(void* verbBlock) {
  // Without a block there is nowhere to store the code, so only the return value carries it.
  if (!verbBlock) return appc::kApParameterCheck;
  auto& b = *static_cast<WinCsvConvert*>(verbBlock);
  auto fail = [&](std::uint32_t secondary) {
    platform::StoreBigEndian16(b.primaryRc, appc::kApParameterCheck);
    (void)secondary;
    return appc::kApParameterCheck;
  };
  if (b.opcode != appc::kOpConvert) return fail(appc::kApInvalidVerb);
  const bool toCcsid = b.direction == appc::kConvertOemToCcsid;
  if (!b.table || (!toCcsid && b.direction != appc::kConvertCcsidToOem)) return fail(appc::kApBadLength);
  // The host side is the target in one direction and the source in the other. Converting 437 to
  // 500, and 500 to 437, both give ccsid 500 and pc 437, so the same cached pair of tables serves
  // both and only the half copied below differs.
  std::uint16_t ccsid = toCcsid ? b.targetCodePage : b.sourceCodePage;
  std::uint16_t pc = toCcsid ? b.sourceCodePage : b.targetCodePage;
  const appcstandin::CHostTables* t =
      appcstandin::CachedHostTables(ccsid, appcstandin::PcCodePageName(pc).c_str());
  if (!t) return fail(appc::kApBadLength);
  // Entry i is the translation of byte i, so the caller's buffer must hold all 256 bytes. It is
  // written only after every check has passed.
  std::memcpy(b.table, toCcsid ? t->pcToEbcdic.data() : t->ebcdicToPc.data(), 256);
  platform::StoreBigEndian16(b.primaryRc, appc::kApOk);
  return appc::kApOk;
}

DV_EXPORT_C void* WinAsyncCSV(AppcWindow, void*) { return nullptr; }
DV_EXPORT_C int WinCSVStartup(std::uint16_t, void*) { return 0; }
DV_EXPORT_C int WinCSVCleanup(void) { return 1; }
DV_EXPORT_C int GetCsvReturnCode(void* verbBlock, std::uint32_t bufferLength, char* buffer) {
  if (!verbBlock || !buffer || bufferLength == 0) return 0;
  auto* b = static_cast<const WinCsvConvert*>(verbBlock);
  // Only the primary code is reported, always as 14 characters of text.
  int n = std::snprintf(buffer, bufferLength, "primary 0x%04X",
                        static_cast<unsigned>(platform::LoadBigEndian16(b->primaryRc)));
  return n < 0 ? 0 : n;
}
