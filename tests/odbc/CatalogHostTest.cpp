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

#include "tests/support/ChildProgram.h"
#include "tests/support/DriverHostFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Checks the driver's catalog calls at three depths: the shape of each result, the request texts
// that reach the host, and the rows that come back. The base fixture here runs a host whose
// product id decides the level, and Connect() empties the transfer log last, so Requests() shows
// just what later calls sent. A test works on the one statement stmt_, so a result has to be
// closed before the next call on it, which Rows() does after reading. Parameterized suites repeat
// a test body for several product ids, and fault plans reach the transfer library through an
// environment variable that TearDown removes. The closing tests read the same catalog through
// isql, an ODBC 3 client, Python and Perl.
constexpr const char* kLevelFour = "QSQ03010";
constexpr const char* kOlderLevel = "QSQ03005";

// The ODBC prototypes take non-const SQLCHAR pointers even for input, hence the const_cast. A null
// pointer passes through as null, which Tables() and Columns() rely on for arguments left out.
SQLCHAR* Text(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// Owns one environment, connection and statement at a time. Connect() replaces all three and may
// be called repeatedly within a test, for another library list or another user.
class CatalogHostTest : public testsupport::CDriverHostFixture {
 protected:
  // The default argument lets TEST_F build the fixture without parameters; derived fixtures pass
  // another product id to run the same helpers against another host level.
  explicit CatalogHostTest(std::string productId = kLevelFour) : productId_(std::move(productId)) {}

  // Changes only the product id and keeps the base fixture's other settings.
  testhost::HostConfig MakeConfig() override {
    testhost::HostConfig c = CDriverHostFixture::MakeConfig();
    c.productId = productId_;
    return c;
  }

  void SetUp() override {
    // The log path is put in the environment before the base SetUp, so whatever that set-up starts
    // or loads already finds it. The last argument of setenv replaces a value left by an earlier
    // test.
    log_ = (testsupport::TestDirectory() / "transfer-requests.log").string();
    ::setenv("DVODBC_TRANSFER_LOG", log_.c_str(), 1);
    CDriverHostFixture::SetUp();
    // A fatal assertion inside the base SetUp only returns from that function. Without this check
    // the lines below would use a host that may not have started.
    if (HasFatalFailure()) return;
    // Two more libraries, for the lists of libraries.
    std::lock_guard lock(Host().Database().Mutex());
    // The guard above holds the database's mutex for the whole loop, until SetUp returns. No files
    // are put into the two libraries here, so LIB1 also serves as a library where a named table is
    // not found.
    for (const char* library : {"LIB1", "LIB2"}) Host().Database().CreateLibrary({library, "A library", User().name});
  }
  // The ODBC handles are closed before the base fixture is torn down, the reverse of the order in
  // which they were set up.
  void TearDown() override {
    Disconnect();
    CDriverHostFixture::TearDown();
  }

  // A connection through the driver manager (as an ODBC 2 application) to a data source of the
  // host whose library list is `database`.
  void Connect(const std::string& database = "QIWS", std::size_t user = 0) {
    // Releases the handles of an earlier Connect() in the same test, which would otherwise be
    // overwritten and leaked.
    Disconnect();
    // The library list belongs to the data source, so each connection gets a data source of its
    // own: CAT0, then CAT1, and so on.
    const std::string dsn = "CAT" + std::to_string(dataSources_++);
    AddDataSource(dsn, {{"Database", database}});
    // SQLAllocEnv is what marks the caller as an ODBC 2 application. The expected values depend on
    // it: DATE is type 9 and a general error is state S1000, where ODBC 3 has 91 and HY000.
    ASSERT_EQ(SQLAllocEnv(&env_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env_, &dbc_), SQL_SUCCESS);
    const SQLRETURN rc = SQLConnect(dbc_, Text(dsn.c_str()), SQL_NTS, Text(User(user).name.c_str()), SQL_NTS,
                                    Text(User(user).password.c_str()), SQL_NTS);
    // SQL_SUCCESS_WITH_INFO is accepted too. There is no statement yet, so the null handle makes
    // Diagnostic() read the connection's error.
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << Diagnostic(SQL_NULL_HSTMT);
    ASSERT_EQ(SQLAllocStmt(dbc_, &stmt_), SQL_SUCCESS);
    // Drops what connecting itself may have logged; a test's expected requests start from here.
    ClearRequests();
  }
  // Frees child before parent: statement, connection, environment. The null checks let it run
  // after a Connect() that stopped half way, and before the first one.
  void Disconnect() {
    if (stmt_) SQLFreeStmt(stmt_, SQL_DROP);
    if (dbc_) {
      // A connection handle can be freed only once it is disconnected, so this order is fixed.
      SQLDisconnect(dbc_);
      SQLFreeConnect(dbc_);
    }
    if (env_) SQLFreeEnv(env_);
    // Null handles turn a second Disconnect() into a no-op; TearDown calls it whether or not the
    // test did.
    stmt_ = SQL_NULL_HSTMT;
    dbc_ = SQL_NULL_HDBC;
    env_ = SQL_NULL_HENV;
  }

  // Gives "state|native|message" for one record, for example "S1000|5|...", or an empty string
  // when there is none. SQLError removes the record it returns, so a test that needs the text more
  // than once has to keep it in a variable.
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
      // Only lines whose first field is 1 count as opened requests; other log lines are passed
      // over.
      if (line.rfind("1|", 0) != 0) continue;
      std::size_t at = 0;
      // Steps to the fifth bar; the request text is everything after it. In "1|a|b|c|d|SELECT x"
      // the bars are at 1, 3, 5, 7 and 9, so the text starts at 10. Bars inside the text survive,
      // because the search stops at the fifth. The npos test matters: npos + 1 wraps to 0 and
      // would start the search over. Lines with fewer bars are dropped.
      for (int field = 0; field < 5 && at != std::string::npos; ++field) at = line.find('|', at + 1);
      if (at != std::string::npos) texts.push_back(line.substr(at + 1));
    }
    return texts;
  }
  // Opening with trunc empties the file, and the temporary stream closes it at once. The method is
  // const because it changes the file and not the fixture.
  void ClearRequests() const { std::ofstream(log_, std::ios::trunc); }

  // Every row of the statement's result as "v|v|...", NULL as <NULL>.
  std::vector<std::string> Rows() {
    // Reads the open result of stmt_ to its end and closes it. The checks are EXPECT and not
    // ASSERT because ASSERT can only be used in a function that returns void.
    std::vector<std::string> rows;
    SQLSMALLINT columns = 0;
    EXPECT_EQ(SQLNumResultCols(stmt_, &columns), SQL_SUCCESS);
    for (;;) {
      const SQLRETURN rc = SQLFetch(stmt_);
      if (rc == SQL_NO_DATA_FOUND) break;
      EXPECT_TRUE(SQL_SUCCEEDED(rc)) << Diagnostic(stmt_);
      // Leaves the loop after a failed fetch; a fetch that kept failing would otherwise never
      // reach SQL_NO_DATA_FOUND.
      if (!SQL_SUCCEEDED(rc)) break;
      std::string row;
      for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        // Holds 299 characters and the terminator, enough for the widest text column in the
        // shapes, the 254 characters of REMARKS. A longer value would be cut without failing the
        // check, since truncation still counts as SQL_SUCCEEDED.
        char value[300] = {};
        SQLLEN length = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt_, c, SQL_C_CHAR, value, sizeof value, &length)));
        // NULL and an empty string are kept apart: "a||b" has an empty middle column, "a|<NULL>|b"
        // a NULL one. Many expected rows depend on this difference.
        row += (c > 1 ? "|" : "") + (length == SQL_NULL_DATA ? std::string("<NULL>") : std::string(value));
      }
      rows.push_back(row);
    }
    // Closes the cursor so that the next catalog call can use the same statement.
    SQLFreeStmt(stmt_, SQL_CLOSE);
    return rows;
  }

  std::string productId_;
  std::string log_;
  // Starts at 0 for each test, because GoogleTest builds a new fixture object for it.
  int dataSources_ = 0;
  // The three handles are set by Connect() and released by Disconnect(); a null value means that
  // nothing is allocated.
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// Lets plain TEST_F tests run against the older level without a parameter.
class OlderLevelCatalogTest : public CatalogHostTest {
 protected:
  OlderLevelCatalogTest() : CatalogHostTest(kOlderLevel) {}
};

