// SQLDriverConnect and SQLBrowseConnect in the test process with an engine whose connect needs
// no host: what is taken from the string, the completed output and its bounds, the keys
// written back, the completion modes with the connect dialog played by a script, and the
// browse dialogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "common/Names.h"
#include "driver/api/tests/InProcessDriver.h"
#include "driver/engine/ConnectDialog.h"
#include "platform/Profile.h"
#include "ui/Script.h"

// Runs the two connect calls on one connection handle and compares what the engine was handed, the
// completed string, the posted diagnostic and the keys in the user's ini file. The handle, the
// engine's failure switches and the data source's keys carry over from step to step. A connect
// that succeeded therefore has to be ended by SQLDisconnect before the next one, and a switch such
// as failConnect stays on until the test resets it. Dialog tests queue the user's actions and
// activate the script before the call, because the call returns after the dialog has ended.
extern "C" BOOL FDriverConnectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

using inprocess::CDriverFixture;
using inprocess::Sql;
namespace cd = connectdialog;

// Expected diagnostics are written as SQLSTATE, native error and message, parted by bars. The
// driver's own messages carry native error 0 here, while a refused connect carries the engine's
// number, as in 08004|67|.
constexpr const char* kTruncated = "S1004|0|[Dorvane][DV/DVODBC] Data truncated";
constexpr const char* kInvalidAttribute = "01S00|0|[Dorvane][DV/DVODBC] Invalid connection string attribute";

// Keeps a second data source beside TEST and wraps both connect calls, so that a test can state
// one attempt and its whole outcome in a line or two.
class DriverConnectTest : public CDriverFixture {
 protected:
  void SetUp() override {
    CDriverFixture::SetUp();
    // Both values differ from those of TEST (qiws, host1), so a key read from the wrong data
    // source shows in LastConnect().
    DataSource("OTHER", {{"Database", "otherlib"}, {"Server", "host2"}});
  }

  // The outcome of one call, with the diagnostic fetched before a later call can replace it. The
  // length is what the driver reported, so it can be larger than the text in out when the output
  // was cut.
  struct Result {
    SQLRETURN rc;
    std::string out;
    SQLSMALLINT length;
    std::string diagnostic;
  };
  // The buffer has 512 bytes whatever outMax says. A test can thus claim 0, 1 or -1 bytes and see
  // what the driver makes of it, but must not claim more than 512.
  Result DriverConnect(const std::string& in, SQLUSMALLINT completion = SQL_DRIVER_NOPROMPT, SQLSMALLINT outMax = 512,
                       SQLSMALLINT inLength = SQL_NTS) {
    // The '#' filling and the final NUL make an untouched buffer read back as 511 '#' characters,
    // which tells "nothing written" from "written as an empty string".
    std::vector<char> out(512, '#');
    out.back() = '\0';
    // A value no call reports as a length, so one left unset is noticed.
    SQLSMALLINT length = -99;
    SQLRETURN rc = SQLDriverConnect(hdbc_, nullptr, Sql(in.c_str()), inLength, reinterpret_cast<SQLCHAR*>(out.data()),
                                    outMax, &length, completion);
    return {rc, out.data(), length, DbcDiagnostic()};
  }
  // Uses the same prepared buffer as DriverConnect. There is no completion argument, since a
  // browse asks through its output string and its return code.
  Result Browse(const std::string& in, SQLSMALLINT outMax = 512) {
    std::vector<char> out(512, '#');
    out.back() = '\0';
    SQLSMALLINT length = -99;
    SQLRETURN rc =
        SQLBrowseConnect(hdbc_, Sql(in.c_str()), SQL_NTS, reinterpret_cast<SQLCHAR*>(out.data()), outMax, &length);
    return {rc, out.data(), length, DbcDiagnostic()};
  }
  // An absent key and an empty one both give "", so a comparison with "" does not tell which of
  // the two it was.
  std::string UserKey(const char* section, const char* key) const {
    return platform::ReadProfileString(config_.UserIni().string(), section, key).value_or("");
  }
  // Needs at least one recorded connect, because back() of an empty container is undefined. Check
  // the call's result first: after a call that never reached the engine this still shows the
  // previous connect.
  const inprocess::CTestEngine::SeenConnect& LastConnect() const { return engine_->seen.back(); }
};

// ---- SQLDriverConnect --------------------------------------------------------------------

