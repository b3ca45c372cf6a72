/* Runs many connect, query, fetch-all, disconnect cycles through the driver manager in one
 * process and reports, at checkpoints, what the process holds: its resident size and its open
 * descriptors. A process that leaks shows growth between the checkpoints.
 *
 *   odbc_soak CONNECTION-STRING QUERY CYCLES
 *
 * At cycle 100, at every tenth of the run and at the end it prints one line
 *   cycle=N rows=R rss_kb=K fds=F
 * and, when SOAK_PROBE names a command, runs it (the command adds what it measures outside the
 * process, such as the host's open conversations).
 */
#include <dirent.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void Check(SQLRETURN rc, const char* what, SQLSMALLINT type, SQLHANDLE handle) {
  if (SQL_SUCCEEDED(rc)) return;
  SQLCHAR state[6] = "", message[512] = "";
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (handle) SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
  fprintf(stderr, "odbc_soak: %s failed: %s %d %s\n", what, state, (int)native, message);
  exit(1);
}

static long ResidentKb(void) {
  FILE* f = fopen("/proc/self/status", "r");
  char line[256];
  long kb = -1;
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, "VmRSS:", 6) == 0) kb = strtol(line + 6, NULL, 10);
  if (f) fclose(f);
  return kb;
}

static int OpenDescriptors(void) {
  DIR* d = opendir("/proc/self/fd");
  int n = 0;
  for (struct dirent* e; d && (e = readdir(d));)
    if (e->d_name[0] != '.') ++n;
  if (d) closedir(d);
  return n - 1; /* the directory's own */
}

/* One cycle; answers the rows read. */
static long Cycle(const char* connection, const char* query) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), "SQLAllocHandle(ENV)", 0, NULL);
  Check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0), "SQLSetEnvAttr", SQL_HANDLE_ENV, env);
  Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), "SQLAllocHandle(DBC)", SQL_HANDLE_ENV, env);
  Check(SQLDriverConnect(dbc, NULL, (SQLCHAR*)connection, SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT),
        "SQLDriverConnect", SQL_HANDLE_DBC, dbc);
  Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), "SQLAllocHandle(STMT)", SQL_HANDLE_DBC, dbc);
  Check(SQLExecDirect(stmt, (SQLCHAR*)query, SQL_NTS), "SQLExecDirect", SQL_HANDLE_STMT, stmt);
  SQLSMALLINT columns = 0;
  Check(SQLNumResultCols(stmt, &columns), "SQLNumResultCols", SQL_HANDLE_STMT, stmt);
  long rows = 0;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    Check(rc, "SQLFetch", SQL_HANDLE_STMT, stmt);
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      char value[256];
      SQLLEN length = 0;
      Check(SQLGetData(stmt, (SQLUSMALLINT)c, SQL_C_CHAR, value, sizeof value, &length), "SQLGetData",
            SQL_HANDLE_STMT, stmt);
    }
    ++rows;
  }
  Check(SQLFreeHandle(SQL_HANDLE_STMT, stmt), "SQLFreeHandle(STMT)", SQL_HANDLE_DBC, dbc);
  Check(SQLDisconnect(dbc), "SQLDisconnect", SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return rows;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s CONNECTION-STRING QUERY CYCLES\n", argv[0]);
    return 2;
  }
  long cycles = atol(argv[3]);
  const char* probe = getenv("SOAK_PROBE");
  long rows = 0;
  for (long i = 1; i <= cycles; ++i) {
    rows += Cycle(argv[1], argv[2]);
    if (i == 100 || i % (cycles / 10 > 0 ? cycles / 10 : 1) == 0 || i == cycles) {
      printf("cycle=%ld rows=%ld rss_kb=%ld fds=%d", i, rows, ResidentKb(), OpenDescriptors());
      fflush(stdout);
      /* The probe ends the line with what it measured. */
      if (!probe || !*probe || system(probe) != 0) printf("\n");
      fflush(stdout);
    }
  }
  return 0;
}
