/* An ODBC 3 application in C that executes asynchronously: odbc_async_client DSN UID PWD QUERY.
   It prints one line per call ("call=rc", then "call|state|native|message" per diagnostic):
     0. SQL_ATTR_ASYNC_ENABLE asked for on the connection;
     1. statements A and B with SQL_ATTR_ASYNC_ENABLE on, C without;
     2. SQLExecDirect on A until it no longer answers SQL_STILL_EXECUTING (each answer printed),
        B's start and C's synchronous run printed after A's first call;
     3. A's rows counted; B started and freed while it is pending (which the driver manager
        refuses), then the connection closed with B still pending;
     4. on a new connection, a statement D with the attribute on runs to the end. */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <string.h>

#include "ClientDiagnostics.h"

/* Prints a call's code and, unless it simply succeeded, its diagnostics. */
static SQLRETURN ReportOn(SQLSMALLINT type, const char* call, SQLHANDLE handle, SQLRETURN rc) {
  printf("%s=%d\n", call, rc);
  if (rc != SQL_SUCCESS && rc != SQL_STILL_EXECUTING && rc != SQL_NO_DATA) PrintDiagnostics(call, type, handle);
  return rc;
}

static SQLRETURN Report(const char* call, SQLHSTMT stmt, SQLRETURN rc) {
  return ReportOn(SQL_HANDLE_STMT, call, stmt, rc);
}

static SQLHSTMT Statement(SQLHDBC dbc, int async, const char* name) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  if (async) {
    char call[64];
    snprintf(call, sizeof call, "SQLSetStmtAttr(%s,ASYNC_ENABLE)", name);
    Report(call, stmt, SQLSetStmtAttr(stmt, SQL_ATTR_ASYNC_ENABLE, (SQLPOINTER)SQL_ASYNC_ENABLE_ON, 0));
  }
  return stmt;
}

static long CountRows(SQLHSTMT stmt) {
  long rows = 0;
  while (SQL_SUCCEEDED(SQLFetch(stmt))) ++rows;
  return rows;
}

/* Calls SQLExecDirect until it is done; answers its last code. */
static SQLRETURN RunToEnd(const char* call, SQLHSTMT stmt, SQLCHAR* query) {
  SQLRETURN rc;
  for (int calls = 0; calls < 100; ++calls) {
    rc = Report(call, stmt, SQLExecDirect(stmt, query, SQL_NTS));
    if (rc != SQL_STILL_EXECUTING) return rc;
  }
  return rc;
}

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  SQLCHAR* query = (SQLCHAR*)argv[4];
  SQLHENV env;
  SQLHDBC dbc;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLRETURN rc = SQLConnect(dbc, (SQLCHAR*)argv[1], SQL_NTS, (SQLCHAR*)argv[2], SQL_NTS, (SQLCHAR*)argv[3], SQL_NTS);
  if (!SQL_SUCCEEDED(rc)) {
    printf("SQLConnect=%d\n", rc);
    return 1;
  }
  /* Asynchronous mode asked for the whole connection. */
  ReportOn(SQL_HANDLE_DBC, "SQLSetConnectAttr(ASYNC_ENABLE)", dbc,
           SQLSetConnectAttr(dbc, SQL_ATTR_ASYNC_ENABLE, (SQLPOINTER)SQL_ASYNC_ENABLE_ON, 0));
  SQLHSTMT a = Statement(dbc, 1, "A"), b = Statement(dbc, 1, "B"), c = Statement(dbc, 0, "C");

  rc = Report("SQLExecDirect(A)", a, SQLExecDirect(a, query, SQL_NTS));
  Report("SQLExecDirect(B)", b, SQLExecDirect(b, query, SQL_NTS));
  if (Report("SQLExecDirect(C)", c, SQLExecDirect(c, query, SQL_NTS)) == SQL_SUCCESS)
    printf("rows(C)=%ld\n", CountRows(c));
  if (rc == SQL_STILL_EXECUTING) rc = RunToEnd("SQLExecDirect(A)", a, query);
  if (rc == SQL_SUCCESS) printf("rows(A)=%ld\n", CountRows(a));

  Report("SQLExecDirect(B)", b, SQLExecDirect(b, query, SQL_NTS));
  Report("SQLFreeHandle(B)", b, SQLFreeHandle(SQL_HANDLE_STMT, b));
  printf("SQLDisconnect=%d\n", SQLDisconnect(dbc));

  rc = SQLConnect(dbc, (SQLCHAR*)argv[1], SQL_NTS, (SQLCHAR*)argv[2], SQL_NTS, (SQLCHAR*)argv[3], SQL_NTS);
  printf("SQLConnect=%d\n", SQL_SUCCEEDED(rc) ? 0 : rc);
  SQLHSTMT d = Statement(dbc, 1, "D");
  if (RunToEnd("SQLExecDirect(D)", d, query) == SQL_SUCCESS) printf("rows(D)=%ld\n", CountRows(d));
  SQLFreeHandle(SQL_HANDLE_STMT, d);
  printf("SQLDisconnect=%d\n", SQLDisconnect(dbc));
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}
