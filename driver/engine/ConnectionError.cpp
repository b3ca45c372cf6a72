/*
 * Turns a failed connect into a report the user can read. ShowConnectionError picks one of three
 * wordings by two data source keys, takes the message from the posted diagnostic, a fixed table or
 * the DRDA library, and puts it under a common head. Two of the wordings also re-post the
 * diagnostic, and the box itself needs an owner window.
 */
#include "driver/engine/ConnectionError.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/Names.h"
#include "driver/base/StringTable.h"
#include "driver/engine/DataSourceKeys.h"
#include "driver/engine/DriverMessageBox.h"
#include "driver/engine/HandleViews.h"
#include "driver/engine/HostLibraries.h"
#include "ui/WinUser.h"

namespace {

constexpr std::string_view kCaption = "Driver Connection Error!";
constexpr std::size_t kErrorTextSize = 100;

// The box's head: "<library>\r\n\nNative Error Number: <n>\r\n\nError Message:\r\n". The number
// is the native error as the 32-bit unsigned value it is shown as.
std::string BoxHead(const char* library, SQLINTEGER native) {
  // A native error of -1 is shown as 4294967295.
  char head[256];
  std::snprintf(head, sizeof head, "%s\r\n\nNative Error Number: %lu\r\n\nError Message:\r\n", library,
                static_cast<unsigned long>(static_cast<std::uint32_t>(native)));
  return head;
}

// A number outside the table gives an empty text, so the box then ends after its "Error Message:"
// head.
std::string RemoteSqlText(SQLINTEGER native) {
  int id = 0;
  switch (native) {
    case 6: id = strings::kRemoteSqlInvalidConnect; break;
    case 32: id = strings::kRemoteSqlAppcError; break;
    case 64: id = strings::kRemoteSqlPasswordWithoutUser; break;
    case 65: id = strings::kRemoteSqlUserIdTooLong; break;
    case 66: id = strings::kRemoteSqlPasswordTooLong; break;
    case 67: id = strings::kRemoteSqlRejected; break;
    case 68: id = strings::kRemoteSqlInvalidCharacters; break;
    default: return {};
  }
  return std::string(strings::Load(id));
}

// The text of the DRDA library's last failure, as far as 100 bytes hold it.
std::string DrdaErrorText(CHostLibraries& libraries) {
  // Zeroed before the call and terminated after it, so the result is a C string of at most 99
  // characters, and an empty one if the library writes nothing.
  char buffer[kErrorTextSize] = {};
  std::uint16_t length = kErrorTextSize;
  libraries.DrdaErrorMsg(buffer, &length);
  buffer[kErrorTextSize - 1] = '\0';
  return buffer;
}

}  // namespace

void ShowConnectionError(HWND owner, CConnectionView& c, CHostLibraries& libraries) {
  const std::string& dsn = c.DataSourceName();
  int queryType = ReadDataSourceInteger(dsn, names::kKeySelectQueryType, 0, names::kOdbcIni);
  int readOnly = ReadDataSourceInteger(dsn, names::kKeyReadOnly, 0, names::kOdbcIni);
  SQLINTEGER native = c.PostedNative();
  const std::string state(strings::Load(strings::kState08004));

  std::string box;
  // Type 2 without ReadOnly falls to the last branch, as does a missing query type, which reads as
  // 0.
  if (queryType == 2 && readOnly != 0) {
    // Fetched before PostErrorText posts the longer wording; the box shows the message without
    // that prefix.
    std::string message = c.PostedMessage();
    c.PostErrorText(state, native, "Qel Software Transfer - Error Message: " + message);
    box = BoxHead("Qel Software Transfer ", native) + message;
  } else if (queryType == 3) {
    // The remote-SQL wording leaves the connection's diagnostic as it is.
    box = BoxHead("PC Support/400 Remote SQL Library", native) + RemoteSqlText(native);
  } else {
    std::string message = DrdaErrorText(libraries);
    c.PostErrorText(state, native, "Qel Software DRDA Library - Error Message: " + message);
    box = BoxHead("Qel Software DRDA Library", native) + message;
  }
  if (owner != nullptr) ShowDriverMessageBox(owner, box, kCaption, MB_ICONEXCLAMATION);
}
