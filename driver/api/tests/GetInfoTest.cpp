// SQLGetInfo's answers and output rules, and SQLGetFunctions against the export list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <variant>

#include "driver/api/GetInfo.h"
#include "driver/api/HandleRegistry.h"
#include "tests/support/GetInfoAnswers.h"
#include "driver/api/tests/InProcessDriver.h"
#include "tests/support/TestEnvironment.h"

namespace {

using inprocess::CDriverFixture;

using getinfoanswers::Expected;
using getinfoanswers::ExpectedAnswers;

// Calls SQLGetInfo and SQLGetFunctions on a connection that is opened before each test, and checks
// return codes, written bytes, lengths and diagnostics. Expected answers come from a shared table,
// from literals in the tests and, for the function list, from the symbols of the built library.
// SetUp runs the base fixture first and then Open, so a test that wants a closed connection
// disconnects it itself. One test removes the registry's store and must put a new one back.
class GetInfoTest : public CDriverFixture {
 protected:
  void SetUp() override {
    CDriverFixture::SetUp();
    Open("TEST", "user", "pwd");
  }
};

TEST_F(GetInfoTest, EveryInformationTypeAnswersItsValue) {
  for (const auto& [type, expected] : ExpectedAnswers()) {
    unsigned char buffer[300];
    // The pattern makes an overrun visible: after a 16-bit answer byte 2 must still be 0xEE, after
    // a 32-bit answer byte 4.
    std::memset(buffer, 0xEE, sizeof buffer);
    SQLSMALLINT length = -1;
    // An assertion inside the loop ends the test at the first type that fails, and prints that
    // type with its diagnostic.
    ASSERT_EQ(SQLGetInfo(hdbc_, type, buffer, sizeof buffer, &length), SQL_SUCCESS) << type << DbcDiagnostic();
    if (const auto* text = std::get_if<std::string>(&expected)) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), *text) << type;
      // The length counts the characters without the terminating NUL.
      EXPECT_EQ(length, static_cast<SQLSMALLINT>(text->size())) << type;
    } else if (const auto* u16 = std::get_if<std::uint16_t>(&expected)) {
      std::uint16_t value;
      // Copied rather than cast, because a byte array need not be aligned for a wider integer.
      std::memcpy(&value, buffer, sizeof value);
      EXPECT_EQ(value, *u16) << type;
      EXPECT_EQ(length, 2) << type;
      EXPECT_EQ(buffer[2], 0xEE) << type;  // exactly two bytes written
    } else {
      std::uint32_t value;
      std::memcpy(&value, buffer, sizeof value);
      EXPECT_EQ(value, std::get<std::uint32_t>(expected)) << type;
      EXPECT_EQ(length, 4) << type;
      EXPECT_EQ(buffer[4], 0xEE) << type;
    }
  }
}

