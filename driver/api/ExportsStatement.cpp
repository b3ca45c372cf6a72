// Exports on a statement: preparing and executing, results, catalog functions.
#include "common/TraceLibrary.h"
#include "driver/api/ExportSupport.h"

DVODBC_EXPORT SQLRETURN SQL_API SQLBindCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                                           SQLLEN cbValueMax, SQLLEN* pcbValue) {
  return RunOnStatement(SQL_API_SQLBINDCOL, hstmt, {
      .core = [&] {
        Stmt(hstmt).BindCol(icol, fCType, rgbValue, cbValueMax, pcbValue);
        return SQL_SUCCESS;
      },
      .traceHandleAtEntry = false,
      .entryTrace = [&] { BindColTrace(hstmt, icol, fCType, rgbValue, cbValueMax, pcbValue); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
                                                 SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                                 SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                                                 SQLLEN* pcbValue) {
  return RunOnStatement(SQL_API_SQLBINDPARAMETER, hstmt, {
      .core = [&] {
        Stmt(hstmt).BindParameter(ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax,
                                  pcbValue);
        return SQL_SUCCESS;
      },
      .traceHandleAtEntry = false,
      .entryTrace = [&] {
        BindParamTrace(hstmt, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                                 SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
                                                 SQLLEN* pfDesc) {
  return RunOnStatement(SQL_API_SQLCOLATTRIBUTES, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] { ColAttributesInTrace(icol, fDescType, cbDescMax); },
      .exitTrace = [&] { ColAttributesOutTrace(fDescType, rgbDesc, pcbDesc, pfDesc); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* szColName,
                                               SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName,
                                               SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                                               SQLSMALLINT* pfNullable) {
  return RunOnStatement(SQL_API_SQLDESCRIBECOL, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] { DescribeColInTrace(icol, cbColNameMax); },
      .exitTrace = [&] { DescribeColOutTrace(pcbColName, szColName, pfSqlType, pcbColDef, pibScale, pfNullable); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLExecDirect(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  return RunOnStatement(SQL_API_SQLEXECDIRECT, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] { PrepareTrace(szSqlStr, cbSqlStr); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLExecute(SQLHSTMT hstmt) {
  return RunOnStatement(SQL_API_SQLEXECUTE, hstmt, {.core = NotCapableOnStatement(hstmt)});
}

DVODBC_EXPORT SQLRETURN SQL_API SQLFetch(SQLHSTMT hstmt) {
  return RunOnStatement(SQL_API_SQLFETCH, hstmt, {.core = NotCapableOnStatement(hstmt)});
}

DVODBC_EXPORT SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursorMax,
                                                 SQLSMALLINT* pcbCursor) {
  return RunOnStatement(SQL_API_SQLGETCURSORNAME, hstmt, {
      .core = [&] { return Stmt(hstmt).GetCursorName(szCursor, cbCursorMax, pcbCursor); },
      .traceHandleAtEntry = false,
      .entryTrace = [&] { GetCursorInTrace(hstmt, cbCursorMax); },
      .exitTrace = [&] { GetCursorOutTrace(szCursor, pcbCursor); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT hstmt, SQLSMALLINT* pccol) {
  return RunOnStatement(SQL_API_SQLNUMRESULTCOLS, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .exitTrace = [&] { NumResultColsTrace(pccol); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLPrepare(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  return RunOnStatement(SQL_API_SQLPREPARE, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] { PrepareTrace(szSqlStr, cbSqlStr); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLRowCount(SQLHSTMT hstmt, SQLLEN* pcrow) {
  auto trace = [&] { RowCountTrace(pcrow); };
  return RunOnStatement(SQL_API_SQLROWCOUNT, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .exitTrace = trace,
      .failureTrace = trace,
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursor) {
  return RunOnStatement(SQL_API_SQLSETCURSORNAME, hstmt, {
      .core = [&] {
        Stmt(hstmt).SetCursorName(szCursor, cbCursor);
        return SQL_SUCCESS;
      },
      .traceHandleAtEntry = false,
      .entryTrace = [&] { SetCursorTrace(hstmt, szCursor, cbCursor); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLGetData(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                                           SQLLEN cbValueMax, SQLLEN* pcbValue) {
  (void)icol, (void)fCType, (void)rgbValue, (void)cbValueMax, (void)pcbValue;
  return RunOnStatement(SQL_API_SQLGETDATA, hstmt, {.core = NotCapableOnStatement(hstmt)});
}

DVODBC_EXPORT SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT fOption, SQLPOINTER pvParam) {
  return RunOnStatement(SQL_API_SQLGETSTMTOPTION, hstmt, {
      .core = [&] {
        Stmt(hstmt).GetStmtOption(fOption, pvParam);
        return SQL_SUCCESS;
      },
      .exitTrace = [&] {
        if (pvParam) StmtOptionTrace(fOption, *static_cast<SQLULEN*>(pvParam));
      },
      .failureTrace = [&] { GetStmtOptionTrace(fOption); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT fOption, SQLULEN vParam) {
  return RunOnStatement(SQL_API_SQLSETSTMTOPTION, hstmt, {
      .core = [&] {
        Stmt(hstmt).SetStmtOption(fOption, vParam);
        return SQL_SUCCESS;
      },
      .traceLockFailure = false,
      .entryTrace = [&] { StmtOptionTrace(fOption, vParam); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT hstmt, SQLSMALLINT fSqlType) {
  return RunOnStatement(SQL_API_SQLGETTYPEINFO, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] { GetTypeInfoTrace(fSqlType); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLParamData(SQLHSTMT hstmt, SQLPOINTER* prgbValue) {
  return RunOnStatement(SQL_API_SQLPARAMDATA, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .exitTrace = [&] { ParamDataTrace(prgbValue); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLPutData(SQLHSTMT hstmt, SQLPOINTER rgbValue, SQLLEN cbValue) {
  return RunOnStatement(SQL_API_SQLPUTDATA, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] { PutDataTrace(rgbValue, cbValue); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType,
                                                 SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  return RunOnStatement(SQL_API_SQLDESCRIBEPARAM, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] { DescribeParamInTrace(ipar); },
      .exitTrace = [&] { DescribeParamOutTrace(pfSqlType, pcbColDef, pibScale, pfNullable); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow,
                                                 SQLULEN* pcrow, SQLUSMALLINT* rgfRowStatus) {
  return RunOnStatement(SQL_API_SQLEXTENDEDFETCH, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] { ExtendedFetchInTrace(fFetchType, irow); },
      .exitTrace = [&] { ExtendedFetchOutTrace(pcrow, rgfRowStatus); },
  });
}

// Every result set of this driver is the only one of its statement.
DVODBC_EXPORT SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
  return RunOnStatement(SQL_API_SQLMORERESULTS, hstmt, {.core = [] { return SQL_NO_DATA_FOUND; }});
}

DVODBC_EXPORT SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
  return RunOnStatement(SQL_API_SQLNUMPARAMS, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .exitTrace = [&] { NumParamsTrace(pcpar); },
      // An invalid handle is not traced.
      .onFailure = [&](bool traced, SQLRETURN code) {
        if (traced && code != SQL_INVALID_HANDLE) FunctionReturn(code);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLParamOptions(SQLHSTMT hstmt, SQLULEN crow, SQLULEN* pirow) {
  return RunOnStatement(SQL_API_SQLPARAMOPTIONS, hstmt, {
      .core = [&] {
        Stmt(hstmt).ParamOptions(crow, pirow);
        return SQL_SUCCESS;
      },
      .entryTrace = [&] { ParamOptionsTrace(crow, pirow); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLSetPos(SQLHSTMT hstmt, SQLSETPOSIROW irow, SQLUSMALLINT fOption,
                                          SQLUSMALLINT fLock) {
  return RunOnStatement(SQL_API_SQLSETPOS, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] { SetPosTrace(irow, fOption, fLock); },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLSetScrollOptions(SQLHSTMT hstmt, SQLUSMALLINT fConcurrency, SQLLEN crowKeyset,
                                                    SQLUSMALLINT crowRowset) {
  return RunOnStatement(SQL_API_SQLSETSCROLLOPTIONS, hstmt, {
      .core = [&] {
        Stmt(hstmt).SetScrollOptions(fConcurrency, crowKeyset, crowRowset);
        return SQL_SUCCESS;
      },
      .entryTrace = [&] { SetScrollOptionsTrace(fConcurrency, crowKeyset, crowRowset); },
  });
}
