/*
 * Obtains the byte tables between the OEM code page and a CCSID from the WinCSV CONVERT verb and
 * keeps them by CCSID. FindCcsidTables builds a pair on first request, and the constructor calls
 * Convert once per direction. A returned reference stays valid until ClearCcsidTableCache destroys
 * the tables.
 */
#include "drda/CcsidTables.h"

#include "common/AppcProviders.h"
#include "drda/AppcProviderBinding.h"
#include "drda/DrdaExceptions.h"
#include "drda/TraceHooks.h"
#include "platform/ByteOrder.h"

namespace drda {
namespace {

std::map<std::uint16_t, std::unique_ptr<CCcsidTables>>& Cache() {
  static std::map<std::uint16_t, std::unique_ptr<CCcsidTables>> cache;
  return cache;
}

void Convert(std::uint8_t direction, std::uint16_t source, std::uint16_t target, platform::ByteTable& table) {
  const bool toEbcdic = direction == appc::kConvertOemToCcsid;
  if (CAppcTrace* t = AppcTrace()) t->TraceConvertRequest(toEbcdic, source, target);
  auto winCsv = AppcProviders().win.winCsv;
  if (!winCsv) throw CAPPCException(appcerr::kProviderMissing, 0);
  WinCsvConvert block{};
  block.opcode = appc::kOpConvert;
  block.direction = direction;
  block.sourceCodePage = source;
  block.targetCodePage = target;
  block.table = table.data();
  block.unmappedCharacters = appc::kUnmappedToSubstitute;
  block.substituteCharacter = appc::kSubstituteCharacter;
  // A table that the verb does not fill must not pass for one.
  platform::StoreBigEndian16(block.primaryRc, 0xFFFF);
  winCsv(&block);
  std::uint16_t rc = platform::LoadBigEndian16(block.primaryRc);
  // Traced before the code is tested, so the record also shows what the table held when the
  // conversion failed.
  if (CAppcTrace* t = AppcTrace()) t->TraceConvertedTable(toEbcdic, table);
  if (rc != 0) throw CAPPCException(rc, 0);
}

}  // namespace

CCcsidTables::CCcsidTables(std::uint16_t ccsid) {
  constexpr auto oem = static_cast<std::uint16_t>(platform::kOemCodePageNumber);
  Convert(appc::kConvertOemToCcsid, oem, ccsid, oemToEbcdic_);
  Convert(appc::kConvertCcsidToOem, ccsid, oem, ebcdicToOem_);
}

const CCcsidTables& FindCcsidTables(std::uint16_t ccsid) {
  auto& cache = Cache();
  auto it = cache.find(ccsid);
  if (it != cache.end()) return *it->second;
  // The pair is complete before it enters the cache. If either conversion throws, nothing is
  // stored and the next request tries again.
  auto tables = std::make_unique<CCcsidTables>(ccsid);
  return *cache.emplace(ccsid, std::move(tables)).first->second;
}

void ClearCcsidTableCache() { Cache().clear(); }
std::size_t CcsidTableCacheSize() { return Cache().size(); }

}  // namespace drda
