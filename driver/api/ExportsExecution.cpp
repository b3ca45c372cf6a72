// Exports that prepare and execute a statement, exchange its data at execution and answer the
// queries on a prepared statement.
#include "common/TraceLibrary.h"
#include "driver/api/ExportSupport.h"

// The text and its length go down as a pair, so SQL_NTS (-3) is still unresolved when Prepare
// receives it.
DV_EXPORT_C SQLRETURN SQL_API SQLPrepare(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLPREPARE,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { PrepareTrace(szSqlStr, cbSqlStr); },
      },
      hstmt, [&](CStatement& statement) { return statement.Prepare(szSqlStr, cbSqlStr); });
}

// Shares PrepareTrace with SQLPrepare because the inputs are the same; the function id keeps the
// two calls apart.
DV_EXPORT_C SQLRETURN SQL_API SQLExecDirect(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLEXECDIRECT,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { PrepareTrace(szSqlStr, cbSqlStr); },
      },
      hstmt, [&](CStatement& statement) { return statement.ExecDirect(szSqlStr, cbSqlStr); });
}

// There are no arguments to trace. The result is passed on because SQL_NEED_DATA is a regular
// answer: it sends the application to SQLParamData and SQLPutData before the statement runs.
DV_EXPORT_C SQLRETURN SQL_API SQLExecute(SQLHSTMT hstmt) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLEXECUTE,
          .scope = TraceScope::Statement,
      },
      hstmt, [&](CStatement& statement) { return statement.Execute(); });
}

// prgbValue is an output, so it is traced on exit, once ParamData has had the chance to fill it.
// Its result matters too, since SQL_NEED_DATA announces another parameter.
DV_EXPORT_C SQLRETURN SQL_API SQLParamData(SQLHSTMT hstmt, SQLPOINTER* prgbValue) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLPARAMDATA,
          .scope = TraceScope::Statement,
          .exitTrace = [&] { ParamDataTrace(prgbValue); },
      },
      hstmt, [&](CStatement& statement) { return statement.ParamData(prgbValue); });
}

// cbValue may be a marker and not a size, such as SQL_NULL_DATA (-1), so it stays signed and is
// passed on as given.
DV_EXPORT_C SQLRETURN SQL_API SQLPutData(SQLHSTMT hstmt, SQLPOINTER rgbValue, SQLLEN cbValue) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLPUTDATA,
          .scope = TraceScope::Statement,
          .entryTrace = [&] { PutDataTrace(rgbValue, cbValue); },
      },
      hstmt, [&](CStatement& statement) {
        // PutData's failures have to arrive as exceptions, because the core answers SQL_SUCCESS
        // after it.
        statement.PutData(rgbValue, cbValue);
        return SQL_SUCCESS;
      });
}

// Turns traceInvalidHandle off, which the other exports here leave at its default.
DV_EXPORT_C SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLNUMPARAMS,
          .scope = TraceScope::Statement,
          .traceInvalidHandle = false,
          .exitTrace = [&] { NumParamsTrace(pcpar); },
      },
      hstmt, [&](CStatement& statement) {
        statement.NumParams(pcpar);
        return SQL_SUCCESS;
      });
}

// ipar is the sole input and is traced on entry; the four pointers are outputs and wait for the
// exit trace.
DV_EXPORT_C SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType,
                                               SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  return RunOnStatement({
                            .functionId = SQL_API_SQLDESCRIBEPARAM,
                            .scope = TraceScope::Statement,
                            .entryTrace = [&] { DescribeParamInTrace(ipar); },
                            .exitTrace = [&] { DescribeParamOutTrace(pfSqlType, pcbColDef, pibScale, pfNullable); },
                        },
                        hstmt, [&](CStatement& statement) {
                          // The output pointers go down untested, so a null one is for
                          // DescribeParam to handle.
                          statement.DescribeParam(ipar, pfSqlType, pcbColDef, pibScale, pfNullable);
                          return SQL_SUCCESS;
                        });
}

DV_EXPORT_C SQLRETURN SQL_API SQLRowCount(SQLHSTMT hstmt, SQLLEN* pcrow) {
  // One lambda serves success and failure alike, so the two ends produce the same trace call. As a
  // named local it lives until the call is over.
  auto trace = [&] { RowCountTrace(pcrow); };
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLROWCOUNT,
          .scope = TraceScope::Statement,
          .exitTrace = trace,
          .failureTrace = trace,
      },
      hstmt, [&](CStatement& statement) {
        statement.RowCount(pcrow);
        return SQL_SUCCESS;
      });
}
