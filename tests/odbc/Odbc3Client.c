/* An ODBC 3 application in C: connects to a data source through the driver manager and prints
   every diagnostic it gets, one line each: "call|state|native|message". */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>

static void PrintDiagnostics(const char* call, SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6], message[512];
  SQLINTEGER native;
  SQLSMALLINT length;
  for (SQLSMALLINT i = 1;
       SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length) == SQL_SUCCESS; ++i)
    printf("%s|%s|%d|%s\n", call, state, (int)native, message);
}

int main(int argc, char** argv) {
  const char* dsn = argc > 1 ? argv[1] : "TEST";
  const char* uid = argc > 2 ? argv[2] : "USER";
  const char* pwd = argc > 3 ? argv[3] : "PASS";
  SQLHENV env;
  SQLHDBC dbc;
  if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) return 2;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  if (SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc) != SQL_SUCCESS) return 3;
  SQLRETURN rc = SQLConnect(dbc, (SQLCHAR*)dsn, SQL_NTS, (SQLCHAR*)uid, SQL_NTS, (SQLCHAR*)pwd, SQL_NTS);
  printf("SQLConnect=%d\n", rc);
  if (rc != SQL_SUCCESS) PrintDiagnostics("SQLConnect", SQL_HANDLE_DBC, dbc);
  if (SQL_SUCCEEDED(rc)) SQLDisconnect(dbc);
  printf("SQLFreeHandle(DBC)=%d\n", SQLFreeHandle(SQL_HANDLE_DBC, dbc));
  printf("SQLFreeHandle(ENV)=%d\n", SQLFreeHandle(SQL_HANDLE_ENV, env));
  return 0;
}
