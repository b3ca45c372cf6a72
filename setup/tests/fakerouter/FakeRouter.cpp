// A test-only router library: EHNAPPC_QuerySystems lists the keys of [Systems] in APPC.INI of
// the Windows directory, in file order, as the APPC stand-in does. It stands in until that
// library is built beside the setup library.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/Names.h"
#include "platform/Profile.h"

extern "C" __attribute__((visibility("default"))) std::uint16_t EHNAPPC_QuerySystems(std::uint16_t first,
                                                                                     std::uint16_t* count,
                                                                                     char names[32][10]) {
  if (count == nullptr || names == nullptr) return 1;
  std::vector<std::string> systems = platform::ReadProfileKeys(names::kAppcConfigIni, names::kAppcSystemsSection);
  std::uint16_t n = 0;
  for (std::size_t i = first; i < systems.size() && n < 32; ++i, ++n) {
    std::memset(names[n], 0, 10);
    std::memcpy(names[n], systems[i].data(), std::min<std::size_t>(systems[i].size(), 10));
  }
  *count = n;
  return 0;
}
