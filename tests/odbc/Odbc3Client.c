/* An ODBC 3 application in C: connects to a data source through the driver manager and prints
   every diagnostic it gets, one line each: "call|state|native|message". Before connecting it
   asks for an information type and sets a connection attribute; once connected it prints the
   driver's SQLGetInfo answers for the types named after the password ("name=value" lines;
   texts as they are, numbers in decimal) and whether the driver manager offers SQLDescribeParam,
   and disconnects. With --driver-connect or --browse it connects from a connection string
   instead (see DriverConnect and Browse below); with --execute it runs statements (see Execute
   below). */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void PrintDiagnostics(const char* call, SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6], message[512];
  SQLINTEGER native;
  SQLSMALLINT length;
  for (SQLSMALLINT i = 1;
       SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length) == SQL_SUCCESS; ++i)
    printf("%s|%s|%d|%s\n", call, state, (int)native, message);
}

/* Information types answered as text; every other type is a number of the given width. */
static int IsTextType(int type) {
  switch (type) {
    case SQL_DATA_SOURCE_NAME: case SQL_DRIVER_NAME: case SQL_DRIVER_VER: case SQL_ODBC_VER:
    case SQL_ROW_UPDATES: case SQL_SERVER_NAME: case SQL_SEARCH_PATTERN_ESCAPE: case SQL_DATABASE_NAME:
    case SQL_DBMS_NAME: case SQL_DBMS_VER: case SQL_ACCESSIBLE_TABLES: case SQL_ACCESSIBLE_PROCEDURES:
    case SQL_PROCEDURES: case SQL_DATA_SOURCE_READ_ONLY: case SQL_EXPRESSIONS_IN_ORDERBY:
    case SQL_IDENTIFIER_QUOTE_CHAR: case SQL_MULT_RESULT_SETS: case SQL_MULTIPLE_ACTIVE_TXN:
    case SQL_OUTER_JOINS: case SQL_OWNER_TERM: case SQL_PROCEDURE_TERM: case SQL_QUALIFIER_NAME_SEPARATOR:
    case SQL_QUALIFIER_TERM: case SQL_TABLE_TERM: case SQL_USER_NAME: case SQL_ODBC_SQL_OPT_IEF:
    case SQL_DRIVER_ODBC_VER: case SQL_COLUMN_ALIAS: case SQL_KEYWORDS: case SQL_ORDER_BY_COLUMNS_IN_SELECT:
    case SQL_SPECIAL_CHARACTERS: case SQL_MAX_ROW_SIZE_INCLUDES_LONG: case SQL_NEED_LONG_DATA_LEN:
    case SQL_LIKE_ESCAPE_CLAUSE:
      return 1;
    default:
      return 0;
  }
}

static void PrintInfo(SQLHDBC dbc, int type) {
  union {
    char text[512];
    SQLUSMALLINT u16;
    SQLUINTEGER u32;
  } value;
  SQLSMALLINT length = 0;
  memset(&value, 0, sizeof value);
  SQLRETURN rc = SQLGetInfo(dbc, (SQLUSMALLINT)type, &value, sizeof value, &length);
  if (!SQL_SUCCEEDED(rc)) {
    printf("%d=rc%d\n", type, rc);
    PrintDiagnostics("SQLGetInfo", SQL_HANDLE_DBC, dbc);
  } else if (IsTextType(type)) {
    printf("%d=%s\n", type, value.text);
  } else {
    /* 16-bit answers have length 2, 32-bit ones length 4. */
    printf("%d=%lu\n", type, length == 2 ? (unsigned long)value.u16 : (unsigned long)value.u32);
  }
}

/* Once connected: the SQLGetInfo answers asked for, then the disconnect. */
static void AfterConnect(SQLHDBC dbc, int argc, char** argv, int firstType) {
  for (int i = firstType; i < argc; ++i) PrintInfo(dbc, atoi(argv[i]));
  SQLUSMALLINT exists = SQL_FALSE;
  SQLGetFunctions(dbc, SQL_API_SQLDESCRIBEPARAM, &exists);
  printf("SQLDescribeParam=%d\n", exists);
  SQLRETURN rc = SQLDisconnect(dbc);
  printf("SQLDisconnect=%d\n", rc);
  if (rc != SQL_SUCCESS) PrintDiagnostics("SQLDisconnect", SQL_HANDLE_DBC, dbc);
}

