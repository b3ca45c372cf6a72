// Exports on a connection: connecting, options, information.
#include <cstring>
#include <string>

#include "common/TraceLibrary.h"
#include "driver/api/DriverApp.h"
#include "driver/api/ExportSupport.h"
#include "driver/api/GetInfo.h"
#include "driver/api/ODBCException.h"
#include "driver/api/StringTable.h"
#include "driver/api/TraceMasking.h"

namespace {

const SQLCHAR* AsSql(const std::string& s) { return reinterpret_cast<const SQLCHAR*>(s.c_str()); }

}  // namespace

DVODBC_EXPORT SQLRETURN SQL_API SQLConnect(SQLHDBC hdbc, SQLCHAR* szDSN, SQLSMALLINT cbDSN, SQLCHAR* szUID,
                                           SQLSMALLINT cbUID, SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
  // The password goes to the trace library masked.
  auto trace = [&] {
    std::string masked = tracemask::MaskAll(szAuthStr, cbAuthStr);
    ConnectTrace(hdbc, szDSN, cbDSN, szUID, cbUID, szAuthStr ? AsSql(masked) : nullptr, cbAuthStr);
  };
  return RunOnConnection(SQL_API_SQLCONNECT, hdbc, TraceScope::Global, {
      .core = [&] {
        Dbc(hdbc).Connect(szDSN, cbDSN, szUID, cbUID, szAuthStr, cbAuthStr);
        return SQL_SUCCESS;
      },
      .traceAtEntry = false,
      .onSuccess = [&](bool) {
        DoMapHdbc2DSN(hdbc, Dbc(hdbc).DataSourceName().c_str());
        if (IsTraceOn(SQL_API_SQLCONNECT, hdbc, kTraceHandleConnection)) {
          trace();
          FunctionReturn(SQL_SUCCESS);
        }
      },
      .onFailure = [&](bool traced, SQLRETURN code) {
        if (!traced) return;
        trace();
        FunctionReturn(code);
      },
  });
}

namespace {

// The connection-string functions: after success the data-source notice, then, under the
// connection's predicate, the in and out traces; every other end traced under the global one.
SQLRETURN RunConnectStringCall(int functionId, SQLHDBC hdbc, FunctionRef<SQLRETURN()> core,
                               FunctionRef<void()> traceIn, const SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
                               SQLSMALLINT* pcbConnStrOut) {
  return RunOnConnection(functionId, hdbc, TraceScope::Global, {
      .core = core,
      .traceAtEntry = false,
      .onSuccess = [&](bool) {
        DoMapHdbc2DSN(hdbc, Dbc(hdbc).DataSourceName().c_str());
        if (IsTraceOn(functionId, hdbc, kTraceHandleConnection)) {
          traceIn();
          // The output is read no further than its buffer, and with its password masked.
          std::string out;
          if (szConnStrOut != nullptr && cbConnStrOutMax > 0) {
            const char* text = reinterpret_cast<const char*>(szConnStrOut);
            auto length = static_cast<SQLINTEGER>(::strnlen(text, static_cast<std::size_t>(cbConnStrOutMax)));
            out = tracemask::MaskPasswords(szConnStrOut, length);
          }
          DriverConnectOutTrace(szConnStrOut ? AsSql(out) : nullptr, pcbConnStrOut);
          FunctionReturn(SQL_SUCCESS);
        }
      },
      .onFailure = [&](bool traced, SQLRETURN code) {
        if (!traced) return;
        traceIn();
        FunctionReturn(code);
      },
  });
}

}  // namespace

DVODBC_EXPORT SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn,
                                                 SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                                                 SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                                 SQLUSMALLINT fDriverCompletion) {
  auto traceIn = [&] {
    std::string masked = tracemask::MaskPasswords(szConnStrIn, cbConnStrIn);
    DriverConnectInTrace(hdbc, hwnd, szConnStrIn ? AsSql(masked) : nullptr,
                         szConnStrIn ? static_cast<SQLSMALLINT>(masked.size()) : cbConnStrIn, cbConnStrOutMax,
                         fDriverCompletion);
  };
  auto core = [&] {
    // SQLDriverConnect always runs at once.
    TheApp().BeginAsyncCall(hdbc, SQL_API_SQLDRIVERCONNECT);
    return Dbc(hdbc).DriverConnect(hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut,
                                   fDriverCompletion);
  };
  return RunConnectStringCall(SQL_API_SQLDRIVERCONNECT, hdbc, core, traceIn, szConnStrOut, cbConnStrOutMax,
                              pcbConnStrOut);
}