TEST_F(GetInfoTest, TheFunctionBitmasksNameTheFunctionsTheyClaim) {
  // This test asks the driver nothing; it ties decimal masks to the header's constants. The four
  // lowest bits, ABS, ACOS, ASIN and ATAN, give 15, for example, and PI alone adds 65536 to the
  // total of 126415.
  EXPECT_EQ(126415u, SQL_FN_NUM_ABS | SQL_FN_NUM_ACOS | SQL_FN_NUM_ASIN | SQL_FN_NUM_ATAN | SQL_FN_NUM_COS |
                         SQL_FN_NUM_COT | SQL_FN_NUM_EXP | SQL_FN_NUM_LOG | SQL_FN_NUM_MOD | SQL_FN_NUM_SIN |
                         SQL_FN_NUM_SQRT | SQL_FN_NUM_TAN | SQL_FN_NUM_PI);
  EXPECT_EQ(24223u, SQL_FN_STR_CONCAT | SQL_FN_STR_INSERT | SQL_FN_STR_LEFT | SQL_FN_STR_LTRIM |
                        SQL_FN_STR_LENGTH | SQL_FN_STR_REPEAT | SQL_FN_STR_RIGHT | SQL_FN_STR_RTRIM |
                        SQL_FN_STR_SUBSTRING | SQL_FN_STR_UCASE | SQL_FN_STR_CHAR);
  // Thirteen functions fill the thirteen lowest bits without a gap: 2 to the 13th, minus 1, is
  // 8191.
  EXPECT_EQ(8191u, SQL_FN_TD_NOW | SQL_FN_TD_CURDATE | SQL_FN_TD_DAYOFMONTH | SQL_FN_TD_DAYOFWEEK |
                       SQL_FN_TD_DAYOFYEAR | SQL_FN_TD_MONTH | SQL_FN_TD_QUARTER | SQL_FN_TD_WEEK | SQL_FN_TD_YEAR |
                       SQL_FN_TD_CURTIME | SQL_FN_TD_HOUR | SQL_FN_TD_MINUTE | SQL_FN_TD_SECOND);
  EXPECT_EQ(63u, SQL_FD_FETCH_NEXT | SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST | SQL_FD_FETCH_PRIOR |
                     SQL_FD_FETCH_ABSOLUTE | SQL_FD_FETCH_RELATIVE);
}

TEST_F(GetInfoTest, TypesWithoutAnAnswerAreOutOfRange) {
  for (SQLUSMALLINT type : {3, 4, 5, 76, 115, 200, 1000, 10000, 65002, 65535}) {
    char buffer[16] = "untouched";
    // The null length pointer is accepted, and a refused type leaves the buffer as it was.
    EXPECT_EQ(SQLGetInfo(hdbc_, type, buffer, sizeof buffer, nullptr), SQL_ERROR) << type;
    EXPECT_EQ(DbcDiagnostic(), "S1096|0|[Dorvane][DV/DVODBC] Information type out of range") << type;
    EXPECT_STREQ(buffer, "untouched");
  }
  // The buffer length is checked before the type.
  EXPECT_EQ(SQLGetInfo(hdbc_, 76, nullptr, -1, nullptr), SQL_ERROR);
  // Type 76 would be refused as well, so this diagnostic shows which of the two checks comes
  // first.
  EXPECT_EQ(DbcDiagnostic(), "S1090|0|[Dorvane][DV/DVODBC] Invalid string or buffer length");
}

