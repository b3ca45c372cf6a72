// APPC.INI from the fuzzer, read as the stand-ins read it at every allocation: the host systems
// with their endpoints, the LU aliases and the options. Every endpoint is split and checked with
// and without non-loopback addresses allowed. Nothing may crash, options stay within their
// bounds, and an endpoint that passes the loopback rule is a loopback address with a port.
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/AppcProviders.h"
#include "common/Names.h"
#include "outside/appc/AppcConfig.h"

namespace {

std::filesystem::path WindowsDirectory() {
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dvodbc-appcfuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    ::setenv("DVODBC_WINDIR", tmpl.c_str(), 1);
    return std::filesystem::path(tmpl);
  }();
  return dir;
}

bool IsLoopback(const std::string& address) {
  in_addr a4{};
  in6_addr a6{};
  if (::inet_pton(AF_INET, address.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  if (::inet_pton(AF_INET6, address.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
  return false;
}

void CheckEndpoint(std::string_view text) {
  for (bool allowNonLoopback : {false, true}) {
    std::string error;
    auto endpoint = appcstandin::ParseEndpoint(text, allowNonLoopback, &error);
    if (!endpoint) {
      if (error.empty()) std::abort();  // a refusal says why
      continue;
    }
    if (endpoint->port == 0) std::abort();
    if (!allowNonLoopback && !IsLoopback(endpoint->address)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::ofstream(WindowsDirectory() / names::kAppcConfigIni, std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  const appcstandin::CAppcConfig config = appcstandin::CAppcConfig::Load();
  for (const auto& [name, endpoint] : config.systems) {
    if (!config.FindSystem(name)) std::abort();  // every listed system is found by its name
    if (endpoint != appc::kInProcessEndpoint) CheckEndpoint(endpoint);
  }
  for (const auto& alias : config.luAliases)
    if (!config.KnowsLuAlias(alias)) std::abort();
  if (!config.KnowsLuAlias("")) std::abort();
  using std::chrono::milliseconds;
  if (config.receiveTimeout < milliseconds(10) || config.receiveTimeout > milliseconds(3600000)) std::abort();
  if (config.connectTimeout < milliseconds(10) || config.connectTimeout > milliseconds(600000)) std::abort();
  if (config.hostCcsid == 0) std::abort();
  // The input itself as one endpoint, the way a [Systems] value arrives.
  if (size <= 256) CheckEndpoint(text);
  return 0;
}
