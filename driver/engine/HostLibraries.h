// The host libraries that the engine loads by name on first use and frees when the driver
// unloads: the DRDA client library, the file-transfer library and the APPC router library, each
// with its entry points bound by name (common/HostLibraryBindings.h). The engine calls them
// through the thin wrappers here, which answer "not available" when a library or an entry point
// is missing instead of calling. The remote-SQL interface is never loaded: its operations
// answer 20.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/HostLibraryBindings.h"
#include "platform/Library.h"

// The ProviderKind that a data source's router kind selects: 0 → 2, 1 → 1, 2 → 1, 3 → 4,
// 4 → 3, any other → 0.
std::uint16_t ProviderKindFor(std::uint16_t routerKind);

class CHostLibraries {
 public:
  // What a DRDA or transfer call answers when its library or entry point is not there (0xFFFF;
  // -1 once sign-extended).
  static constexpr std::int32_t kNotAvailable = -1;
  static constexpr std::uint16_t kTransferNotAvailable = 0xFFFF;
  static constexpr std::uint16_t kRouterNotAvailable = 7;
  static constexpr std::uint16_t kRemoteSqlNotAvailable = 20;

  CHostLibraries() = default;
  CHostLibraries(const CHostLibraries&) = delete;
  CHostLibraries& operator=(const CHostLibraries&) = delete;

  // Loaders: nothing when the library is loaded; a failure shows "Tried unsuccessfully to
  // load <file>" and leaves the library unloaded, so that the next use tries again.
  void LoadDrdaLibrary();
  void LoadTransferLibrary();
  void LoadRouterLibrary();
  bool IsDrdaLibraryLoaded() const { return static_cast<bool>(drdaLibrary_); }
  bool IsTransferLibraryLoaded() const { return static_cast<bool>(transferLibrary_); }
  bool IsRouterLibraryLoaded() const { return static_cast<bool>(routerLibrary_); }

  // Releasers (the driver's shut-down).
  void FreeTransferLibrary();
  void FreeDrdaLibrary();
  void FreeRouterLibrary();
  void FreeAll();

  // DRDA wrappers: the entry point's 16-bit result sign-extended, kNotAvailable without it.
  // DrdaConnect hands DRDA_Connect the leading part of the collection (DrdaCollectionName).
  std::int32_t DrdaConnect(std::int32_t providerKind, const char* luAlias, const char* rdbName, const char* location,
                           const char* mode, const char* typdefnam, const char* collection, const char* package,
                           const char* userId, const char* password, std::int32_t* handle, std::uint16_t ccsid,
                           std::int32_t isolation, std::uint16_t queryBlockSize, std::int32_t allowUpdate);
  std::int32_t DrdaDisconnect(std::int32_t handle);
  std::int32_t DrdaPrepareSelect(std::int32_t handle, const char* sql, std::int16_t* section,
                                 std::int16_t* columnCount);
  std::int32_t DrdaPrepareExecute(std::int32_t handle, const char* sql, std::int16_t* section);
  std::int32_t DrdaSelect(std::int32_t handle, std::int32_t section);
  std::int32_t DrdaSelectWithParams(std::int32_t handle, std::int32_t section, ParameterEntry* parameters,
                                    std::int32_t count);
  std::int32_t DrdaExecute(std::int32_t handle, std::int32_t section, std::int32_t autocommit, std::int32_t* rowCount);
  std::int32_t DrdaExecuteWithParams(std::int32_t handle, std::int32_t section, std::int32_t autocommit,
                                     std::int32_t* rowCount, ParameterEntry* parameters, std::int32_t count);
  std::int32_t DrdaExecDirect(std::int32_t handle, const char* sql, std::int32_t autocommit, std::int32_t* rowCount);
  std::int32_t DrdaFetch(std::int32_t handle, std::int32_t section, char** row, std::uint16_t** columnEnds);
  std::int32_t DrdaDescribeColumn(std::int32_t handle, std::int32_t section, std::int32_t column,
                                  ColumnDescription* description);
  std::int32_t DrdaClose(std::int32_t handle, std::int32_t section, std::int32_t release);
  std::int32_t DrdaCommit(std::int32_t handle);
  std::int32_t DrdaRollback(std::int32_t handle);
  // -1 without the entry point.
  std::int32_t DrdaOSVersion(const char* location, std::int16_t* level);
  // Without the entry point these do nothing and leave their outputs as they were.
  void DrdaEbcdicToAnsi(std::int32_t handle, char* destination, const char* source, std::uint16_t length);
  void DrdaErrorMsg(char* buffer, std::uint16_t* length);

  // Transfer wrappers. KtfRequest loads the library on first use, except for an end request
  // (code 5) while it was never loaded, which answers 0; it hands the library the ProviderKind
  // of the router kind. KtfFetch and KtfEbcdicToAnsi never load it.
  std::uint16_t KtfRequest(std::uint16_t routerKind, const char* luAlias, const char* server, const char* userId,
                           const char* password, std::uint16_t requestCode, const char* text, std::uint16_t codePage,
                           std::uint16_t bufferLength, std::int32_t* handle);
  std::uint16_t KtfFetch(std::int32_t handle, std::uint16_t fetchCode, char** record, std::uint16_t** lengths);
  void KtfEbcdicToAnsi(std::int32_t handle, char* destination, const char* source, std::uint16_t length);

  // Router wrapper: EHNAPPC_QuerySystems, or 7 without it. Names are 10 bytes, NUL-padded.
  std::uint16_t RouterQuerySystems(std::uint16_t first, std::uint16_t* count, char (*names)[appc::kSystemNameSize]);

  // The remote-SQL interface: no library is ever loaded; each operation answers 20.
  static std::uint16_t RemoteSqlStartSec() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlEnd() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlSelect() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlSelectPm() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlSelectVal() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlAttr() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlClose() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlSqlca() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlRtvMsg() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlExec() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlOptions() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlFreePm() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlError() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlExecSt() { return kRemoteSqlNotAvailable; }
  static std::uint16_t RemoteSqlFetch() { return kRemoteSqlNotAvailable; }

 private:
  platform::CLibrary drdaLibrary_;
  hostlib::DrdaEntryPoints drda_;
  platform::CLibrary transferLibrary_;
  hostlib::TransferEntryPoints transfer_;
  platform::CLibrary routerLibrary_;
  hostlib::RouterEntryPoints router_;
};

// Loads a library by its Windows name from the driver's directory (or $DVODBC_LIBDIR); on
// failure shows "Tried unsuccessfully to load <name>" under the given caption, no owner.
platform::CLibrary LoadHostLibrary(std::string_view windowsName, std::string_view caption);