// A text is cut to fit its NUL; the length is always the full one, so the caller can ask again.
TEST_F(GetInfoTest, TextAnswersAreCutToTheBufferWithTheirFullLength) {
  struct Case {
    SQLSMALLINT max;
    SQLRETURN rc;
    const char* copied;
  };
  // "AS/400" needs 7 bytes with its NUL. With 6 bytes five characters fit, with 1 only the NUL,
  // and with 0 nothing is written, not even a NUL, so the old content stays.
  for (const Case& c : {Case{7, SQL_SUCCESS, "AS/400"}, Case{6, SQL_SUCCESS_WITH_INFO, "AS/40"},
                        Case{4, SQL_SUCCESS_WITH_INFO, "AS/"}, Case{1, SQL_SUCCESS_WITH_INFO, ""},
                        Case{0, SQL_SUCCESS_WITH_INFO, "untouched"}}) {
    char buffer[16] = "untouched";
    SQLSMALLINT length = -1;
    EXPECT_EQ(SQLGetInfo(hdbc_, SQL_DBMS_NAME, buffer, c.max, &length), c.rc) << c.max;
    EXPECT_STREQ(buffer, c.copied) << c.max;
    EXPECT_EQ(length, 6) << c.max;
    EXPECT_EQ(DbcDiagnostic(), c.rc == SQL_SUCCESS ? "" : "S1004|0|[Dorvane][DV/DVODBC] Data truncated");
  }
  // Without a buffer only the length is answered.
  SQLSMALLINT length = 0;
  // A null buffer of size 0 is a plain success, unlike the real buffer of size 0 above, which
  // reports truncation.
  EXPECT_EQ(SQLGetInfo(hdbc_, SQL_PROCEDURE_TERM, nullptr, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(length, 16);
}

TEST_F(GetInfoTest, NumbersAreWrittenWholeAndASmallBufferIsReported) {
  std::uint16_t connections = 0;
  SQLSMALLINT length = -1;
  // The stated size does not limit a number: both bytes are written although the size is 0. A
  // caller must therefore provide room for the whole value whatever length it passes.
  EXPECT_EQ(SQLGetInfo(hdbc_, SQL_ACTIVE_CONNECTIONS, &connections, 0, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(connections, 10);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(DbcDiagnostic(), "S1004|0|[Dorvane][DV/DVODBC] Data truncated");
  std::uint32_t subqueries = 0;
  // Three bytes are one too few for a 32-bit answer, so the value arrives complete but with the
  // truncation warning; with 4 the warning goes away.
  EXPECT_EQ(SQLGetInfo(hdbc_, SQL_SUBQUERIES, &subqueries, 3, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(subqueries, 31u);
  EXPECT_EQ(SQLGetInfo(hdbc_, SQL_SUBQUERIES, &subqueries, 4, &length), SQL_SUCCESS);
  // No buffer: nothing is written, the length is answered.
  EXPECT_EQ(SQLGetInfo(hdbc_, SQL_TXN_CAPABLE, nullptr, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(length, 2);
}

TEST_F(GetInfoTest, AClosedConnectionAnswersOnlyTheOdbcVersion) {
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  char buffer[32] = "untouched";
  SQLSMALLINT length = -1;
  EXPECT_EQ(SQLGetInfo(hdbc_, SQL_ODBC_VER, buffer, sizeof buffer, &length), SQL_SUCCESS);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(length, 0);
  // Type 76 has no answer even on an open connection, yet here it gives 08003 and not S1096, so
  // the connection is checked before the type.
  for (SQLUSMALLINT type : {SQL_DRIVER_NAME, SQL_TXN_CAPABLE, SQL_ACTIVE_CONNECTIONS, 76}) {
    EXPECT_EQ(SQLGetInfo(hdbc_, type, buffer, sizeof buffer, &length), SQL_ERROR) << type;
    EXPECT_EQ(DbcDiagnostic(), "08003|0|[Dorvane][DV/DVODBC] Connection not open") << type;
  }
}

TEST_F(GetInfoTest, ConnectionAnswersFollowTheConnectionsEngineData) {
  // Without transactions and read-only by default; a connection data that allows writes and
  // has a transaction word answers otherwise.
  Dbc().Data()->readOnly = 0;
  // Both fields change after the connection was opened, so the answers below must be read from the
  // connection's data at the time of the call.
  Dbc().Data()->packageWord = 1;
  char text[8];
  ASSERT_EQ(SQLGetInfo(hdbc_, SQL_DATA_SOURCE_READ_ONLY, text, sizeof text, nullptr), SQL_SUCCESS);
  EXPECT_STREQ(text, "N");
  std::uint16_t capable = 0;
  ASSERT_EQ(SQLGetInfo(hdbc_, SQL_TXN_CAPABLE, &capable, 2, nullptr), SQL_SUCCESS);
  EXPECT_EQ(capable, SQL_TC_ALL);
  // The driver's own reads go without a connection and never fail.
  const CGetInfo& store = *TheApp().GetRegistry()->GetInfoStore();
  std::uint32_t untouched = 77;
  // The same type that SQLGetInfo refuses with S1096 succeeds here and leaves the output alone.
  // The return code does not reveal an unknown type, so a caller has to preset its variable.
  EXPECT_EQ(store.GetInfoValue(nullptr, 76, &untouched, 4, nullptr), SQL_SUCCESS);
  EXPECT_EQ(untouched, 77u);
  EXPECT_EQ(store.ShortAnswer(SQL_MAX_TABLE_NAME_LEN), 128);
  // With no connection to look at, the answer is full transaction support.
  EXPECT_EQ(store.TransactionCapable(nullptr), SQL_TC_ALL);
}

TEST_F(GetInfoTest, AMissingStoreIsReported) {
  CHandleRegistry& registry = *TheApp().GetRegistry();
  // Leaves the registry without a store, on which both SQLGetInfo and SQLTransact depend; each
  // reports the gap with its own message.
  registry.SetInfoStore(nullptr);
  char buffer[16];
  EXPECT_EQ(SQLGetInfo(hdbc_, SQL_DRIVER_NAME, buffer, sizeof buffer, nullptr), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "S1000|0|[Dorvane][DV/DVODBC] Driver Error: GetInfo OBject is missing");
  EXPECT_EQ(SQLTransact(nullptr, hdbc_, SQL_COMMIT), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "S1000|0|[Dorvane][DV/DVODBC] Generic Error");
  // The registry takes ownership of the new store. The checks above are EXPECTs, which do not
  // leave the test on failure, so this line is still reached.
  registry.SetInfoStore(std::make_unique<CGetInfo>());
}

// ---- SQLGetFunctions ---------------------------------------------------------------------

// The SQL_API number of each ODBC function's name.
const std::map<std::string, SQLUSMALLINT>& FunctionNumbers() {
  // Built once, on the first call, and shared by reference afterwards. It also holds names that
  // the driver does not export, such as SQLSetParam, SQLDataSources and SQLDrivers; the numbers 24
  // to 39 are unused.
  static const std::map<std::string, SQLUSMALLINT> numbers = {
      {"SQLAllocConnect", 1},     {"SQLAllocEnv", 2},          {"SQLAllocStmt", 3},       {"SQLBindCol", 4},
      {"SQLCancel", 5},           {"SQLColAttributes", 6},     {"SQLConnect", 7},         {"SQLDescribeCol", 8},
      {"SQLDisconnect", 9},       {"SQLError", 10},            {"SQLExecDirect", 11},     {"SQLExecute", 12},
      {"SQLFetch", 13},           {"SQLFreeConnect", 14},      {"SQLFreeEnv", 15},        {"SQLFreeStmt", 16},
      {"SQLGetCursorName", 17},   {"SQLNumResultCols", 18},    {"SQLPrepare", 19},        {"SQLRowCount", 20},
      {"SQLSetCursorName", 21},   {"SQLSetParam", 22},         {"SQLTransact", 23},       {"SQLColumns", 40},
      {"SQLDriverConnect", 41},   {"SQLGetConnectOption", 42}, {"SQLGetData", 43},        {"SQLGetFunctions", 44},
      {"SQLGetInfo", 45},         {"SQLGetStmtOption", 46},    {"SQLGetTypeInfo", 47},    {"SQLParamData", 48},
      {"SQLPutData", 49},         {"SQLSetConnectOption", 50}, {"SQLSetStmtOption", 51},  {"SQLSpecialColumns", 52},
      {"SQLStatistics", 53},      {"SQLTables", 54},           {"SQLBrowseConnect", 55},  {"SQLColumnPrivileges", 56},
      {"SQLDataSources", 57},     {"SQLDescribeParam", 58},    {"SQLExtendedFetch", 59},  {"SQLForeignKeys", 60},
      {"SQLMoreResults", 61},     {"SQLNativeSql", 62},        {"SQLNumParams", 63},      {"SQLParamOptions", 64},
      {"SQLPrimaryKeys", 65},     {"SQLProcedureColumns", 66}, {"SQLProcedures", 67},     {"SQLSetPos", 68},
      {"SQLSetScrollOptions", 69}, {"SQLTablePrivileges", 70}, {"SQLDrivers", 71},        {"SQLBindParameter", 72},
  };
  return numbers;
}

// The ODBC functions that the built driver exports, as nm -D lists them.
std::set<SQLUSMALLINT> ExportedByTheLibrary() {
  std::string command = "nm -D --defined-only " + (testsupport::DistDirectory() / "libdvodbc32.so").string();
  FILE* pipe = ::popen(command.c_str(), "r");
  std::set<SQLUSMALLINT> exported;
  // An empty set stands for failure, which the calling test rules out before it compares anything.
  if (pipe == nullptr) return exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char address[64], kind[8], name[256];
    if (std::sscanf(line, "%63s %7s %255s", address, kind, name) != 3) continue;
    // Exports without an ODBC number, such as DoNothing, are left out here.
    if (auto it = FunctionNumbers().find(name); it != FunctionNumbers().end()) exported.insert(it->second);
  }
  ::pclose(pipe);
  return exported;
}

TEST_F(GetInfoTest, AllFunctionsAnswerExactlyTheExportedOnes) {
  std::set<SQLUSMALLINT> exported = ExportedByTheLibrary();
  ASSERT_FALSE(exported.empty());
  SQLUSMALLINT exists[100];
  // 0xAA is neither SQL_TRUE nor SQL_FALSE, so an entry that the call does not write fails the
  // check below.
  std::fill(std::begin(exists), std::end(exists), 0xAA);
  ASSERT_EQ(SQLGetFunctions(hdbc_, SQL_API_ALL_FUNCTIONS, exists), SQL_SUCCESS);
  std::set<SQLUSMALLINT> answered;
  for (SQLUSMALLINT f = 0; f < 100; ++f) {
    EXPECT_TRUE(exists[f] == SQL_TRUE || exists[f] == SQL_FALSE) << f;
    if (exists[f] == SQL_TRUE) answered.insert(f);
  }
  EXPECT_EQ(answered, exported);
  EXPECT_EQ(exists[SQL_API_SQLDESCRIBEPARAM], SQL_TRUE);
  // Each function asked on its own answers the same.
  for (SQLUSMALLINT f = 1; f < 100; ++f) {
    // These are the ranges covered by FunctionNumbers. The loop starts at 1 because 0 is
    // SQL_API_ALL_FUNCTIONS, which would write 100 entries into the single variable.
    bool valid = (f <= 23) || (f >= 40 && f <= 72);
    SQLUSMALLINT one = 0xAA;
    EXPECT_EQ(SQLGetFunctions(hdbc_, f, &one), valid ? SQL_SUCCESS : SQL_ERROR) << f;
    // The output is set even when the call fails. Number 22 is valid but not exported, so it gives
    // SQL_SUCCESS and SQL_FALSE; number 30 gives SQL_ERROR and also SQL_FALSE.
    EXPECT_EQ(one, exported.count(f) ? SQL_TRUE : SQL_FALSE) << f;
    if (!valid) {
      EXPECT_EQ(DbcDiagnostic(), "S1095|0|[Dorvane][DV/DVODBC] Function type out of range") << f;
    }
  }
  SQLUSMALLINT one = 0;
  EXPECT_EQ(SQLGetFunctions(hdbc_, 999, &one), SQL_ERROR);
  // A valid function number does not help without somewhere to put the answer.
  EXPECT_EQ(SQLGetFunctions(hdbc_, SQL_API_SQLGETINFO, nullptr), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "S1009|0|[Dorvane][DV/DVODBC] Invalid Argument Value");
}

TEST_F(GetInfoTest, GetFunctionsNeedsAnOpenConnection) {
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  SQLUSMALLINT exists[100];
  EXPECT_EQ(SQLGetFunctions(hdbc_, SQL_API_ALL_FUNCTIONS, exists), SQL_ERROR);
  // The state differs from SQLGetInfo's: a closed connection is a sequence error here, not 08003.
  EXPECT_EQ(DbcDiagnostic(), "S1010|0|[Dorvane][DV/DVODBC] Function Sequence Error");
}

}  // namespace