// ---- The shapes of the catalog results ---------------------------------------------------------

struct Column {
  const char* name;
  SQLSMALLINT type;
  // The value SQLDescribeCol gives as the column size: characters for text, 5 digits for SMALLINT,
  // 10 for INTEGER. LengthOf() and DisplaySizeOf() use it as it stands for text columns only.
  SQLULEN precision;
  // 0 is SQL_NO_NULLS and 1 is SQL_NULLABLE.
  SQLSMALLINT nullable;
};

// SQL_COLUMN_LENGTH and SQL_COLUMN_DISPLAY_SIZE of the catalog columns' types.
SQLLEN LengthOf(const Column& c) { return c.type == SQL_SMALLINT ? 2 : c.type == SQL_INTEGER ? 4 : c.precision; }
// The numeric sizes are the longest values with their sign: "-32768" takes 6 characters and
// "-2147483648" takes 11.
SQLLEN DisplaySizeOf(const Column& c) {
  return c.type == SQL_SMALLINT ? 6 : c.type == SQL_INTEGER ? 11 : static_cast<SQLLEN>(c.precision);
}

struct Shape {
  // Used only as the trace label that tells which catalog call a failed check belongs to.
  const char* function;
  // Takes the statement as an argument, so one static table serves each connection and both
  // levels.
  std::function<SQLRETURN(SQLHSTMT)> call;
  std::vector<Column> columns;
};

// Short names keep the tables below readable. The one column of another type, COLLATION, is
// written out as SQL_CHAR, and ExpectShape() has a separate type name for it.
constexpr SQLSMALLINT V = SQL_VARCHAR, S = SQL_SMALLINT, I = SQL_INTEGER;

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order matters in one place: a test takes element 1 as the SQLColumns call, so a new entry
// should not go before it.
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
         // Only the primary-key table is named, which in ODBC asks for the foreign keys that refer
         // to it. The shape must be right even though a later test shows that such a call gives no
         // rows.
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

// Compares the open result column by column, once through SQLDescribeCol and again through
// SQLColAttributes, so the two answers must also agree with each other. It leaves the result open;
// the caller closes it.
void ExpectShape(SQLHSTMT stmt, const Shape& shape) {
  SQLSMALLINT count = 0;
  ASSERT_EQ(SQLNumResultCols(stmt, &count), SQL_SUCCESS);
  // Fatal on purpose: the loop below indexes shape.columns up to count and would run past its end
  // if the driver had more columns.
  ASSERT_EQ(count, static_cast<SQLSMALLINT>(shape.columns.size()));
  for (SQLUSMALLINT i = 1; i <= count; ++i) {
    // ODBC numbers columns from 1, the vector from 0.
    const Column& expected = shape.columns[i - 1];
    SCOPED_TRACE(expected.name);
    SQLCHAR name[64] = {};
    // Scale and nullability start at -1, which no expected value equals, so an output the driver
    // leaves unwritten fails the check instead of passing as 0.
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
      // As above, -99 shows up in the failure when the driver reports success without writing the
      // number.
      SQLLEN value = -99;
      EXPECT_EQ(SQLColAttributes(stmt, i, descriptor, nullptr, 0, nullptr, &value), SQL_SUCCESS) << descriptor;
      return value;
    };
    auto text = [&](SQLUSMALLINT descriptor) {
      // The start text matters for the owner name and the label, which are expected to be empty:
      // with an empty buffer an unwritten answer would look right.
      char value[64] = "unwritten";
      SQLSMALLINT length = 0;
      EXPECT_EQ(SQLColAttributes(stmt, i, descriptor, value, sizeof value, &length, nullptr), SQL_SUCCESS);
      return std::string(value);
    };
    // Catalog columns are either text or whole numbers, and the attributes below fall into these
    // two groups.
    const bool character = expected.type == V || expected.type == SQL_CHAR;
    EXPECT_EQ(number(SQL_COLUMN_COUNT), count);
    EXPECT_EQ(text(SQL_COLUMN_NAME), expected.name);
    EXPECT_EQ(number(SQL_COLUMN_TYPE), expected.type);
    EXPECT_EQ(number(SQL_COLUMN_PRECISION), static_cast<SQLLEN>(expected.precision));
    EXPECT_EQ(number(SQL_COLUMN_LENGTH), LengthOf(expected));
    EXPECT_EQ(number(SQL_COLUMN_DISPLAY_SIZE), DisplaySizeOf(expected));
    EXPECT_EQ(number(SQL_COLUMN_NULLABLE), expected.nullable);
    // Following ODBC, a type that is not numeric counts as unsigned, so text gives 1 and the
    // signed integers give 0.
    EXPECT_EQ(number(SQL_COLUMN_UNSIGNED), character ? 1 : 0);
    // Text can be searched with any comparison; whole numbers with any except LIKE.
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

// Runs each call in turn on one statement. The shapes are checked even for results that have no
// rows, since the columns are described before anything is fetched.
TEST_F(CatalogHostTest, EveryCatalogResultHasItsColumnsAtBothHostLevels) {
  Connect();
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.function);
    ASSERT_EQ(shape.call(stmt_), SQL_SUCCESS) << Diagnostic(stmt_);
    ExpectShape(stmt_, shape);
    // Without this close the next call in the loop would meet an open cursor.
    EXPECT_EQ(SQLFreeStmt(stmt_, SQL_CLOSE), SQL_SUCCESS);
  }
  // The table and the library the names resolve to.
  ASSERT_EQ(Shapes()[1].call(stmt_), SQL_SUCCESS);
  // The call names QCUSTCDT without a library, so QIWS has to come from the library list that
  // Connect() uses by default. The result is left open and goes away when TearDown drops the
  // statement.
  char value[32] = {};
  EXPECT_EQ(SQLColAttributes(stmt_, 1, SQL_COLUMN_TABLE_NAME, value, sizeof value, nullptr, nullptr), SQL_SUCCESS);
  EXPECT_STREQ(value, "QCUSTCDT");
  EXPECT_EQ(SQLColAttributes(stmt_, 1, SQL_COLUMN_QUALIFIER_NAME, value, sizeof value, nullptr, nullptr), SQL_SUCCESS);
  EXPECT_STREQ(value, "QIWS");
}

// Uses the same expected shapes as the level-four test, so a column changed in Shapes() changes
// what both levels must answer.
TEST_F(OlderLevelCatalogTest, EveryCatalogResultHasItsColumnsAtBothHostLevels) {
  Connect();
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.function);
    ASSERT_EQ(shape.call(stmt_), SQL_SUCCESS) << Diagnostic(stmt_);
    ExpectShape(stmt_, shape);
    EXPECT_EQ(SQLFreeStmt(stmt_, SQL_CLOSE), SQL_SUCCESS);
  }
}

// ---- The requests each call sends ---------------------------------------------------------------