TEST_F(DriverConnectTest, NoPromptConnectsAndCompletesTheString) {
  Result r = DriverConnect("DSN=TEST;UID=user;PWD=secret");
  ASSERT_EQ(r.rc, SQL_SUCCESS) << r.diagnostic;
  // The connect got the identity as given; the output has it upper-cased, the DSN as given.
  EXPECT_EQ(LastConnect().uid, "user");
  EXPECT_EQ(LastConnect().pwd, "secret");
  EXPECT_EQ(LastConnect().database, "qiws");  // the data source's key: nothing was given
  EXPECT_EQ(LastConnect().server, "host1");
  const std::string completed = "DSN=TEST;UID=USER;PWD=SECRET;DATABASE=QIWS;";
  EXPECT_EQ(r.out, completed);
  // The reported length leaves out the terminating NUL: 43 characters for this string.
  EXPECT_EQ(r.length, static_cast<SQLSMALLINT>(completed.size()));
  EXPECT_EQ(r.diagnostic, "");
  // The database flag is missing although the output names a database: QIWS was filled in from the
  // data source's key and was not supplied by the caller.
  EXPECT_EQ(Dbc().SuppliedKeywords(),
            CConnection::kSuppliedDsn | CConnection::kSuppliedUid | CConnection::kSuppliedPwd);
  EXPECT_EQ(Dbc().OpenedDatabase(), "QIWS");
  // The identity is written back to the data source.
  EXPECT_EQ(UserKey("TEST", "LastUser"), "USER");
  // The write-back stores the upper-cased forms, so qiws and host1 become QIWS and HOST1 in the
  // file. A later connect in the same test reads these unless the data source is written again.
  EXPECT_EQ(UserKey("TEST", "Database"), "QIWS");
  EXPECT_EQ(UserKey("TEST", "Server"), "HOST1");
}

// Keywords match in either case and with spaces around them, an empty value counts as not given,
// and DSQ goes before DATABASE unless it is empty.
TEST_F(DriverConnectTest, ValuesAreTakenByWholeKeywords) {
  struct Case {
    const char* in;
    const char* uid;
    const char* pwd;
    const char* database;
  };
  // In the row with xUID=admin, the text after PWD= runs to the next ';', so the inner UID= is
  // part of the password and the user stays u. XDSQ is not DSQ, so the database still comes from
  // the key. In the last row the braces keep the ';' inside the password.
  const Case cases[] = {
      {"dsn=TEST;uid=lower;pwd=p", "lower", "p", "qiws"},
      {"DSN=TEST; UID =  spaced;PWD=p", "spaced", "p", "qiws"},
      {"DSN=TEST;UID=;PWD=p", "lastuser", "p", "qiws"},  // empty: the LastUser key
      {"DSN=TEST;UID=u;PWD=p;DSQ=one;DATABASE=two", "u", "p", "one"},
      {"DSN=TEST;UID=u;PWD=p;DSQ=;DATABASE=two", "u", "p", "two"},
      {"DSN=TEST;UID=u;PWD=xUID=admin;XDSQ=evil", "u", "xUID=admin", "qiws"},
      {"DSN=TEST;UID=u;PWD={p;UID=admin}", "u", "p;UID=admin", "qiws"},
  };
  for (const Case& c : cases) {
    // Each connect writes its identity back; every case starts from the same keys.
    DataSource("TEST", {{"Database", "qiws"}, {"Server", "host1"}, {"LastUser", "lastuser"}});
    Result r = DriverConnect(c.in);
    // An assertion rather than an expectation: after a failed connect the lines below could
    // compare the previous row's recorded values.
    ASSERT_EQ(r.rc, SQL_SUCCESS) << c.in << " " << r.diagnostic;
    EXPECT_EQ(LastConnect().dsn, "TEST") << c.in;
    EXPECT_EQ(LastConnect().uid, c.uid) << c.in;
    EXPECT_EQ(LastConnect().pwd, c.pwd) << c.in;
    EXPECT_EQ(LastConnect().database, c.database) << c.in;
    // Without this the next row would be refused with 08002, connection in use.
    ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  }
  // A password that holds ';' comes back in braces, so that the string connects again.
  DataSource("TEST", {{"Database", "qiws"}});
  Result r = DriverConnect("DSN=TEST;UID=u;PWD={a;b}");
  ASSERT_EQ(r.rc, SQL_SUCCESS);
  EXPECT_EQ(r.out, "DSN=TEST;UID=U;PWD={A;B};DATABASE=QIWS;");
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  // The completed string goes back in as input. The password arrives as A;B because the output had
  // been upper-cased, and the braces kept it from ending at the ';'.
  ASSERT_EQ(DriverConnect(r.out).rc, SQL_SUCCESS);
  EXPECT_EQ(LastConnect().pwd, "A;B");
}

// Each refused call must leave the connection as it was: no data source name taken and no connect
// made. The valid call near the end shows that the handle is still usable.
TEST_F(DriverConnectTest, ArgumentsAreCheckedBeforeAnythingIsTaken) {
  // The completion modes run from 0 to 3, so 4 is the first value outside them.
  EXPECT_EQ(DriverConnect("DSN=TEST;UID=u;PWD=p", 4).diagnostic,
            "S1110|0|[Dorvane][DV/DVODBC] Invalid driver completion");
  EXPECT_EQ(Dbc().DataSourceName(), "");
  EXPECT_EQ(SQLDriverConnect(hdbc_, nullptr, nullptr, SQL_NTS, nullptr, 0, nullptr, 0), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "28000|0|[Dorvane][DV/DVODBC] Invalid authorization specification");
  const std::string invalidLength = "S1090|0|[Dorvane][DV/DVODBC] Invalid string or buffer length";
  // A negative input length is accepted just as SQL_NTS, which is -3; -5 is neither that nor a
  // count. A negative output size is refused with the same state.
  EXPECT_EQ(DriverConnect("DSN=TEST", 0, 512, -5).diagnostic, invalidLength);
  EXPECT_EQ(DriverConnect("DSN=TEST", 0, -1).diagnostic, invalidLength);
  EXPECT_EQ(engine_->connects, 0);
  // An explicit length takes that many characters.
  ASSERT_EQ(DriverConnect("DSN=TEST;UID=u;PWD=pXXX", 0, 512, 20).rc, SQL_SUCCESS);
  // The 20 characters are "DSN=TEST;" (9), "UID=u;" (6) and "PWD=p" (5), so the XXX behind them is
  // not read.
  EXPECT_EQ(LastConnect().pwd, "p");
  EXPECT_EQ(DriverConnect("DSN=TEST;UID=u;PWD=p").diagnostic, "08002|0|[Dorvane][DV/DVODBC] Connection in use");
}

