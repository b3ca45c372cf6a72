// The host libraries of one connection test, bound by name: the router's EHNAPPC_ entry points,
// the transfer library's KTF_ entry points and the DRDA library's DRDA_ entry points. Every entry
// point has a guarded wrapper that passes its arguments on unchanged and answers a fixed "not
// available" code when the library or the entry point is missing: 7 for the router, 0x9999 for the
// transfer library, 0xFFFF for the DRDA library.
#pragma once

#include <cstdint>

#include "common/AppcProviders.h"
#include "common/DrdaLibrary.h"
#include "platform/Library.h"
#include "platform/WinTypes.h"

namespace settings {

// The transfer library's entry points as the connection test calls them.
extern "C" {
using KtfRequestProc = std::uint16_t (*)(std::int16_t providerKind, const char* luAlias, const char* server,
                                         const char* userId, const char* password, std::int16_t requestCode,
                                         const char* text, std::uint16_t codePage, std::uint16_t bufferLength,
                                         std::int32_t* requestHandle);
using KtfFetchProc = std::uint16_t (*)(std::int32_t requestHandle, std::int16_t fetchCode, char** record,
                                       std::uint16_t* length);
using KtfEbcdicToAnsiProc = std::uint16_t (*)(std::int32_t requestHandle, char* destination, const char* source,
                                              std::uint16_t length);
}

inline constexpr std::uint16_t kRouterNotAvailable = 7;
inline constexpr std::uint16_t kTransferNotAvailable = 0x9999;
inline constexpr std::uint16_t kDrdaNotAvailable = 0xFFFF;

// Transfer request and fetch codes used by the test.
inline constexpr std::int16_t kTransferOpen = 1;
inline constexpr std::int16_t kTransferEnd = 5;
inline constexpr std::int16_t kFetchRecord = 3;
inline constexpr std::uint16_t kFetchNoMoreData = 9;

class CTestLibraries {
 public:
  // Binds the entry points of the libraries that are loaded (one that is not binds nothing). The
  // libraries stay owned by the caller and loaded while this object lives.
  CTestLibraries(const platform::CLibrary& router, const platform::CLibrary& drda,
                 const platform::CLibrary& transfer, HWND owner);

  HWND Owner() const { return owner_; }

  std::uint16_t QuerySystems(std::uint16_t first, std::uint16_t* count, char (*names)[appc::kSystemNameSize]);
  std::uint16_t QueryUserId(const char* system, char* userId);

  std::uint16_t KtfEbcdicToAnsi(std::int32_t handle, char* destination, const char* source, std::uint16_t length);
  std::uint16_t KtfRequest(std::int16_t kind, const char* luAlias, const char* server, const char* userId,
                           const char* password, std::int16_t code, const char* text, std::uint16_t codePage,
                           std::uint16_t bufferLength, std::int32_t* handle);
  std::uint16_t KtfFetch(std::int32_t handle, std::int16_t code, char** record, std::uint16_t* length);

  std::uint16_t DrdaEbcdicToAnsi(std::int32_t handle, char* destination, const char* source, std::uint16_t length);
  std::uint16_t DrdaConnect(std::int32_t kind, const char* luAlias, const char* rdbName, const char* location,
                            const char* mode, const char* typdefnam, const char* collection, const char* package,
                            const char* userId, const char* password, std::int32_t* handle, std::uint16_t ccsid,
                            std::int32_t isolation, std::uint16_t queryBlockSize, std::int32_t allowUpdate);
  std::uint16_t DrdaDisconnect(std::int32_t handle);
  std::uint16_t DrdaPrepareSelect(std::int32_t handle, const char* sql, std::int16_t* section,
                                  std::int16_t* columnCount);
  std::uint16_t DrdaSelect(std::int32_t handle, std::int32_t section);
  std::uint16_t DrdaFetch(std::int32_t handle, std::int32_t section, char** row, std::uint16_t** columnEnds);
  std::uint16_t DrdaClose(std::int32_t handle, std::int32_t section, std::int32_t release);
  std::uint16_t DrdaErrorMsg(char* buffer, std::uint16_t* length);

 private:
  HWND owner_;
  appc::QuerySystemsProc querySystems_ = nullptr;
  decltype(&EHNAPPC_QueryUserId) queryUserId_ = nullptr;
  KtfEbcdicToAnsiProc ktfEbcdicToAnsi_ = nullptr;
  KtfRequestProc ktfRequest_ = nullptr;
  KtfFetchProc ktfFetch_ = nullptr;
  drdalib::EbcdicToAnsiProc drdaEbcdicToAnsi_ = nullptr;
  drdalib::ConnectProc drdaConnect_ = nullptr;
  drdalib::DisconnectProc drdaDisconnect_ = nullptr;
  drdalib::PrepareSelectProc drdaPrepareSelect_ = nullptr;
  drdalib::SelectProc drdaSelect_ = nullptr;
  drdalib::FetchProc drdaFetch_ = nullptr;
  drdalib::CloseProc drdaClose_ = nullptr;
  drdalib::ErrorMsgProc drdaErrorMsg_ = nullptr;
};

}  // namespace settings