/* odbc3_client --driver-connect COMPLETION STRING [TYPE...]: SQLDriverConnect, printing its
   result, the completed string and its length. The driver manager lets SQL_DRIVER_PROMPT through
   only with a window, so that mode passes a handle as an application with a window would; the
   others pass none. */
static void DriverConnect(SQLHDBC dbc, int argc, char** argv) {
  SQLCHAR out[1024] = "";
  SQLSMALLINT length = -1;
  SQLUSMALLINT completion = (SQLUSMALLINT)atoi(argv[2]);
  SQLHWND window = completion == SQL_DRIVER_PROMPT ? (SQLHWND)0x10 : NULL;
  SQLRETURN rc = SQLDriverConnect(dbc, window, (SQLCHAR*)argv[3], SQL_NTS, out, sizeof out, &length, completion);
  printf("SQLDriverConnect=%d\n", rc);
  if (rc != SQL_SUCCESS) PrintDiagnostics("SQLDriverConnect", SQL_HANDLE_DBC, dbc);
  if (SQL_SUCCEEDED(rc)) {
    printf("out=%s\nlength=%d\n", (char*)out, (int)length);
    AfterConnect(dbc, argc, argv, 4);
  }
}

/* odbc3_client --browse REQUEST...: one SQLBrowseConnect per request, printing each answer. */
static void Browse(SQLHDBC dbc, int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    SQLCHAR out[1024] = "";
    SQLSMALLINT length = -1;
    SQLRETURN rc = SQLBrowseConnect(dbc, (SQLCHAR*)argv[i], SQL_NTS, out, sizeof out, &length);
    printf("SQLBrowseConnect=%d|%s\n", rc, (char*)out);
    if (rc != SQL_SUCCESS && rc != SQL_NEED_DATA) PrintDiagnostics("SQLBrowseConnect", SQL_HANDLE_DBC, dbc);
    if (SQL_SUCCEEDED(rc)) {
      AfterConnect(dbc, 0, argv, 0);
      break;
    }
  }
}

/* The values of the current row, each read with SQLGetData as SQL_C_CHAR: "row|v1|v2|..." with
   "<NULL>" for a null value, and the diagnostic of a call that did not simply succeed. */
static void PrintRowByGetData(SQLHSTMT stmt, SQLSMALLINT columns) {
  printf("row");
  for (SQLSMALLINT c = 1; c <= columns; ++c) {
    char value[1024] = "";
    SQLLEN length = 0;
    SQLRETURN rc = SQLGetData(stmt, (SQLUSMALLINT)c, SQL_C_CHAR, value, sizeof value, &length);
    if (!SQL_SUCCEEDED(rc)) printf("|rc%d", rc);
    else printf("|%s", length == SQL_NULL_DATA ? "<NULL>" : value);
  }
  printf("\n");
}

/* fetch, bind: every row of the open result, printed with SQLGetData or from bound SQL_C_CHAR
   columns, then the answer that ended the rows. count: the number of rows only. */
static void FetchAll(SQLHSTMT stmt, const char* how) {
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt, &columns);
  enum { kMaxColumns = 32, kSize = 1024 };
  static char bound[kMaxColumns][kSize];
  static SQLLEN lengths[kMaxColumns];
  int bind = strcmp(how, "bind") == 0, count = strcmp(how, "count") == 0;
  if (bind)
    for (SQLSMALLINT c = 1; c <= columns && c <= kMaxColumns; ++c)
      SQLBindCol(stmt, (SQLUSMALLINT)c, SQL_C_CHAR, bound[c - 1], kSize, &lengths[c - 1]);
  long rows = 0;
  SQLRETURN rc;
  while ((rc = SQLFetch(stmt)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    ++rows;
    if (rc != SQL_SUCCESS) PrintDiagnostics("SQLFetch", SQL_HANDLE_STMT, stmt);
    if (count) continue;
    if (!bind) {
      PrintRowByGetData(stmt, columns);
      continue;
    }
    printf("row");
    for (SQLSMALLINT c = 1; c <= columns && c <= kMaxColumns; ++c)
      printf("|%s", lengths[c - 1] == SQL_NULL_DATA ? "<NULL>" : bound[c - 1]);
    printf("\n");
  }
  if (count) printf("rows=%ld\n", rows);
  printf("SQLFetch=%d\n", rc);
  if (rc != SQL_NO_DATA) PrintDiagnostics("SQLFetch", SQL_HANDLE_STMT, stmt);
  if (bind) SQLFreeStmt(stmt, SQL_UNBIND);
}

