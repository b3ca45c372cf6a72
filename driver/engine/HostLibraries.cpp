/*
 * Loads the DRDA, transfer and router libraries by name and forwards calls to them through tables
 * of entry points. A load fills a library object and then its table; each wrapper tests its own
 * entry and answers a fixed code when it is missing, so callers get a result instead of a jump
 * through a null pointer. Only the transfer request loads its library by itself; the DRDA and
 * router wrappers rely on an earlier call of their load method. DRDA results are widened with
 * their sign, transfer and router results stay unsigned 16-bit values.
 */
#include "driver/engine/HostLibraries.h"

#include <string>

#include "common/Names.h"
#include "driver/engine/DriverMessageBox.h"
#include "driver/engine/NameParts.h"

namespace {

// The message text has the same form for each library, so the caption also tells the user which of
// them failed to load.
constexpr std::string_view kDrdaLibraryCaption = "DRDA LIBRARY Error!";
constexpr std::string_view kTransferLibraryCaption = "XFER LIBRARY Error!";
constexpr std::string_view kRouterLibraryCaption = "ROUTER LIBRARY Error!";

// An address inside the driver, whose directory is searched first.
void DriverAnchor() {}

// A 16-bit result as the wrappers hand it on.
std::int32_t SignExtended(std::uint16_t rc) { return static_cast<std::int16_t>(rc); }

}  // namespace

// Renumbers a router kind into the provider kind that the transfer library is called with. Kinds 1
// and 2 both become 1, so the mapping cannot be reversed; 3 and 4 change places. An unknown kind
// becomes 0, which is still passed on and not refused here.
std::uint16_t ProviderKindFor(std::uint16_t routerKind) {
  switch (routerKind) {
    case 0: return 2;
    case 1:
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    default: return 0;
  }
}

// A failed load is reported to the user here and returned as an empty library, not thrown. Callers
// must therefore test the library or the entry point before they use it.
platform::CLibrary LoadHostLibrary(std::string_view windowsName, std::string_view caption) {
  platform::CLibrary library = platform::CLibrary::Load(windowsName, reinterpret_cast<const void*>(&DriverAnchor));
  if (!library) {
    std::string text = "Tried unsuccessfully to load " + std::string(windowsName);
    ShowDriverMessageBox(nullptr, text, caption, 0);
  }
  return library;
}

// ---- Loading and freeing -----------------------------------------------------------------

void CHostLibraries::LoadDrdaLibrary() {
  // Repeated calls cost nothing once the library is loaded. After a failure the member is still
  // empty, so the next call tries again and shows the message again.
  if (drdaLibrary_) return;
  drdaLibrary_ = LoadHostLibrary(names::kDrdaLibrary, kDrdaLibraryCaption);
  drda_ = hostlib::BindDrdaEntryPoints(drdaLibrary_);
}

void CHostLibraries::LoadTransferLibrary() {
  if (transferLibrary_) return;
  transferLibrary_ = LoadHostLibrary(names::kTransferLibrary, kTransferLibraryCaption);
  transfer_ = hostlib::BindTransferEntryPoints(transferLibrary_);
}

void CHostLibraries::LoadRouterLibrary() {
  if (routerLibrary_) return;
  routerLibrary_ = LoadHostLibrary(names::kRouterLibrary, kRouterLibraryCaption);
  router_ = hostlib::BindRouterEntryPoints(routerLibrary_);
}

void CHostLibraries::FreeTransferLibrary() {
  // The table is cleared before the library is unloaded, so no entry is left pointing into code
  // that is gone. Later calls then find a null entry. The other two free methods keep the same
  // order.
  transfer_ = {};
  transferLibrary_.Free();
}

void CHostLibraries::FreeDrdaLibrary() {
  drda_ = {};
  drdaLibrary_.Free();
}

void CHostLibraries::FreeRouterLibrary() {
  router_ = {};
  routerLibrary_.Free();
}

void CHostLibraries::FreeAll() {
  FreeTransferLibrary();
  FreeDrdaLibrary();
  FreeRouterLibrary();
}

// ---- DRDA --------------------------------------------------------------------------------

std::int32_t CHostLibraries::DrdaConnect(std::int32_t providerKind, const char* luAlias, const char* rdbName,
                                         const char* location, const char* mode, const char* typdefnam,
                                         const char* collection, const char* package, const char* userId,
                                         const char* password, std::int32_t* handle, std::uint16_t ccsid,
                                         std::int32_t isolation, std::uint16_t queryBlockSize,
                                         std::int32_t allowUpdate) {
  if (!drda_.connect) return kNotAvailable;
  // A null collection is turned into an empty string first, because a C++ string must not be built
  // from a null pointer. The result is held in a local so that the pointer from c_str() stays
  // valid for the whole call below.
  std::string leading = DrdaCollectionName(collection ? collection : "");
  return SignExtended(drda_.connect(providerKind, luAlias, rdbName, location, mode, typdefnam, leading.c_str(), package,
                                    userId, password, handle, ccsid, isolation, queryBlockSize, allowUpdate));
}