// Goes through the buffer sizes around the exact fit and down to zero. The connect itself succeeds
// in each row; a short buffer costs the caller text, not the connection.
TEST_F(DriverConnectTest, TheCompletedStringIsCopiedNoFurtherThanItsBuffer) {
  const std::string completed = "DSN=TEST;UID=U;PWD=P;DATABASE=QIWS;";
  const auto n = static_cast<SQLSMALLINT>(completed.size());
  struct Case {
    SQLSMALLINT max;
    SQLRETURN rc;
    std::string out;
  };
  // The string has 35 characters and needs 36 bytes with its NUL. With 35 bytes the last ';' is
  // lost, with 1 byte there is room for the NUL alone, and with 0 bytes not even that is written.
  const Case cases[] = {
      {static_cast<SQLSMALLINT>(n + 1), SQL_SUCCESS, completed},
      {n, SQL_SUCCESS_WITH_INFO, completed.substr(0, completed.size() - 1)},
      {1, SQL_SUCCESS_WITH_INFO, ""},
      {0, SQL_SUCCESS_WITH_INFO, std::string(511, '#')},  // nothing written at all
  };
  for (const Case& c : cases) {
    Result r = DriverConnect("DSN=TEST;UID=u;PWD=p", SQL_DRIVER_NOPROMPT, c.max);
    EXPECT_EQ(r.rc, c.rc) << c.max;
    EXPECT_EQ(r.out, c.out) << c.max;
    // The full length is reported even when the text is cut, so a caller can work out the size it
    // needs as this length plus one.
    EXPECT_EQ(r.length, n) << c.max;
    EXPECT_EQ(r.diagnostic, c.rc == SQL_SUCCESS ? "" : kTruncated) << c.max;
    // Truncation is a warning on an open connection, which therefore still has to be disconnected.
    EXPECT_TRUE(Dbc().IsConnected());
    ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  }
  // No output buffer: the length alone.
  SQLSMALLINT length = 0;
  // A null output pointer is not treated as truncation: the result is plain success, whereas a
  // real buffer of size 0 gives SQL_SUCCESS_WITH_INFO.
  ASSERT_EQ(SQLDriverConnect(hdbc_, nullptr, Sql("DSN=TEST;UID=u;PWD=p"), SQL_NTS, nullptr, 0, &length, 0),
            SQL_SUCCESS);
  EXPECT_EQ(length, n);
}

// Three connects that succeed but must hold back some or all of their write-back: for a value with
// line breaks, for another driver's data source, and for one that exists in the system file alone.
TEST_F(DriverConnectTest, WriteBacksNeverChangeTheFilesStructureNorAnotherDriversDataSource) {
  // A value that would start new lines, a section and a Driver: connected, nothing written.
  ASSERT_EQ(DriverConnect("DSN=TEST;UID=u;PWD=p;DSQ=X\n[EVIL]\nDriver=/tmp/evil.so").rc, SQL_SUCCESS);
  EXPECT_EQ(UserKey("TEST", "Database"), "qiws");
  // Withholding one value does not hold back the others: the user name of the same connect is
  // written, while Database keeps its old text.
  EXPECT_EQ(UserKey("TEST", "LastUser"), "U");
  auto sections = platform::ReadProfileSections(config_.UserIni().string());
  // Sections are counted in the file as parsed again, where a line break that had got through
  // would show up as a section of its own.
  EXPECT_EQ(std::count(sections.begin(), sections.end(), "EVIL"), 0);
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);

  // A data source of another driver reached through this one is read but never written.
  platform::WriteProfileString(config_.UserIni().string(), "FOREIGN", "Driver", "Another Driver");
  platform::WriteProfileString(config_.UserIni().string(), "FOREIGN", "Database", "THEIRS");
  // The section was written straight into the file, so what the installer has cached is dropped
  // before the driver looks the data source up.
  inprocess::ForgetInstallerCache();
  ASSERT_EQ(DriverConnect("DSN=FOREIGN;UID=u;PWD=p;DSQ=MINE").rc, SQL_SUCCESS);
  EXPECT_EQ(UserKey("FOREIGN", "Database"), "THEIRS");
  // No LastUser key was added either, although the connect supplied a user.
  EXPECT_EQ(UserKey("FOREIGN", "LastUser"), "");
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);

  // A data source of the system file gets no user section that would hide it.
  std::string system = config_.SystemIni().string();
  platform::WriteProfileString(system, "SYSDSN", "Driver", std::string(names::kDriverDescription));
  inprocess::ForgetInstallerCache();
  ASSERT_EQ(DriverConnect("DSN=SYSDSN;UID=u;PWD=p;DSQ=LIB").rc, SQL_SUCCESS);
  sections = platform::ReadProfileSections(config_.UserIni().string());
  // The connect gave both a user and a library, which for a data source of this driver in the
  // user's file would have been written.
  EXPECT_EQ(std::count(sections.begin(), sections.end(), "SYSDSN"), 0);
}