/* columns: SQLDescribeCol of every column and a few SQLColAttribute fields:
   "column|N|name|type|size|scale|nullable|type name|label|display size|unsigned|octet length". */
static void PrintColumns(SQLHSTMT stmt) {
  SQLSMALLINT columns = 0;
  SQLRETURN rc = SQLNumResultCols(stmt, &columns);
  printf("SQLNumResultCols=%d|%d\n", rc, (int)columns);
  for (SQLSMALLINT c = 1; c <= columns; ++c) {
    SQLCHAR name[64] = "", typeName[64] = "", label[64] = "";
    SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
    SQLULEN size = 0;
    SQLLEN display = -1, unsignedness = -1, octets = -1;
    SQLDescribeCol(stmt, (SQLUSMALLINT)c, name, sizeof name, &nameLength, &type, &size, &scale, &nullable);
    SQLColAttribute(stmt, (SQLUSMALLINT)c, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, NULL, NULL);
    SQLColAttribute(stmt, (SQLUSMALLINT)c, SQL_DESC_LABEL, label, sizeof label, NULL, NULL);
    SQLColAttribute(stmt, (SQLUSMALLINT)c, SQL_DESC_DISPLAY_SIZE, NULL, 0, NULL, &display);
    SQLColAttribute(stmt, (SQLUSMALLINT)c, SQL_DESC_UNSIGNED, NULL, 0, NULL, &unsignedness);
    rc = SQLColAttribute(stmt, (SQLUSMALLINT)c, SQL_DESC_OCTET_LENGTH, NULL, 0, NULL, &octets);
    printf("column|%d|%s|%d|%lu|%d|%d|%s|%s|%ld|%ld|%s\n", c, (char*)name, type, (unsigned long)size, scale, nullable,
           (char*)typeName, (char*)label, (long)display, (long)unsignedness, SQL_SUCCEEDED(rc) ? "answered" : "refused");
    if (!SQL_SUCCEEDED(rc)) PrintDiagnostics("SQLColAttribute", SQL_HANDLE_STMT, stmt);
  }
}

/* param:N:TYPE:VALUE: SQLBindParameter of parameter N as an input: TYPE "long" (SQL_C_LONG to
   SQL_INTEGER), "char" (SQL_C_CHAR to SQL_CHAR, SQL_NTS), "decimal" (SQL_C_CHAR to DECIMAL(11,2)),
   "null" (SQL_C_LONG, SQL_NULL_DATA). */
static void BindParameter(SQLHSTMT stmt, const char* spec) {
  enum { kMax = 16 };
  static SQLINTEGER numbers[kMax];
  static char texts[kMax][256];
  static SQLLEN lengths[kMax];
  int n = atoi(spec);
  const char* type = strchr(spec, ':');
  if (n < 1 || n > kMax || !type) return;
  ++type;
  const char* value = strchr(type, ':');
  value = value ? value + 1 : "";
  SQLRETURN rc;
  if (strncmp(type, "long", 4) == 0 || strncmp(type, "null", 4) == 0) {
    numbers[n - 1] = atoi(value);
    lengths[n - 1] = type[0] == 'n' ? SQL_NULL_DATA : 0;
    rc = SQLBindParameter(stmt, (SQLUSMALLINT)n, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &numbers[n - 1], 0,
                          &lengths[n - 1]);
  } else {
    snprintf(texts[n - 1], sizeof texts[n - 1], "%s", value);
    lengths[n - 1] = SQL_NTS;
    int decimal = strncmp(type, "decimal", 7) == 0;
    rc = SQLBindParameter(stmt, (SQLUSMALLINT)n, SQL_PARAM_INPUT, SQL_C_CHAR, decimal ? SQL_DECIMAL : SQL_CHAR,
                          decimal ? 11 : 40, decimal ? 2 : 0, texts[n - 1], sizeof texts[n - 1], &lengths[n - 1]);
  }
  printf("SQLBindParameter=%d\n", rc);
  if (rc != SQL_SUCCESS) PrintDiagnostics("SQLBindParameter", SQL_HANDLE_STMT, stmt);
}

