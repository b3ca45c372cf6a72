// Exports on a statement: options, cursor names, bindings and results (preparing and executing
// are in ExportsExecution.cpp).
#include "common/TraceLibrary.h"
#include "driver/api/ExportSupport.h"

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
        statement.BindParameter(ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue);
        return SQL_SUCCESS;
      });
}

DV_EXPORT_C SQLRETURN SQL_API SQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                               SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
                                               SQLLEN* pfDesc) {
  return RunOnStatement({
                            .functionId = SQL_API_SQLCOLATTRIBUTES,
                            .scope = TraceScope::Statement,
                            .entryTrace = [&] { ColAttributesInTrace(icol, fDescType, cbDescMax); },
                            .exitTrace = [&] { ColAttributesOutTrace(fDescType, rgbDesc, pcbDesc, pfDesc); },
                        },
                        hstmt, kNotCapable);
}

DV_EXPORT_C SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* szColName,
                                             SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                             SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLDESCRIBECOL,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { DescribeColInTrace(icol, cbColNameMax); },
          .exitTrace = [&] { DescribeColOutTrace(pcbColName, szColName, pfSqlType, pcbColDef, pibScale, pfNullable); },
      },
      hstmt, kNotCapable);
}

DV_EXPORT_C SQLRETURN SQL_API SQLFetch(SQLHSTMT hstmt) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLFETCH,
          .scope = TraceScope::Statement,
      },
      hstmt, kNotCapable);
}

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

DV_EXPORT_C SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT hstmt, SQLSMALLINT* pccol) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLNUMRESULTCOLS,
          .scope = TraceScope::Statement,
          .exitTrace = [&] { NumResultColsTrace(pccol); },
      },
      hstmt, kNotCapable);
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
        statement.SetCursorName(szCursor, cbCursor);
        return SQL_SUCCESS;
      });
}

DV_EXPORT_C SQLRETURN SQL_API SQLGetData(SQLHSTMT hstmt, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLGETDATA,
          .scope = TraceScope::Statement,
      },
      hstmt, kNotCapable);
}

DV_EXPORT_C SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT fOption, SQLPOINTER pvParam) {
  return RunOnStatement({
                            .functionId = SQL_API_SQLGETSTMTOPTION,
                            .scope = TraceScope::Statement,
                            .exitTrace =
                                [&] {
                                  if (pvParam) StmtOptionTrace(fOption, *static_cast<SQLULEN*>(pvParam));
                                },
                            .failureTrace = [&] { GetStmtOptionTrace(fOption); },
                        },
                        hstmt, [&](CStatement& statement) {
                          statement.GetStmtOption(fOption, pvParam);
                          return SQL_SUCCESS;
                        });
}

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

DV_EXPORT_C SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT hstmt, SQLSMALLINT fSqlType) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLGETTYPEINFO,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { GetTypeInfoTrace(fSqlType); },
      },
      hstmt, kNotCapable);
}

DV_EXPORT_C SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
                                               SQLUSMALLINT* rgfRowStatus) {
  return RunOnStatement({
                            .functionId = SQL_API_SQLEXTENDEDFETCH,
                            .scope = TraceScope::Statement,
                            .entryTrace = [&] { ExtendedFetchInTrace(fFetchType, irow); },
                            .exitTrace = [&] { ExtendedFetchOutTrace(pcrow, rgfRowStatus); },
                        },
                        hstmt, kNotCapable);
}

// Every result set of this driver is the only one of its statement.
DV_EXPORT_C SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLMORERESULTS,
          .scope = TraceScope::Statement,
      },
      hstmt, [](CStatement&) { return SQL_NO_DATA_FOUND; });
}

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

DV_EXPORT_C SQLRETURN SQL_API SQLSetPos(SQLHSTMT hstmt, SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLSETPOS,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { SetPosTrace(irow, fOption, fLock); },
      },
      hstmt, kNotCapable);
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
        statement.SetScrollOptions(fConcurrency, crowKeyset, crowRowset);
        return SQL_SUCCESS;
      });
}