// The second string leaves out the password and the database on purpose, so anything kept from the
// first attempt would reach the engine and be seen.
TEST_F(DriverConnectTest, NothingOfAFailedAttemptGoesToTheNextDataSource) {
  engine_->failConnect = true;
  Result r = DriverConnect("DSN=TEST;UID=first;PWD=secretA");
  EXPECT_EQ(r.rc, SQL_ERROR);
  EXPECT_EQ(r.diagnostic, "08004|-1|Qel Software DRDA Library - Error Message: ");
  engine_->failConnect = false;
  ASSERT_EQ(DriverConnect("DSN=OTHER;UID=second").rc, SQL_SUCCESS);
  EXPECT_EQ(LastConnect().dsn, "OTHER");
  EXPECT_EQ(LastConnect().pwd, "");  // not the first attempt's
  EXPECT_EQ(LastConnect().database, "otherlib");
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  // Nor does a failed attempt hold a later browse.
  engine_->failConnect = true;
  EXPECT_EQ(DriverConnect("DSN=TEST;UID=u;PWD=p").rc, SQL_ERROR);
  engine_->failConnect = false;
  // The failed attempt had supplied TEST, a user and a password. The browse still accepts its DSN
  // as a first one and asks for both the user and the password.
  Result b = Browse("DSN=OTHER");
  EXPECT_EQ(b.rc, SQL_NEED_DATA) << b.diagnostic;
  EXPECT_EQ(b.out, "UID:UserID=?;PWD:Password=?;");
}

// Separates two origins of a stored database: one set through SQLSetConnectOption survives until a
// connect uses it, while one that came from the string of a failed connect is dropped.
TEST_F(DriverConnectTest, WhatTheApplicationSetBeforeTheCallCountsAndOnlyAFailedAttemptsLeftoversGo) {
  // The option takes its string as an integer, hence the cast. An ASSERT inside the lambda leaves
  // the lambda alone, so a failure here is reported but the test runs on.
  auto setQualifier = [&](const char* library) {
    ASSERT_EQ(SQLSetConnectOption(hdbc_, SQL_CURRENT_QUALIFIER, reinterpret_cast<SQLULEN>(library)), SQL_SUCCESS);
  };
  // A qualifier set before the call is the database of a string that gives none.
  setQualifier("MYLIB");
  Result r = DriverConnect("DSN=TEST;UID=u;PWD=p");
  ASSERT_EQ(r.rc, SQL_SUCCESS) << r.diagnostic;
  EXPECT_EQ(LastConnect().database, "MYLIB");
  EXPECT_EQ(r.out, "DSN=TEST;UID=U;PWD=P;DATABASE=MYLIB;");
  // A qualifier set beforehand counts as supplied, unlike a database read from the data source's
  // key.
  EXPECT_EQ(Dbc().SuppliedKeywords() & CConnection::kSuppliedDatabase, CConnection::kSuppliedDatabase);
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);

  // A failed attempt's identity goes; a qualifier set after it stays.
  engine_->failConnect = true;
  EXPECT_EQ(DriverConnect("DSN=OTHER;UID=first;PWD=secretA;DSQ=FAILEDLIB").rc, SQL_ERROR);
  engine_->failConnect = false;
  // Set between the two attempts, this has to win over FAILEDLIB from the failed string and over
  // MYLIB, which the first connect wrote back to TEST.
  setQualifier("LATERLIB");
  ASSERT_EQ(DriverConnect("DSN=TEST;UID=second").rc, SQL_SUCCESS);
  EXPECT_EQ(LastConnect().dsn, "TEST");
  EXPECT_EQ(LastConnect().pwd, "");
  EXPECT_EQ(LastConnect().database, "LATERLIB");
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);

  // Without anything set, the failed attempt's database is not taken over either: the data
  // source's key is read (the connects above wrote theirs back).
  DataSource("TEST", {{"Database", "qiws"}, {"Server", "host1"}});
  engine_->failConnect = true;
  EXPECT_EQ(DriverConnect("DSN=TEST;UID=u;PWD=p;DSQ=FAILEDLIB").rc, SQL_ERROR);
  engine_->failConnect = false;
  ASSERT_EQ(DriverConnect("DSN=TEST;UID=u;PWD=p").rc, SQL_SUCCESS);
  EXPECT_EQ(LastConnect().database, "qiws");
}

// One particular user name without a password ends the call as a cancelled dialog would: no data
// found, no diagnostic and no call to the engine.
TEST_F(DriverConnectTest, NoPromptWithTheNoConnectUserEndsWithoutAConnect) {
  Result r = DriverConnect("DSN=TEST;UID=Borvo");
  EXPECT_EQ(r.rc, SQL_NO_DATA_FOUND);
  EXPECT_EQ(r.diagnostic, "");
  EXPECT_EQ(engine_->connects, 0);
  EXPECT_FALSE(Dbc().IsConnected());
  // Only the exact name, and only without a password.
  ASSERT_EQ(DriverConnect("DSN=TEST;UID=borvo").rc, SQL_SUCCESS);
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  ASSERT_EQ(DriverConnect("DSN=TEST;UID=Borvo;PWD=p").rc, SQL_SUCCESS);
  // The two connects are those of the lower-case name and of the name with a password; the first
  // call added none.
  EXPECT_EQ(engine_->connects, 2);
}

