// Exports on a connection: connecting, options, information.
#include <cstring>
#include <string>

#include "common/TraceLibrary.h"
#include "driver/api/DriverApp.h"
#include "driver/api/ExportSupport.h"
#include "driver/api/GetInfo.h"
#include "driver/api/HandleRegistry.h"
#include "driver/api/TraceMasking.h"
#include "driver/base/ODBCException.h"

namespace {

// Makes no copy: the pointer is good only while s lives and is unchanged, so callers keep the
// masked string in a local variable until the trace call has returned.
const SQLCHAR* AsSql(const std::string& s) { return reinterpret_cast<const SQLCHAR*>(s.c_str()); }

// The connection-string functions: after success the data-source notice, then, under the
// connection's predicate, the in and out traces; every other end traced under the global one.
SQLRETURN RunConnectStringCall(int functionId, SQLHDBC hdbc, FunctionRef<SQLRETURN(CConnection&)> core,
                               FunctionRef<void()> traceIn, const SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
                               SQLSMALLINT* pcbConnStrOut) {
  // Links two lambdas: the core stores the connection here, and the notice reads its data source
  // name later. The notice therefore must not run unless the core has been entered.
  CConnection* connected = nullptr;
  return RunOnConnection(
      {
          .functionId = functionId,
          .scope = TraceScope::Global,
          .timing = TraceTiming::AfterConnect,
          .entryTrace = traceIn,
          .exitTrace =
              [&] {
                // The output is read no further than its buffer, and with its password masked.
                std::string out;
                // A null buffer or a size of zero or less leaves out empty. The size test also
                // keeps a negative number from becoming a huge std::size_t in the cast below.
                if (szConnStrOut != nullptr && cbConnStrOutMax > 0) {
                  const char* text = reinterpret_cast<const char*>(szConnStrOut);
                  // strnlen stops at the buffer's end even without a terminator: with a size of 10
                  // and no zero byte in the first 10, length is 10.
                  auto length = static_cast<SQLINTEGER>(::strnlen(text, static_cast<std::size_t>(cbConnStrOutMax)));
                  out = tracemask::MaskPasswords(szConnStrOut, length);
                }
                // A null output pointer is traced as null, so it can be told from an empty result.
                DriverConnectOutTrace(szConnStrOut ? AsSql(out) : nullptr, pcbConnStrOut);
              },
          .notices = [&] { DoMapHdbc2DSN(hdbc, connected->DataSourceName().c_str()); },
      },
      hdbc, [&](CConnection& connection) {
        // Stored before the core runs, because the name is wanted after a successful connect and
        // the core's own reference is gone by then.
        connected = &connection;
        return core(connection);
      });
}

}  // namespace

// Does its own wiring and does not use RunConnectStringCall, as it takes separate name, user and
// password arguments and has no output string to trace.
DV_EXPORT_C SQLRETURN SQL_API SQLConnect(SQLHDBC hdbc, SQLCHAR* szDSN, SQLSMALLINT cbDSN, SQLCHAR* szUID,
                                         SQLSMALLINT cbUID, SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
  CConnection* connected = nullptr;
  return RunOnConnection({
                             .functionId = SQL_API_SQLCONNECT,
                             .scope = TraceScope::Global,
                             .timing = TraceTiming::AfterConnect,
                             // The password goes to the trace library masked.
                             .entryTrace =
                                 [&] {
                                   // The masked copy is a local of the lambda, so it outlives the
                                   // trace call that reads it through AsSql.
                                   std::string masked = tracemask::MaskAll(szAuthStr, cbAuthStr);
                                   // A null password stays null in the trace; the length is passed
                                   // as the application gave it.
                                   ConnectTrace(hdbc, szDSN, cbDSN, szUID, cbUID, szAuthStr ? AsSql(masked) : nullptr,
                                                cbAuthStr);
                                 },
                             .notices = [&] { DoMapHdbc2DSN(hdbc, connected->DataSourceName().c_str()); },
                         },
                         hdbc, [&](CConnection& connection) {
                           connected = &connection;
                           // The core answers SQL_SUCCESS whenever Connect returns, so a failure
                           // has to leave Connect as an exception.
                           connection.Connect(szDSN, cbDSN, szUID, cbUID, szAuthStr, cbAuthStr);
                           return SQL_SUCCESS;
                         });
}

