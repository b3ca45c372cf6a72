// Exports that allocate and free handles, SQLTransact and SQLError.
#include "common/TraceLibrary.h"
#include "driver/api/DriverApp.h"
#include "driver/api/ExportSupport.h"
#include "driver/api/HandleRegistry.h"

namespace {

CHandleRegistry& Registry() { return *TheApp().GetRegistry(); }

// The check of a call whose core checks its handle itself, and the target of one without a handle.
constexpr auto kNoCheck = []() -> SQLRETURN { return SQL_SUCCESS; };
// The return type is spelled out because a bare nullptr would make the lambda return
// std::nullptr_t rather than a pointer to CDiagnosticTarget.
constexpr auto kNoDiagnosticTarget = []() -> CDiagnosticTarget* { return nullptr; };

}  // namespace

// No environment exists yet, so the call passes a null handle, checks nothing and names no object
// to hold a diagnostic.
DV_EXPORT_C SQLRETURN SQL_API SQLAllocEnv(SQLHENV* phenv) {
  return RunApiCall(
      {
          .functionId = SQL_API_SQLALLOCENV,
          .scope = TraceScope::Global,
          .timing = TraceTiming::AtExit,
          .traceLockFailure = false,
          .exitTrace =
              [&] {
                APINameTrace(SQL_API_SQLALLOCENV);
                // Reads the handle that AllocEnv stored through phenv, so this hook has a value to
                // show only after the core has run.
                HENVTrace(*phenv);
              },
      },
      nullptr, kNoCheck,
      [&] {
        // AllocEnv gives back no code here. Reaching the next line counts as success, and a
        // failure has to leave as an exception.
        Registry().AllocEnv(phenv);
        return SQL_SUCCESS;
      },
      kNoDiagnosticTarget);
}

// The core checks the handle (SQL_ERROR for one the registry does not hold).
DV_EXPORT_C SQLRETURN SQL_API SQLFreeEnv(SQLHENV henv) {
  return RunApiCall(
      {
          .functionId = SQL_API_SQLFREEENV,
          .scope = TraceScope::Global,
          .entryTrace = [&] { HENVTrace(henv); },
      },
      henv, kNoCheck,
      [&] {
        // A handle the registry does not hold must leave FreeEnv as an exception, since the lambda
        // itself can only answer SQL_SUCCESS.
        Registry().FreeEnv(henv);
        return SQL_SUCCESS;
      },
      [&] { return Registry().FindEnvironment(henv); });
}

DV_EXPORT_C SQLRETURN SQL_API SQLAllocConnect(SQLHENV henv, SQLHDBC* phdbc) {
  return RunOnEnvironment({
                              .functionId = SQL_API_SQLALLOCCONNECT,
                              .scope = TraceScope::Global,
                              .entryTrace = [&] { HENVTrace(henv); },
                              .exitTrace = [&] { HDBCTrace(*phdbc); },
                              .notices =
                                  [&] {
                                    ResetTraceFlags();
                                    // Records which environment the new connection belongs to. It
                                    // needs the handle AllocConnect stored in *phdbc, so it
                                    // belongs after the core, and SQLFreeConnect takes the entry
                                    // out again.
                                    DoMapHdbc2Henv(*phdbc, henv);
                                  },
                          },
                          henv, [&](CEnvironment& environment) {
                            environment.AllocConnect(phdbc);
                            return SQL_SUCCESS;
                          });
}

// The environment of the calling process that owns the connection is looked up; without one
// the call fails with SQL_ERROR and no diagnostic.
DV_EXPORT_C SQLRETURN SQL_API SQLFreeConnect(SQLHDBC hdbc) {
  // Shared by the lambdas below through capture by reference: the check fills it in and the core
  // uses it. The core does not test it for null, so it relies on the check having run first and on
  // a failed check keeping it from running.
  CEnvironment* owner = nullptr;
  return RunApiCall(
      {
          .functionId = SQL_API_SQLFREECONNECT,
          .scope = TraceScope::Global,
          .notices =
              [&] {
                if (IsTraceActive()) EndTrace();
                // Counterpart of the DoMapHdbc2Henv in SQLAllocConnect. Without it the map would
                // keep an entry for a connection that has been freed.
                UndoMapHdbc2Henv(hdbc);
              },
      },
      hdbc,
      [&] {
        // The search is for the owning environment and not for the connection, because freeing is
        // done by the owner: FreeConnect is a method of CEnvironment that takes the handle.
        owner = Registry().FindEnvironmentOfConnection(hdbc);
        return owner ? SQL_SUCCESS : SQL_ERROR;
      },
      [&] {
        owner->FreeConnect(hdbc);
        return SQL_SUCCESS;
      },
      [&] { return Registry().FindConnection(hdbc); });
}

DV_EXPORT_C SQLRETURN SQL_API SQLAllocStmt(SQLHDBC hdbc, SQLHSTMT* phstmt) {
  return RunOnConnection({
                             .functionId = SQL_API_SQLALLOCSTMT,
                             .scope = TraceScope::Connection,
                             .exitTrace = [&] { HSTMTTrace(*phstmt); },
                             .notices = [&] { DoMapHstmt2Hdbc(*phstmt, hdbc); },
                         },
                         hdbc, [&](CConnection& connection) {
                           connection.AllocStatement(phstmt);
                           // As with the other allocating calls, success is assumed once the core
                           // method returns, and the exit trace and the notice then read the new
                           // handle from *phstmt.
                           return SQL_SUCCESS;
                         });
}

