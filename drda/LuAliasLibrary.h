// The LU-alias library VQALIA32 as the DRDA library uses it. The library is linked against
// libvqalia32.so: the dynamic loader resolves these entry points when the library is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "common/AppcProviders.h"

namespace drda {

bool FindLuAlias(std::uint16_t providerKind, std::uint32_t processId, const std::string& alias,
                 std::uint8_t session[8]);
std::uint16_t AllocateLuAlias(std::uint32_t processId, const std::string& alias, std::uint8_t session[8]);
void ReleaseLuAlias(std::uint32_t processId, const std::string& alias);
AppcWindow LuAliasWindow(std::uint32_t processId, const std::string& alias);

}  // namespace drda