// The data source's SelectQueryType decides how the same engine failure is worded, and the native
// error 67 is carried through in each wording.
TEST_F(DriverConnectTest, AFailedConnectIsWordedAsTheDataSourceSays) {
  engine_->failConnect = true;
  engine_->failNative = 67;
  // The transfer wording carries the connection's own message.
  DataSource("XFERDSN", {{"SelectQueryType", "2 - Transfer"}, {"ReadOnly", "1 - Read Only"}});
  EXPECT_EQ(DriverConnect("DSN=XFERDSN;UID=u;PWD=p").diagnostic, "08004|67|Qel Software Transfer - Error Message: ");
  // The remote-SQL wording leaves the diagnostic as the connect posted it.
  DataSource("RSQLDSN", {{"SelectQueryType", "3 - Remote SQL"}, {"Database", "QIWS"}});
  EXPECT_EQ(DriverConnect("DSN=RSQLDSN;UID=u;PWD=p").diagnostic, "S1000|67|");
  // With the dialog as owner, its box shows the remote-SQL text of the native error.
  ui::UserScript script;
  // The first OK leads to the failing connect, the answer closes its message box, and Cancel then
  // ends the dialog, which had stayed open.
  script.Type(cd::kPasswordEdit, "p").Click(IDOK).Answer(IDOK).Click(IDCANCEL);
  ui::ActiveScript user(std::move(script));
  // The cancel decides the return code, not the failure before it.
  EXPECT_EQ(DriverConnect("DSN=RSQLDSN;UID=u", SQL_DRIVER_COMPLETE).rc, SQL_NO_DATA_FOUND);
  auto boxes = user.Record().messageBoxes;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "PC Support/400 Remote SQL Library\r\n\nNative Error Number: 67\r\n\nError Message:\r\n"
            "User ID and password combination\r\n rejected by the host system");
}

// ---- The completion modes and the connect dialog -----------------------------------------

TEST_F(DriverConnectTest, EachCompletionModeShowsTheDialogOnlyWhenItShould) {
  struct Case {
    const char* in;
    SQLUSMALLINT completion;
    bool dialog;
  };
  const Case cases[] = {
      {"DSN=TEST;UID=u;PWD=p;DATABASE=LIB", SQL_DRIVER_NOPROMPT, false},
      {"DSN=TEST;UID=u;PWD=p;DATABASE=LIB", SQL_DRIVER_COMPLETE, false},
      {"DSN=TEST;UID=u;PWD=p;DATABASE=LIB", SQL_DRIVER_COMPLETE_REQUIRED, false},
      {"DSN=TEST;UID=u;PWD=p;DATABASE=LIB", SQL_DRIVER_PROMPT, true},
      {"DSN=TEST;UID=u", SQL_DRIVER_COMPLETE, true},
      {"DSN=TEST;UID=u", SQL_DRIVER_COMPLETE_REQUIRED, true},
      // The database of the data source's key counts as known.
      {"DSN=TEST;UID=u;PWD=p", SQL_DRIVER_COMPLETE, false},
  };
  for (const Case& c : cases) {
    // The script is installed for rows without a dialog too. An unwanted dialog would then be
    // answered and counted, and the password "typed" in place of "p" would give it away as well.
    ui::UserScript script;
    script.Type(cd::kPasswordEdit, "typed").Click(IDOK);
    ui::ActiveScript user(std::move(script));
    ASSERT_EQ(DriverConnect(c.in, c.completion).rc, SQL_SUCCESS) << c.in << " " << c.completion;
    EXPECT_EQ(user.Record().dialogs.size(), c.dialog ? 1u : 0u) << c.in << " " << c.completion;
    EXPECT_EQ(LastConnect().pwd, c.dialog ? "typed" : "p") << c.in << " " << c.completion;
    ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  }
}

