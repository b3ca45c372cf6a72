// Every output the driver writes into the application's buffers, with lengths and texts from
// the input: SQLGetInfo answers, cursor names, text connection options and SQLNativeSql's
// copy. Buffers are exactly as long as the application says, so a write past them is caught.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/Environment.h"
#include "driver/api/GetInfo.h"
#include "driver/api/HandleRegistry.h"
#include "driver/base/ODBCException.h"
#include "driver/api/Statement.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint16_t U16() {
    std::uint16_t v = 0;
    for (int i = 0; i < 2 && size > 0; ++i, ++data, --size) v = static_cast<std::uint16_t>(v << 8 | *data);
    return v;
  }
  std::string Rest() { return std::string(reinterpret_cast<const char*>(data), size); }
};

template <class F>
void Quietly(F&& f) {
  try {
    f();
  } catch (const CODBCException&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  SQLUSMALLINT infoType = in.U16();
  auto cbMax = static_cast<SQLSMALLINT>(in.U16());
  SQLUSMALLINT flags = in.U16();
  std::string text = in.Rest();

  CHandleRegistry& registry = *TheApp().GetRegistry();
  SQLHENV henv = nullptr;
  registry.AllocEnv(&henv);
  auto& environment = *static_cast<CEnvironment*>(henv);
  SQLHDBC hdbc = nullptr;
  environment.AllocConnect(&hdbc);
  auto& connection = *static_cast<CConnection*>(hdbc);
  connection.SetConnected(true);

  // SQLGetInfo: texts fit the declared length; numbers are written whole (4 bytes of room).
  std::size_t room = cbMax > 0 ? static_cast<std::size_t>(cbMax) : 0;
  std::vector<char> info(std::max<std::size_t>(room, 4));
  SQLSMALLINT length = 0;
  Quietly([&] {
    registry.GetInfoStore()->GetInfoValue(&connection, infoType, (flags & 1) ? nullptr : info.data(), cbMax,
                                          (flags & 2) ? nullptr : &length);
  });

  // Cursor names set from the input and read back into a buffer of the declared length.
  SQLHSTMT hstmt = nullptr;
  connection.AllocStatement(&hstmt);
  auto& statement = *static_cast<CStatement*>(hstmt);
  std::string name = text.substr(0, 40);
  Quietly([&] {
    statement.SetCursorName(reinterpret_cast<const SQLCHAR*>(name.data()), static_cast<SQLSMALLINT>(name.size()));
  });
  statement.MakeDefaultCursorName();
  std::vector<SQLCHAR> cursor(room);
  Quietly([&] { statement.GetCursorName(room ? cursor.data() : nullptr, cbMax, &length); });

  // Text options: set from a NUL-terminated copy of the input, read into the 256 bytes an
  // application gives them.
  std::string option = text;
  Quietly([&] { connection.SetConnectOption(SQL_OPT_TRACEFILE, reinterpret_cast<SQLULEN>(option.c_str())); });
  std::vector<char> optionOut(256);
  Quietly([&] { connection.GetConnectOption(SQL_OPT_TRACEFILE, optionOut.data()); });
  Quietly([&] { connection.GetConnectOption(SQL_CURRENT_QUALIFIER, optionOut.data()); });

  // SQLNativeSql: the input translated, its translation copied into the caller's buffer.
  std::vector<SQLCHAR> native(room);
  SQLINTEGER nativeLength = 0;
  Quietly([&] {
    connection.NativeSql(reinterpret_cast<const SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()),
                         room ? native.data() : nullptr, cbMax, &nativeLength);
  });

  connection.SetConnected(false);
  environment.FreeConnect(hdbc);
  registry.FreeEnv(henv);
  return 0;
}
