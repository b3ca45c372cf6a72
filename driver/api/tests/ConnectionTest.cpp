// Connections: connect and disconnect, options, transactions, SQLNativeSql, the data source's keys.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/api/tests/InProcessDriver.h"
#include "common/Names.h"
#include "platform/Profile.h"
#include "tests/support/TestEnvironment.h"

namespace {

using inprocess::CDriverFixture;
using inprocess::Sql;

// Diagnostics are compared as one text of SQLSTATE, native error and message, divided by bars. A
// native error of 0 marks those the driver raises itself in these tests.
constexpr const char* kNotOpen = "08003|0|[Dorvane][DV/DVODBC] Connection not open";
constexpr const char* kInvalidArgument = "S1009|0|[Dorvane][DV/DVODBC] Invalid Argument Value";
constexpr const char* kGeneralError = "S1000|0|[Dorvane][DV/DVODBC] General Error";

// A real shared object, so that a load can succeed and be observed from outside the driver.
std::string ProbeLibrary() { return (testsupport::DistDirectory() / "libdvplatformprobe.so").string(); }

// Asks the dynamic loader and not the connection, so a library that the driver has forgotten but
// not unloaded is still found.
bool IsLoaded(const std::string& path) {
  // RTLD_NOLOAD yields a handle only if the library is already in the process. That handle adds a
  // reference, which has to be closed again; otherwise this check would itself keep the library
  // loaded and spoil the later ones.
  void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return false;
  ::dlclose(h);
  return true;
}

// The buffer exceeds the 256 bytes a text option may write.
std::string TextOption(SQLHDBC hdbc, SQLUSMALLINT option) {
  char buffer[300];
  // Filled with a non-zero byte, so the text ends properly only if the driver writes the
  // terminator.
  std::memset(buffer, 'x', sizeof buffer);
  // A failed read becomes a text that no test expects, so the comparison in the caller reports it.
  if (SQLGetConnectOption(hdbc, option, buffer) != SQL_SUCCESS) return "<error>";
  return buffer;
}

using ConnectionTest = CDriverFixture;

// The user id is refused when null, and a length when it is negative without being SQL_NTS. Both
// are settled before the engine is asked, as the count of 0 connects shows.
TEST_F(ConnectionTest, ConnectChecksItsArgumentsInOrder) {
  EXPECT_EQ(SQLConnect(hdbc_, Sql("TEST"), SQL_NTS, nullptr, SQL_NTS, Sql("p"), SQL_NTS), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "28000|0|[Dorvane][DV/DVODBC] Invalid authorization specification");
  EXPECT_EQ(SQLConnect(hdbc_, Sql("TEST"), -7, Sql("u"), SQL_NTS, Sql("p"), SQL_NTS), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "S1090|0|[Dorvane][DV/DVODBC] Invalid string or buffer length");
  EXPECT_EQ(engine_->connects, 0);
  Open();
  // A second connect is refused without harm to the first: the connection stays open and the
  // engine is not called again.
  EXPECT_EQ(SQLConnect(hdbc_, Sql("TEST"), SQL_NTS, Sql("u"), SQL_NTS, Sql("p"), SQL_NTS), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "08002|0|[Dorvane][DV/DVODBC] Connection in use");
  EXPECT_TRUE(Dbc().IsConnected());
  EXPECT_EQ(engine_->connects, 1);
}

TEST_F(ConnectionTest, AFailureThatIsNoODBCExceptionEndsTheCallWithADiagnosticOfItsOwn) {
  struct Case {
    // An exception_ptr can hold any thrown value, so one field serves for a standard exception and
    // a plain int alike.
    std::exception_ptr failure;
    const char* diagnostic;
  };
  // Running out of memory has a state of its own, S1001. Another standard exception gives S1000
  // with its what() text appended, and a thrown value without a text is reported as an unknown
  // failure.
  const Case cases[] = {
      {std::make_exception_ptr(std::bad_alloc()), "S1001|0|[Dorvane][DV/DVODBC] Memory Allocation Failure"},
      {std::make_exception_ptr(std::runtime_error("no home directory")),
       "S1000|0|[Dorvane][DV/DVODBC] General Error: no home directory"},
      {std::make_exception_ptr(42), "S1000|0|[Dorvane][DV/DVODBC] General Error: an unknown failure"},
  };
  for (const Case& c : cases) {
    // Stays set on the engine until replaced, so it must be cleared before the final open can
    // succeed.
    engine_->connectThrows = c.failure;
    EXPECT_EQ(SQLConnect(hdbc_, Sql("TEST"), SQL_NTS, Sql("u"), SQL_NTS, Sql("p"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(DbcDiagnostic(), c.diagnostic);
    EXPECT_FALSE(Dbc().IsConnected());
  }
  // The lock was released on each of these ends.
  engine_->connectThrows = nullptr;
  Open();
}

TEST_F(ConnectionTest, ConnectTakesTheDataSourcesKeysAndUpperCasesTheIdentity) {
  // Explicit lengths take exactly that many characters; an empty user id comes from LastUser.
  ASSERT_EQ(SQLConnect(hdbc_, Sql("TESTX"), 4, Sql(""), SQL_NTS, Sql("secretXX"), 6), SQL_SUCCESS) << DbcDiagnostic();
  const CConnection& c = Dbc();
  // "TESTX" with length 4 names the data source TEST, and "secretXX" with length 6 becomes the
  // password SECRET. Reading on to the terminator would give TESTX and SECRETXX.
  EXPECT_EQ(c.DataSourceName(), "TEST");
  EXPECT_EQ(c.UserId(), "LASTUSER");
  EXPECT_EQ(c.Password(), "SECRET");
  EXPECT_EQ(c.Server(), "HOST1");
  EXPECT_EQ(c.Database(), "QIWS");
  // Equal to Database() while the connection is open; the two part at the disconnect, which clears
  // only Database().
  EXPECT_EQ(c.OpenedDatabase(), "QIWS");
  EXPECT_EQ(TextOption(hdbc_, SQL_CURRENT_QUALIFIER), "QIWS");
  // The driver's own option number reads the same qualifier as the standard one.
  EXPECT_EQ(TextOption(hdbc_, CConnection::kDriverCurrentQualifier), "QIWS");
  EXPECT_EQ(DbcDiagnostic(), "");
  // The engine took the identity of the connection it opened.
  EXPECT_EQ(engine_->Identity().dataSourceName, "TEST");
  // The engine's identity keeps the server name in lower case, while the connection's Server()
  // answers HOST1.
  EXPECT_EQ(engine_->Identity().server, "host1");
}

TEST_F(ConnectionTest, AFailedConnectStaysClosedAndKeepsNoTranslationLibrary) {
  // Set before the connect, which is when the key is read and the library loaded.
  DataSource("TEST", {{"TranslationDLL", ProbeLibrary()}});
  engine_->failConnect = true;
  // The repeats show that a failed connect leaves the handle fit for another try and that no
  // attempt leaves a library reference behind.
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_EQ(SQLConnect(hdbc_, Sql("TEST"), SQL_NTS, Sql("u"), SQL_NTS, Sql("p"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(DbcDiagnostic(), "S1000|-1|");
    EXPECT_FALSE(Dbc().IsConnected());
    EXPECT_FALSE(Dbc().HasTranslationLibrary());
    EXPECT_FALSE(IsLoaded(ProbeLibrary())) << attempt;
  }
  // After a failed connect there is nothing to disconnect, so the handle answers as if it had
  // never been opened.
  EXPECT_EQ(SQLDisconnect(hdbc_), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), kNotOpen);
  // An open connection holds it until it disconnects.
  engine_->failConnect = false;
  Open();
  // The loader is asked from outside, so this also proves that the probe can be loaded at all;
  // without it the negative checks above would mean little.
  EXPECT_TRUE(IsLoaded(ProbeLibrary()));
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  EXPECT_FALSE(IsLoaded(ProbeLibrary()));
}

TEST_F(ConnectionTest, AMissingTranslationLibraryRefusesTheConnect) {
  DataSource("TEST", {{"TranslationDLL", "/nonexistent/libnothing.so"}});
  EXPECT_EQ(SQLConnect(hdbc_, Sql("TEST"), SQL_NTS, Sql("u"), SQL_NTS, Sql("p"), SQL_NTS), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "IM009|0|[Dorvane][DV/DVODBC] Unable to load translation DLL");
  // The library is loaded before the engine is asked to connect. That is why a connect that fails
  // later, as in the test above, has a library to release.
  EXPECT_EQ(engine_->connects, 0);
}

TEST_F(ConnectionTest, DisconnectClearsTheIdentityAndKeepsServerAndOptions) {
  Open();
  // Two options with different fates: the login timeout of 99 outlives the disconnect, while the
  // translate option of 5 falls back to 0.
  ASSERT_EQ(SQLSetConnectOption(hdbc_, SQL_LOGIN_TIMEOUT, 99), SQL_SUCCESS);
  ASSERT_EQ(SQLSetConnectOption(hdbc_, SQL_TRANSLATE_OPTION, 5), SQL_SUCCESS);
  // Both statements are left undropped on purpose: the disconnect has to free them, with the
  // engine data made for each.
  NewStatement();
  NewStatement();
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  const CConnection& c = Dbc();
  EXPECT_FALSE(c.IsConnected());
  EXPECT_EQ(c.DataSourceName(), "");
  EXPECT_EQ(c.UserId(), "");
  EXPECT_EQ(c.Password(), "");
  EXPECT_EQ(c.Database(), "");
  EXPECT_EQ(c.Server(), "HOST1");
  // The name of the database that was opened remains, although Database() is already empty.
  EXPECT_EQ(c.OpenedDatabase(), "QIWS");
  EXPECT_EQ(c.LoginTimeout(), 99u);
  EXPECT_EQ(c.TranslateOption(), 0u);
  EXPECT_TRUE(c.Statements().empty());
  // The engine's data stays with the closed connection, so its presence is no sign that the
  // connection is open.
  EXPECT_NE(c.Data(), nullptr);
  EXPECT_EQ(engine_->disconnects, 1);
  EXPECT_EQ(engine_->statementDataMade, 2);
  // Matches the 2 made above: nothing allocated for the statements outlives the disconnect.
  EXPECT_EQ(engine_->statementDataDestroyed, 2);
}

// Every 32-bit option, set on an open connection and read back; values outside the accepted
// set are refused and leave the option as it was.
TEST_F(ConnectionTest, NumericOptionsRoundTrip) {
  Open();
  struct Case {
    SQLUSMALLINT option;
    SQLULEN value;
    bool accepted;
  };
  // The cases run in order on one connection, so a refused value must leave what the last accepted
  // one set. SQL_TXN_ISOLATION takes 16 and then 8; 3 and 0 are refused, and both read back 8.
  const Case cases[] = {
      {SQL_ACCESS_MODE, 1, true},   {SQL_ACCESS_MODE, 2, false},      {SQL_AUTOCOMMIT, 0, true},
      {SQL_AUTOCOMMIT, 2, false},   {SQL_LOGIN_TIMEOUT, 300, true},   {SQL_OPT_TRACE, 1, true},
      {SQL_OPT_TRACE, 3, false},    {SQL_TRANSLATE_OPTION, 77, true}, {SQL_TXN_ISOLATION, 16, true},
      {SQL_TXN_ISOLATION, 8, true}, {SQL_TXN_ISOLATION, 3, false},    {SQL_TXN_ISOLATION, 0, false},
      {SQL_ODBC_CURSORS, 0, true},  {SQL_ODBC_CURSORS, 3, false},     {SQL_PACKET_SIZE, 4096, true},
  };
  for (const Case& c : cases) {
    // Read afresh for each case, as the value expected if the new one is refused.
    SQLUINTEGER before = 0;
    ASSERT_EQ(SQLGetConnectOption(hdbc_, c.option, &before), SQL_SUCCESS) << c.option;
    SQLRETURN rc = SQLSetConnectOption(hdbc_, c.option, c.value);
    EXPECT_EQ(rc, c.accepted ? SQL_SUCCESS : SQL_ERROR) << c.option << "=" << c.value;
    EXPECT_EQ(DbcDiagnostic(), c.accepted ? "" : kInvalidArgument) << c.option << "=" << c.value;
    // Differs from each value in the table, so a read that writes nothing is noticed.
    SQLUINTEGER after = 0xFFFFFFFF;
    ASSERT_EQ(SQLGetConnectOption(hdbc_, c.option, &after), SQL_SUCCESS) << c.option;
    EXPECT_EQ(after, c.accepted ? c.value : before) << c.option << "=" << c.value;
  }
  // The quiet-mode window handle is pointer-sized.
  SQLULEN window = 0x123456789ABCull;
  ASSERT_EQ(SQLSetConnectOption(hdbc_, SQL_QUIET_MODE, window), SQL_SUCCESS);
  SQLULEN readBack = 0;
  ASSERT_EQ(SQLGetConnectOption(hdbc_, SQL_QUIET_MODE, &readBack), SQL_SUCCESS);
  EXPECT_EQ(readBack, window);
}

// Apart from the translation options, these can be read without a connection and answer their
// starting values.
TEST_F(ConnectionTest, OptionsOfAClosedConnectionAnswerTheirStoredValues) {
  const std::pair<SQLUSMALLINT, SQLUINTEGER> initial[] = {
      {SQL_ACCESS_MODE, 0},   {SQL_AUTOCOMMIT, 1},   {SQL_LOGIN_TIMEOUT, 15}, {SQL_OPT_TRACE, 0},
      {SQL_TXN_ISOLATION, 1}, {SQL_ODBC_CURSORS, 2}, {SQL_PACKET_SIZE, 0}};
  for (auto [option, value] : initial) {
    // A value that no option starts with, so an output left unwritten fails the comparison.
    SQLUINTEGER got = 0xABCDEF;
    EXPECT_EQ(SQLGetConnectOption(hdbc_, option, &got), SQL_SUCCESS) << option;
    EXPECT_EQ(got, value) << option;
    EXPECT_EQ(DbcDiagnostic(), "");
  }
  EXPECT_EQ(TextOption(hdbc_, SQL_OPT_TRACEFILE), "\\SQL.LOG");
  // A change before the connect is stored as well. It comes after the loop, which still expects
  // the initial 15.
  ASSERT_EQ(SQLSetConnectOption(hdbc_, SQL_LOGIN_TIMEOUT, 30), SQL_SUCCESS);
  SQLUINTEGER timeout = 0;
  EXPECT_EQ(SQLGetConnectOption(hdbc_, SQL_LOGIN_TIMEOUT, &timeout), SQL_SUCCESS);
  EXPECT_EQ(timeout, 30u);
  // The translation options need an open connection.
  for (SQLUSMALLINT option : {SQL_TRANSLATE_DLL, SQL_TRANSLATE_OPTION}) {
    // Refused for being closed before the value is looked at: 0 gives 08003 here, not an invalid
    // argument.
    EXPECT_EQ(SQLSetConnectOption(hdbc_, option, 0), SQL_ERROR);
    EXPECT_EQ(DbcDiagnostic(), kNotOpen);
    char buffer[256];
    EXPECT_EQ(SQLGetConnectOption(hdbc_, option, buffer), SQL_ERROR);
    EXPECT_EQ(DbcDiagnostic(), kNotOpen);
  }
}

TEST_F(ConnectionTest, UnknownOptionsAndMissingOutputsAreRefused) {
  Open();
  SQLUINTEGER value = 0;
  // Up to 999 an unknown number is an option out of range, S1092; from 1000 on it is one the
  // driver does not support, S1C00. Setting and reading must agree on this.
  for (auto [option, expected] : {std::pair<SQLUSMALLINT, const char*>{100, "S1092"},
                                  {113, "S1092"},
                                  {999, "S1092"},
                                  {1000, "S1C00"},
                                  {65001, "S1C00"}}) {
    EXPECT_EQ(SQLSetConnectOption(hdbc_, option, 0), SQL_ERROR);
    // Only the five characters of the SQLSTATE are compared.
    EXPECT_EQ(DbcDiagnostic().substr(0, 5), expected) << option;
    EXPECT_EQ(SQLGetConnectOption(hdbc_, option, &value), SQL_ERROR);
    EXPECT_EQ(DbcDiagnostic().substr(0, 5), expected) << option;
  }
  // The option itself is valid; only the missing output makes the call fail.
  EXPECT_EQ(SQLGetConnectOption(hdbc_, SQL_AUTOCOMMIT, nullptr), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), kGeneralError);
  // No translation library loaded: its name cannot be read.
  char name[256];
  EXPECT_EQ(SQLGetConnectOption(hdbc_, SQL_TRANSLATE_DLL, name), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), kGeneralError);
}

// Text options hold at most 255 characters, and reading one writes at most 256 bytes.
TEST_F(ConnectionTest, TextOptionsAreBoundedOnSetAndGet) {
  Open();
  // With its terminator this fills the 256 bytes exactly, and the next text is one character too
  // long.
  const std::string longest(255, 'f');
  const std::string tooLong(256, 'g');
  for (SQLUSMALLINT option :
       {SQLUSMALLINT{SQL_OPT_TRACEFILE}, SQLUSMALLINT{SQL_CURRENT_QUALIFIER}, CConnection::kDriverCurrentQualifier}) {
    ASSERT_EQ(SQLSetConnectOption(hdbc_, option, reinterpret_cast<SQLULEN>(longest.c_str())), SQL_SUCCESS);
    // Larger than the driver may write and filled with a marker, so that byte 256, the first one
    // past the limit, shows an overrun.
    std::vector<char> buffer(300, '#');
    ASSERT_EQ(SQLGetConnectOption(hdbc_, option, buffer.data()), SQL_SUCCESS);
    EXPECT_EQ(std::string(buffer.data()), longest) << option;
    EXPECT_EQ(buffer[256], '#') << option;  // nothing beyond the 256 bytes
    EXPECT_EQ(SQLSetConnectOption(hdbc_, option, reinterpret_cast<SQLULEN>(tooLong.c_str())), SQL_ERROR);
    EXPECT_EQ(DbcDiagnostic(), kInvalidArgument);
    // The refused text was not cut down to fit: the earlier value is still whole.
    EXPECT_EQ(TextOption(hdbc_, option), longest) << option;
    // For a text option the value is a pointer, so 0 is a null text and is refused.
    EXPECT_EQ(SQLSetConnectOption(hdbc_, option, 0), SQL_ERROR);
    EXPECT_EQ(DbcDiagnostic(), kInvalidArgument);
  }
}

TEST_F(ConnectionTest, TranslateDllLoadsTheNamedLibraryOrNone) {
  Open();
  std::string probe = ProbeLibrary();
  ASSERT_EQ(SQLSetConnectOption(hdbc_, SQL_TRANSLATE_DLL, reinterpret_cast<SQLULEN>(probe.c_str())), SQL_SUCCESS);
  EXPECT_TRUE(IsLoaded(probe));
  EXPECT_EQ(TextOption(hdbc_, SQL_TRANSLATE_DLL), probe);
  const char* missing = "/nonexistent/libtranslate.so";
  // A failed load does not fall back to the library loaded before. The probe is already gone, and
  // the connection is left with none.
  EXPECT_EQ(SQLSetConnectOption(hdbc_, SQL_TRANSLATE_DLL, reinterpret_cast<SQLULEN>(missing)), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "IM009|0|[Dorvane][DV/DVODBC] Unable to load translation DLL");
  EXPECT_FALSE(IsLoaded(probe));
  EXPECT_FALSE(Dbc().HasTranslationLibrary());
}

// With a null environment the call concerns this one connection, and its diagnostics are read
// there.
TEST_F(ConnectionTest, TransactNeedsAnOpenConnection) {
  EXPECT_EQ(SQLTransact(nullptr, hdbc_, SQL_COMMIT), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), kNotOpen);
  EXPECT_EQ(SQLTransact(nullptr, hdbc_, SQL_ROLLBACK), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), kNotOpen);
  Open();
  // An opened connection of this read-only driver has no transactions.
  EXPECT_EQ(SQLTransact(nullptr, hdbc_, SQL_COMMIT), SQL_SUCCESS);
  // Committing succeeds because there is nothing to do; a rollback would promise an undo that the
  // driver cannot give, so it is refused.
  EXPECT_EQ(SQLTransact(nullptr, hdbc_, SQL_ROLLBACK), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "S1C00|0|[Dorvane][DV/DVODBC] Driver not capable");
  EXPECT_EQ(SQLTransact(nullptr, hdbc_, 7), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "S1012|0|[Dorvane][DV/DVODBC] Invalid transaction operation code");
  // The driver gave each of these answers itself, without asking the engine.
  EXPECT_EQ(engine_->transacts, 0);
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  // The engine data survives the disconnect; the closed connection still answers 08003.
  EXPECT_EQ(SQLTransact(nullptr, hdbc_, SQL_COMMIT), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), kNotOpen);
}