DVODBC_EXPORT SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC hdbc, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                                 SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
                                                 SQLSMALLINT* pcbConnStrOut) {
  auto traceIn = [&] {
    std::string masked = tracemask::MaskPasswords(szConnStrIn, cbConnStrIn);
    BrowseConnectInTrace(hdbc, szConnStrIn ? AsSql(masked) : nullptr,
                         szConnStrIn ? static_cast<SQLSMALLINT>(masked.size()) : cbConnStrIn, cbConnStrOutMax);
  };
  auto core = [&] {
    return Dbc(hdbc).BrowseConnect(szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut);
  };
  return RunConnectStringCall(SQL_API_SQLBROWSECONNECT, hdbc, core, traceIn, szConnStrOut, cbConnStrOutMax,
                              pcbConnStrOut);
}

DVODBC_EXPORT SQLRETURN SQL_API SQLDisconnect(SQLHDBC hdbc) {
  return RunOnConnection(SQL_API_SQLDISCONNECT, hdbc, TraceScope::Connection, {
      .core = [&] {
        Dbc(hdbc).Disconnect();
        return SQL_SUCCESS;
      },
      .notices = [&] { UndoMapHdbc2DSN(hdbc); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC hdbc, SQLUSMALLINT fOption, SQLPOINTER pvParam) {
  return RunOnConnection(SQL_API_SQLGETCONNECTOPTION, hdbc, TraceScope::Global, {
      .core = [&] {
        Dbc(hdbc).GetConnectOption(fOption, pvParam);
        return SQL_SUCCESS;
      },
      .exitTrace = [&] {
        if (pvParam == nullptr) return;
        if (fOption == SQL_OPT_TRACEFILE || fOption == SQL_TRANSLATE_DLL || fOption == SQL_CURRENT_QUALIFIER)
          ConnectOptionTrace(fOption, reinterpret_cast<SQLULEN>(pvParam));
        else
          ConnectOptionTrace(fOption, *static_cast<SQLUINTEGER*>(pvParam));
      },
      .failureTrace = [&] { GetConnectOptionTrace(fOption); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC hdbc, SQLUSMALLINT fOption, SQLULEN vParam) {
  return RunOnConnection(SQL_API_SQLSETCONNECTOPTION, hdbc, TraceScope::Global, {
      .core = [&] {
        Dbc(hdbc).SetConnectOption(fOption, vParam);
        return SQL_SUCCESS;
      },
      .entryTrace = [&] { ConnectOptionTrace(fOption, vParam); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLGetFunctions(SQLHDBC hdbc, SQLUSMALLINT fFunction, SQLUSMALLINT* pfExists) {
  return RunOnConnection(SQL_API_SQLGETFUNCTIONS, hdbc, TraceScope::Connection, {
      .core = [&] {
        GetFunctions(Dbc(hdbc), fFunction, pfExists);
        return SQL_SUCCESS;
      },
      .entryTrace = [&] { GetFunctionsInTrace(fFunction); },
      .exitTrace = [&] { GetFunctionsOutTrace(fFunction, pfExists); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLGetInfo(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                                           SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) {
  return RunOnConnection(SQL_API_SQLGETINFO, hdbc, TraceScope::Connection, {
      .core = [&] {
        const CGetInfo* store = TheApp().GetRegistry()->GetInfoStore();
        if (store == nullptr) {
          Dbc(hdbc).PostError(strings::kStateS1000, 0, strings::kMsgGetInfoObjectMissing);
          throw CODBCException(SQL_ERROR);
        }
        return store->GetInfoValue(&Dbc(hdbc), fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue);
      },
      .entryTrace = [&] { GetInfoInTrace(fInfoType, cbInfoValueMax); },
      .exitTrace = [&] { GetInfoOutTrace(fInfoType, rgbInfoValue, pcbInfoValue); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLNativeSql(SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn,
                                             SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
  return RunOnConnection(SQL_API_SQLNATIVESQL, hdbc, TraceScope::Connection, {
      .core = [&] { return Dbc(hdbc).NativeSql(szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr); },
      .entryTrace = [&] { NativeSqlInTrace(szSqlStrIn, cbSqlStrIn, cbSqlStrMax); },
      .exitTrace = [&] { NativeSqlOutTrace(szSqlStr, pcbSqlStr); },
  });
}