/* pieces:N:SIZE: after SQLFetch, column N read with SQLGetData into a buffer of SIZE bytes until
   it answers SQL_NO_DATA: "piece|rc|length|text" per call, then the whole text's length. */
static void ReadInPieces(SQLHSTMT stmt, const char* spec) {
  int column = atoi(spec);
  const char* size = strchr(spec, ':');
  SQLLEN bufferSize = size ? atol(size + 1) : 100;
  char* buffer = malloc((size_t)bufferSize);
  size_t total = 0;
  SQLRETURN rc = SQLFetch(stmt);
  printf("SQLFetch=%d\n", rc);
  while (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    SQLLEN length = 0;
    rc = SQLGetData(stmt, (SQLUSMALLINT)column, SQL_C_CHAR, buffer, bufferSize, &length);
    if (rc == SQL_NO_DATA) break;
    printf("piece|%d|%ld|%.20s\n", rc, (long)length, SQL_SUCCEEDED(rc) ? buffer : "");
    if (rc == SQL_SUCCESS_WITH_INFO) PrintDiagnostics("SQLGetData", SQL_HANDLE_STMT, stmt);
    if (SQL_SUCCEEDED(rc)) total += strlen(buffer);
    if (rc == SQL_SUCCESS) {
      rc = SQLGetData(stmt, (SQLUSMALLINT)column, SQL_C_CHAR, buffer, bufferSize, &length);
      break;
    }
  }
  printf("pieces=%d|%lu\n", rc, (unsigned long)total);
  free(buffer);
}

/* odbc3_client --execute DSN UID PWD COMMAND...: after SQLConnect, one statement handle runs each
   command, printing every call's result and diagnostics:
     direct:TEXT    SQLExecDirect
     prepare:TEXT   SQLPrepare
     execute        SQLExecute
     counts         SQLNumParams and SQLRowCount ("call=rc|value")
     describe:N     SQLDescribeParam of parameter N
     param:N:TYPE:VALUE  SQLBindParameter (see BindParameter)
     maxrows:N      SQLSetStmtAttr(SQL_ATTR_MAX_ROWS)
     columns        the description of the result's columns (see PrintColumns)
     fetch, bind, count  the rows of the result (see FetchAll)
     pieces:N:SIZE  one row's column N in pieces (see ReadInPieces)
     close          SQLFreeStmt(SQL_CLOSE)
     commit, rollback  SQLEndTran on the connection */
