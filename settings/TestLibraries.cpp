#include "settings/TestLibraries.h"

namespace settings {
namespace {

template <class Proc>
void Bind(const platform::CLibrary& library, const char* name, Proc& proc) {
  proc = reinterpret_cast<Proc>(library.Symbol(name));
}

}  // namespace

CTestLibraries::CTestLibraries(const platform::CLibrary& router, const platform::CLibrary& drda,
                               const platform::CLibrary& transfer, HWND owner)
    : owner_(owner) {
  Bind(router, "EHNAPPC_QuerySystems", querySystems_);
  Bind(router, "EHNAPPC_QueryUserId", queryUserId_);
  Bind(transfer, "KTF_EbcdicToAnsi", ktfEbcdicToAnsi_);
  Bind(transfer, "KTF_Request", ktfRequest_);
  Bind(transfer, "KTF_Fetch", ktfFetch_);
  Bind(drda, drdalib::kNameEbcdicToAnsi, drdaEbcdicToAnsi_);
  Bind(drda, drdalib::kNameConnect, drdaConnect_);
  Bind(drda, drdalib::kNameDisconnect, drdaDisconnect_);
  Bind(drda, drdalib::kNamePrepareSelect, drdaPrepareSelect_);
  Bind(drda, drdalib::kNameSelect, drdaSelect_);
  Bind(drda, drdalib::kNameFetch, drdaFetch_);
  Bind(drda, drdalib::kNameClose, drdaClose_);
  Bind(drda, drdalib::kNameErrorMsg, drdaErrorMsg_);
}

std::uint16_t CTestLibraries::QuerySystems(std::uint16_t first, std::uint16_t* count,
                                           char (*names)[appc::kSystemNameSize]) {
  return querySystems_ ? querySystems_(first, count, names) : kRouterNotAvailable;
}

std::uint16_t CTestLibraries::QueryUserId(const char* system, char* userId) {
  return queryUserId_ ? queryUserId_(owner_, system, userId) : kRouterNotAvailable;
}

std::uint16_t CTestLibraries::KtfEbcdicToAnsi(std::int32_t handle, char* destination, const char* source,
                                              std::uint16_t length) {
  return ktfEbcdicToAnsi_ ? ktfEbcdicToAnsi_(handle, destination, source, length) : kTransferNotAvailable;
}

std::uint16_t CTestLibraries::KtfRequest(std::int16_t kind, const char* luAlias, const char* server,
                                         const char* userId, const char* password, std::int16_t code,
                                         const char* text, std::uint16_t codePage, std::uint16_t bufferLength,
                                         std::int32_t* handle) {
  return ktfRequest_ ? ktfRequest_(kind, luAlias, server, userId, password, code, text, codePage, bufferLength, handle)
                     : kTransferNotAvailable;
}

std::uint16_t CTestLibraries::KtfFetch(std::int32_t handle, std::int16_t code, char** record, std::uint16_t* length) {
  return ktfFetch_ ? ktfFetch_(handle, code, record, length) : kTransferNotAvailable;
}

std::uint16_t CTestLibraries::DrdaEbcdicToAnsi(std::int32_t handle, char* destination, const char* source,
                                               std::uint16_t length) {
  if (!drdaEbcdicToAnsi_) return kDrdaNotAvailable;
  drdaEbcdicToAnsi_(handle, destination, source, length);
  return 0;
}

std::uint16_t CTestLibraries::DrdaConnect(std::int32_t kind, const char* luAlias, const char* rdbName,
                                          const char* location, const char* mode, const char* typdefnam,
                                          const char* collection, const char* package, const char* userId,
                                          const char* password, std::int32_t* handle, std::uint16_t ccsid,
                                          std::int32_t isolation, std::uint16_t queryBlockSize,
                                          std::int32_t allowUpdate) {
  return drdaConnect_ ? drdaConnect_(kind, luAlias, rdbName, location, mode, typdefnam, collection, package, userId,
                                     password, handle, ccsid, isolation, queryBlockSize, allowUpdate)
                      : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaDisconnect(std::int32_t handle) {
  return drdaDisconnect_ ? drdaDisconnect_(handle) : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaPrepareSelect(std::int32_t handle, const char* sql, std::int16_t* section,
                                                std::int16_t* columnCount) {
  return drdaPrepareSelect_ ? drdaPrepareSelect_(handle, sql, section, columnCount) : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaSelect(std::int32_t handle, std::int32_t section) {
  return drdaSelect_ ? drdaSelect_(handle, section) : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaFetch(std::int32_t handle, std::int32_t section, char** row,
                                        std::uint16_t** columnEnds) {
  return drdaFetch_ ? drdaFetch_(handle, section, row, columnEnds) : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaClose(std::int32_t handle, std::int32_t section, std::int32_t release) {
  return drdaClose_ ? drdaClose_(handle, section, release) : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaErrorMsg(char* buffer, std::uint16_t* length) {
  if (!drdaErrorMsg_) return kDrdaNotAvailable;
  drdaErrorMsg_(buffer, length);
  return 0;
}

}  // namespace settings
