// The outside trace library DVODBE32 (libdvodbe32.so), linked by name by the driver: the three
// trace predicates, the call traces, the handle-tree notices and DownloadFile. The driver
// relies only on the predicates' and DownloadFile's results; every other result is ignored.
// Passwords reach these functions masked.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "platform/Export.h"

#define DVODBE32_API DV_EXPORT_C

// Handle kinds of IsTraceOn.
inline constexpr int kTraceHandleConnection = 1;
// The kind tells the library how to read IsTraceOn's untyped handle, an SQLHDBC for 1 and an
// SQLHSTMT for 2. A mismatched pair still compiles, because both handles convert to void*.
inline constexpr int kTraceHandleStatement = 2;

// Predicates.
DVODBE32_API int IsTraceOn(int functionId, void* handle, int handleKind);
// Takes no handle, so the answer cannot depend on a particular connection or statement.
DVODBE32_API int IsGlobalTraceOn(int functionId);
DVODBE32_API int IsTraceActive(void);

// Calls common to every traced export.
DVODBE32_API int APINameTrace(int functionId);
DVODBE32_API int HENVTrace(SQLHENV henv);
DVODBE32_API int HDBCTrace(SQLHDBC hdbc);
DVODBE32_API int HSTMTTrace(SQLHSTMT hstmt);
// Carries neither a function id nor a handle. Only its place in the sequence of calls ties a
// return code to the export that gave it.
DVODBE32_API int FunctionReturn(int returnCode);

// Handle-tree notices, sent whether or not tracing is on.
DVODBE32_API int DoMapHdbc2Henv(SQLHDBC hdbc, SQLHENV henv);
// The undo notices name the child handle alone, so they must be sent while that handle value still
// identifies the object. Once a handle is freed, its value may be reused for a new one.
DVODBE32_API int UndoMapHdbc2Henv(SQLHDBC hdbc);
// The data source name comes without a length and therefore has to be NUL-terminated, unlike the
// counted SQLCHAR texts of the argument traces.
DVODBE32_API int DoMapHdbc2DSN(SQLHDBC hdbc, const char* dataSourceName);
DVODBE32_API int UndoMapHdbc2DSN(SQLHDBC hdbc);
DVODBE32_API int DoMapHstmt2Hdbc(SQLHSTMT hstmt, SQLHDBC hdbc);
DVODBE32_API int UndoMapHstmt2Hdbc(SQLHSTMT hstmt);
DVODBE32_API int ResetTraceFlags(void);
DVODBE32_API int EndTrace(void);

// Argument traces of the exports.
DVODBE32_API int BindColTrace(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                              SQLLEN cbValueMax, SQLLEN* pcbValue);
DVODBE32_API int BindParamTrace(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType,
                                SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale,
                                SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue);
// Where a call is traced in two halves, the In half takes the arguments known on entry and the Out
// half takes the output pointers, which hold results only after the driver has filled them.
DVODBE32_API int ColAttributesInTrace(SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLSMALLINT cbDescMax);
// fDescType is repeated here because it decides where ODBC puts the answer: character attributes
// go to rgbDesc with their length in pcbDesc, numeric ones to pfDesc.
DVODBE32_API int ColAttributesOutTrace(SQLUSMALLINT fDescType, SQLPOINTER rgbDesc, SQLSMALLINT* pcbDesc,
                                       SQLLEN* pfDesc);
DVODBE32_API int ConnectTrace(SQLHDBC hdbc, const SQLCHAR* szDSN, SQLSMALLINT cbDSN, const SQLCHAR* szUID,
                              SQLSMALLINT cbUID, const SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr);
DVODBE32_API int DescribeColInTrace(SQLUSMALLINT icol, SQLSMALLINT cbColNameMax);
// The length pointer comes before the name, the reverse of their order in SQLDescribeCol.
DVODBE32_API int DescribeColOutTrace(SQLSMALLINT* pcbColName, SQLCHAR* szColName, SQLSMALLINT* pfSqlType,
                                     SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable);
