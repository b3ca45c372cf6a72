// The catalog functions through the driver manager in the test process, against the test host
// at host level 4 (product id QSQ03010: SELECTs over the host's cross-reference files) and at an
// older level (QSQ03005: EXTRACT requests and the library's own index files): the shape of
// every catalog result, the requests each call sends (read from the transfer library's request
// log), the rows of the sample library, the key cache and the type information.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/DriverHostFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr const char* kLevelFour = "QSQ03010";
constexpr const char* kOlderLevel = "QSQ03005";

SQLCHAR* Text(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

class CatalogHostTest : public testsupport::CDriverHostFixture {
 protected:
  explicit CatalogHostTest(std::string productId = kLevelFour) : productId_(std::move(productId)) {}

  testhost::HostConfig MakeConfig() override {
    testhost::HostConfig c = CDriverHostFixture::MakeConfig();
    c.productId = productId_;
    return c;
  }

  void SetUp() override {
    log_ = (testsupport::TestDirectory() / "transfer-requests.log").string();
    ::setenv("DVODBC_TRANSFER_LOG", log_.c_str(), 1);
    CDriverHostFixture::SetUp();
  }
  void TearDown() override {
    Disconnect();
    CDriverHostFixture::TearDown();
  }

  // A connection through the driver manager (as an ODBC 2 application) to a data source of the
  // host whose library list is `database`.
  void Connect(const std::string& database = "QIWS", std::size_t user = 0) {
    Disconnect();
    const std::string dsn = "CAT" + std::to_string(dataSources_++);
    AddDataSource(dsn, {{"Database", database}});
    ASSERT_EQ(SQLAllocEnv(&env_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env_, &dbc_), SQL_SUCCESS);
    const SQLRETURN rc = SQLConnect(dbc_, Text(dsn.c_str()), SQL_NTS, Text(User(user).name.c_str()), SQL_NTS,
                                    Text(User(user).password.c_str()), SQL_NTS);
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << Diagnostic(SQL_NULL_HSTMT);
    ASSERT_EQ(SQLAllocStmt(dbc_, &stmt_), SQL_SUCCESS);
    ClearRequests();
  }
  void Disconnect() {
    if (stmt_) SQLFreeStmt(stmt_, SQL_DROP);
    if (dbc_) {
      SQLDisconnect(dbc_);
      SQLFreeConnect(dbc_);
    }
    if (env_) SQLFreeEnv(env_);
    stmt_ = SQL_NULL_HSTMT;
    dbc_ = SQL_NULL_HDBC;
    env_ = SQL_NULL_HENV;
  }

  std::string Diagnostic(SQLHSTMT stmt) {
    SQLCHAR state[6] = {}, message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQLError(env_, dbc_, stmt, state, &native, message, sizeof message, &length) != SQL_SUCCESS) return "";
    return std::string(reinterpret_cast<char*>(state)) + "|" + std::to_string(native) + "|" +
           reinterpret_cast<char*>(message);
  }

  // The texts of the requests opened since the last clearing.
  std::vector<std::string> Requests() const {
    std::vector<std::string> texts;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("1|", 0) != 0) continue;
      std::size_t at = 0;
      for (int field = 0; field < 5 && at != std::string::npos; ++field) at = line.find('|', at + 1);
      if (at != std::string::npos) texts.push_back(line.substr(at + 1));
    }
    return texts;
  }
  void ClearRequests() const { std::ofstream(log_, std::ios::trunc); }

  // Every row of the statement's result as "v|v|...", NULL as <NULL>.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    SQLSMALLINT columns = 0;
    EXPECT_EQ(SQLNumResultCols(stmt_, &columns), SQL_SUCCESS);
    for (;;) {
      const SQLRETURN rc = SQLFetch(stmt_);
      if (rc == SQL_NO_DATA_FOUND) break;
      EXPECT_TRUE(SQL_SUCCEEDED(rc)) << Diagnostic(stmt_);
      if (!SQL_SUCCEEDED(rc)) break;
      std::string row;
      for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        char value[300] = {};
        SQLLEN length = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt_, c, SQL_C_CHAR, value, sizeof value, &length)));
        row += (c > 1 ? "|" : "") + (length == SQL_NULL_DATA ? std::string("<NULL>") : std::string(value));
      }
      rows.push_back(row);
    }
    SQLFreeStmt(stmt_, SQL_CLOSE);
    return rows;
  }

  std::string productId_;
  std::string log_;
  int dataSources_ = 0;
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

class OlderLevelCatalogTest : public CatalogHostTest {
 protected:
  OlderLevelCatalogTest() : CatalogHostTest(kOlderLevel) {}
};