// The connection of the calling process that owns the statement is looked up; without one the
// call answers SQL_INVALID_HANDLE.
SQLRETURN FreeStmtCall(SQLHSTMT hstmt, SQLUSMALLINT fOption) {
  // Set by the check and used by the core, in the same way as the owner in SQLFreeConnect. Here
  // the owner is a connection, since statements are freed through the connection that allocated
  // them.
  CConnection* owner = nullptr;
  return RunApiCall(
      {
          .functionId = SQL_API_SQLFREESTMT,
          .scope = TraceScope::Statement,
          .timing = TraceTiming::AtEntryWithoutHandle,
          .entryTrace = [&] { FreeStmtTrace(hstmt, fOption); },
          .notices =
              [&] {
                // Only SQL_DROP ends the life of the handle. After SQL_CLOSE, SQL_UNBIND or
                // SQL_RESET_PARAMS the statement can still be used, so its link to the connection
                // has to stay.
                if (fOption == SQL_DROP) UndoMapHstmt2Hdbc(hstmt);
              },
      },
      hstmt,
      [&] {
        owner = Registry().FindConnectionOfStatement(hstmt);
        return owner ? SQL_SUCCESS : SQL_INVALID_HANDLE;
      },
      [&] { return owner->FreeStatement(hstmt, fOption); }, [&] { return Registry().FindStatement(hstmt); });
}

DV_EXPORT_C SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT hstmt, SQLUSMALLINT fOption) { return FreeStmtCall(hstmt, fOption); }

// No lock of its own: the SQLFreeStmt it runs has the full frame.
DV_EXPORT_C SQLRETURN SQL_API SQLCancel(SQLHSTMT hstmt) {
  // Tested before tracing, so a call made while the application object is not ready ends here with
  // SQL_ERROR and leaves no trace line.
  if (!TheApp().IsReady()) return SQL_ERROR;
  if (IsTraceOn(SQL_API_SQLCANCEL, hstmt, kTraceHandleStatement)) APINameTrace(SQL_API_SQLCANCEL);
  // Cancelling is carried out as a close: the handle stays valid and its mapping to the connection
  // is kept, because the option is not SQL_DROP. The shared function runs under the SQLFreeStmt
  // number, which is why the name of SQLCancel is traced separately above.
  return FreeStmtCall(hstmt, SQL_CLOSE);
}

// Both handles null: SQL_INVALID_HANDLE; a null connection: the environment's core; otherwise
// the connection's core, the environment being ignored.
DV_EXPORT_C SQLRETURN SQL_API SQLTransact(SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT fType) {
  CEnvironment* environment = nullptr;
  CConnection* connection = nullptr;
  // Prefers the connection just as the check below does, so a diagnostic goes to the object the
  // call works on. The return type must be written out, since the two returns have different
  // pointer types.
  auto target = [&]() -> CDiagnosticTarget* {
    if (hdbc != nullptr) return Registry().FindConnection(hdbc);
    return Registry().FindEnvironment(henv);
  };
  return RunApiCall(
      {
          .functionId = SQL_API_SQLTRANSACT,
          .scope = TraceScope::Connection,
          .timing = TraceTiming::AtEntryWithoutHandle,
          .entryTrace =
              [&] {
                HENVTrace(henv);
                HDBCTrace(hdbc);
                TransactTrace(fType);
              },
      },
      hdbc,
      [&] {
        // At most one of the two pointers is set. With an unknown hdbc and a valid henv, the first
        // branch leaves connection null, the environment is not tried, and the answer is
        // SQL_INVALID_HANDLE.
        if (hdbc != nullptr)
          connection = Registry().FindConnection(hdbc);
        else if (henv != nullptr)
          environment = Registry().FindEnvironment(henv);
        return connection || environment ? SQL_SUCCESS : SQL_INVALID_HANDLE;
      },
      [&] {
        // The check let the call through, so when connection is null environment is not, and it
        // can be used without a further test.
        if (connection)
          connection->Transact(fType);
        else
          environment->Transact(fType);
        return SQL_SUCCESS;
      },
      target);
}

// No API lock: SQLError reads one record, under the registry's own guard.
DV_EXPORT_C SQLRETURN SQL_API SQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState,
                                       SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                                       SQLSMALLINT* pcbErrorMsg) {
  if (!TheApp().IsReady()) return SQL_ERROR;
  ErrorInExtTrace(henv, hdbc, hstmt, cbErrorMsgMax);
  // With no handle there is no object whose records could be read. The call answers SQL_ERROR
  // before reaching PopError, and its trace line depends on the filter for a null handle.
  if (henv == nullptr && hdbc == nullptr && hstmt == nullptr) {
    if (IsTraceOn(SQL_API_SQLERROR, nullptr, kTraceHandleConnection)) {
      APINameTrace(SQL_API_SQLERROR);
      HENVTrace(nullptr);
    }
    return SQL_ERROR;
  }
  // Stays true unless PopError returns normally. The return code alone could not tell an exception
  // turned into a code from the same code returned by PopError.
  bool threw = true;
  int messageLength = 0;
  SQLRETURN rc = CatchToReturnCode([&] {
    SQLRETURN r = Registry().PopError(henv, hdbc, hstmt, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax,
                                      pcbErrorMsg, &messageLength);
    threw = false;
    return r;
  });
  // After an exception the output arguments may not have been filled, so only the return code is
  // traced. Otherwise they are traced too, except for SQL_INVALID_HANDLE, which gets neither line.
  if (threw) {
    ErrorRetcodeExtTrace(henv, hdbc, hstmt, rc);
  } else if (rc != SQL_INVALID_HANDLE) {
    ErrorOutExtTrace(henv, hdbc, hstmt, szSqlState, pfNativeError, szErrorMsg, pcbErrorMsg, messageLength, rc);
  }
  return rc;
}