DV_EXPORT_C SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn,
                                               SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                                               SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                               SQLUSMALLINT fDriverCompletion) {
  // The trace receives the length of the masked text, since masking may change it. With
  // cbConnStrIn = SQL_NTS (-3) and a masked text of 20 characters it gets 20; with a null string
  // there is nothing to measure, and the original length goes through.
  auto traceIn = [&] {
    std::string masked = tracemask::MaskPasswords(szConnStrIn, cbConnStrIn);
    DriverConnectInTrace(hdbc, hwnd, szConnStrIn ? AsSql(masked) : nullptr,
                         szConnStrIn ? static_cast<SQLSMALLINT>(masked.size()) : cbConnStrIn, cbConnStrOutMax,
                         fDriverCompletion);
  };
  // The lambdas are locals of the export, so they stay alive while RunConnectStringCall uses them.
  auto core = [&](CConnection& connection) {
    // SQLDriverConnect always runs at once.
    TheApp().BeginAsyncCall(connection, SQL_API_SQLDRIVERCONNECT);
    // The return code is passed on and not replaced by SQL_SUCCESS, because a dialog that the user
    // cancels ends in SQL_NO_DATA_FOUND, which is neither success nor an error.
    return connection.DriverConnect(hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut,
                                    fDriverCompletion);
  };
  // The output arguments are given twice, to the core for writing and here for the exit trace, and
  // both have to name the same buffer and size.
  return RunConnectStringCall(SQL_API_SQLDRIVERCONNECT, hdbc, core, traceIn, szConnStrOut, cbConnStrOutMax,
                              pcbConnStrOut);
}

DV_EXPORT_C SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC hdbc, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                               SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
                                               SQLSMALLINT* pcbConnStrOut) {
  // Follows the masking and length rule of SQLDriverConnect's input trace, without a window handle
  // or completion code.
  auto traceIn = [&] {
    std::string masked = tracemask::MaskPasswords(szConnStrIn, cbConnStrIn);
    BrowseConnectInTrace(hdbc, szConnStrIn ? AsSql(masked) : nullptr,
                         szConnStrIn ? static_cast<SQLSMALLINT>(masked.size()) : cbConnStrIn, cbConnStrOutMax);
  };
  auto core = [&](CConnection& connection) {
    // Browsing goes in steps: SQL_NEED_DATA asks the application for more attributes and another
    // call, so the code has to reach it unchanged.
    return connection.BrowseConnect(szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut);
  };
  return RunConnectStringCall(SQL_API_SQLBROWSECONNECT, hdbc, core, traceIn, szConnStrOut, cbConnStrOutMax,
                              pcbConnStrOut);
}

// The notice takes back the handle-to-data-source mapping that the connect functions announce. It
// needs no more than the handle value, so nothing is read from the connection once it is
// disconnected.
DV_EXPORT_C SQLRETURN SQL_API SQLDisconnect(SQLHDBC hdbc) {
  return RunOnConnection(
      {
          .functionId = SQL_API_SQLDISCONNECT,
          .scope = TraceScope::Connection,
          .notices = [&] { UndoMapHdbc2DSN(hdbc); },
      },
      hdbc, [](CConnection& connection) {
        // Returning normally counts as success, so a refusal has to come out of Disconnect as an
        // exception.
        connection.Disconnect();
        return SQL_SUCCESS;
      });
}

// Output is traced after success through exitTrace. After a failure pvParam may hold nothing
// useful, so failureTrace gives the option number alone.
DV_EXPORT_C SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC hdbc, SQLUSMALLINT fOption, SQLPOINTER pvParam) {
  return RunOnConnection(
      {
          .functionId = SQL_API_SQLGETCONNECTOPTION,
          .scope = TraceScope::Global,
          .exitTrace =
              [&] {
                // Guards the read through pvParam below.
                if (pvParam == nullptr) return;
                // These three options return text, so the buffer's address itself is traced. The
                // others are read as a 32-bit number: for SQL_AUTOCOMMIT with the value 1 at
                // pvParam, the trace receives 1.
                if (fOption == SQL_OPT_TRACEFILE || fOption == SQL_TRANSLATE_DLL || fOption == SQL_CURRENT_QUALIFIER)
                  ConnectOptionTrace(fOption, reinterpret_cast<SQLULEN>(pvParam));
                else
                  ConnectOptionTrace(fOption, *static_cast<SQLUINTEGER*>(pvParam));
              },
          .failureTrace = [&] { GetConnectOptionTrace(fOption); },
      },
      hdbc, [&](CConnection& connection) {
        connection.GetConnectOption(fOption, pvParam);
        return SQL_SUCCESS;
      });
}

