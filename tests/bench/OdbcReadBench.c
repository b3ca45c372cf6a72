/* Reads every row of one query through the driver manager, in one of two ways, and prints
 * the best rate of several runs. The same program measures every driver, so the figures
 * compare the drivers and nothing else.
 *
 *   odbc_read_bench CONNECTION-STRING QUERY MODE RUNS
 *     MODE bind     every column bound with SQLBindCol, rows read with SQLFetch
 *     MODE getdata  rows read with SQLFetch, every column with SQLGetData
 *     MODE rowsetN  every column bound to an array of N rows (SQL_ATTR_ROW_ARRAY_SIZE, bound as
 *                   rows), N rows read by each SQLFetch
 *
 * The query's eight columns are INTEGER, SMALLINT, DECIMAL, NUMERIC, CHAR, VARCHAR, DATE and
 * TIMESTAMP, read as the C types an application would use for them. Output, one line:
 *   rows=N best_seconds=S rows_per_second=R checksum=C
 */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kColumns = 8, kTextSize = 64 };

static const SQLSMALLINT kCTypes[kColumns] = {SQL_C_SLONG, SQL_C_SSHORT, SQL_C_CHAR, SQL_C_CHAR,
                                              SQL_C_CHAR, SQL_C_CHAR, SQL_C_TYPE_DATE, SQL_C_TYPE_TIMESTAMP};

typedef struct {
  SQLINTEGER i;
  SQLSMALLINT s;
  char text[4][kTextSize];
  SQL_DATE_STRUCT date;
  SQL_TIMESTAMP_STRUCT timestamp;
  SQLLEN lengths[kColumns];
} Row;

static void Die(const char* what, SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = "", message[512] = "";
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (handle) SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
  fprintf(stderr, "odbc_read_bench: %s failed: %s %d %s\n", what, state, (int)native, message);
  exit(1);
}

static void Check(SQLRETURN rc, const char* what, SQLSMALLINT type, SQLHANDLE handle) {
  if (!SQL_SUCCEEDED(rc)) Die(what, type, handle);
}

static SQLPOINTER Target(Row* row, int column, SQLLEN* size) {
  switch (column) {
    case 0: *size = sizeof row->i; return &row->i;
    case 1: *size = sizeof row->s; return &row->s;
    case 6: *size = sizeof row->date; return &row->date;
    case 7: *size = sizeof row->timestamp; return &row->timestamp;
    default: *size = kTextSize; return row->text[column - 2];
  }
}

/* A sum over every value read, so that no read can be skipped and two drivers over the same
 * data can be compared. */
static unsigned long long Fold(const Row* row) {
  unsigned long long sum = (unsigned long long)(long long)row->i * 31u + (unsigned long long)(long long)row->s;
  for (int t = 0; t < 4; ++t)
    for (const char* p = row->text[t]; *p; ++p) sum = sum * 131u + (unsigned char)*p;
  sum += (unsigned long long)row->date.year * 372u + row->date.month * 31u + row->date.day;
  sum += (unsigned long long)row->timestamp.hour * 3600u + row->timestamp.minute * 60u + row->timestamp.second;
  return sum;
}

static double Now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

/* Every column bound to its place in the row (the first of an array of rows). */
static void BindRow(SQLHSTMT stmt, Row* row) {
  for (int c = 0; c < kColumns; ++c) {
    SQLLEN size = 0;
    SQLPOINTER target = Target(row, c, &size);
    Check(SQLBindCol(stmt, (SQLUSMALLINT)(c + 1), kCTypes[c], target, size, &row->lengths[c]), "SQLBindCol",
          SQL_HANDLE_STMT, stmt);
  }
}

