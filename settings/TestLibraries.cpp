/*
 * Forwards each call to a function pointer looked up once in the constructor, or answers the
 * library's fixed code if that pointer is null. Each pointer is checked separately, so one missing
 * entry point fails only its own call. No state changes after construction: handles and sections
 * belong to the caller, who passes them from the opening call to the later ones. The order of
 * calls, such as connect before prepare, is the caller's to keep.
 */
#include "settings/TestLibraries.h"

namespace settings {

// The parameters run router, DRDA, transfer, while the members are initialized as router,
// transfer, DRDA. All three have the same type, so swapped arguments would compile and leave entry
// points unbound.
CTestLibraries::CTestLibraries(const platform::CLibrary& router, const platform::CLibrary& drda,
                               const platform::CLibrary& transfer, HWND owner)
    : owner_(owner),
      router_(hostlib::BindRouterEntryPoints(router)),
      transfer_(hostlib::BindTransferEntryPoints(transfer)),
      drda_(hostlib::BindDrdaEntryPoints(drda)) {}

std::uint16_t CTestLibraries::QuerySystems(std::uint16_t first, std::uint16_t* count,
                                           char (*names)[appc::kSystemNameSize]) {
  // If the entry point is missing, count and names are left as the caller set them.
  return router_.querySystems ? router_.querySystems(first, count, names) : kRouterNotAvailable;
}

std::uint16_t CTestLibraries::QueryUserId(const char* system, char* userId) {
  // The owner window is added here, so callers do not pass it.
  return router_.queryUserId ? router_.queryUserId(owner_, system, userId) : kRouterNotAvailable;
}

std::uint16_t CTestLibraries::KtfEbcdicToAnsi(std::int32_t handle, char* destination, const char* source,
                                              std::uint16_t length) {
  // Hands back the library's own result, unlike DrdaEbcdicToAnsi, whose 0 is set by the wrapper.
  return transfer_.ebcdicToAnsi ? transfer_.ebcdicToAnsi(handle, destination, source, length) : kTransferNotAvailable;
}

std::uint16_t CTestLibraries::KtfRequest(std::uint16_t kind, const char* luAlias, const char* server,
                                         const char* userId, const char* password, std::uint16_t code, const char* text,
                                         std::uint16_t codePage, std::uint16_t bufferLength, std::int32_t* handle) {
  // Serves both opening and ending a request, told apart by code. If the entry point is missing,
  // handle is not written and keeps the caller's value.
  return transfer_.request
             ? transfer_.request(kind, luAlias, server, userId, password, code, text, codePage, bufferLength, handle)
             : kTransferNotAvailable;
}

std::uint16_t CTestLibraries::KtfFetch(std::int32_t handle, std::uint16_t code, char** record,
                                       std::uint16_t** lengths) {
  // The end of the records also arrives as a nonzero code and is passed on as it is, so the caller
  // must tell it from a failure.
  return transfer_.fetch ? transfer_.fetch(handle, code, record, lengths) : kTransferNotAvailable;
}

std::uint16_t CTestLibraries::DrdaEbcdicToAnsi(std::int32_t handle, char* destination, const char* source,
                                               std::uint16_t length) {
  // A result of 0 says only that the conversion was called, not how it went.
  if (!drda_.ebcdicToAnsi) return kDrdaNotAvailable;
  drda_.ebcdicToAnsi(handle, destination, source, length);
  return 0;
}

std::uint16_t CTestLibraries::DrdaConnect(std::int32_t kind, const char* luAlias, const char* rdbName,
                                          const char* location, const char* mode, const char* typdefnam,
                                          const char* collection, const char* package, const char* userId,
                                          const char* password, std::int32_t* handle, std::uint16_t ccsid,
                                          std::int32_t isolation, std::uint16_t queryBlockSize,
                                          std::int32_t allowUpdate) {
  // A missing entry point gives 0xFFFF, which a caller testing for nonzero handles like any failed
  // connect; handle stays unwritten.
  return drda_.connect ? drda_.connect(kind, luAlias, rdbName, location, mode, typdefnam, collection, package, userId,
                                       password, handle, ccsid, isolation, queryBlockSize, allowUpdate)
                       : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaDisconnect(std::int32_t handle) {
  return drda_.disconnect ? drda_.disconnect(handle) : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaPrepareSelect(std::int32_t handle, const char* sql, std::int16_t* section,
                                                std::int16_t* columnCount) {
  // When the entry point is missing, section keeps its old value. A caller that starts it at 0, as
  // RunDrdaTest does, can thus see that there is nothing to close.
  return drda_.prepareSelect ? drda_.prepareSelect(handle, sql, section, columnCount) : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaSelect(std::int32_t handle, std::int32_t section) {
  return drda_.select ? drda_.select(handle, section) : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaFetch(std::int32_t handle, std::int32_t section, char** row,
                                        std::uint16_t** columnEnds) {
  // The library's end-of-data code passes through unchanged, and RunDrdaTest turns it into
  // success.
  return drda_.fetch ? drda_.fetch(handle, section, row, columnEnds) : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaClose(std::int32_t handle, std::int32_t section, std::int32_t release) {
  return drda_.close ? drda_.close(handle, section, release) : kDrdaNotAvailable;
}

std::uint16_t CTestLibraries::DrdaErrorMsg(char* buffer, std::uint16_t* length) {
  // Without the entry point, buffer and length stay untouched, so the caller should have put a
  // valid text in the buffer beforehand. The caller sets length to the buffer's size before each
  // call.
  if (!drda_.errorMsg) return kDrdaNotAvailable;
  drda_.errorMsg(buffer, length);
  return 0;
}

}  // namespace settings
