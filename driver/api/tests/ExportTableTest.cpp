// The driver exports exactly its export table, nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "tests/support/TestEnvironment.h"

namespace {

// Runs nm on the built library, gathers the defined dynamic symbols into a set and compares it
// with a fixed list, so a missing export fails as surely as an extra one. A second test binds two
// exports that are not ODBC functions and calls them. Both nm and a built library must be present.
TEST(ExportTableTest, DynamicSymbolsAreExactlyTheExportTable) {
  const std::set<std::string> expected = {
      "SQLAllocConnect", "SQLAllocEnv", "SQLAllocStmt", "SQLBindCol", "SQLCancel", "SQLColAttributes",
      "SQLConnect", "SQLDescribeCol", "SQLDisconnect", "SQLError", "SQLExecDirect", "SQLExecute",
      "SQLFetch", "SQLFreeConnect", "SQLFreeEnv", "SQLFreeStmt", "SQLGetCursorName", "SQLNumResultCols",
      "SQLPrepare", "SQLRowCount", "SQLSetCursorName", "SQLTransact", "SQLColumns", "SQLDriverConnect",
      "SQLGetConnectOption", "SQLGetData", "SQLGetFunctions", "SQLGetInfo", "SQLGetStmtOption",
      "SQLGetTypeInfo", "SQLParamData", "SQLPutData", "SQLSetConnectOption", "SQLSetStmtOption",
      "SQLSpecialColumns", "SQLStatistics", "SQLTables", "SQLBrowseConnect", "SQLColumnPrivileges",
      "SQLDescribeParam", "SQLExtendedFetch", "SQLForeignKeys", "SQLMoreResults", "SQLNativeSql",
      "SQLNumParams", "SQLParamOptions", "SQLPrimaryKeys", "SQLProcedureColumns", "SQLProcedures",
      "SQLSetPos", "SQLSetScrollOptions", "SQLTablePrivileges", "SQLBindParameter",
      "FDriverConnectProc", "DoNothing", "AsyncWndProc", "LoadDebugVariables"};
  std::string command = "nm -D --defined-only " + (testsupport::DistDirectory() / "libdvodbc32.so").string();
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char address[64], kind[8], name[256];
    // Each width is one less than its array, leaving room for the NUL. Lines without all three
    // fields are skipped.
    if (std::sscanf(line, "%63s %7s %255s", address, kind, name) == 3) exported.insert(name);
  }
  // popen starts a shell and can succeed even if nm then fails, so the exit status is what shows
  // that the list can be relied on.
  ASSERT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(exported, expected);
}

}  // namespace

#include "tests/support/DriverLibrary.h"
#include "ui/Script.h"

namespace {

TEST(OtherExportsTest, DoNothingSetsTheRecordedWaitCursorAndAnswersTrue) {
  testsupport::CDriverLibrary d;
  // The script is in place before DoNothing runs, so its record holds the cursor set by that call.
  ui::ActiveScript user{ui::UserScript()};
  auto* doNothing = d.Bind<int()>("DoNothing");
  EXPECT_EQ(doNothing(), 1);
  // Before the first connection no cursor is recorded: the cursor is hidden.
  EXPECT_EQ(user.Record().cursors, std::vector<std::uintptr_t>{0});
  auto* asyncWndProc = d.Bind<LRESULT(HWND, UINT, WPARAM, LPARAM)>("AsyncWndProc");
  EXPECT_EQ(asyncWndProc(nullptr, 0x0010, 0, 0), 0);
}

}  // namespace
