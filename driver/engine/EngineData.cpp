/*
 * Turns configured settings into the values the engine works with: the buffer length, the host
 * code page and the access path of a statement. It also puts a connection's data back to its
 * unattached state.
 */
#include "driver/engine/EngineData.h"

#include "driver/engine/DataSourceKeys.h"

std::int16_t AppcBufferLengthFromText(std::string_view text) {
  if (text.empty()) return 32767;
  // Keeping only the low 16 bits makes 70000 read as 4464, 65536 as 0 (so 32767), and 40000 as
  // -25536, which the check below raises to 512.
  auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(LeadingInteger(text))));
  if (value == 0) return 32767;
  if (value < 512) return 512;
  return value;
}

std::int32_t HostCodePageFor(int codePageKey, unsigned oemCodePage) {
  if (codePageKey != 0) return codePageKey;
  switch (oemCodePage) {
    case 437: return 37;
    case 861: return 871;
    default: return 280;
  }
}

void CConnectionData::Reset() {
  appcBufferLength = 0;
  configuredAccessPath = AccessPath::Automatic;
  packageWord = 0;
  requestBufferLength = 0;
  readOnly = 1;
  drdaLinkHandle = 0;
  hostCodePage = 65535;
  rdbName.clear();
  routerKind = 1;
  luAlias.clear();
  sdk = 0;
}

bool CStatementData::GetAccessPath(AccessPath& path, std::int32_t& bufferLength) const {
  switch (configuredAccessPath) {
    case AccessPath::Automatic: path = automaticChoice; break;
    case AccessPath::Drda:
    case AccessPath::Transfer:
    case AccessPath::RemoteSql: path = configuredAccessPath; break;
    default: return false;
  }
  bufferLength = requestBufferLength;
  return true;
}