// Two calls are cancelled in turn by one script. What the dialog showed is copied out of it,
// because its controls can no longer be read once the call has returned.
TEST_F(DriverConnectTest, TheDialogShowsTheConnectionAndLocksWhatCompleteRequiredWasGiven) {
  ui::DialogView complete, required;
  ui::UserScript script;
  // The step writes into complete by reference, so both views are declared ahead of the script and
  // outlive it.
  script.ExpectDialog(cd::kDialogId).Inspect([&](const ui::DialogView& v) { complete = v; }).Click(IDCANCEL);
  script.ExpectDialog(cd::kDialogId).Inspect([&](const ui::DialogView& v) { required = v; }).Click(IDCANCEL);
  ui::ActiveScript user(std::move(script));
  EXPECT_EQ(DriverConnect("DSN=TEST;UID=  given  ", SQL_DRIVER_COMPLETE).rc, SQL_NO_DATA_FOUND);
  // The password is missing, so the dialog still has to appear. The library was given as DSQ,
  // which locks the database box just as DATABASE would.
  EXPECT_EQ(DriverConnect("DSN=TEST;UID=given;DSQ=mylib", SQL_DRIVER_COMPLETE_REQUIRED).rc, SQL_NO_DATA_FOUND);
  EXPECT_EQ(DbcDiagnostic(), "");

  EXPECT_EQ(complete.caption, "DV/ODBC Driver");
  EXPECT_EQ(complete.Control(cd::kDataSourceText).text, "TEST");
  // The spaces around the user name in the string are gone by the time the dialog shows it.
  EXPECT_EQ(complete.Control(cd::kUserIdEdit).text, "given");
  EXPECT_EQ(complete.Control(cd::kPasswordEdit).text, "");
  EXPECT_EQ(complete.Control(cd::kDatabaseCombo).text, "qiws");
  for (int id : {cd::kUserIdEdit, cd::kPasswordEdit, cd::kDatabaseCombo, cd::kApplicationNameEdit})
    EXPECT_TRUE(complete.Control(id).enabled) << id;

  // What the string gave cannot be changed; the password was not given.
  EXPECT_FALSE(required.Control(cd::kUserIdEdit).enabled);
  EXPECT_TRUE(required.Control(cd::kPasswordEdit).enabled);
  EXPECT_FALSE(required.Control(cd::kDatabaseCombo).enabled);
  EXPECT_EQ(required.Control(cd::kDatabaseCombo).text, "mylib");
  EXPECT_TRUE(required.Control(cd::kApplicationNameEdit).enabled);
  EXPECT_EQ(engine_->connects, 0);
}

// The user is checked before the database, and blanks count as missing. Each refusal shows a box,
// puts the focus on the field in question and makes no connect.
TEST_F(DriverConnectTest, TheDialogRefusesAMissingUserOrDatabaseAndStaysOpen) {
  // No control has the id -1, so a step that did not run cannot pass for a correct focus.
  int focusAfterUser = -1, focusAfterDatabase = -1;
  ui::UserScript script;
  script.Type(cd::kUserIdEdit, "   ")
      .Type(cd::kPasswordEdit, " pw ")
      .Click(IDOK)
      .Answer(IDOK, "Connection Failed: User ID Missing!")
      .Inspect([&](const ui::DialogView& v) { focusAfterUser = v.focusId; })
      .Type(cd::kUserIdEdit, "someone")
      .Type(cd::kDatabaseCombo, " ")
      .Click(IDOK)
      .Answer(IDOK, "Connection Failed: Database Name Missing!")
      .Inspect([&](const ui::DialogView& v) { focusAfterDatabase = v.focusId; })
      .Type(cd::kDatabaseCombo, " qgpl/mylib ")
      .Type(cd::kApplicationNameEdit, " My App ")
      .Click(IDOK);
  ui::ActiveScript user(std::move(script));
  Result r = DriverConnect("DSN=TEST", SQL_DRIVER_PROMPT);
  ASSERT_EQ(r.rc, SQL_SUCCESS) << r.diagnostic;
  EXPECT_EQ(focusAfterUser, cd::kUserIdEdit);
  EXPECT_EQ(focusAfterDatabase, cd::kDatabaseCombo);
  auto record = user.Record();
  // The streamed text is evaluated when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(record.errors.empty()) << record.errors.front();
  ASSERT_EQ(record.messageBoxes.size(), 2u);
  for (const auto& box : record.messageBoxes) {
    EXPECT_EQ(box.caption, "Tessen Velqor Error");
    EXPECT_EQ(box.flags, MB_OK);
    EXPECT_EQ(box.owner, ui::OwnerKind::Dialog);
  }
  // Of the three clicks on OK, the last alone got past the checks.
  EXPECT_EQ(engine_->connects, 1);
  EXPECT_EQ(LastConnect().uid, "someone");
  EXPECT_EQ(LastConnect().pwd, "pw");
  // The typed name is trimmed and upper-cased, and its '/' becomes '.': " qgpl/mylib " reaches the
  // engine as QGPL.MYLIB.
  EXPECT_EQ(LastConnect().database, "QGPL.MYLIB");
  EXPECT_EQ(Dbc().ApplicationName(), "MY APP");
  EXPECT_EQ(r.out, "DSN=TEST;UID=SOMEONE;PWD=PW;DATABASE=QGPL.MYLIB;");
}

// The engine refuses one particular password, so the second try succeeds without any switch being
// reset in between.
TEST_F(DriverConnectTest, AConnectThatFailsInTheDialogCanBeTriedAgain) {
  engine_->rejectPassword = "bad";
  engine_->failNative = 259;
  // Filled from inside the script, between the two tries, since that is the moment at which the
  // first failure's diagnostic is the current one.
  std::string diagnosticInDialog;
  ui::UserScript script;
  script.Type(cd::kPasswordEdit, "bad")
      .Click(IDOK)
      .Answer(IDOK)
      .Inspect([&](const ui::DialogView&) { diagnosticInDialog = DbcDiagnostic(); })
      .Type(cd::kPasswordEdit, "good")
      .Click(IDOK);
  ui::ActiveScript user(std::move(script));
  Result r = DriverConnect("DSN=TEST;UID=u", SQL_DRIVER_COMPLETE);
  ASSERT_EQ(r.rc, SQL_SUCCESS);
  EXPECT_EQ(diagnosticInDialog, "08004|259|Qel Software DRDA Library - Error Message: ");
  EXPECT_EQ(engine_->connects, 2);
  auto boxes = user.Record().messageBoxes;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "DV/ODBC_32 Driver Connection Error!");
  EXPECT_EQ(boxes[0].text, "Qel Software DRDA Library\r\n\nNative Error Number: 259\r\n\nError Message:\r\n");
  EXPECT_EQ(boxes[0].owner, ui::OwnerKind::Dialog);
  // The password never shows in a box.
  EXPECT_EQ(boxes[0].text.find("bad"), std::string::npos);
}

