// Exports that read a statement's result: its columns, their attributes, its rows and their
// values, and the scrolling calls.
#include "common/TraceLibrary.h"
#include "driver/api/ExportSupport.h"

// The count is traced at exit because pccol has no answer in it until the core has run.
DV_EXPORT_C SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT hstmt, SQLSMALLINT* pccol) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLNUMRESULTCOLS,
          .scope = TraceScope::Statement,
          .exitTrace = [&] { NumResultColsTrace(pccol); },
      },
      hstmt, [&](CStatement& statement) {
        // NumResultCols returns no code, so a failure inside it has to be thrown; the lambda
        // itself reports only success.
        statement.NumResultCols(pccol);
        return SQL_SUCCESS;
      });
}

// The code of the core is handed on unchanged, unlike in SQLNumResultCols, so an outcome other
// than plain success can reach the application without an exception.
DV_EXPORT_C SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* szColName,
                                             SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                             SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  // The trace is split in two: the entry hook shows what the caller asked for, the column number
  // and the size of the name buffer, and the exit hook shows the buffers the core was given to
  // fill.
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLDESCRIBECOL,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { DescribeColInTrace(icol, cbColNameMax); },
          .exitTrace = [&] { DescribeColOutTrace(pcbColName, szColName, pfSqlType, pcbColDef, pibScale, pfNullable); },
      },
      hstmt, [&](CStatement& statement) {
        return statement.DescribeCol(icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale,
                                     pfNullable);
      });
}

// fDescType goes to both hooks. It selects the attribute, and with it whether the answer is text
// in rgbDesc or a number in pfDesc, so the exit trace cannot interpret the outputs without it.
DV_EXPORT_C SQLRETURN SQL_API SQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                               SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
                                               SQLLEN* pfDesc) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLCOLATTRIBUTES,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { ColAttributesInTrace(icol, fDescType, cbDescMax); },
          .exitTrace = [&] { ColAttributesOutTrace(fDescType, rgbDesc, pcbDesc, pfDesc); },
      },
      hstmt, [&](CStatement& statement) {
        return statement.ColAttributes(icol, fDescType, rgbDesc, cbDescMax, pcbDesc, pfDesc);
      });
}

// There are no arguments besides the handle, hence no hooks of its own. The row's values go to the
// buffers set earlier with SQLBindCol, or are read afterwards column by column with SQLGetData.
DV_EXPORT_C SQLRETURN SQL_API SQLFetch(SQLHSTMT hstmt) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLFETCH,
          .scope = TraceScope::Statement,
      },
      hstmt, [](CStatement& statement) { return statement.Fetch(); });
}

// Neither the arguments nor the value read are given to a trace hook here, unlike in the calls
// that describe columns. The core's code is passed on, which lets it report more than success or
// failure.
DV_EXPORT_C SQLRETURN SQL_API SQLGetData(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                                         SQLLEN cbValueMax, SQLLEN* pcbValue) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLGETDATA,
          .scope = TraceScope::Statement,
      },
      hstmt, [&](CStatement& statement) { return statement.GetData(icol, fCType, rgbValue, cbValueMax, pcbValue); });
}

// Every result set of this driver is the only one of its statement.
DV_EXPORT_C SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
  // The answer does not depend on the statement, yet the call still goes through RunOnStatement
  // like its neighbours. An application that loops until SQL_NO_DATA_FOUND therefore stops after
  // its first result set.
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLMORERESULTS,
          .scope = TraceScope::Statement,
      },
      hstmt, [](CStatement&) { return SQL_NO_DATA_FOUND; });
}

// Fetches a rowset and not a single row. pcrow and rgfRowStatus are outputs and so appear only in
// the exit hook, while the fetch type and the row number are known at entry.
DV_EXPORT_C SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
                                               SQLUSMALLINT* rgfRowStatus) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLEXTENDEDFETCH,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { ExtendedFetchInTrace(fFetchType, irow); },
          .exitTrace = [&] { ExtendedFetchOutTrace(pcrow, rgfRowStatus); },
      },
      hstmt, [&](CStatement& statement) { return statement.ExtendedFetch(fFetchType, irow, pcrow, rgfRowStatus); });
}

// All the arguments are inputs, so the entry hook shows everything and no exit hook is needed. The
// code of the core is the result of the call.
DV_EXPORT_C SQLRETURN SQL_API SQLSetPos(SQLHSTMT hstmt, SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLSETPOS,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { SetPosTrace(irow, fOption, fLock); },
      },
      hstmt, [&](CStatement& statement) { return statement.SetPos(irow, fOption, fLock); });
}