// All three handles are passed because SQLError picks its error queue from them: the statement's
// if hstmt is given, else the connection's, else the environment's.
DVODBE32_API int ErrorInExtTrace(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLSMALLINT cbErrorMsgMax);
// messageLength and returnCode arrive by value, so they can be used even when the application
// passed null for pcbErrorMsg, which ODBC allows.
DVODBE32_API int ErrorOutExtTrace(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState,
                                  SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg, SQLSMALLINT* pcbErrorMsg,
                                  int messageLength, int returnCode);
DVODBE32_API int ErrorRetcodeExtTrace(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, int returnCode);
// The length is an SQLINTEGER because statement text may be longer than the 32767 that the
// SQLSMALLINT lengths of names can express. ODBC also allows SQL_NTS (-3) here for NUL-terminated
// text.
DVODBE32_API int PrepareTrace(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr);
// With the option SQL_DROP the export frees the statement, so afterwards hstmt is no more than an
// identifying value.
DVODBE32_API int FreeStmtTrace(SQLHSTMT hstmt, SQLUSMALLINT fOption);
DVODBE32_API int GetCursorInTrace(SQLHSTMT hstmt, SQLSMALLINT cbCursorMax);
DVODBE32_API int GetCursorOutTrace(SQLCHAR* szCursor, SQLSMALLINT* pcbCursor);
DVODBE32_API int NumResultColsTrace(SQLSMALLINT* pccol);
DVODBE32_API int RowCountTrace(SQLLEN* pcrow);
DVODBE32_API int SetCursorTrace(SQLHSTMT hstmt, const SQLCHAR* szCursor, SQLSMALLINT cbCursor);
DVODBE32_API int TransactTrace(SQLUSMALLINT fType);
DVODBE32_API int Catalog1Trace(const SQLCHAR* szQualifier, SQLSMALLINT cbQualifier, const SQLCHAR* szOwner,
                               SQLSMALLINT cbOwner, const SQLCHAR* szName, SQLSMALLINT cbName);
// Has the same parameter list as Catalog1Trace, so the compiler cannot notice if one is called in
// place of the other.
DVODBE32_API int Catalog2Trace(const SQLCHAR* szQualifier, SQLSMALLINT cbQualifier, const SQLCHAR* szOwner,
                               SQLSMALLINT cbOwner, const SQLCHAR* szName, SQLSMALLINT cbName);
// The _Cat calls carry the arguments that a catalog function has beyond the three names of a
// catalog trace. For SQLColumns that is the column name, for SQLTables the table type.
DVODBE32_API int Col_Cat(const SQLCHAR* szColumnName, SQLSMALLINT cbColumnName);
DVODBE32_API int ProcedureColumns_Cat(const SQLCHAR* szColumnName, SQLSMALLINT cbColumnName);
DVODBE32_API int Tables_Cat(const SQLCHAR* szTableType, SQLSMALLINT cbTableType);
DVODBE32_API int Statistics_Cat(SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy);
// SQLSpecialColumns has arguments on both sides of its three names, hence two calls: the column
// type precedes the names, scope and nullability follow them.
DVODBE32_API int SpecialColumns1_Cat(SQLUSMALLINT fColType);
DVODBE32_API int SpecialColumns2_Cat(SQLUSMALLINT fScope, SQLUSMALLINT fNullable);
// The primary key table's three names come first, then the foreign key table's. Both groups have
// the same types, so swapping them compiles without complaint.
DVODBE32_API int ForeignKeysTrace(const SQLCHAR* szPkQualifier, SQLSMALLINT cbPkQualifier, const SQLCHAR* szPkOwner,
                                  SQLSMALLINT cbPkOwner, const SQLCHAR* szPkName, SQLSMALLINT cbPkName,
                                  const SQLCHAR* szFkQualifier, SQLSMALLINT cbFkQualifier, const SQLCHAR* szFkOwner,
                                  SQLSMALLINT cbFkOwner, const SQLCHAR* szFkName, SQLSMALLINT cbFkName);
