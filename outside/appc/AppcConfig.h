// The stand-ins' configuration, APPC.INI in the Windows directory:
//   [Systems]   NAME=address:port (or "inprocess"), in file order: the host-system list
//   [LuAliases] ALIAS=1 for every LU alias the stand-in knows (the empty alias always works)
//   [Options]   the switches named in common/AppcProviders.h
// The file is read again at every allocation, so a change applies to the next conversation.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace appcstandin {

struct CAppcConfig {
  std::vector<std::pair<std::string, std::string>> systems;  // name, endpoint; file order
  std::vector<std::string> luAliases;
  std::chrono::milliseconds receiveTimeout{30000};
  std::chrono::milliseconds connectTimeout{5000};
  bool allowNonLoopback = false;
  std::uint16_t hostCcsid = 280;
  bool reportInvalidState = false;
  bool combineSendWithLastRecord = false;
  bool luAliasWindow = true;

  static CAppcConfig Load();
  // The endpoint configured for a host system name (compared without regard to case).
  std::optional<std::string> FindSystem(std::string_view name) const;
  bool KnowsLuAlias(std::string_view alias) const;
};

// An endpoint "address:port" split and checked: the address must be a numeric IPv4 or IPv6
// address or "localhost"; loopback only unless allowNonLoopback.
struct CEndpoint {
  std::string address;
  std::uint16_t port = 0;
};
std::optional<CEndpoint> ParseEndpoint(std::string_view text, bool allowNonLoopback,
                                       std::string* error);

}  // namespace appcstandin
