// The kind-2 translation tables: built once per CCSID with the WinCSV CONVERT verb and kept in
// a process-wide cache that every kind-2 conversation of that CCSID shares.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/CodePage.h"

namespace drda {

class CCcsidTables {
 public:
  // Builds both tables; CAPPCException 2048 without WinCSV, or the verb's code when it fails.
  explicit CCcsidTables(std::uint16_t ccsid);
  const platform::ByteTable& OemToEbcdic() const { return oemToEbcdic_; }
  const platform::ByteTable& EbcdicToOem() const { return ebcdicToOem_; }

 private:
  platform::ByteTable oemToEbcdic_{};
  platform::ByteTable ebcdicToOem_{};
};

// Looks a CCSID up; builds and adds its tables when absent.
const CCcsidTables& FindCcsidTables(std::uint16_t ccsid);
void ClearCcsidTableCache();
std::size_t CcsidTableCacheSize();

}  // namespace drda