DVODBE32_API int DriverConnectInTrace(SQLHDBC hdbc, SQLHWND hwnd, const SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                      SQLSMALLINT cbConnStrOutMax, SQLUSMALLINT fDriverCompletion);
DVODBE32_API int DriverConnectOutTrace(const SQLCHAR* szConnStrOut, SQLSMALLINT* pcbConnStrOut);
DVODBE32_API int BrowseConnectInTrace(SQLHDBC hdbc, const SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                      SQLSMALLINT cbConnStrOutMax);
// Under ODBC vParam is either a number or the address of a text, depending on fOption, so it must
// not be dereferenced before the option is known.
DVODBE32_API int ConnectOptionTrace(SQLUSMALLINT fOption, SQLULEN vParam);
DVODBE32_API int GetConnectOptionTrace(SQLUSMALLINT fOption);
DVODBE32_API int StmtOptionTrace(SQLUSMALLINT fOption, SQLULEN vParam);
DVODBE32_API int GetStmtOptionTrace(SQLUSMALLINT fOption);
DVODBE32_API int GetDataInTrace(SQLUSMALLINT icol, SQLSMALLINT fCType, SQLLEN cbValueMax);
// Both types are needed to interpret rgbValue, since SQL_C_DEFAULT leaves the C type to be derived
// from the SQL type. For a null value pcbValue holds SQL_NULL_DATA (-1) and rgbValue holds nothing
// to show.
DVODBE32_API int GetDataOutTrace(SQLSMALLINT fSqlType, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN* pcbValue);
DVODBE32_API int GetFunctionsInTrace(SQLUSMALLINT fFunction);
// pfExists points to one value for a single function, but to an array when fFunction asks for all
// functions.
DVODBE32_API int GetFunctionsOutTrace(SQLUSMALLINT fFunction, SQLUSMALLINT* pfExists);
DVODBE32_API int GetInfoInTrace(SQLUSMALLINT fInfoType, SQLSMALLINT cbInfoValueMax);
// fInfoType determines whether rgbInfoValue holds text or an integer, and of which width.
DVODBE32_API int GetInfoOutTrace(SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue, SQLSMALLINT* pcbInfoValue);
DVODBE32_API int GetTypeInfoTrace(SQLSMALLINT fSqlType);
DVODBE32_API int ParamDataTrace(SQLPOINTER* prgbValue);
DVODBE32_API int PutDataTrace(SQLPOINTER rgbValue, SQLLEN cbValue);
DVODBE32_API int DescribeParamInTrace(SQLUSMALLINT ipar);
DVODBE32_API int DescribeParamOutTrace(SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                                       SQLSMALLINT* pfNullable);
DVODBE32_API int ExtendedFetchInTrace(SQLUSMALLINT fFetchType, SQLLEN irow);
// rgfRowStatus is an array with one entry for each row of the rowset, and ODBC allows it to be
// null.
DVODBE32_API int ExtendedFetchOutTrace(SQLULEN* pcrow, SQLUSMALLINT* rgfRowStatus);
DVODBE32_API int NativeSqlInTrace(const SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLINTEGER cbSqlStrMax);
DVODBE32_API int NativeSqlOutTrace(SQLCHAR* szSqlStr, SQLINTEGER* pcbSqlStr);
DVODBE32_API int NumParamsTrace(SQLSMALLINT* pcpar);
DVODBE32_API int ParamOptionsTrace(SQLULEN crow, SQLULEN* pirow);
// In ODBC row 0 addresses the whole rowset, while 1 is its first row.
DVODBE32_API int SetPosTrace(SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock);
DVODBE32_API int SetScrollOptionsTrace(SQLUSMALLINT fConcurrency, SQLLEN crowKeyset, SQLUSMALLINT crowRowset);

// DOWNLOAD: the request text in, a NUL-terminated statement text of at most outputSize bytes
// out; nonzero on success, 0 on failure.
DVODBE32_API int DownloadFile(const char* request, char* output, int outputSize);

// The stand-in's recording mode, for tests: every call above is appended to an in-memory log
// (one line per call, "Name(arg, ...)") and the predicates answer as set here.
DVODBE32_API void DvTraceStartRecording(int traceOn, int globalTraceOn, int traceActive);
// No recording call takes a handle, so the mode and the log are shared by all users of the library
// in the process.
DVODBE32_API void DvTraceStopRecording(void);
// Copies the log (lines separated by '\n') into buffer, NUL-terminated; returns its full length.
DVODBE32_API int DvTraceReadLog(char* buffer, int bufferSize);
DVODBE32_API void DvTraceClearLog(void);