struct RequestCase {
  // Decides which run of the parameterized test takes the case; the other run skips it.
  const char* productId;
  const char* database;  // the data source's library list
  const char* what;
  std::function<SQLRETURN(SQLHSTMT)> call;
  // The exact requests in the order they are sent. An empty list means that the call must send
  // nothing.
  std::vector<std::string> texts;
};

// Builds a call to be made later. A null argument goes out as a null pointer with length 0, while
// "" goes out as an empty string; the two differ, since Tables("%", "", "") asks for the list of
// libraries. The lambda copies only the pointers, so the strings must outlive it, as literals do.
std::function<SQLRETURN(SQLHSTMT)> Tables(const char* qualifier, const char* owner, const char* table,
                                          const char* type = nullptr) {
  return [=](SQLHSTMT s) {
    return SQLTables(s, Text(qualifier), qualifier ? SQL_NTS : 0, Text(owner), owner ? SQL_NTS : 0, Text(table),
                     table ? SQL_NTS : 0, Text(type), type ? SQL_NTS : 0);
  };
}
// Works like Tables() but leaves the column name null, so the fields of the table are not narrowed
// down.
std::function<SQLRETURN(SQLHSTMT)> Columns(const char* qualifier, const char* owner, const char* table) {
  return [=](SQLHSTMT s) {
    return SQLColumns(s, Text(qualifier), qualifier ? SQL_NTS : 0, Text(owner), owner ? SQL_NTS : 0, Text(table),
                      table ? SQL_NTS : 0, nullptr, 0);
  };
}

// The requests are compared character by character, so the blank at the end of both prefixes is
// part of the expected text.
const std::string kSelectTables = "SELECT DBXLFI, DBXLIB, DBXATR, DBXTXT FROM QSYS/QADBXDIC WHERE ";
const std::string kSelectColumns =
    "SELECT DBILFL, DBITYP, DBIILN, DBINLN, DBINSC, DBIRDX, DBINUL, DBITXT FROM QSYS/QADBILFI WHERE ";

// Pairs a call with the texts it must send. The pattern ORD% stays a LIKE condition at level four
// and becomes ORD* in an EXTRACT, where % alone leaves the file name off. "A\\_B" is A\_B to the
// driver, an underscore taken literally, and is sent as A_B. With the list QIWS,OTHER and the
// owner SALES, CUST is looked up as QIWS/CUST, because SALES is neither the user nor the
// qualifier's library; with the qualifier SALES,X it becomes SALES/CUST.
const std::vector<RequestCase>& RequestCases() {
  static const std::vector<RequestCase> cases = {
      // One table of the library list's first library (the list names a library the host lacks).
      {kLevelFour,
       "QIWS,OTHER",
       "ORDERS",
       Tables(nullptr, nullptr, "ORDERS"),
       {kSelectTables + "DBXLFI='ORDERS' AND DBXLIB='QIWS'"}},
      {kOlderLevel, "QIWS,OTHER", "ORDERS", Tables(nullptr, nullptr, "ORDERS"), {"EXTRACT TABLES QIWS/ORDERS"}},
      {kLevelFour,
       "QIWS,OTHER",
       "ORD%",
       Tables(nullptr, nullptr, "ORD%"),
       {kSelectTables + "DBXLFI LIKE 'ORD%' AND DBXLIB='QIWS'"}},
      {kOlderLevel, "QIWS,OTHER", "ORD%", Tables(nullptr, nullptr, "ORD%"), {"EXTRACT TABLES QIWS/ORD*"}},
      {kOlderLevel, "QIWS,OTHER", "%", Tables(nullptr, nullptr, "%"), {"EXTRACT TABLES QIWS/"}},
      {kOlderLevel, "QIWS", "an escaped _", Tables(nullptr, nullptr, "A\\_B"), {"EXTRACT TABLES QIWS/A_B"}},
      // The libraries of a qualifier list, each listed into the one result.
      {kOlderLevel,
       "QIWS",
       "LIB1,LIB2",
       Tables("LIB1,LIB2", nullptr, nullptr),
       {"EXTRACT TABLES LIB1/", "EXTRACT TABLES LIB2/"}},
      {kLevelFour,
       "QIWS",
       "LIB1,LIB2",
       Tables("LIB1,LIB2", nullptr, nullptr),
       {kSelectTables + "DBXLIB='LIB1'", kSelectTables + "DBXLIB='LIB2'"}},
      {kOlderLevel, "QIWS", "the library list", Tables(nullptr, nullptr, nullptr), {"EXTRACT TABLES QIWS/"}},
      {kOlderLevel, "QIWS", "the host's libraries", Tables("%", "", ""), {"EXTRACT TABLES"}},
      // A type list or an owner pattern needs no host.
      {kOlderLevel, "QIWS", "the table types", Tables(nullptr, nullptr, nullptr, "%"), {}},
      {kOlderLevel, "QIWS", "the owners", Tables(nullptr, "%", nullptr), {}},
      // The owner rules: the library of a "LIB.FILE" name; the user's own library; an owner that
      // names neither the user nor the qualifier's library gives way to the qualifier.
      {kOlderLevel, "QIWS,OTHER", "LIB.FILE", Tables(nullptr, nullptr, "LIB.FILE"), {"EXTRACT TABLES LIB/FILE"}},
      {kOlderLevel,
       "QIWS,OTHER",
       "owner = user",
       Tables(nullptr, "TESTUSER", "CUST"),
       {"EXTRACT TABLES TESTUSER/CUST"}},
      {kOlderLevel, "QIWS,OTHER", "owner of the list", Tables(nullptr, "SALES", "CUST"), {"EXTRACT TABLES QIWS/CUST"}},
      {kOlderLevel,
       "QIWS,OTHER",
       "owner of the qualifier",
       Tables("OTHER", "SALES", "CUST"),
       {"EXTRACT TABLES OTHER/CUST"}},
      {kOlderLevel,
       "QIWS,OTHER",
       "owner = qualifier",
       Tables("SALES,X", "SALES", "CUST"),
       {"EXTRACT TABLES SALES/CUST"}},
      // The field lists.
      {kOlderLevel, "QIWS", "QGPL/CUST", Columns("QGPL", nullptr, "CUST"), {"EXTRACT COLUMNS QGPL/CUST"}},
      {kLevelFour,
       "QIWS",
       "QGPL/CUST",
       Columns("QGPL", nullptr, "CUST"),
       {kSelectColumns + "DBILIB = 'QGPL' AND DBILFI = 'CUST'"}},
      {kLevelFour,
       "QIWS,OTHER",
       "a table of the list",
       Columns(nullptr, nullptr, "CUST"),
       {kSelectColumns + "DBILIB = 'QIWS' AND DBILFI = 'CUST'"}},
      {kOlderLevel,
       "QIWS",
       "privileges",
       [](SQLHSTMT s) { return SQLTablePrivileges(s, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS); },
       {"EXTRACT TABLES(AUT) QIWS/"}},
      // Names that no host name can hold are sent nowhere: they cannot change a request.
      {kLevelFour, "QIWS", "a quote in a table name", Tables(nullptr, nullptr, "X' OR '1'='1"), {}},
      {kLevelFour,
       "QIWS",
       "a statement in a table name",
       Tables(nullptr, nullptr, "X' UNION SELECT DBXLIB FROM QSYS/QADBXDIC --"),
       {}},
      {kLevelFour, "QIWS", "a quote in a qualifier list", Tables("Q' OR 'A'='A", nullptr, nullptr), {}},
      {kLevelFour, "QIWS", "a quote in a field list", Columns("QIWS", nullptr, "X' OR '1'='1"), {}},
      {kOlderLevel, "QIWS", "blanks in an EXTRACT", Tables("QIWS", nullptr, "A B"), {}},
      {kLevelFour,
       "QIWS",
       "a quote in a key list",
       [](SQLHSTMT s) { return SQLPrimaryKeys(s, nullptr, 0, nullptr, 0, Text("X' OR '1'='1"), SQL_NTS); },
       {}},
  };
  return cases;
}

