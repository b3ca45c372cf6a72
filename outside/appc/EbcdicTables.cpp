/*
 * Builds a byte table from EBCDIC to a PC code page and its exact inverse, and caches each pair
 * for the whole process. BuildHostTables first keeps the mappings that iconv gives, then fills the
 * gaps so that each byte has one partner, and inverts the result last. CachedHostTables is the
 * entry for callers that keep pointers.
 */
#include "outside/appc/EbcdicTables.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace appcstandin {

std::string EbcdicCodePageName(std::uint16_t ccsid) {
  char name[16];
  // The width of 3 pads short numbers only: 37 becomes IBM037, 1140 stays IBM1140.
  std::snprintf(name, sizeof(name), "IBM%03u", static_cast<unsigned>(ccsid));
  return name;
}

std::string PcCodePageName(std::uint16_t codePage) {
  char name[16];
  std::snprintf(name, sizeof(name), "CP%u", static_cast<unsigned>(codePage));
  return name;
}

std::optional<CHostTables> BuildHostTables(std::uint16_t ccsid, const char* pcCodePage) {
  std::string ebcdic = EbcdicCodePageName(ccsid);
  // Two passes with different substitutes tell mapped bytes from unmapped ones.
  auto a = platform::BuildCodePageTable(ebcdic.c_str(), pcCodePage, 0x00);
  auto b = platform::BuildCodePageTable(ebcdic.c_str(), pcCodePage, 0x01);
  if (!a || !b) return std::nullopt;
  CHostTables t{};
  bool targetUsed[256] = {};
  bool sourceMapped[256] = {};
  for (int s = 0; s < 256; ++s) {
    // A byte truly mapped to 0x00 gives 0x00 in both passes and is kept; an unmapped one gives
    // 0x00 and then 0x01.
    if ((*a)[s] != (*b)[s]) continue;  // unmapped
    std::uint8_t target = (*a)[s];
    if (targetUsed[target]) continue;  // a second source for one target: paired later
    targetUsed[target] = true;
    sourceMapped[s] = true;
    t.ebcdicToPc[s] = target;
  }
  // As many targets as sources are left over, so the search stays below 256. If sources 10 and 20
  // and targets 5 and 9 remain, 10 gets 5 and 20 gets 9.
  int nextTarget = 0;
  for (int s = 0; s < 256; ++s) {
    if (sourceMapped[s]) continue;
    while (targetUsed[nextTarget]) ++nextTarget;
    targetUsed[nextTarget] = true;
    t.ebcdicToPc[s] = static_cast<std::uint8_t>(nextTarget);
  }
  for (int s = 0; s < 256; ++s) t.pcToEbcdic[t.ebcdicToPc[s]] = static_cast<std::uint8_t>(s);
  return t;
}

const CHostTables* CachedHostTables(std::uint16_t ccsid, const char* pcCodePage) {
  // Never destroyed: callers keep pointers into the tables for as long as the process runs.
  static std::mutex& mutex = *new std::mutex;
  static auto& cache = *new std::map<std::pair<std::uint16_t, std::string>, std::unique_ptr<CHostTables>>;
  // Held during the build too, so two threads cannot build the same pair. A failed build is not
  // stored and is tried again at the next call.
  std::lock_guard lock(mutex);
  auto key = std::make_pair(ccsid, std::string(pcCodePage));
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  auto built = BuildHostTables(ccsid, pcCodePage);
  if (!built) return nullptr;
  auto& slot = cache[key];
  slot = std::make_unique<CHostTables>(*built);
  return slot.get();
}

}  // namespace appcstandin