// ---- The shapes of the catalog results ---------------------------------------------------------

struct Column {
  const char* name;
  SQLSMALLINT type;
  SQLULEN precision;
  SQLSMALLINT nullable;
};

// SQL_COLUMN_LENGTH and SQL_COLUMN_DISPLAY_SIZE of the catalog columns' types.
SQLLEN LengthOf(const Column& c) { return c.type == SQL_SMALLINT ? 2 : c.type == SQL_INTEGER ? 4 : c.precision; }
SQLLEN DisplaySizeOf(const Column& c) {
  return c.type == SQL_SMALLINT ? 6 : c.type == SQL_INTEGER ? 11 : static_cast<SQLLEN>(c.precision);
}

struct Shape {
  const char* function;
  std::function<SQLRETURN(SQLHSTMT)> call;
  std::vector<Column> columns;
};

constexpr SQLSMALLINT V = SQL_VARCHAR, S = SQL_SMALLINT, I = SQL_INTEGER;

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"SQLTables",
       [](SQLHSTMT s) { return SQLTables(s, nullptr, 0, nullptr, 0, Text("QCUSTCDT"), SQL_NTS, nullptr, 0); },
       {{"TABLE_QUALIFIER", V, 127, 0},
        {"TABLE_OWNER", V, 10, 0},
        {"TABLE_NAME", V, 128, 0},
        {"TABLE_TYPE", V, 10, 0},
        {"TABLE_REMARKS", V, 50, 0}}},
      {"SQLColumns",
       [](SQLHSTMT s) { return SQLColumns(s, nullptr, 0, nullptr, 0, Text("QCUSTCDT"), SQL_NTS, nullptr, 0); },
       {{"TABLE_QUALIFIER", V, 10, 1},
        {"TABLE_OWNER", V, 10, 1},
        {"TABLE_NAME", V, 128, 0},
        {"COLUMN_NAME", V, 128, 0},
        {"DATA_TYPE", S, 5, 0},
        {"TYPE_NAME", V, 20, 0},
        {"PRECISION", I, 10, 1},
        {"LENGTH", I, 10, 1},
        {"SCALE", S, 5, 1},
        {"RADIX", S, 5, 1},
        {"NULLABLE", S, 5, 0},
        {"REMARKS", V, 50, 1}}},
      {"SQLStatistics",
       [](SQLHSTMT s) {
         return SQLStatistics(s, nullptr, 0, nullptr, 0, Text("QCUSTCDT"), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
       },
       {{"TABLE_QUALIFIER", V, 10, 1},
        {"TABLE_OWNER", V, 10, 1},
        {"TABLE_NAME", V, 128, 0},
        {"NON_UNIQUE", S, 5, 1},
        {"INDEX_QUALIFIER", V, 10, 1},
        {"INDEX_NAME", V, 10, 1},
        {"TYPE", S, 5, 0},
        {"SEQ_IN_INDEX", S, 5, 1},
        {"COLUMN_NAME", V, 10, 1},
        {"COLLATION", SQL_CHAR, 1, 1},
        {"CARDINALITY", I, 10, 1},
        {"PAGES", I, 10, 1},
        {"FILTER_CONDITION", V, 0, 1}}},
      {"SQLTablePrivileges",
       [](SQLHSTMT s) { return SQLTablePrivileges(s, nullptr, 0, nullptr, 0, Text("QCUSTCDT"), SQL_NTS); },
       {{"TABLE_QUALIFIER", V, 10, 1},
        {"TABLE_OWNER", V, 10, 1},
        {"TABLE_NAME", V, 10, 0},
        {"GRANTOR", V, 10, 1},
        {"GRANTEE", V, 10, 0},
        {"PRIVILEGE", V, 10, 0},
        {"IS_GRANTABLE", V, 3, 1}}},
      {"SQLColumnPrivileges",
       [](SQLHSTMT s) { return SQLColumnPrivileges(s, nullptr, 0, nullptr, 0, Text("QCUSTCDT"), SQL_NTS, nullptr, 0); },
       {{"TABLE_QUALIFIER", V, 10, 1},
        {"TABLE_OWNER", V, 10, 1},
        {"TABLE_NAME", V, 10, 0},
        {"COLUMN_NAME", V, 128, 0},
        {"GRANTOR", V, 10, 1},
        {"GRANTEE", V, 10, 0},
        {"PRIVILEGE", V, 10, 0},
        {"IS_GRANTABLE", V, 3, 1}}},
      {"SQLSpecialColumns",
       [](SQLHSTMT s) {
         return SQLSpecialColumns(s, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, Text("QCUSTCDT"), SQL_NTS,
                                  SQL_SCOPE_CURROW, SQL_NULLABLE);
       },
       {{"SCOPE", S, 5, 1},
        {"COLUMN_NAME", V, 128, 0},
        {"DATA_TYPE", S, 5, 0},
        {"TYPE_NAME", V, 20, 0},
        {"PRECISION", I, 10, 1},
        {"LENGTH", I, 10, 1},
        {"SCALE", S, 5, 1},
        {"PSEUDO_COLUMN", S, 5, 1}}},
      {"SQLPrimaryKeys",
       [](SQLHSTMT s) { return SQLPrimaryKeys(s, nullptr, 0, nullptr, 0, Text("QCUSTCDT"), SQL_NTS); },
       {{"TABLE_QUALIFIER", V, 10, 1},
        {"TABLE_OWNER", V, 10, 1},
        {"TABLE_NAME", V, 128, 0},
        {"COLUMN_NAME", V, 128, 0},
        {"KEY_SEQ", S, 5, 0},
        {"PK_NAME", V, 10, 1}}},
      {"SQLForeignKeys",
       [](SQLHSTMT s) {
         return SQLForeignKeys(s, nullptr, 0, nullptr, 0, Text("QCUSTCDT"), SQL_NTS, nullptr, 0, nullptr, 0, nullptr,
                               0);
       },
       {{"PKTABLE_QUALIFIER", V, 10, 1},
        {"PKTABLE_OWNER", V, 10, 1},
        {"PKTABLE_NAME", V, 128, 0},
        {"PKCOLUMN_NAME", V, 128, 0},
        {"FKTABLE_QUALIFIER", V, 10, 1},
        {"FKTABLE_OWNER", V, 10, 1},
        {"FKTABLE_NAME", V, 128, 0},
        {"FKCOLUMN_NAME", V, 128, 0},
        {"KEY_SEQ", S, 5, 0},
        {"UPDATE_RULE", S, 5, 1},
        {"DELETE_RULE", S, 5, 1}}},
      {"SQLProcedures",
       [](SQLHSTMT s) { return SQLProcedures(s, nullptr, 0, nullptr, 0, nullptr, 0); },
       {{"PROCEDURE_QUALIFIER", V, 10, 1},
        {"PROCEDURE_OWNER", V, 10, 1},
        {"PROCEDURE_NAME", V, 80, 0},
        {"NUM_INPUT_PARAMS", I, 10, 0},
        {"NUM_OUTPUT_PARAMS", I, 10, 0},
        {"NUM_RESULT_SETS", I, 10, 0},
        {"REMARKS", V, 254, 1},
        {"PROCEDURE_TYPE", S, 5, 1}}},
      {"SQLProcedureColumns",
       [](SQLHSTMT s) { return SQLProcedureColumns(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); },
       {{"PROCEDURE_QUALIFIER", V, 10, 1},
        {"PROCEDURE_OWNER", V, 10, 1},
        {"PROCEDURE_NAME", V, 80, 0},
        {"COLUMN_NAME", V, 128, 0},
        {"COLUMN_TYPE_C", S, 5, 1},
        {"DATA_TYPE", S, 5, 1},
        {"TYPE_NAME", V, 20, 0},
        {"PRECISION", I, 10, 1},
        {"LENGTH", I, 10, 1},
        {"SCALE", S, 5, 1},
        {"RADIX", S, 5, 1},
        {"NULLABLE", S, 5, 0},
        {"REMARKS", V, 254, 1}}},
      {"SQLGetTypeInfo",
       [](SQLHSTMT s) { return SQLGetTypeInfo(s, SQL_ALL_TYPES); },
       {{"TYPE_NAME", V, 20, 0},
        {"DATA_TYPE", S, 5, 0},
        {"PRECISION", I, 10, 1},
        {"LITERAL_PREFIX", V, 1, 1},
        {"LITERAL_SUFFIX", V, 1, 1},
        {"CREATE_PARAMS", V, 20, 1},
        {"NULLABLE", S, 5, 0},
        {"CASE_SENSITIVE", S, 5, 0},
        {"SEARCHABLE", S, 5, 0},
        {"UNSIGNED_ATTRIBUTE", S, 5, 1},
        {"MONEY", S, 5, 0},
        {"AUTO_INCREMENT", S, 5, 1},
        {"LOCAL_TYPE_NAME", V, 20, 1},
        {"MINIMUM_SCALE", S, 5, 1},
        {"MAXIMUM_SCALE", S, 5, 1}}},
  };
  return shapes;
}