/* rowsetN: N rows of bound structures per SQLFetch. */
static long RunRowsets(SQLHSTMT stmt, int rowset, unsigned long long* checksum) {
  Row* rows = calloc((size_t)rowset, sizeof *rows);
  SQLULEN fetched = 0;
  if (!rows) Die("calloc", 0, NULL);
  Check(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)sizeof *rows, 0), "SQLSetStmtAttr(BIND_TYPE)",
        SQL_HANDLE_STMT, stmt);
  Check(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)(SQLULEN)rowset, 0), "SQLSetStmtAttr(ARRAY_SIZE)",
        SQL_HANDLE_STMT, stmt);
  Check(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), "SQLSetStmtAttr(ROWS_FETCHED)", SQL_HANDLE_STMT,
        stmt);
  BindRow(stmt, rows);
  long count = 0;
  unsigned long long sum = 0;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    Check(rc, "SQLFetch", SQL_HANDLE_STMT, stmt);
    for (SQLULEN i = 0; i < fetched && i < (SQLULEN)rowset; ++i) sum += Fold(&rows[i]);
    count += (long)fetched;
  }
  free(rows);
  *checksum = sum;
  return count;
}

static long RunOnce(SQLHDBC dbc, const char* query, int bind, int rowset, unsigned long long* checksum) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), "SQLAllocHandle(STMT)", SQL_HANDLE_DBC, dbc);
  Check(SQLExecDirect(stmt, (SQLCHAR*)query, SQL_NTS), "SQLExecDirect", SQL_HANDLE_STMT, stmt);
  SQLSMALLINT columns = 0;
  Check(SQLNumResultCols(stmt, &columns), "SQLNumResultCols", SQL_HANDLE_STMT, stmt);
  if (columns != kColumns) {
    fprintf(stderr, "odbc_read_bench: the query has %d columns, not %d\n", columns, kColumns);
    exit(1);
  }
  if (rowset > 0) {
    long rows = RunRowsets(stmt, rowset, checksum);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
  }
  Row row;
  memset(&row, 0, sizeof row);
  if (bind) BindRow(stmt, &row);
  long rows = 0;
  unsigned long long sum = 0;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    Check(rc, "SQLFetch", SQL_HANDLE_STMT, stmt);
    if (!bind) {
      for (int c = 0; c < kColumns; ++c) {
        SQLLEN size = 0;
        SQLPOINTER target = Target(&row, c, &size);
        Check(SQLGetData(stmt, (SQLUSMALLINT)(c + 1), kCTypes[c], target, size, &row.lengths[c]), "SQLGetData",
              SQL_HANDLE_STMT, stmt);
      }
    }
    sum += Fold(&row);
    ++rows;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  *checksum = sum;
  return rows;
}

int main(int argc, char** argv) {
  int rowset = argc == 5 && strncmp(argv[3], "rowset", 6) == 0 ? atoi(argv[3] + 6) : 0;
  if (argc != 5 || (strcmp(argv[3], "bind") != 0 && strcmp(argv[3], "getdata") != 0 && rowset < 1)) {
    fprintf(stderr, "usage: %s CONNECTION-STRING QUERY bind|getdata|rowsetN RUNS\n", argv[0]);
    return 2;
  }
  const char* query = argv[2];
  int bind = strcmp(argv[3], "bind") == 0;
  int runs = atoi(argv[4]);
  if (runs < 1) runs = 1;

  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), "SQLAllocHandle(ENV)", 0, NULL);
  Check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0), "SQLSetEnvAttr", SQL_HANDLE_ENV, env);
  Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), "SQLAllocHandle(DBC)", SQL_HANDLE_ENV, env);
  Check(SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT),
        "SQLDriverConnect", SQL_HANDLE_DBC, dbc);

  double best = 0;
  long rows = 0;
  unsigned long long checksum = 0;
  for (int r = 0; r < runs; ++r) {
    double start = Now();
    rows = RunOnce(dbc, query, bind, rowset, &checksum);
    double seconds = Now() - start;
    if (r == 0 || seconds < best) best = seconds;
  }
  printf("rows=%ld best_seconds=%.4f rows_per_second=%.0f checksum=%llu\n", rows, best,
         best > 0 ? (double)rows / best : 0.0, checksum);

  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}
