// The host libraries of one connection test, bound by name (common/HostLibraryBindings.h): the
// router's EHNAPPC_ entry points, the transfer library's KTF_ entry points and the DRDA library's
// DRDA_ entry points. Every entry point has a guarded wrapper that passes its arguments on
// unchanged and answers a fixed "not available" code when the library or the entry point is
// missing: 7 for the router, 0x9999 for the transfer library, 0xFFFF for the DRDA library.
#pragma once

#include <cstdint>

#include "common/HostLibraryBindings.h"
#include "platform/Library.h"
#include "platform/WinTypes.h"

namespace settings {

inline constexpr std::uint16_t kRouterNotAvailable = 7;
inline constexpr std::uint16_t kTransferNotAvailable = 0x9999;
inline constexpr std::uint16_t kDrdaNotAvailable = 0xFFFF;

class CTestLibraries {
 public:
  // Binds the entry points of the libraries that are loaded (one that is not binds nothing). The
  // libraries stay owned by the caller and loaded while this object lives.
  CTestLibraries(const platform::CLibrary& router, const platform::CLibrary& drda, const platform::CLibrary& transfer,
                 HWND owner);

  HWND Owner() const { return owner_; }

  std::uint16_t QuerySystems(std::uint16_t first, std::uint16_t* count, char (*names)[appc::kSystemNameSize]);
  std::uint16_t QueryUserId(const char* system, char* userId);

  std::uint16_t KtfEbcdicToAnsi(std::int32_t handle, char* destination, const char* source, std::uint16_t length);
  std::uint16_t KtfRequest(std::uint16_t kind, const char* luAlias, const char* server, const char* userId,
                           const char* password, std::uint16_t code, const char* text, std::uint16_t codePage,
                           std::uint16_t bufferLength, std::int32_t* handle);
  // lengths receives the request's array of lengths (common/TransferLibrary.h).
  std::uint16_t KtfFetch(std::int32_t handle, std::uint16_t code, char** record, std::uint16_t** lengths);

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
  hostlib::RouterEntryPoints router_;
  hostlib::TransferEntryPoints transfer_;
  hostlib::DrdaEntryPoints drda_;
};

}  // namespace settings