void ExpectShape(SQLHSTMT stmt, const Shape& shape) {
  SQLSMALLINT count = 0;
  ASSERT_EQ(SQLNumResultCols(stmt, &count), SQL_SUCCESS);
  ASSERT_EQ(count, static_cast<SQLSMALLINT>(shape.columns.size()));
  for (SQLUSMALLINT i = 1; i <= count; ++i) {
    const Column& expected = shape.columns[i - 1];
    SCOPED_TRACE(expected.name);
    SQLCHAR name[64] = {};
    SQLSMALLINT nameLength = 0, type = 0, scale = -1, nullable = -1;
    SQLULEN precision = 0;
    ASSERT_EQ(SQLDescribeCol(stmt, i, name, sizeof name, &nameLength, &type, &precision, &scale, &nullable),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), expected.name);
    EXPECT_EQ(type, expected.type);
    EXPECT_EQ(precision, expected.precision);
    EXPECT_EQ(scale, 0);
    EXPECT_EQ(nullable, expected.nullable);
    auto number = [&](SQLUSMALLINT descriptor) {
      SQLLEN value = -99;
      EXPECT_EQ(SQLColAttributes(stmt, i, descriptor, nullptr, 0, nullptr, &value), SQL_SUCCESS) << descriptor;
      return value;
    };
    auto text = [&](SQLUSMALLINT descriptor) {
      char value[64] = "unwritten";
      SQLSMALLINT length = 0;
      EXPECT_EQ(SQLColAttributes(stmt, i, descriptor, value, sizeof value, &length, nullptr), SQL_SUCCESS);
      return std::string(value);
    };
    const bool character = expected.type == V || expected.type == SQL_CHAR;
    EXPECT_EQ(number(SQL_COLUMN_COUNT), count);
    EXPECT_EQ(text(SQL_COLUMN_NAME), expected.name);
    EXPECT_EQ(number(SQL_COLUMN_TYPE), expected.type);
    EXPECT_EQ(number(SQL_COLUMN_PRECISION), static_cast<SQLLEN>(expected.precision));
    EXPECT_EQ(number(SQL_COLUMN_LENGTH), LengthOf(expected));
    EXPECT_EQ(number(SQL_COLUMN_DISPLAY_SIZE), DisplaySizeOf(expected));
    EXPECT_EQ(number(SQL_COLUMN_NULLABLE), expected.nullable);
    EXPECT_EQ(number(SQL_COLUMN_UNSIGNED), character ? 1 : 0);
    EXPECT_EQ(number(SQL_COLUMN_SEARCHABLE), character ? SQL_SEARCHABLE : SQL_ALL_EXCEPT_LIKE);
    EXPECT_EQ(number(SQL_COLUMN_UPDATABLE), SQL_ATTR_READONLY);
    EXPECT_EQ(text(SQL_COLUMN_TYPE_NAME),
              character ? (expected.type == V ? "VARCHAR" : "CHAR") : (expected.type == S ? "SMALLINT" : "INTEGER"));
    EXPECT_EQ(text(SQL_COLUMN_OWNER_NAME), "");
    EXPECT_EQ(text(SQL_COLUMN_LABEL), "");
  }
  // One column past the result is refused.
  SQLSMALLINT type = 0;
  EXPECT_EQ(
      SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(count + 1), nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr),
      SQL_ERROR);
}