// With no way to show a dialog the call must return as if the user had cancelled, and not wait for
// input that cannot come.
TEST_F(DriverConnectTest, WithoutADisplayOrAScriptTheDialogEndsTheCallAtOnce) {
  // The environment of the machine running the tests might offer a display or a script, so the
  // variables that could do so are removed first.
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", ui::kScriptVariable})
    ::unsetenv(variable);
  Result r = DriverConnect("DSN=TEST", SQL_DRIVER_PROMPT);
  EXPECT_EQ(r.rc, SQL_NO_DATA_FOUND);
  EXPECT_EQ(r.diagnostic, "");
  EXPECT_EQ(engine_->connects, 0);
}

TEST_F(DriverConnectTest, TheApiLockIsHeldWhileTheDialogWaitsForItsUser) {
  // Kept outside the script step on purpose. The destructor of a future from std::async waits for
  // its thread, and that thread waits for the lock this call holds, so a future local to the step
  // would never let the dialog go on.
  std::future<SQLRETURN> other;
  bool waitedWhileOpen = false;
  ui::UserScript script;
  script
      .Inspect([&](const ui::DialogView&) {
        // Another thread's ODBC call waits for this one.
        other = std::async(std::launch::async, [] {
          SQLHENV henv = nullptr;
          SQLRETURN rc = SQLAllocEnv(&henv);
          if (rc == SQL_SUCCESS) SQLFreeEnv(henv);
          return rc;
        });
        // A timeout means the other thread was still blocked after 300 ms. The explicit async
        // policy matters: a deferred task would report "deferred" here and prove nothing.
        waitedWhileOpen = other.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout;
      })
      .Type(cd::kPasswordEdit, "p")
      .Click(IDOK);
  ui::ActiveScript user(std::move(script));
  ASSERT_EQ(DriverConnect("DSN=TEST;UID=u", SQL_DRIVER_COMPLETE).rc, SQL_SUCCESS);
  EXPECT_TRUE(waitedWhileOpen);
  // If the dialog had not appeared, no thread was started and get() would be undefined.
  ASSERT_TRUE(other.valid());
  EXPECT_EQ(other.get(), SQL_SUCCESS);
}

TEST_F(DriverConnectTest, TheExportedDialogProcedureIgnoresWhatIsNotItsDialog) {
  EXPECT_EQ(FDriverConnectProc(nullptr, WM_COMMAND, IDOK, 0), FALSE);
  // The handle is an arbitrary non-null number that belongs to no dialog, so the procedure must
  // recognise it as foreign without reading through it.
  EXPECT_EQ(FDriverConnectProc(reinterpret_cast<HWND>(0x10), WM_USER, 0, 0), FALSE);
}

// ---- SQLBrowseConnect --------------------------------------------------------------------

TEST_F(DriverConnectTest, BrowseAsksForWhatIsMissingAndConnectsWhenItIsComplete) {
  // The answer names what is still needed, and the handle stays in the browse until a request
  // completes it. TEST has a database key, so the library is not asked for.
  Result first = Browse("DSN=TEST");
  EXPECT_EQ(first.rc, SQL_NEED_DATA);
  EXPECT_EQ(first.out, "UID:UserID=?;PWD:Password=?;");
  // Made up of "UID:UserID=?;" with 13 characters and "PWD:Password=?;" with 15.
  EXPECT_EQ(first.length, 28);
  EXPECT_EQ(first.diagnostic, "");
  EXPECT_TRUE(Dbc().IsBrowsePending());
  EXPECT_FALSE(Dbc().IsConnected());
  EXPECT_EQ(engine_->listings, 0);  // never connected: no engine data, no host list

  // A second DSN is refused with a warning state, yet the browse goes on with its first data
  // source.
  Result repeated = Browse("DSN=OTHER;UID=u");
  EXPECT_EQ(repeated.rc, SQL_NEED_DATA);
  EXPECT_EQ(repeated.diagnostic, kInvalidAttribute);
  EXPECT_EQ(Dbc().DataSourceName(), "TEST");
  EXPECT_EQ(repeated.out, "DSN=OTHER;UID=u");  // the request, echoed

  Result nothing = Browse("FOO=1");
  EXPECT_EQ(nothing.rc, SQL_NEED_DATA);
  EXPECT_EQ(nothing.diagnostic, kInvalidAttribute);

  Result last = Browse("UID=user;PWD=secret");
  ASSERT_EQ(last.rc, SQL_SUCCESS) << last.diagnostic;
  EXPECT_EQ(last.out, "DSN=TEST;UID=USER;PWD=SECRET;DATABASE=QIWS;");
  EXPECT_TRUE(Dbc().IsConnected());
  EXPECT_FALSE(Dbc().IsBrowsePending());
  EXPECT_EQ(Browse("UID=x").diagnostic, "08002|0|[Dorvane][DV/DVODBC] Connection in use");
}