// The parameter is the host's product id. Fixtures derived from this one inherit it and only add
// their own helpers.
class CatalogRequestTest : public CatalogHostTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // GetParam() can be used here already, because GoogleTest sets the parameter before it
  // constructs the fixture.
  CatalogRequestTest() : CatalogHostTest(GetParam()) {}
};

TEST_P(CatalogRequestTest, EachCallSendsItsRequestTexts) {
  for (const RequestCase& c : RequestCases()) {
    // One side is made a std::string so that the texts are compared; two const char pointers would
    // compare as addresses.
    if (GetParam() != std::string(c.productId)) continue;
    SCOPED_TRACE(c.what);
    // A new connection per case gives it its own library list and an empty log.
    Connect(c.database);
    // The host may not hold what is asked for: only what was sent matters here.
    c.call(stmt_);
    // Comparing whole vectors checks the number and order of the requests as well, so one request
    // too many fails the case.
    EXPECT_EQ(Requests(), c.texts);
  }
}

// A suite with TEST_P bodies needs an instantiation of its own, even when its fixture derives from
// one that has it; that is why this statement recurs below for other fixtures.
INSTANTIATE_TEST_SUITE_P(HostLevels, CatalogRequestTest, ::testing::Values(kLevelFour, kOlderLevel));

// ---- The rows of the sample library at both levels ---------------------------------------------

class CatalogRowsTest : public CatalogRequestTest {};

// Runs the same expectations at both levels. The levels ask the host in different ways but must
// give the same rows; the one expected difference is the length of the DATE column.
TEST_P(CatalogRowsTest, TablesColumnsKeysAndPrivilegesOfTheSampleLibrary) {
  const bool levelFour = GetParam() == std::string(kLevelFour);
  Connect();
  ASSERT_EQ(Tables(nullptr, nullptr, "CUST%")(stmt_), SQL_SUCCESS) << Diagnostic(stmt_);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"QIWS|QIWS|CUSTORD|TABLE|Orders by customer",
                                              "QIWS|QIWS|CUSTORDDAT|TABLE|Orders by date, latest first",
                                              "QIWS|QIWS|CUSTORDNUM|TABLE|Orders by order number"}));
  // The table-type argument selects: the sample library holds no views.
  ASSERT_EQ(Tables(nullptr, nullptr, "CUST%", "'VIEW'")(stmt_), SQL_SUCCESS);
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  // A type list may come without quotes and with blanks after the commas, as here, or quoted as in
  // the call before.
  ASSERT_EQ(Tables(nullptr, nullptr, "CUSTORD", "TABLE, VIEW")(stmt_), SQL_SUCCESS);
  EXPECT_EQ(Rows().size(), 1u);
  // The owner and type lists have text where the host gives nothing: no column is NULL.
  ASSERT_EQ(Tables(nullptr, "%", nullptr)(stmt_), SQL_SUCCESS);
  // Five columns: the library in the first two, then three empty strings. A NULL in one of them
  // would show as <NULL>.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"QIWS|QIWS|||"}));
  ASSERT_EQ(Tables(nullptr, nullptr, nullptr, "%")(stmt_), SQL_SUCCESS);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"|||TABLE|"}));

  // A DATE is 6 bytes in the host's field file and 10 in the transfer service's list.
  ASSERT_EQ(Columns(nullptr, nullptr, "CUSTORD")(stmt_), SQL_SUCCESS) << Diagnostic(stmt_);
  // The values follow the SQLColumns shape: library twice, table, column, type code, type name,
  // precision, length, scale, radix, nullable, remarks. For NUMERIC and DECIMAL the length is the
  // precision plus 2, for sign and decimal point: 6 gives 8 and 9 gives 11. Types without scale or
  // radix have NULL there, not 0.
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "QIWS|QIWS|CUSTORD|CUSNUM|2|NUMERIC|6|8|0|10|0|Customer number",
                        "QIWS|QIWS|CUSTORD|ORDNUM|2|NUMERIC|5|7|0|10|0|Order number",
                        std::string("QIWS|QIWS|CUSTORD|ORDDAT|9|DATE|10|") + (levelFour ? "6" : "10") +
                            "|<NULL>|<NULL>|0|Order date",
                        "QIWS|QIWS|CUSTORD|AMOUNT|3|DECIMAL|9|11|2|10|0|Order amount",
                        "QIWS|QIWS|CUSTORD|NOTE|12|VARCHAR|30|30|<NULL>|<NULL>|1|Delivery note",
                    }));
  // The column-name argument selects, and the table found is reported, not the name asked for.
  ASSERT_EQ(SQLColumns(stmt_, nullptr, 0, nullptr, 0, Text("QIWS.CUSTORD"), SQL_NTS, Text("%NUM"), SQL_NTS),
            SQL_SUCCESS);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"QIWS|QIWS|CUSTORD|CUSNUM|2|NUMERIC|6|8|0|10|0|Customer number",
                                              "QIWS|QIWS|CUSTORD|ORDNUM|2|NUMERIC|5|7|0|10|0|Order number"}))
      << testing::PrintToString(Requests());

  // The file's own unique key, once: not merged with the unique logical file over it.
  ASSERT_EQ(SQLPrimaryKeys(stmt_, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS), SQL_SUCCESS);
  // KEY_SEQ counts from 1 in key order. Merging in the logical file's key, which is ORDNUM alone,
  // would add a row or disturb the numbering.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"<NULL>|<NULL>|CUSTORD|CUSNUM|1|<NULL>",
                                              "<NULL>|<NULL>|CUSTORD|ORDNUM|2|<NULL>"}));
  // The best row id: the unique index with the fewest fields (the logical file by order number).
  ASSERT_EQ(SQLSpecialColumns(stmt_, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS, SQL_SCOPE_CURROW,
                              SQL_NO_NULLS),
            SQL_SUCCESS);
  // CUSTORD's own unique key has two fields and the logical file's has one, so ORDNUM alone is
  // chosen. The leading 0 is SQL_SCOPE_CURROW and the closing 1 is SQL_PC_NOT_PSEUDO.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0|ORDNUM|2|NUMERIC|5|7|0|1"}));
  ASSERT_EQ(SQLSpecialColumns(stmt_, SQL_ROWVER, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS, SQL_SCOPE_CURROW,
                              SQL_NULLABLE),
            SQL_SUCCESS);
  // No column is reported as changing with each update of a row, so asking for SQL_ROWVER succeeds
  // with an empty result.
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  ASSERT_EQ(SQLStatistics(stmt_, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK),
            SQL_SUCCESS);
  // The statistics come back empty even though the file has keys; only the call's success and its
  // columns can be relied on.
  EXPECT_EQ(Rows(), std::vector<std::string>{});

  // Privileges of the owner, and of another user who may read the files and update the orders.
  ASSERT_EQ(SQLTablePrivileges(stmt_, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS), SQL_SUCCESS);
  // The owner gets one row for each of the four privileges, in alphabetical order, and may grant
  // them on.
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{
                "QIWS|<NULL>|CUSTORD|<NULL>|TESTUSER|DELETE|YES", "QIWS|<NULL>|CUSTORD|<NULL>|TESTUSER|INSERT|YES",
                "QIWS|<NULL>|CUSTORD|<NULL>|TESTUSER|SELECT|YES", "QIWS|<NULL>|CUSTORD|<NULL>|TESTUSER|UPDATE|YES"}));
  // Reconnects as the second user of the fixture. The privileges are those of the connected user,
  // so the same files now give other rows.
  Connect("QIWS", 1);
  ASSERT_EQ(SQLTablePrivileges(stmt_, nullptr, 0, nullptr, 0, Text("CUST%"), SQL_NTS), SQL_SUCCESS);
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{
                "QIWS|<NULL>|CUSTORD|<NULL>|OTHER|SELECT|NO", "QIWS|<NULL>|CUSTORD|<NULL>|OTHER|UPDATE|NO",
                "QIWS|<NULL>|CUSTORDDAT|<NULL>|OTHER|SELECT|NO", "QIWS|<NULL>|CUSTORDNUM|<NULL>|OTHER|SELECT|NO"}));
  // Each column of the table with each privilege.
  ASSERT_EQ(SQLColumnPrivileges(stmt_, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS, Text("ORD%"), SQL_NTS),
            SQL_SUCCESS);
  // ORD% selects ORDNUM and ORDDAT, and two privileges each make four rows. Columns come in the
  // order of the file, not of the alphabet, and privileges are listed within each column.
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{
                "QIWS|QIWS|CUSTORD|ORDNUM|<NULL>|OTHER|SELECT|NO", "QIWS|QIWS|CUSTORD|ORDNUM|<NULL>|OTHER|UPDATE|NO",
                "QIWS|QIWS|CUSTORD|ORDDAT|<NULL>|OTHER|SELECT|NO", "QIWS|QIWS|CUSTORD|ORDDAT|<NULL>|OTHER|UPDATE|NO"}));
}