// ---- Write-backs -------------------------------------------------------------------------

TEST_F(ConnectionTest, CurrentQualifierIsWrittenBackOnlyWhereTheDataSourceIsDefined) {
  Open();
  // On a data source of the user's file, setting the qualifier also rewrites its Database key, so
  // the next connect starts there.
  ASSERT_EQ(SQLSetConnectOption(hdbc_, SQL_CURRENT_QUALIFIER, reinterpret_cast<SQLULEN>("NEWLIB")), SQL_SUCCESS);
  EXPECT_EQ(platform::ReadProfileString(config_.UserIni().string(), "TEST", "Database"), "NEWLIB");
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);

  // A data source of the system file: the user's file gets no section that would hide it.
  std::string system = config_.SystemIni().string();
  platform::WriteProfileString(system, "SYSDSN", "Driver", std::string(names::kDriverDescription));
  platform::WriteProfileString(system, "SYSDSN", "Database", "SYSLIB");
  // Comes after both writes and before the open, so that the connect finds the new section.
  inprocess::ForgetInstallerCache();
  Open("SYSDSN");
  EXPECT_EQ(TextOption(hdbc_, SQL_CURRENT_QUALIFIER), "SYSLIB");
  ASSERT_EQ(SQLSetConnectOption(hdbc_, SQL_CURRENT_QUALIFIER, reinterpret_cast<SQLULEN>("SESSIONLIB")), SQL_SUCCESS);
  // The session works with the new qualifier although neither file records it, as the next checks
  // show.
  EXPECT_EQ(TextOption(hdbc_, SQL_CURRENT_QUALIFIER), "SESSIONLIB");
  auto sections = platform::ReadProfileSections(config_.UserIni().string());
  EXPECT_EQ(std::count(sections.begin(), sections.end(), "SYSDSN"), 0);
  EXPECT_EQ(platform::ReadProfileString(system, "SYSDSN", "Database"), "SYSLIB");
  // A value that would break the file's lines is kept for the session only.
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  Open();
  // Written as it stands, the text would end the Database line at "A" and go on with a section of
  // its own holding a Driver key.
  ASSERT_EQ(SQLSetConnectOption(hdbc_, SQL_CURRENT_QUALIFIER, reinterpret_cast<SQLULEN>("A\n[Evil]\nDriver=x")),
            SQL_SUCCESS);
  EXPECT_EQ(platform::ReadProfileString(config_.UserIni().string(), "TEST", "Database"), "NEWLIB");
  // Only TEST is there: neither the system data source nor the embedded section header added one.
  EXPECT_EQ(platform::ReadProfileSections(config_.UserIni().string()).size(), 1u);
}