TEST_F(CatalogHostTest, EveryCatalogResultHasItsColumnsAtBothHostLevels) {
  Connect();
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.function);
    ASSERT_EQ(shape.call(stmt_), SQL_SUCCESS) << Diagnostic(stmt_);
    ExpectShape(stmt_, shape);
    EXPECT_EQ(SQLFreeStmt(stmt_, SQL_CLOSE), SQL_SUCCESS);
  }
  // The table and the library the names resolve to.
  ASSERT_EQ(Shapes()[1].call(stmt_), SQL_SUCCESS);
  char value[32] = {};
  EXPECT_EQ(SQLColAttributes(stmt_, 1, SQL_COLUMN_TABLE_NAME, value, sizeof value, nullptr, nullptr), SQL_SUCCESS);
  EXPECT_STREQ(value, "QCUSTCDT");
  EXPECT_EQ(SQLColAttributes(stmt_, 1, SQL_COLUMN_QUALIFIER_NAME, value, sizeof value, nullptr, nullptr), SQL_SUCCESS);
  EXPECT_STREQ(value, "QIWS");
}

TEST_F(OlderLevelCatalogTest, EveryCatalogResultHasItsColumnsAtBothHostLevels) {
  Connect();
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.function);
    ASSERT_EQ(shape.call(stmt_), SQL_SUCCESS) << Diagnostic(stmt_);
    ExpectShape(stmt_, shape);
    EXPECT_EQ(SQLFreeStmt(stmt_, SQL_CLOSE), SQL_SUCCESS);
  }
}

}  // namespace