INSTANTIATE_TEST_SUITE_P(HostLevels, CatalogRowsTest, ::testing::Values(kLevelFour, kOlderLevel));

// ---- The key cache ----------------------------------------------------------------------------------

class KeyCacheTest : public CatalogRequestTest {};

// Follows three key requests in a row and checks from the log what each one still had to ask.
// Their order is the test: the first fills the cache, the second needs one more file of the same
// library, and the third repeats the first.
TEST_P(KeyCacheTest, ALibraryIsListedOnceAndAFileItsKeysOnce) {
  const bool levelFour = GetParam() == std::string(kLevelFour);
  // QSQ09999 is neither of the two known levels, so the driver first sends a probe request to find
  // out how the host can be read.
  const bool probed = GetParam() == std::string("QSQ09999");
  Connect();
  // Returns the number of key rows and the requests of this one call, then clears the log so that
  // the next call is counted alone.
  auto primaryKeys = [&](const char* table) {
    EXPECT_EQ(SQLPrimaryKeys(stmt_, nullptr, 0, nullptr, 0, Text(table), SQL_NTS), SQL_SUCCESS) << Diagnostic(stmt_);
    std::vector<std::string> rows = Rows();
    std::vector<std::string> titles = Requests();
    ClearRequests();
    return std::pair(rows.size(), titles);
  };
  // A probed host that answers is read with the level-four texts, so the two share this branch.
  // The doubled and trailing blanks are part of the comparison.
  const std::string list1 =
      levelFour || probed ? "SELECT DBXFIL, DBXUNQ FROM QSYS/QADBXDIC WHERE DBXUNQ ISNOT NULL AND (DBXLIB = 'QIWS') "
                          : "SELECT DBXFIL, DBXIDV FROM QSYS/QADBXDIC WHERE (DBXNKF > 0) AND (DBXLIB = 'QIWS') ";
  const std::string list2 = "SELECT DBFFIL, DBFFDP FROM QSYS/QADBLDEP WHERE DBFLIB = 'QIWS'";
  const std::string keys = "SELECT DBKFIL,DBKFLD,DBKPOS,DBKORD FROM QSYS/QADBKATR WHERE DBKLIB='QIWS'";
  const std::string probe =
      "SELECT DBFFIL, DBXFIL, DBXUNQ FROM   QSYS/QADBXDIC, QSYS/QADBLDEP WHERE  DBFLDP = DBXLIB  AND DBFFDP = "
      "DBXFIL  AND DBXUNQ ISNOT NULL  AND (DBXLIB = 'QIWS') ";
  // CUSTORD has two key fields and QCUSTCDT one, which gives the row counts 2, 1, 2 checked below.
  auto [orderKeys, first] = primaryKeys("CUSTORD");
  auto [customerKeys, second] = primaryKeys("QCUSTCDT");
  auto [again, third] = primaryKeys("CUSTORD");
  EXPECT_EQ(orderKeys, 2u);
  EXPECT_EQ(customerKeys, 1u);
  EXPECT_EQ(again, 2u);
  // The repeated file is answered from the cache alone: same rows, no request.
  EXPECT_EQ(third, std::vector<std::string>{});
  if (levelFour || probed) {
    std::vector<std::string> expected = {list1, list2, keys};
    // The probe comes before the library's listings and is not sent again for the second file,
    // whose only request is for its key fields.
    if (probed) expected.insert(expected.begin(), probe);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, std::vector<std::string>{keys});
  } else {
    // The identifiers of the file's indexes select its unique flags and key fields.
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], list1);
    EXPECT_EQ(first[1], list2);
    // rfind with start 0 can only match at the beginning, so this tests for a prefix. The rest of
    // the text holds identifiers that the host assigns, which the test does not fix.
    EXPECT_EQ(first[2].rfind("SELECT Q30IFI, Q30DKA FROM QIWS/QIDCTP30 WHERE Q30IFI IN (", 0), 0u) << first[2];
    EXPECT_EQ(first[3].rfind("SELECT Q51IFI, Q10DEN, Q51RSQ, Q51KVO FROM QIWS/QIDCTP51, QIWS/QIDCTP10 WHERE Q51IDI = "
                             "Q10IDI AND (Q51IFI IN (",
                             0),
              0u)
        << first[3];
    // Flags and key fields only; the two listings of the library are not repeated.
    ASSERT_EQ(second.size(), 2u);
    // The first and last positions coincide, so the second file's request names QIDCTP30 no more
    // than once.
    EXPECT_EQ(second[0].find("QIDCTP30"), second[0].rfind("QIDCTP30"));
  }
  // A host level once learned stays: a probed host is read as level 4 from then on.
  ASSERT_EQ(Tables(nullptr, nullptr, "CUSTORD")(stmt_), SQL_SUCCESS);
  Rows();
  ASSERT_EQ(Requests().size(), 1u);
  // A listing of tables shows which level the driver settled on: SELECT for level four, EXTRACT
  // for the older one. Both sides are booleans, so the check works in both directions.
  EXPECT_EQ(Requests()[0].rfind("SELECT ", 0) == 0, levelFour || probed) << Requests()[0];
}

// Adds the product id that must be probed to the two known levels.
INSTANTIATE_TEST_SUITE_P(HostLevels, KeyCacheTest, ::testing::Values(kLevelFour, kOlderLevel, "QSQ09999"));

// ---- Failures ---------------------------------------------------------------------------------------

TEST_F(OlderLevelCatalogTest, AHostFailureIsReportedWithTheHostsMessage) {
  Connect();
  for (const auto& call : {Columns("NOLIB", nullptr, "NOFILE"), Tables("NOLIB", nullptr, nullptr)}) {
    EXPECT_EQ(call(stmt_), SQL_ERROR);
    // Kept in a variable because reading the error removes it, and the text is needed for several
    // checks.
    const std::string diagnostic = Diagnostic(stmt_);
    EXPECT_EQ(diagnostic.rfind("S1000|", 0), 0u) << diagnostic;
    EXPECT_NE(diagnostic.find("|[Dorvane][DV/DVODBC][Carrex/400]"), std::string::npos) << diagnostic;
    // The tag "[Carrex/400]" is 12 characters long, so the text has to go on for at least one
    // character after it.
    EXPECT_GT(diagnostic.size(), diagnostic.find("[Carrex/400]") + 12) << "the host's message is missing";
  }
}