// The earlier connect left engine data on the handle, so the libraries can be asked of the host
// before the browse connects. User and password are already given, which leaves the database as
// the one open item.
TEST_F(DriverConnectTest, ABrowseOfAReusedHandleListsTheLibrariesOfItsDataSource) {
  ASSERT_EQ(DriverConnect("DSN=TEST;UID=u;PWD=p").rc, SQL_SUCCESS);
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  Result r = Browse("DSN=TEST;UID=again;PWD=pw");
  EXPECT_EQ(r.rc, SQL_NEED_DATA);
  EXPECT_EQ(r.out, "DATABASE={QGPL,QIWS}");
  ASSERT_EQ(engine_->listedFor.size(), 1u);
  EXPECT_EQ(engine_->listedFor[0].uid, "again");
  EXPECT_EQ(engine_->listedFor[0].server, "HOST1");  // as the connect wrote it back
  ASSERT_EQ(Browse("DATABASE=QGPL").rc, SQL_SUCCESS);
  EXPECT_EQ(LastConnect().database, "QGPL");
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);

  // Another data source on the same handle: its credentials go to no host before the connect.
  Result other = Browse("DSN=OTHER;UID=u2;PWD=p2");
  // OTHER has its database in a key, so nothing is missing and the first request connects. The
  // listing count stays at 1.
  ASSERT_EQ(other.rc, SQL_SUCCESS) << other.diagnostic;
  EXPECT_EQ(engine_->listings, 1);
  EXPECT_EQ(LastConnect().server, "host2");
}

TEST_F(DriverConnectTest, ABrowseAnswerThatDoesNotFitIsCutAndTheBrowseGoesOn) {
  Result r = Browse("DSN=TEST", 10);
  EXPECT_EQ(r.rc, SQL_NEED_DATA);
  // Ten bytes hold nine characters and the NUL.
  EXPECT_EQ(r.out, "UID:UserI");
  EXPECT_EQ(r.length, 28);
  EXPECT_EQ(r.diagnostic, kTruncated);
  EXPECT_TRUE(Dbc().IsBrowsePending());
  // A zero-length output is never written.
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  r = Browse("DSN=TEST", 0);
  EXPECT_EQ(r.rc, SQL_NEED_DATA);
  EXPECT_EQ(r.out, std::string(511, '#'));
  // Disconnecting is allowed although no connect was made, because a browse is pending. Once that
  // has ended there is nothing left to disconnect, and the same call fails.
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);  // ends the pending browse
  EXPECT_FALSE(Dbc().IsBrowsePending());
  EXPECT_EQ(SQLDisconnect(hdbc_), SQL_ERROR);
}

// A refused connect ends the whole browse, so the caller starts over with a DSN and does not
// merely repeat the last answer.
TEST_F(DriverConnectTest, AFailedLastBrowseRequestLeavesNothingBehind) {
  ASSERT_EQ(Browse("DSN=TEST").rc, SQL_NEED_DATA);
  engine_->failConnect = true;
  Result failed = Browse("UID=u;PWD=wrong");
  EXPECT_EQ(failed.rc, SQL_ERROR);
  EXPECT_FALSE(Dbc().IsBrowsePending());
  engine_->failConnect = false;
  // A new browse begins: its DSN is no repeat, and the host of the same data source may be
  // asked for its libraries.
  Result again = Browse("DSN=TEST");
  EXPECT_EQ(again.rc, SQL_NEED_DATA) << again.diagnostic;
  EXPECT_EQ(again.diagnostic, "");
  // The list of libraries was not in the first answer; it appears now, after a connect to this
  // data source has been attempted.
  EXPECT_EQ(again.out, "UID:UserID=?;PWD:Password=?;DATABASE={QGPL,QIWS}");
  ASSERT_EQ(Browse("UID=u;PWD=right;DATABASE=QIWS").rc, SQL_SUCCESS);
}

// The output depends on how far the request could be read: a null request leaves an empty string
// and length 0, a bad length leaves the buffer untouched.
TEST_F(DriverConnectTest, BrowseChecksItsArgumentsAndEchoesOnlyWhatItCanRead) {
  SQLSMALLINT length = -99;
  char out[16];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(SQLBrowseConnect(hdbc_, nullptr, SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length), SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "28000|0|[Dorvane][DV/DVODBC] Invalid authorization specification");
  EXPECT_STREQ(out, "");
  EXPECT_EQ(length, 0);
  // The first call wrote a NUL into the buffer, so it is filled again. The last two calls both
  // rely on this filling.
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(SQLBrowseConnect(hdbc_, Sql("DSN=TEST"), -7, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length),
            SQL_ERROR);
  EXPECT_EQ(DbcDiagnostic(), "S1090|0|[Dorvane][DV/DVODBC] Invalid string or buffer length");
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(SQLBrowseConnect(hdbc_, Sql("DSN=TEST"), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), -1, &length), SQL_ERROR);
  EXPECT_EQ(out[0], '#');
}

}  // namespace