// vParam holds either a number or the address of a string, depending on fOption. It goes down as
// an integer, and whoever receives it has to use fOption to tell which it is.
DV_EXPORT_C SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC hdbc, SQLUSMALLINT fOption, SQLULEN vParam) {
  return RunOnConnection(
      {
          .functionId = SQL_API_SQLSETCONNECTOPTION,
          .scope = TraceScope::Global,
          .entryTrace = [&] { ConnectOptionTrace(fOption, vParam); },
      },
      hdbc, [&](CConnection& connection) {
        connection.SetConnectOption(fOption, vParam);
        return SQL_SUCCESS;
      });
}

// For SQL_API_ALL_FUNCTIONS pfExists points to an array and otherwise to a single flag, so the
// exit trace needs fFunction as well to know how much to read.
DV_EXPORT_C SQLRETURN SQL_API SQLGetFunctions(SQLHDBC hdbc, SQLUSMALLINT fFunction, SQLUSMALLINT* pfExists) {
  return RunOnConnection({
                             .functionId = SQL_API_SQLGETFUNCTIONS,
                             .scope = TraceScope::Connection,
                             .entryTrace = [&] { GetFunctionsInTrace(fFunction); },
                             .exitTrace = [&] { GetFunctionsOutTrace(fFunction, pfExists); },
                         },
                         hdbc, [&](CConnection& connection) {
                           // The work is done by a free function, which is given the connection as
                           // its first argument.
                           GetFunctions(connection, fFunction, pfExists);
                           return SQL_SUCCESS;
                         });
}

// The type of the value behind rgbInfoValue follows from fInfoType, which is why both traces carry
// it.
DV_EXPORT_C SQLRETURN SQL_API SQLGetInfo(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                                         SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) {
  return RunOnConnection({
                             .functionId = SQL_API_SQLGETINFO,
                             .scope = TraceScope::Connection,
                             .entryTrace = [&] { GetInfoInTrace(fInfoType, cbInfoValueMax); },
                             .exitTrace = [&] { GetInfoOutTrace(fInfoType, rgbInfoValue, pcbInfoValue); },
                         },
                         hdbc, [&](CConnection& connection) {
                           // The store belongs to the registry and not to the connection, so it is
                           // looked up anew in the call.
                           const CGetInfo* store = TheApp().GetRegistry()->GetInfoStore();
                           // Fail must not return here, as store is used directly afterwards.
                           if (store == nullptr)
                             connection.Fail(strings::kStateS1000, strings::kMsgGetInfoObjectMissing);
                           // The connection is passed along with the request;
                           // CEnvironment::Transact asks the same store with a null pointer,
                           // having no single connection to name.
                           return store->GetInfoValue(&connection, fInfoType, rgbInfoValue, cbInfoValueMax,
                                                      pcbInfoValue);
                         });
}

// Lengths are SQLINTEGER here, not SQLSMALLINT as for names, so a statement text may be longer
// than 32767 characters.
DV_EXPORT_C SQLRETURN SQL_API SQLNativeSql(SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR* szSqlStr,
                                           SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
  return RunOnConnection({
                             .functionId = SQL_API_SQLNATIVESQL,
                             .scope = TraceScope::Connection,
                             .entryTrace = [&] { NativeSqlInTrace(szSqlStrIn, cbSqlStrIn, cbSqlStrMax); },
                             .exitTrace = [&] { NativeSqlOutTrace(szSqlStr, pcbSqlStr); },
                         },
                         hdbc, [&](CConnection& connection) {
                           // The code is returned unchanged, so a warning about a cut-off text is
                           // not lost.
                           return connection.NativeSql(szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr);
                         });
}