// ---- Faults of the transfer library ----------------------------------------------------------------

class CatalogFaultsTest : public CatalogRequestTest {
 protected:
  // Sets the faults to come, and can be called again during a test to replace the plan. In
  // "request=5*1@SELECT DBKFIL#no key fields", 5 is the native error code expected in the
  // diagnostic, 1 the number of failures, the part after @ the request meant, and the part after #
  // the host's message.
  void Faults(const std::string& plan) { ::setenv("DVODBC_TRANSFER_FAULTS", plan.c_str(), 1); }
  // The environment outlives the fixture, so a plan left in it would disturb the tests that follow
  // in the same process.
  void TearDown() override {
    ::unsetenv("DVODBC_TRANSFER_FAULTS");
    CatalogRequestTest::TearDown();
  }
  // The SQLSTATE is the first five characters. Without a diagnostic the result is empty, which no
  // expected state equals.
  std::string FirstState() { return Diagnostic(stmt_).substr(0, 5); }
};

TEST_P(CatalogFaultsTest, AFailedFetchIsTriedAHundredTimesAndAFailedListingIsNeverASuccess) {
  Connect();
  // 99 failures are tried again; the hundredth failure is the host's error.
  Faults("fetch3=6*99");
  ASSERT_EQ(Columns(nullptr, nullptr, "CUSTORD")(stmt_), SQL_SUCCESS);
  // CUSTORD has five fields: the retries neither lose nor repeat a row.
  EXPECT_EQ(Rows().size(), 5u);
  Faults("fetch3=6*100#the link is gone");
  // The call itself still succeeds; the failure appears only when the row is fetched.
  ASSERT_EQ(Columns(nullptr, nullptr, "CUSTORD")(stmt_), SQL_SUCCESS);
  EXPECT_EQ(SQLFetch(stmt_), SQL_ERROR);
  EXPECT_EQ(Diagnostic(stmt_), "S1000|6|[Dorvane][DV/DVODBC][Carrex/400]the link is gone");
  // The failed fetch leaves the result open, so it has to be closed before the next call.
  SQLFreeStmt(stmt_, SQL_CLOSE);

  // A listing that fails part way reports the failure, not the rows it had.
  Faults("drop=1");
  for (const auto& call : std::vector<std::function<SQLRETURN(SQLHSTMT)>>{
           Tables(nullptr, nullptr, "CUST%"),
           [](SQLHSTMT s) { return SQLTablePrivileges(s, nullptr, 0, nullptr, 0, Text("CUST%"), SQL_NTS); }}) {
    EXPECT_EQ(call(stmt_), SQL_ERROR);
    EXPECT_EQ(FirstState(), "S1000") << Diagnostic(stmt_);
  }
  // An empty plan ends the faults; the key listing below must fail for its own reason only.
  Faults("");

  // A failed key listing is reported, and the next call lists again.
  const std::string keyListing = GetParam() == std::string(kLevelFour) ? "SELECT DBKFIL" : "SELECT Q51IFI";
  Faults("request=5*1@" + keyListing + "#no key fields");
  EXPECT_EQ(SQLPrimaryKeys(stmt_, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS), SQL_ERROR);
  EXPECT_EQ(Diagnostic(stmt_), "S1000|5|[Dorvane][DV/DVODBC][Carrex/400]no key fields");
  ClearRequests();
  // The same call now works, which shows that the failure was not kept as an empty list of keys.
  ASSERT_EQ(SQLPrimaryKeys(stmt_, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS), SQL_SUCCESS);
  EXPECT_EQ(Rows().size(), 2u);
  // back() on an empty vector is undefined, hence the fatal check first.
  ASSERT_FALSE(Requests().empty());
  EXPECT_EQ(Requests().back().rfind(keyListing, 0), 0u) << Requests().back();
  // A failed file listing forgets the library: the next call lists it whole again.
  Faults("request=5*1@SELECT DBFFIL, DBFFDP#no dependents");
  // LIB1 has not been used in this test, so its files must still be listed. The fault hits the
  // second listing request, after the first has already brought its rows.
  EXPECT_EQ(
      SQLSpecialColumns(stmt_, SQL_BEST_ROWID, Text("LIB1"), SQL_NTS, nullptr, 0, Text("T"), SQL_NTS, 0, SQL_NULLABLE),
      SQL_ERROR);
  EXPECT_EQ(Diagnostic(stmt_), "S1000|5|[Dorvane][DV/DVODBC][Carrex/400]no dependents");
  ClearRequests();
  ASSERT_EQ(
      SQLSpecialColumns(stmt_, SQL_BEST_ROWID, Text("LIB1"), SQL_NTS, nullptr, 0, Text("T"), SQL_NTS, 0, SQL_NULLABLE),
      SQL_SUCCESS);
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  // Two requests mean that both listings of the library were sent again, not just the one that
  // failed. No key fields are asked for, since no file T was found.
  EXPECT_EQ(Requests().size(), 2u);
}

