// Exports on a statement: options, cursor names and bindings (preparing and executing are in
// ExportsExecution.cpp, results in ExportsResults.cpp).
#include "common/TraceLibrary.h"
#include "driver/api/ExportSupport.h"

// Binding hands over addresses and not values: under ODBC rules rgbValue and pcbValue are filled
// by later fetches, so the application must keep both alive until the column is unbound or the
// statement is dropped.
DV_EXPORT_C SQLRETURN SQL_API SQLBindCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                                         SQLLEN cbValueMax, SQLLEN* pcbValue) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLBINDCOL,
          .scope = TraceScope::Statement,
          .timing = TraceTiming::AtEntryWithoutHandle,
          .entryTrace = [&] { BindColTrace(hstmt, icol, fCType, rgbValue, cbValueMax, pcbValue); },
      },
      hstmt, [&](CStatement& statement) {
        statement.BindCol(icol, fCType, rgbValue, cbValueMax, pcbValue);
        return SQL_SUCCESS;
      });
}

// The parameter's buffers are deferred in the same way as those of SQLBindCol, but are read when
// the statement is executed.
DV_EXPORT_C SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
                                               SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                               SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                                               SQLLEN* pcbValue) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLBINDPARAMETER,
          .scope = TraceScope::Statement,
          .timing = TraceTiming::AtEntryWithoutHandle,
          .entryTrace =
              [&] {
                BindParamTrace(hstmt, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax,
                               pcbValue);
              },
      },
      hstmt, [&](CStatement& statement) {
        // fParamType, fCType and fSqlType are neighbours of the same integer type, so swapping two
        // of them would compile without complaint. The order here has to match the core's
        // declaration, and the trace call above must be kept in step.
        statement.BindParameter(ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue);
        return SQL_SUCCESS;
      });
}

// The name and its length exist only after the core has run, so the entry hook shows just the
// buffer size and the exit hook the two outputs. The core's own code is returned.
DV_EXPORT_C SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursorMax,
                                               SQLSMALLINT* pcbCursor) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLGETCURSORNAME,
          .scope = TraceScope::Statement,
          .timing = TraceTiming::AtEntryWithoutHandle,
          .entryTrace = [&] { GetCursorInTrace(hstmt, cbCursorMax); },
          .exitTrace = [&] { GetCursorOutTrace(szCursor, pcbCursor); },
      },
      hstmt, [&](CStatement& statement) { return statement.GetCursorName(szCursor, cbCursorMax, pcbCursor); });
}

DV_EXPORT_C SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursor) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLSETCURSORNAME,
          .scope = TraceScope::Statement,
          .timing = TraceTiming::AtEntryWithoutHandle,
          .entryTrace = [&] { SetCursorTrace(hstmt, szCursor, cbCursor); },
      },
      hstmt, [&](CStatement& statement) {
        // SetCursorName returns no code. A name it does not accept can be reported only by an
        // exception, since the next line answers success.
        statement.SetCursorName(szCursor, cbCursor);
        return SQL_SUCCESS;
      });
}

DV_EXPORT_C SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT fOption, SQLPOINTER pvParam) {
  return RunOnStatement({
                            .functionId = SQL_API_SQLGETSTMTOPTION,
                            .scope = TraceScope::Statement,
                            .exitTrace =
                                [&] {
                                  // The trace reads the option back through the caller's pointer
                                  // as a full SQLULEN, hence the test for null.
                                  if (pvParam) StmtOptionTrace(fOption, *static_cast<SQLULEN*>(pvParam));
                                },
                            .failureTrace = [&] { GetStmtOptionTrace(fOption); },
                        },
                        hstmt, [&](CStatement& statement) {
                          statement.GetStmtOption(fOption, pvParam);
                          return SQL_SUCCESS;
                        });
}

// vParam arrives by value, so it can be traced at entry without the pointer test SQLGetStmtOption
// needs. Both calls use StmtOptionTrace, so reading and setting an option are logged by the same
// routine.
DV_EXPORT_C SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT fOption, SQLULEN vParam) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLSETSTMTOPTION,
          .scope = TraceScope::Statement,
          .traceLockFailure = false,
          .entryTrace = [&] { StmtOptionTrace(fOption, vParam); },
      },
      hstmt, [&](CStatement& statement) {
        statement.SetStmtOption(fOption, vParam);
        return SQL_SUCCESS;
      });
}

// Type information is not offered: the shared kNotCapable body stands in for a core method.
// fSqlType reaches only the trace, so the outcome is the same for every type asked about.
DV_EXPORT_C SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT hstmt, SQLSMALLINT fSqlType) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLGETTYPEINFO,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { GetTypeInfoTrace(fSqlType); },
      },
      hstmt, kNotCapable);
}

// pirow is passed on as an address and is not read here, neither by the hook's argument nor by the
// core call, so its contents at this moment do not matter to this function.
DV_EXPORT_C SQLRETURN SQL_API SQLParamOptions(SQLHSTMT hstmt, SQLULEN crow, SQLULEN* pirow) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLPARAMOPTIONS,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { ParamOptionsTrace(crow, pirow); },
      },
      hstmt, [&](CStatement& statement) {
        statement.ParamOptions(crow, pirow);
        return SQL_SUCCESS;
      });
}

DV_EXPORT_C SQLRETURN SQL_API SQLSetScrollOptions(SQLHSTMT hstmt, SQLUSMALLINT fConcurrency, SQLLEN crowKeyset,
                                                  SQLUSMALLINT crowRowset) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLSETSCROLLOPTIONS,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { SetScrollOptionsTrace(fConcurrency, crowKeyset, crowRowset); },
      },
      hstmt, [&](CStatement& statement) {
        // The three values go to the core unchecked by this function. Any limit on them has to be
        // enforced by SetScrollOptions, and by an exception, as it returns no code.
        statement.SetScrollOptions(fConcurrency, crowKeyset, crowRowset);
        return SQL_SUCCESS;
      });
}
