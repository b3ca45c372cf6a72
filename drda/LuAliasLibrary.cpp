/*
 * Passes each call on to the matching session function with the alias as a C string, so an alias
 * containing a zero byte ends there.
 */
#include "drda/LuAliasLibrary.h"

namespace drda {

bool FindLuAlias(std::uint16_t providerKind, std::uint32_t processId, const std::string& alias,
                 std::uint8_t session[8]) {
  // Every nonzero result counts as found.
  return FindLuAliasSession(providerKind, processId, alias.c_str(), session) != 0;
}

std::uint16_t AllocateLuAlias(std::uint32_t processId, const std::string& alias, std::uint8_t session[8]) {
  return AllocateLuAliasSession(processId, alias.c_str(), session);
}

void ReleaseLuAlias(std::uint32_t processId, const std::string& alias) {
  ReleaseLuAliasSession(processId, alias.c_str());
}

AppcWindow LuAliasWindow(std::uint32_t processId, const std::string& alias) {
  return GetLuAliasWindow(processId, alias.c_str());
}

}  // namespace drda
