// Exports on a statement: bindings, options, cursor names, preparing and executing.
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

DV_EXPORT_C SQLRETURN SQL_API SQLExecDirect(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLEXECDIRECT,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { PrepareTrace(szSqlStr, cbSqlStr); },
      },
      hstmt, kNotCapable);
}

DV_EXPORT_C SQLRETURN SQL_API SQLExecute(SQLHSTMT hstmt) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLEXECUTE,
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

DV_EXPORT_C SQLRETURN SQL_API SQLPrepare(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLPREPARE,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { PrepareTrace(szSqlStr, cbSqlStr); },
      },
      hstmt, kNotCapable);
}

DV_EXPORT_C SQLRETURN SQL_API SQLRowCount(SQLHSTMT hstmt, SQLLEN* pcrow) {
  auto trace = [&] { RowCountTrace(pcrow); };
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLROWCOUNT,
          .scope = TraceScope::Statement,
          .exitTrace = trace,
          .failureTrace = trace,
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

DV_EXPORT_C SQLRETURN SQL_API SQLParamData(SQLHSTMT hstmt, SQLPOINTER* prgbValue) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLPARAMDATA,
          .scope = TraceScope::Statement,
          .exitTrace = [&] { ParamDataTrace(prgbValue); },
      },
      hstmt, kNotCapable);
}

DV_EXPORT_C SQLRETURN SQL_API SQLPutData(SQLHSTMT hstmt, SQLPOINTER rgbValue, SQLLEN cbValue) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLPUTDATA,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { PutDataTrace(rgbValue, cbValue); },
      },
      hstmt, kNotCapable);
}

DV_EXPORT_C SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType,
                                               SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  return RunOnStatement({
                            .functionId = SQL_API_SQLDESCRIBEPARAM,
                            .scope = TraceScope::Statement,
                            .entryTrace = [&] { DescribeParamInTrace(ipar); },
                            .exitTrace = [&] { DescribeParamOutTrace(pfSqlType, pcbColDef, pibScale, pfNullable); },
                        },
                        hstmt, kNotCapable);
}

DV_EXPORT_C SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLNUMPARAMS,
          .scope = TraceScope::Statement,
          .traceInvalidHandle = false,
          .exitTrace = [&] { NumParamsTrace(pcpar); },
      },
      hstmt, kNotCapable);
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