// Fixes no result: the calls may succeed or fail, but they must return and leave the statement
// usable for the next one.
TEST_P(CatalogFaultsTest, MalformedRecordsAreSkippedWithoutReadingPastThem) {
  Connect();
  for (const char* kind : {"short", "prefix", "lengths"}) {
    SCOPED_TRACE(kind);
    Faults(std::string("malformed=") + kind);
    for (const auto& call : std::vector<std::function<SQLRETURN(SQLHSTMT)>>{
             Tables(nullptr, nullptr, "CUST%"), Tables("%", "", ""), Columns(nullptr, nullptr, "CUSTORD"),
             [](SQLHSTMT s) { return SQLPrimaryKeys(s, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS); },
             [](SQLHSTMT s) { return SQLTablePrivileges(s, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS); }}) {
      // Reads a successful result to its end, so that the rows built from the damaged records are
      // used as well.
      if (SQL_SUCCEEDED(call(stmt_))) Rows();
      // Also covers the calls that failed. Closing a statement without an open cursor does
      // nothing, so it does not matter that Rows() may have closed it already.
      SQLFreeStmt(stmt_, SQL_CLOSE);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HostLevels, CatalogFaultsTest, ::testing::Values(kLevelFour, kOlderLevel));

// Connects to a host whose product id tells the driver neither level, so that the outcome of the
// probe decides.
class ProbedLevelTest : public CatalogHostTest {
 protected:
  ProbedLevelTest() : CatalogHostTest("QSQ09999") {}
  // Removes the fault plan that the test sets directly, for the same reason as in
  // CatalogFaultsTest.
  void TearDown() override {
    ::unsetenv("DVODBC_TRANSFER_FAULTS");
    CatalogHostTest::TearDown();
  }
};

TEST_F(ProbedLevelTest, AHostThatRefusesTheProbeIsReadAsAnOlderHostFromThenOn) {
  Connect();
  ::setenv("DVODBC_TRANSFER_FAULTS", "request=5*1@SELECT DBFFIL, DBXFIL#no such file", 1);
  // The refused probe must not surface: the call still succeeds, with the keys read in the older
  // way.
  ASSERT_EQ(SQLPrimaryKeys(stmt_, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS), SQL_SUCCESS) << Diagnostic(stmt_);
  EXPECT_EQ(Rows().size(), 2u);
  const std::vector<std::string> sent = Requests();
  // One probe and the four requests of the older level: two library listings, unique flags, key
  // fields.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].rfind("SELECT DBFFIL, DBXFIL, DBXUNQ FROM   QSYS/QADBXDIC, QSYS/QADBLDEP", 0), 0u) << sent[0];
  EXPECT_EQ(sent[1], "SELECT DBXFIL, DBXIDV FROM QSYS/QADBXDIC WHERE (DBXNKF > 0) AND (DBXLIB = 'QIWS') ");
  EXPECT_EQ(sent[3].rfind("SELECT Q30IFI", 0), 0u) << sent[3];
  ClearRequests();
  ASSERT_EQ(Tables(nullptr, nullptr, "CUSTORD")(stmt_), SQL_SUCCESS);
  Rows();
  // EXTRACT instead of SELECT shows that table listings follow the level found by the key request.
  EXPECT_EQ(Requests(), std::vector<std::string>{"EXTRACT TABLES QIWS/CUSTORD"});
  // The level found is kept: no second probe.
  ClearRequests();
  ASSERT_EQ(SQLPrimaryKeys(stmt_, nullptr, 0, nullptr, 0, Text("QCUSTCDT"), SQL_NTS), SQL_SUCCESS);
  EXPECT_EQ(Rows().size(), 1u);
  // Neither the probe nor the library listings return; only the flags and key fields of the new
  // file are read.
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Requests()[0].rfind("SELECT Q30IFI", 0), 0u) << Requests()[0];
}

// ---- Type information and the results without rows ---------------------------------------------------

TEST_F(OlderLevelCatalogTest, TypeInformationIsTheFixedTableForEveryType) {
  Connect();
  // Nineteen rows in ascending order of type code, from -7 to 12, with the 15 columns of the
  // SQLGetTypeInfo shape. The loop below takes the codes from these rows, and the Python and Perl
  // tests count them, so a type added here changes those too.
  const std::vector<std::string> all = {
      "BIT|-7|1|<NULL>|<NULL>|<NULL>|2|0|2|<NULL>|0|0|BIT|0|0",
      "TINYINT|-6|3|<NULL>|<NULL>|<NULL>|2|0|2|0|0|0|TINYINT|0|0",
      "BIGINT|-5|20|<NULL>|<NULL>|<NULL>|2|0|2|0|0|0|BIGINT|0|0",
      "LONG VARBINARY|-4|32739|<NULL>|<NULL>|<NULL>|2|0|2|<NULL>|0|0|LONG VARBINARY|<NULL>|<NULL>",
      "VARBINARY|-3|32739|<NULL>|<NULL>|length|2|0|2|<NULL>|0|0|VARBINARY|<NULL>|<NULL>",
      "BINARY|-2|32766|<NULL>|<NULL>|length|2|0|2|<NULL>|0|0|BINARY|<NULL>|<NULL>",
      "LONG VARCHAR|-1|32739|'|'|<NULL>|2|0|3|<NULL>|0|0|LONG VARCHAR|<NULL>|<NULL>",
      "CHAR|1|32766|'|'|length|2|0|3|<NULL>|0|0|CHAR|<NULL>|<NULL>",
      "NUMERIC|2|31|<NULL>|<NULL>|length,scale|2|0|2|0|0|0|NUMERIC|0|31",
      "DECIMAL|3|31|<NULL>|<NULL>|length,scale|2|0|2|0|0|0|DECIMAL|0|31",
      "INTEGER|4|10|<NULL>|<NULL>|<NULL>|2|0|2|0|0|0|INTEGER|0|0",
      "SMALLINT|5|5|<NULL>|<NULL>|<NULL>|2|0|2|0|0|0|SMALLINT|0|0",
      "FLOAT|6|15|<NULL>|<NULL>|<NULL>|2|0|2|0|0|0|FLOAT|<NULL>|<NULL>",
      "REAL|7|7|<NULL>|<NULL>|<NULL>|2|0|2|0|0|0|REAL|<NULL>|<NULL>",
      "DOUBLE PRECISION|8|15|<NULL>|<NULL>|<NULL>|2|0|2|0|0|0|DOUBLE PRECISION|<NULL>|<NULL>",
      "DATE|9|10|<NULL>|<NULL>|<NULL>|2|0|2|<NULL>|0|0|DATE|<NULL>|<NULL>",
      "TIME|10|8|<NULL>|<NULL>|<NULL>|2|0|2|<NULL>|0|0|TIME|<NULL>|<NULL>",
      "TIMESTAMP|11|26|<NULL>|<NULL>|<NULL>|2|0|2|<NULL>|0|0|TIMESTAMP|2|6",
      "VARCHAR|12|32739|'|'|length|2|0|3|<NULL>|0|0|VARCHAR|<NULL>|<NULL>",
  };
  ASSERT_EQ(SQLGetTypeInfo(stmt_, SQL_ALL_TYPES), SQL_SUCCESS);
  EXPECT_EQ(Rows(), all);
  for (const std::string& row : all) {
    // Takes the code from the second column: for "CHAR|1|32766" the rest after the first bar is
    // "1|32766...", and stoi stops at the next bar and gives 1.
    const SQLSMALLINT type = static_cast<SQLSMALLINT>(std::stoi(row.substr(row.find('|') + 1)));
    ASSERT_EQ(SQLGetTypeInfo(stmt_, type), SQL_SUCCESS) << type;
    EXPECT_EQ(Rows(), std::vector<std::string>{row});
  }
  // SQL_MAX_ROWS ends the table early.
  ASSERT_EQ(SQLSetStmtOption(stmt_, SQL_MAX_ROWS, 3), SQL_SUCCESS);
  ASSERT_EQ(SQLGetTypeInfo(stmt_, SQL_ALL_TYPES), SQL_SUCCESS);
  EXPECT_EQ(Rows(), std::vector<std::string>(all.begin(), all.begin() + 3));
  // The option stays with the statement, and 0 means no limit. Left at 3 it would also cut later
  // results short.
  ASSERT_EQ(SQLSetStmtOption(stmt_, SQL_MAX_ROWS, 0), SQL_SUCCESS);
  // A type the table does not hold is refused.
  for (SQLSMALLINT type : {SQLSMALLINT{-8}, SQLSMALLINT{-9}, SQLSMALLINT{-37}, SQLSMALLINT{13}, SQLSMALLINT{100}}) {
    EXPECT_EQ(SQLGetTypeInfo(stmt_, type), SQL_ERROR) << type;
    EXPECT_EQ(Diagnostic(stmt_), "S1004|0|[Dorvane][DV/DVODBC] SQL data type out of range") << type;
  }
  // A SMALLINT value as text is signed; as a double, a double; an INTEGER into a SMALLINT.
  ASSERT_EQ(SQLGetTypeInfo(stmt_, SQL_LONGVARCHAR), SQL_SUCCESS);
  // LONG VARCHAR has the code -1, so column 2 of this row is a negative SMALLINT, and column 3 is
  // the INTEGER 32739, which just fits below the SMALLINT limit of 32767.
  ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
  char text[8] = {};
  SQLLEN length = 0;
  EXPECT_EQ(SQLGetData(stmt_, 2, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS);
  EXPECT_STREQ(text, "-1");
  double real = 0;
  EXPECT_EQ(SQLGetData(stmt_, 2, SQL_C_DOUBLE, &real, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(real, -1.0);
  SQLSMALLINT small = 0;
  EXPECT_EQ(SQLGetData(stmt_, 3, SQL_C_SHORT, &small, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(small, 32739);
  // For a fixed C type the length is that of the value in the buffer, 2 bytes for a short, not
  // that of the INTEGER column it came from.
  EXPECT_EQ(length, 2);
  SQLFreeStmt(stmt_, SQL_CLOSE);

  // Foreign keys and procedures: results without rows.
  ASSERT_EQ(SQLForeignKeys(stmt_, nullptr, 0, nullptr, 0, Text("CUSTORD"), SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0),
            SQL_SUCCESS);
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  ASSERT_EQ(SQLProcedures(stmt_, nullptr, 0, nullptr, 0, nullptr, 0), SQL_SUCCESS);
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  ASSERT_EQ(SQLProcedureColumns(stmt_, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), SQL_SUCCESS);
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  // The log has not been cleared since Connect(), so this covers the whole test: type information,
  // foreign keys and procedures are answered without asking the host.
  EXPECT_EQ(Requests(), std::vector<std::string>{});
}

// ---- Where users meet the catalog ------------------------------------------------------------------

class CatalogClientsTest : public CatalogHostTest {
 protected:
  // Writes the script into the test directory and runs it. The temporary stream is closed at the
  // end of its statement, so the file is complete before the interpreter opens it. Data source,
  // user and password follow the path: sys.argv[1] to [3] in Python, $ARGV[0] to [2] in Perl.
  testsupport::ProgramResult Script(const std::string& interpreter, const std::string& name, const std::string& text) {
    const std::string path = (testsupport::TestDirectory() / name).string();
    std::ofstream(path) << text;
    testsupport::ProgramOptions options;
    options.foreign = true;
    return testsupport::RunProgram({interpreter, path, kDataSource, User().name, User().password}, options);
  }
  // A plain substring test, so the programs may print headings or other lines around the expected
  // parts.
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(CatalogClientsTest, IsqlListsTheTablesAndTheColumnsOfATable) {
  testsupport::ProgramOptions options;
  options.foreign = true;
  // In isql, help lists the tables and help with a name lists that table's columns; quit ends the
  // session, so the program does not wait for more input.
  options.input = "help\nhelp CUSTORD\nquit\n";
  // The option -d| makes isql separate columns with a bar, which gives rows in the same form as
  // Rows().
  auto r = testsupport::RunProgram({"/usr/bin/isql", "-v", "-d|", kDataSource, User().name, User().password}, options);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* part : {"QIWS|QIWS|QCUSTCDT|TABLE|Customer status and credit", "QIWS|QIWS|CUSTORDNUM|TABLE|",
                           "QIWS|QIWS|CUSTORD|AMOUNT|3|DECIMAL|9|11|2|10|0|Order amount"})
    EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out << r.err;
}

TEST_F(CatalogClientsTest, AnOdbc3ClientReadsTheCatalogThroughTheDriverManagersMapping) {
  // Calls and fetches alternate with close because they share a statement. SQLTables and its
  // companions are called here in their ODBC 3 form, yet the driver's values must arrive
  // unchanged. For sqlstatistics only the return code is checked, as it has no rows.
  auto r = testsupport::RunProgram({ODBC3_CLIENT, "--execute", kDataSource, User().name, User().password,
                                    "sqltables:CUST%", "fetch", "close", "sqlcolumns:CUSTORD", "fetch", "close",
                                    "sqlprimarykeys:CUSTORD", "fetch", "close", "sqlstatistics:CUSTORD", "fetch"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* part : {"sqltables=0\n", "row|QIWS|QIWS|CUSTORDDAT|TABLE|Orders by date, latest first\n",
                           "row|QIWS|QIWS|CUSTORD|NOTE|12|VARCHAR|30|30|<NULL>|<NULL>|1|Delivery note\n",
                           "row|<NULL>|<NULL>|CUSTORD|ORDNUM|2|<NULL>\n", "sqlstatistics=0\n"})
    EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out;
}

TEST_F(CatalogClientsTest, PyodbcAndDbdOdbcReadTablesColumnsKeysAndTypes) {
  // The script picks columns by position, so it depends on the order in Shapes(): 2 is the table
  // name; 3, 5 and 6 are column name, type name and precision; for keys 3 and 4 are column name
  // and sequence. The 19 types are the rows of the fixed type table.
  auto py = Script("/usr/bin/python3", "catalog.py",
                   "import pyodbc, sys\n"
                   "c = pyodbc.connect('DSN=%s;UID=%s;PWD=%s' % tuple(sys.argv[1:4]))\n"
                   "cur = c.cursor()\n"
                   "print('tables', [r[2] for r in cur.tables(table='CUST%')])\n"
                   "print('columns', [(r[3], r[5], r[6]) for r in cur.columns(table='CUSTORD')])\n"
                   "print('keys', [(r[3], r[4]) for r in cur.primaryKeys('CUSTORD')])\n"
                   "print('types', len(cur.getTypeInfo().fetchall()))\n");
  ASSERT_EQ(py.exitCode, 0) << py.out << py.err;
  EXPECT_TRUE(Has(py.out, "tables ['CUSTORD', 'CUSTORDDAT', 'CUSTORDNUM']")) << py.out;
  EXPECT_TRUE(Has(py.out,
                  "columns [('CUSNUM', 'NUMERIC', 6), ('ORDNUM', 'NUMERIC', 5), ('ORDDAT', 'DATE', 10), "
                  "('AMOUNT', 'DECIMAL', 9), ('NOTE', 'VARCHAR', 30)]"))
      << py.out;
  EXPECT_TRUE(Has(py.out, "keys [('CUSNUM', 1), ('ORDNUM', 2)]")) << py.out;
  EXPECT_TRUE(Has(py.out, "types 19")) << py.out;

  // Reads the same facts through DBI, where undef leaves an argument open. The dollar and at signs
  // belong to Perl; only quotes and backslashes are escaped for C++. RaiseError turns a failed
  // call into a nonzero exit code, which the check below catches.
  auto pl = Script("/usr/bin/perl", "catalog.pl",
                   "use DBI;\n"
                   "my $d = DBI->connect(\"dbi:ODBC:$ARGV[0]\", $ARGV[1], $ARGV[2], {RaiseError => 1});\n"
                   "my $t = $d->table_info(undef, undef, 'CUST%', undef)->fetchall_arrayref;\n"
                   "print 'tables ', join(',', map { $_->[2] } @$t), \"\\n\";\n"
                   "my $c = $d->column_info(undef, undef, 'CUSTORD', undef)->fetchall_arrayref;\n"
                   "print 'columns ', join(',', map { \"$_->[3]:$_->[5]\" } @$c), \"\\n\";\n"
                   "my $k = $d->primary_key_info(undef, undef, 'CUSTORD')->fetchall_arrayref;\n"
                   "print 'keys ', join(',', map { \"$_->[3]:$_->[4]\" } @$k), \"\\n\";\n"
                   "my @types = $d->type_info(DBI::SQL_ALL_TYPES);\n"
                   "print 'types ', scalar(@types), \"\\n\";\n");
  ASSERT_EQ(pl.exitCode, 0) << pl.out << pl.err;
  EXPECT_TRUE(Has(pl.out, "tables CUSTORD,CUSTORDDAT,CUSTORDNUM\n")) << pl.out;
  EXPECT_TRUE(Has(pl.out, "columns CUSNUM:NUMERIC,ORDNUM:NUMERIC,ORDDAT:DATE,AMOUNT:DECIMAL,NOTE:VARCHAR\n")) << pl.out;
  EXPECT_TRUE(Has(pl.out, "keys CUSNUM:1,ORDNUM:2\n")) << pl.out;
  EXPECT_TRUE(Has(pl.out, "types 19\n")) << pl.out;
}

}  // namespace
