// Translation tables between a host EBCDIC CCSID and a PC code page, built from iconv. The
// tables are a permutation and its inverse: characters both code pages know translate as
// iconv says, and the bytes left over are paired in order, so that nothing is lost either way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/CodePage.h"

namespace appcstandin {

struct CHostTables {
  platform::ByteTable ebcdicToPc;
  platform::ByteTable pcToEbcdic;
};

// iconv's name of a code page number: EBCDIC CCSIDs as "IBM037", PC pages as "CP850".
std::string EbcdicCodePageName(std::uint16_t ccsid);
std::string PcCodePageName(std::uint16_t codePage);

// The tables for a CCSID against a PC code page (by iconv name); nullopt when iconv lacks one.
std::optional<CHostTables> BuildHostTables(std::uint16_t ccsid, const char* pcCodePage);

// Tables kept for the life of the process (their addresses never change), built on first use.
const CHostTables* CachedHostTables(std::uint16_t ccsid, const char* pcCodePage);

}  // namespace appcstandin