static void Execute(SQLHDBC dbc, int argc, char** argv) {
  SQLRETURN rc = SQLConnect(dbc, (SQLCHAR*)argv[2], SQL_NTS, (SQLCHAR*)argv[3], SQL_NTS, (SQLCHAR*)argv[4], SQL_NTS);
  printf("SQLConnect=%d\n", rc);
  if (rc != SQL_SUCCESS) PrintDiagnostics("SQLConnect", SQL_HANDLE_DBC, dbc);
  if (!SQL_SUCCEEDED(rc)) return;
  SQLHSTMT stmt;
  if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt) != SQL_SUCCESS) return;
  for (int i = 5; i < argc; ++i) {
    const char* command = argv[i];
    if (strncmp(command, "direct:", 7) == 0) {
      rc = SQLExecDirect(stmt, (SQLCHAR*)command + 7, SQL_NTS);
      printf("SQLExecDirect=%d\n", rc);
      if (rc != SQL_SUCCESS) PrintDiagnostics("SQLExecDirect", SQL_HANDLE_STMT, stmt);
    } else if (strncmp(command, "prepare:", 8) == 0) {
      rc = SQLPrepare(stmt, (SQLCHAR*)command + 8, SQL_NTS);
      printf("SQLPrepare=%d\n", rc);
      if (rc != SQL_SUCCESS) PrintDiagnostics("SQLPrepare", SQL_HANDLE_STMT, stmt);
    } else if (strcmp(command, "counts") == 0) {
      SQLSMALLINT params = -99;
      rc = SQLNumParams(stmt, &params);
      printf("SQLNumParams=%d|%d\n", rc, (int)params);
      if (rc != SQL_SUCCESS) PrintDiagnostics("SQLNumParams", SQL_HANDLE_STMT, stmt);
      SQLLEN rows = -99;
      rc = SQLRowCount(stmt, &rows);
      printf("SQLRowCount=%d|%ld\n", rc, (long)rows);
      if (rc != SQL_SUCCESS) PrintDiagnostics("SQLRowCount", SQL_HANDLE_STMT, stmt);
    } else if (strcmp(command, "execute") == 0) {
      rc = SQLExecute(stmt);
      printf("SQLExecute=%d\n", rc);
      if (rc != SQL_SUCCESS) PrintDiagnostics("SQLExecute", SQL_HANDLE_STMT, stmt);
    } else if (strncmp(command, "param:", 6) == 0) {
      BindParameter(stmt, command + 6);
    } else if (strncmp(command, "maxrows:", 8) == 0) {
      rc = SQLSetStmtAttr(stmt, SQL_ATTR_MAX_ROWS, (SQLPOINTER)(SQLULEN)atol(command + 8), 0);
      printf("SQLSetStmtAttr(MAX_ROWS)=%d\n", rc);
    } else if (strcmp(command, "columns") == 0) {
      PrintColumns(stmt);
    } else if (strcmp(command, "fetch") == 0 || strcmp(command, "bind") == 0 || strcmp(command, "count") == 0) {
      FetchAll(stmt, command);
    } else if (strncmp(command, "pieces:", 7) == 0) {
      ReadInPieces(stmt, command + 7);
    } else if (strcmp(command, "close") == 0) {
      printf("SQLCloseCursor=%d\n", SQLFreeStmt(stmt, SQL_CLOSE));
    } else if (strncmp(command, "describe:", 9) == 0) {
      SQLSMALLINT type = 0, scale = 0, nullable = 0;
      SQLULEN size = 0;
      rc = SQLDescribeParam(stmt, (SQLUSMALLINT)atoi(command + 9), &type, &size, &scale, &nullable);
      printf("SQLDescribeParam=%d\n", rc);
      if (rc != SQL_SUCCESS) PrintDiagnostics("SQLDescribeParam", SQL_HANDLE_STMT, stmt);
    } else if (strcmp(command, "commit") == 0 || strcmp(command, "rollback") == 0) {
      rc = SQLEndTran(SQL_HANDLE_DBC, dbc, command[0] == 'c' ? SQL_COMMIT : SQL_ROLLBACK);
      printf("SQLEndTran(%s)=%d\n", command, rc);
      if (rc != SQL_SUCCESS) PrintDiagnostics("SQLEndTran", SQL_HANDLE_DBC, dbc);
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  rc = SQLDisconnect(dbc);
  printf("SQLDisconnect=%d\n", rc);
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

  if (argc > 3 && strcmp(argv[1], "--driver-connect") == 0) {
    DriverConnect(dbc, argc, argv);
  } else if (argc > 4 && strcmp(argv[1], "--execute") == 0) {
    Execute(dbc, argc, argv);
  } else if (argc > 2 && strcmp(argv[1], "--browse") == 0) {
    Browse(dbc, argc, argv);
  } else {
    char name[64] = "";
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetInfo(dbc, SQL_DRIVER_NAME, name, sizeof name, &length);
    printf("SQLGetInfo(before)=%d\n", rc);
    if (rc != SQL_SUCCESS) PrintDiagnostics("SQLGetInfo(before)", SQL_HANDLE_DBC, dbc);
    rc = SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, (SQLPOINTER)30, 0);
    printf("SQLSetConnectAttr(before)=%d\n", rc);

    rc = SQLConnect(dbc, (SQLCHAR*)dsn, SQL_NTS, (SQLCHAR*)uid, SQL_NTS, (SQLCHAR*)pwd, SQL_NTS);
    printf("SQLConnect=%d\n", rc);
    if (rc != SQL_SUCCESS) PrintDiagnostics("SQLConnect", SQL_HANDLE_DBC, dbc);
    if (SQL_SUCCEEDED(rc)) AfterConnect(dbc, argc, argv, 4);
  }
  printf("SQLFreeHandle(DBC)=%d\n", SQLFreeHandle(SQL_HANDLE_DBC, dbc));
  printf("SQLFreeHandle(ENV)=%d\n", SQLFreeHandle(SQL_HANDLE_ENV, env));
  return 0;
}
