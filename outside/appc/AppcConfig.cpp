/*
 * Turns APPC.INI into a CAppcConfig value and checks the endpoint texts it holds. Load reads the
 * three sections in turn, with a default for a missing or non-numeric option and limits for the
 * timeouts and the CCSID. It keeps endpoint texts as written; ParseEndpoint checks one on its own,
 * so a bad entry does not make Load fail. FindSystem and KnowsLuAlias search a loaded value and
 * change nothing.
 */
#include "outside/appc/AppcConfig.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "common/AppcProviders.h"
#include "common/Names.h"
#include "platform/AsciiText.h"
#include "platform/Profile.h"

namespace appcstandin {
namespace {

std::string Str(std::string_view s) { return std::string(s); }

// Only the leading number counts, so "250ms" gives 250. Empty text, text that does not start with
// a number and a value too large for long all give def.
long ReadInt(const std::string& file, const char* key, long def) {
  auto v = platform::ReadProfileString(file, Str(names::kAppcOptionsSection), key);
  if (!v || v->empty()) return def;
  long n = 0;
  auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  return ec == std::errc() ? n : def;
}

}  // namespace

CAppcConfig CAppcConfig::Load() {
  CAppcConfig c;
  const std::string file = Str(names::kAppcConfigIni);
  const std::string systems = Str(names::kAppcSystemsSection);
  for (const auto& key : platform::ReadProfileKeys(file, systems)) {
    if (auto v = platform::ReadProfileString(file, systems, key)) c.systems.emplace_back(key, *v);
  }
  const std::string aliases = Str(names::kAppcLuAliasesSection);
  for (const auto& key : platform::ReadProfileKeys(file, aliases)) {
    auto v = platform::ReadProfileString(file, aliases, key);
    // An alias set to 0 or left empty is switched off without removing its line.
    if (v && !v->empty() && *v != "0") c.luAliases.push_back(key);
  }
  // A value outside the limits moves to the nearest one instead of being refused: a receive
  // timeout of 0 becomes 10 ms.
  auto clampMs = [](long v, long lo, long hi) { return std::chrono::milliseconds(std::clamp(v, lo, hi)); };
  c.receiveTimeout = clampMs(ReadInt(file, appc::kOptReceiveTimeoutMs, 30000), 10, 3600000);
  c.connectTimeout = clampMs(ReadInt(file, appc::kOptConnectTimeoutMs, 5000), 10, 600000);
  c.allowNonLoopback = ReadInt(file, appc::kOptAllowNonLoopback, 0) != 0;
  c.hostCcsid = static_cast<std::uint16_t>(std::clamp(ReadInt(file, appc::kOptHostCcsid, 280), 1L, 65535L));
  c.reportInvalidState = ReadInt(file, appc::kOptReportInvalidState, 0) != 0;
  c.combineSendWithLastRecord = ReadInt(file, appc::kOptCombineSendWithLastRecord, 0) != 0;
  c.luAliasWindow = ReadInt(file, appc::kOptLuAliasWindow, 1) != 0;
  return c;
}

std::optional<std::string> CAppcConfig::FindSystem(std::string_view name) const {
  name = platform::Trim(name);
  // The first match in file order wins.
  for (const auto& [n, v] : systems)
    if (platform::EqualIgnoringCase(n, name)) return v;
  return std::nullopt;
}

bool CAppcConfig::KnowsLuAlias(std::string_view alias) const {
  alias = platform::Trim(alias);
  if (alias.empty()) return true;
  return std::any_of(luAliases.begin(), luAliases.end(),
                     [&](const std::string& a) { return platform::EqualIgnoringCase(a, alias); });
}

std::optional<CEndpoint> ParseEndpoint(std::string_view text, bool allowNonLoopback, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<CEndpoint> {
    if (error) *error = why;
    return std::nullopt;
  };
  text = platform::Trim(text);
  // The last colon separates the port, because an IPv6 address has colons of its own: "[::1]:446"
  // splits into "[::1]" and "446". The brackets come off below, as inet_pton does not take them.
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return fail("endpoint is not address:port");
  std::string_view host = text.substr(0, colon);
  std::string_view portText = text.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned port = 0;
  auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // The port text must be used up to its end, so "446x" fails just as 0 and 65536 do.
  if (ec != std::errc() || p != portText.data() + portText.size() || port == 0 || port > 65535)
    return fail("bad port");
  CEndpoint e;
  e.port = static_cast<std::uint16_t>(port);
  bool loopback = false;
  if (platform::EqualIgnoringCase(host, "localhost")) {
    e.address = "127.0.0.1";
    loopback = true;
  } else {
    std::string h(host);
    in_addr a4{};
    in6_addr a6{};
    if (::inet_pton(AF_INET, h.c_str(), &a4) == 1) {
      // The top byte in host order decides: 0x7F000001 shifted right by 24 gives 127, so the whole
      // 127 network counts as loopback.
      loopback = (ntohl(a4.s_addr) >> 24) == 127;
    } else if (::inet_pton(AF_INET6, h.c_str(), &a6) == 1) {
      loopback = IN6_IS_ADDR_LOOPBACK(&a6);
    } else {
      return fail("address is not numeric");
    }
    e.address = h;
  }
  if (!loopback && !allowNonLoopback) return fail("non-loopback address refused");
  return e;
}

}  // namespace appcstandin