std::int32_t CHostLibraries::DrdaDisconnect(std::int32_t handle) {
  // The pattern of the DRDA wrappers: a bound entry is called and its 16-bit result sign-extended,
  // so 511 stays 511 and 0xFFFF becomes -1. Without the entry nothing is called and output
  // arguments keep what the caller put in them.
  return drda_.disconnect ? SignExtended(drda_.disconnect(handle)) : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaPrepareSelect(std::int32_t handle, const char* sql, std::int16_t* section,
                                               std::int16_t* columnCount) {
  return drda_.prepareSelect ? SignExtended(drda_.prepareSelect(handle, sql, section, columnCount)) : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaPrepareExecute(std::int32_t handle, const char* sql, std::int16_t* section) {
  return drda_.prepareExecute ? SignExtended(drda_.prepareExecute(handle, sql, section)) : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaSelect(std::int32_t handle, std::int32_t section) {
  return drda_.select ? SignExtended(drda_.select(handle, section)) : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaSelectWithParams(std::int32_t handle, std::int32_t section, ParameterEntry* parameters,
                                                  std::int32_t count) {
  // The count must match the entries in the array; neither is checked here.
  return drda_.selectWithParams ? SignExtended(drda_.selectWithParams(handle, section, parameters, count))
                                : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaExecute(std::int32_t handle, std::int32_t section, std::int32_t autocommit,
                                         std::int32_t* rowCount) {
  return drda_.execute ? SignExtended(drda_.execute(handle, section, autocommit, rowCount)) : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaExecuteWithParams(std::int32_t handle, std::int32_t section, std::int32_t autocommit,
                                                   std::int32_t* rowCount, ParameterEntry* parameters,
                                                   std::int32_t count) {
  return drda_.executeWithParams
             ? SignExtended(drda_.executeWithParams(handle, section, autocommit, rowCount, parameters, count))
             : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaExecDirect(std::int32_t handle, const char* sql, std::int32_t autocommit,
                                            std::int32_t* rowCount) {
  return drda_.execDirect ? SignExtended(drda_.execDirect(handle, sql, autocommit, rowCount)) : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaFetch(std::int32_t handle, std::int32_t section, char** row,
                                       std::uint16_t** columnEnds) {
  return drda_.fetch ? SignExtended(drda_.fetch(handle, section, row, columnEnds)) : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaDescribeColumn(std::int32_t handle, std::int32_t section, std::int32_t column,
                                                ColumnDescription* description) {
  return drda_.describeColumn ? SignExtended(drda_.describeColumn(handle, section, column, description))
                              : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaClose(std::int32_t handle, std::int32_t section, std::int32_t release) {
  // Release is handed on unchanged: 0 closes the cursor and keeps the prepared section, as the
  // engine's CloseCursor asks for, and a non-zero value gives the section back.
  return drda_.close ? SignExtended(drda_.close(handle, section, release)) : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaCommit(std::int32_t handle) {
  return drda_.commit ? SignExtended(drda_.commit(handle)) : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaRollback(std::int32_t handle) {
  return drda_.rollback ? SignExtended(drda_.rollback(handle)) : kNotAvailable;
}

std::int32_t CHostLibraries::DrdaOSVersion(const char* location, std::int16_t* level) {
  // Unlike the other DRDA wrappers this one answers -1 when the entry is missing, not
  // kNotAvailable, and the level is not written.
  return drda_.osVersion ? SignExtended(drda_.osVersion(location, level)) : -1;
}

void CHostLibraries::DrdaEbcdicToAnsi(std::int32_t handle, char* destination, const char* source,
                                      std::uint16_t length) {
  // There is no result to report a missing entry with: the destination is then left untouched, so
  // the caller cannot take it as filled.
  if (drda_.ebcdicToAnsi) drda_.ebcdicToAnsi(handle, destination, source, length);
}

void CHostLibraries::DrdaErrorMsg(char* buffer, std::uint16_t* length) {
  // Without the entry both buffer and length keep their values, so they need a defined content
  // before the call.
  if (drda_.errorMsg) drda_.errorMsg(buffer, length);
}

// ---- Transfer ----------------------------------------------------------------------------

std::uint16_t CHostLibraries::KtfRequest(std::uint16_t routerKind, const char* luAlias, const char* server,
                                         const char* userId, const char* password, std::uint16_t requestCode,
                                         const char* text, std::uint16_t codePage, std::uint16_t bufferLength,
                                         std::int32_t* handle) {
  if (!transferLibrary_) {
    // Ending a session that never began needs no library.
    if (requestCode == xferlib::kEnd) return 0;
    // Loading on demand happens here because a request is what starts transfer work; a fetch needs
    // a handle that a request has delivered.
    LoadTransferLibrary();
  }
  // Tested again after the load, which may have failed, and also for a library that loaded without
  // this entry point.
  if (!transferLibrary_ || !transfer_.request) return kTransferNotAvailable;
  return transfer_.request(ProviderKindFor(routerKind), luAlias, server, userId, password, requestCode, text, codePage,
                           bufferLength, handle);
}

std::uint16_t CHostLibraries::KtfFetch(std::int32_t handle, std::uint16_t fetchCode, char** record,
                                       std::uint16_t** lengths) {
  // The result is not sign-extended: 0xFFFF stays 65535 here, where a DRDA wrapper would give -1.
  // Compare it with unsigned codes.
  return transfer_.fetch ? transfer_.fetch(handle, fetchCode, record, lengths) : kTransferNotAvailable;
}

void CHostLibraries::KtfEbcdicToAnsi(std::int32_t handle, char* destination, const char* source, std::uint16_t length) {
  if (transfer_.ebcdicToAnsi) transfer_.ebcdicToAnsi(handle, destination, source, length);
}

// ---- Router ------------------------------------------------------------------------------

std::uint16_t CHostLibraries::RouterQuerySystems(std::uint16_t first, std::uint16_t* count,
                                                 char (*names)[appc::kSystemNameSize]) {
  // Names points to rows of kSystemNameSize characters each. When the entry is missing neither the
  // count nor the rows are written, so the result must be looked at before them.
  return router_.querySystems ? router_.querySystems(first, count, names) : kRouterNotAvailable;
}
