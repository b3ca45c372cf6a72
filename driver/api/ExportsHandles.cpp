// Exports that allocate and free handles, SQLTransact and SQLError.
#include "common/TraceLibrary.h"
#include "driver/api/DriverApp.h"
#include "driver/api/ExportSupport.h"
#include "driver/api/HandleRegistry.h"

DVODBC_EXPORT SQLRETURN SQL_API SQLAllocEnv(SQLHENV* phenv) {
  return RunApiCall({
      .functionId = SQL_API_SQLALLOCENV,
      .scope = TraceScope::Global,
      .core = [&] {
        TheApp().GetRegistry()->AllocEnv(phenv);
        return SQL_SUCCESS;
      },
      .traceAtEntry = false,
      .traceLockFailure = false,
      .exitTrace = [&] {
        APINameTrace(SQL_API_SQLALLOCENV);
        HENVTrace(*phenv);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLFreeEnv(SQLHENV henv) {
  return RunApiCall({
      .functionId = SQL_API_SQLFREEENV,
      .scope = TraceScope::Global,
      .core = [&] {
        TheApp().GetRegistry()->FreeEnv(henv);
        return SQL_SUCCESS;
      },
      .entryTrace = [&] { HENVTrace(henv); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLAllocConnect(SQLHENV henv, SQLHDBC* phdbc) {
  return RunApiCall({
      .functionId = SQL_API_SQLALLOCCONNECT,
      .scope = TraceScope::Global,
      .checkKind = HandleCheck::Environment,
      .checkHandle = henv,
      .core = [&] {
        Env(henv).AllocConnect(phdbc);
        return SQL_SUCCESS;
      },
      .entryTrace = [&] { HENVTrace(henv); },
      .onSuccess = [&](bool traced) {
        if (traced) {
          HDBCTrace(*phdbc);
          FunctionReturn(SQL_SUCCESS);
        }
        ResetTraceFlags();
        DoMapHdbc2Henv(*phdbc, henv);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLFreeConnect(SQLHDBC hdbc) {
  CEnvironment* owner = nullptr;
  return RunApiCall({
      .functionId = SQL_API_SQLFREECONNECT,
      .scope = TraceScope::Global,
      .check = [&] {
        owner = TheApp().GetRegistry()->FindEnvironmentOfConnection(hdbc);
        return owner ? SQL_SUCCESS : SQL_ERROR;
      },
      .core = [&] {
        owner->FreeConnect(hdbc);
        return SQL_SUCCESS;
      },
      .onSuccess = [&](bool traced) {
        if (traced) FunctionReturn(SQL_SUCCESS);
        if (IsTraceActive()) EndTrace();
        UndoMapHdbc2Henv(hdbc);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLAllocStmt(SQLHDBC hdbc, SQLHSTMT* phstmt) {
  return RunApiCall({
      .functionId = SQL_API_SQLALLOCSTMT,
      .scope = TraceScope::Connection,
      .traceHandle = hdbc,
      .checkKind = HandleCheck::Connection,
      .checkHandle = hdbc,
      .core = [&] {
        Dbc(hdbc).AllocStatement(phstmt);
        return SQL_SUCCESS;
      },
      .onSuccess = [&](bool traced) {
        if (traced) {
          HSTMTTrace(*phstmt);
          FunctionReturn(SQL_SUCCESS);
        }
        DoMapHstmt2Hdbc(*phstmt, hdbc);
      },
  });
}

SQLRETURN FreeStmtCall(SQLHSTMT hstmt, SQLUSMALLINT fOption) {
  CConnection* owner = nullptr;
  return RunApiCall({
      .functionId = SQL_API_SQLFREESTMT,
      .scope = TraceScope::Statement,
      .traceHandle = hstmt,
      .check = [&] {
        owner = TheApp().GetRegistry()->FindConnectionOfStatement(hstmt);
        return owner ? SQL_SUCCESS : SQL_INVALID_HANDLE;
      },
      .core = [&] { return owner->FreeStatement(hstmt, fOption); },
      .traceHandleAtEntry = false,
      .entryTrace = [&] { FreeStmtTrace(hstmt, fOption); },
      .notices = [&] {
        if (fOption == SQL_DROP) UndoMapHstmt2Hdbc(hstmt);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT hstmt, SQLUSMALLINT fOption) {
  return FreeStmtCall(hstmt, fOption);
}

// No lock of its own: the SQLFreeStmt it runs has the full frame.
DVODBC_EXPORT SQLRETURN SQL_API SQLCancel(SQLHSTMT hstmt) {
  if (!TheApp().IsReady()) return SQL_ERROR;
  if (IsTraceOn(SQL_API_SQLCANCEL, hstmt, kTraceHandleStatement)) APINameTrace(SQL_API_SQLCANCEL);
  return FreeStmtCall(hstmt, SQL_CLOSE);
}

DVODBC_EXPORT SQLRETURN SQL_API SQLTransact(SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT fType) {
  return RunApiCall({
      .functionId = SQL_API_SQLTRANSACT,
      .scope = TraceScope::Connection,
      .traceHandle = hdbc,
      .check = [&]() -> SQLRETURN {
        if (henv == nullptr && hdbc == nullptr) return SQL_INVALID_HANDLE;
        return hdbc == nullptr ? CheckHandle(HandleCheck::Environment, henv)
                               : CheckHandle(HandleCheck::Connection, hdbc);
      },
      .core = [&] {
        if (hdbc == nullptr)
          Env(henv).Transact(fType);
        else
          Dbc(hdbc).Transact(fType);
        return SQL_SUCCESS;
      },
      .traceHandleAtEntry = false,
      .entryTrace = [&] {
        HENVTrace(henv);
        HDBCTrace(hdbc);
        TransactTrace(fType);
      },
  });
}

// No API lock: SQLError reads one record, under the registry's own guard.
DVODBC_EXPORT SQLRETURN SQL_API SQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState,
                                         SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                                         SQLSMALLINT* pcbErrorMsg) {
  if (!TheApp().IsReady()) return SQL_ERROR;
  ErrorInExtTrace(henv, hdbc, hstmt, cbErrorMsgMax);
  if (henv == nullptr && hdbc == nullptr && hstmt == nullptr) {
    if (IsTraceOn(SQL_API_SQLERROR, nullptr, kTraceHandleConnection)) {
      APINameTrace(SQL_API_SQLERROR);
      HENVTrace(nullptr);
    }
    return SQL_ERROR;
  }
  bool threw = true;
  int messageLength = 0;
  SQLRETURN rc = CatchToReturnCode([&] {
    SQLRETURN r = TheApp().GetRegistry()->PopError(henv, hdbc, hstmt, szSqlState, pfNativeError, szErrorMsg,
                                                   cbErrorMsgMax, pcbErrorMsg, &messageLength);
    threw = false;
    return r;
  });
  if (threw) {
    ErrorRetcodeExtTrace(henv, hdbc, hstmt, rc);
  } else if (rc != SQL_INVALID_HANDLE) {
    ErrorOutExtTrace(henv, hdbc, hstmt, szSqlState, pfNativeError, szErrorMsg, pcbErrorMsg, messageLength, rc);
  }
  return rc;
}