// ---- SQLNativeSql ------------------------------------------------------------------------

class NativeSqlTest : public CDriverFixture {
 protected:
  // SQLNativeSql needs an open connection and answers 08003 on a closed one.
  void SetUp() override {
    CDriverFixture::SetUp();
    Open();
  }
  // The translation of a text, asked with a buffer that holds it whole.
  std::string Native(const char* text) {
    char out[1024] = {};
    // Starts at a value no translation can have, so a length left unwritten fails the check below.
    SQLINTEGER length = -1;
    EXPECT_EQ(SQLNativeSql(hdbc_, Sql(text), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length),
              SQL_SUCCESS);
    // The length counts the characters without the terminator.
    EXPECT_EQ(length, static_cast<SQLINTEGER>(std::strlen(out)));
    return out;
  }
};

TEST_F(NativeSqlTest, ReturnsTheTranslationCopiedBoundedByTheBuffer) {
  // ODBC escapes become the host's dialect.
  std::string escaped = Native("SELECT {fn UCASE(NAME)} FROM T WHERE D = {d '1996-01-31'}");
  EXPECT_EQ(escaped.find('{'), std::string::npos) << escaped;
  EXPECT_NE(escaped.find("'1996-01-31'"), std::string::npos) << escaped;
  const std::string full = Native("select a from t");
  ASSERT_FALSE(full.empty());
  // The reference for the cases below: each asks for the same translation with another buffer
  // size.
  const auto n = static_cast<SQLINTEGER>(full.size());
  struct Case {
    SQLINTEGER max;
    SQLRETURN rc;
    std::string out;
  };
  // A buffer of n + 1 holds the text and its terminator; n holds n - 1 characters and the
  // terminator; 1 has room for the terminator alone; 0 lets nothing be written, so the old content
  // stays.
  const Case cases[] = {
      {n + 1, SQL_SUCCESS, full},
      // Exactly the translated length: all but the last character, and a truncation.
      {n, SQL_SUCCESS_WITH_INFO, full.substr(0, full.size() - 1)},
      {1, SQL_SUCCESS_WITH_INFO, ""},
      {0, SQL_SUCCESS_WITH_INFO, "untouched"},
  };
  for (const Case& c : cases) {
    char out[128] = "untouched";
    SQLINTEGER length = -99;
    EXPECT_EQ(SQLNativeSql(hdbc_, Sql("select a from t"), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), c.max, &length),
              c.rc)
        << c.max;
    EXPECT_EQ(std::string(out), c.out) << c.max;
    // The full length is reported even when the copy was cut, so a caller can size its buffer for
    // a second call.
    EXPECT_EQ(length, n) << c.max;
    EXPECT_EQ(DbcDiagnostic(), c.rc == SQL_SUCCESS ? "" : "S1004|0|[Dorvane][DV/DVODBC] Data truncated");
  }
  // A null output asks for the length only; an explicit input length takes that many characters.
  SQLINTEGER length = 0;
  // "select a from t" is 15 characters, so the XYZ is left out and the length equals n. With no
  // output buffer, a size of 0 is no truncation, unlike in the last case above.
  EXPECT_EQ(SQLNativeSql(hdbc_, Sql("select a from tXYZ"), 15, nullptr, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(length, n);
  // The temporary statement is gone each time.
  EXPECT_TRUE(Dbc().Statements().empty());
  // The engine made data for each temporary statement; equal counts show that all of it was
  // released.
  EXPECT_EQ(engine_->statementDataMade, engine_->statementDataDestroyed);
}

TEST_F(NativeSqlTest, RefusesBadArgumentsAndCarriesTheTranslationErrorToTheConnection) {
  char out[32];
  SQLINTEGER length = 0;
  EXPECT_EQ(SQLNativeSql(hdbc_, nullptr, SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), kInvalidArgument);
  EXPECT_EQ(SQLNativeSql(hdbc_, Sql("x"), -5, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "S1090|0|[Dorvane][DV/DVODBC] Invalid string or buffer length");
  // A negative buffer size is refused like a bad input length, with the same state.
  EXPECT_EQ(SQLNativeSql(hdbc_, Sql("x"), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), -1, &length), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "S1090|0|[Dorvane][DV/DVODBC] Invalid string or buffer length");
  // FROM may name a column, so the error is found on the token after it.
  EXPECT_EQ(SQLNativeSql(hdbc_, Sql("SELECT FROM T"), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length),
            SQL_ERROR);
  // The error is found while a temporary statement is being translated. That statement does not
  // outlive the call, so the caller can read the diagnostic only from the connection.
  EXPECT_EQ(DbcDiagnostic(), "37000|0|[Dorvane][DV/DVODBC] Syntax error or access violation - Error found on token: T");
  // The temporary statement is removed on the failing path too.
  EXPECT_TRUE(Dbc().Statements().empty());
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  EXPECT_EQ(SQLNativeSql(hdbc_, Sql("x"), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), kNotOpen);
}

}  // namespace
