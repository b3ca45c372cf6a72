// The built driver loaded by unixODBC in programs of their own (the ODBC 3 client in C, isql,
// Debian's python3 with pyodbc) against the test host of the test process: connecting and
// disconnecting, the failures of a connect, the connect dialog played by a script file, the
// browse dialogue, the SQLGetInfo answers the applications read, and the statements that the
// read-only driver refuses without sending anything.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <sqlite3.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/GetInfoAnswers.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/DriverHostFixture.h"
#include "ui/Script.h"

namespace {

using testsupport::ProgramOptions;
using testsupport::RunProgram;

// The driver manager's answer to an ODBC 3 application on a 2.x driver.
constexpr const char* kVersionInfo = "|01000|0|[unixODBC][Driver Manager]Driver does not support the requested version\n";

// Base of the suites below: it runs the C client against the fixture's host and keeps the latest
// run's standard error and script path for the checks that follow.
class DriverManagerHostTest : public testsupport::CDriverHostFixture {
 protected:
  // Puts the client's path in front, so callers pass only the client's own arguments. A nonzero
  // exit code is recorded as a failure, but the test goes on and still gets the output.
  std::string Client(std::vector<std::string> arguments, const ProgramOptions& options = {}) {
    arguments.insert(arguments.begin(), ODBC3_CLIENT);
    testsupport::ProgramResult r = RunProgram(arguments, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    lastErr_ = r.err;
    return r.out;
  }
  // With the password WRONG and the data source BADDSN this gives
  // "DSN=BADDSN;UID=<user>;PWD=WRONG". The values go in unquoted, so they must not contain a
  // semicolon.
  std::string ConnectString(const std::string& password, const char* dsn = kDataSource) const {
    return std::string("DSN=") + dsn + ";UID=" + User().name + ";PWD=" + password;
  }
  // Waits up to ten seconds for at least this many conversations to be marked ended. The client's
  // exit does not say when the host has noticed the end of the link, so a look at the log straight
  // after Client could come too early.
  bool ConversationsEnded(std::size_t count) {
    return Host().Log().WaitFor(
        [&](const auto& log) {
          std::size_t ended = 0;
          for (const auto& c : log) ended += c.ended;
          return ended >= count;
        },
        std::chrono::seconds(10));
  }
  // A script file for the dialogs of a program in another process, and the record it leaves.
  ProgramOptions WithScript(const std::string& script) {
    scriptPath_ = (testsupport::TestDirectory() / "user.script").string();
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before any program starts.
    std::ofstream(scriptPath_, std::ios::trunc) << script;
    // Without this, a program that never reached a dialog would leave the previous run's record to
    // be read as its own.
    std::filesystem::remove(ui::RecordPathFor(scriptPath_));
    ProgramOptions options;
    options.environment[ui::kScriptVariable] = scriptPath_;
    return options;
  }
  // Needs WithScript first, which sets the path, and a program that has ended. An unreadable file
  // is recorded as a failure without stopping the test, so callers assert the sizes before they
  // index into the lists.
  ui::ScriptRecord Record() const {
    ui::ScriptRecord record;
    std::string error;
    EXPECT_TRUE(ui::ReadRecordFile(ui::RecordPathFor(scriptPath_), record, error)) << error;
    return record;
  }

  std::string lastErr_;
  std::string scriptPath_;
};

// Two runs in separate processes. SQLConnect=1 is SQL_SUCCESS_WITH_INFO: the connect succeeded,
// and the 01000 record is only the driver manager's remark about the version. The SQLGetInfo
// before connecting is refused by the driver manager itself, as its prefix shows.
TEST_F(DriverManagerHostTest, SQLConnectOpensTheLinkAndSQLDisconnectClosesIt) {
  for (int run = 0; run < 2; ++run) {
    std::string out = Client({kDataSource, User().name, User().password});
    EXPECT_EQ(out, std::string("SQLGetInfo(before)=-1\n"
                               "SQLGetInfo(before)|08003|0|[unixODBC][Driver Manager]Connection not open\n"
                               "SQLSetConnectAttr(before)=0\n"
                               "SQLConnect=1\n"
                               "SQLConnect") +
                       kVersionInfo +
                       "SQLDescribeParam=1\n"
                       "SQLDisconnect=0\n"
                       "SQLFreeHandle(DBC)=0\n"
                       "SQLFreeHandle(ENV)=0\n")
        << lastErr_;
    // The log grows over both runs, so run 0 waits for one ended conversation and run 1 for two.
    // Waiting inside the loop also makes sure that the first link is closed before the second
    // opens.
    ASSERT_TRUE(ConversationsEnded(static_cast<std::size_t>(run + 1)));
  }
  auto log = Host().Log().Conversations();
  // Two runs, two conversations: binding the package in the first connect opens no further one.
  ASSERT_EQ(log.size(), 2u);
  for (const auto& c : log) {
    EXPECT_EQ(c.outcome, "allocated");
    EXPECT_EQ(c.user, User().name);
  }
  // Only the first connect bound the package.
  EXPECT_EQ(CountCommands("BGNBND"), 1);
  EXPECT_EQ(CountCommands("ACCRDB"), 2);
}

TEST_F(DriverManagerHostTest, SQLDriverConnectCompletesTheStringAndBrowseAsksForWhatIsMissing) {
  // The 0 is SQL_DRIVER_NOPROMPT: the string has to suffice, with no dialog to complete it.
  std::string out = Client({"--driver-connect", "0", ConnectString(User().password)});
  // The driver adds the DATABASE keyword and a closing semicolon to what it was given. Browsing
  // has to end with the same string.
  const std::string completed =
      "DSN=" + std::string(kDataSource) + ";UID=" + User().name + ";PWD=" + User().password + ";DATABASE=QIWS;";
  EXPECT_EQ(out, std::string("SQLDriverConnect=1\nSQLDriverConnect") + kVersionInfo + "out=" + completed +
                     "\nlength=" + std::to_string(completed.size()) +
                     "\nSQLDescribeParam=1\nSQLDisconnect=0\nSQLFreeHandle(DBC)=0\nSQLFreeHandle(ENV)=0\n");
  // Two strings make two rounds of SQLBrowseConnect. The first gives only the data source and gets
  // 99, SQL_NEED_DATA, with the keywords still wanted; the second supplies them and connects.
  out = Client({"--browse", std::string("DSN=") + kDataSource, "UID=" + User().name + ";PWD=" + User().password});
  EXPECT_EQ(out, "SQLBrowseConnect=99|UID:UserID=?;PWD:Password=?;\nSQLBrowseConnect=0|" + completed +
                     "\nSQLDescribeParam=1\nSQLDisconnect=0\nSQLFreeHandle(DBC)=0\nSQLFreeHandle(ENV)=0\n");
  EXPECT_TRUE(ConversationsEnded(2));
}

// One way for a connect to fail: how to bring it about (keys, wrongPassword) and what the
// application must then be told (native, text).
struct Failure {
  // Becomes the end of the test's name, so it must be unique in the suite and consist of letters
  // and digits.
  const char* what;
  // Settings for the data source; empty where the password alone makes the connect fail.
  std::map<std::string, std::string> keys;
  bool wrongPassword;
  // Appears in the text as well, for example 259 in "(259) DRDA Connect Error", so the two must be
  // changed together.
  int native;
  const char* text;
};

class DriverManagerFailureTest : public DriverManagerHostTest, public ::testing::WithParamInterface<Failure> {};

// Takes one failure through three routes: SQLConnect, SQLDriverConnect without a dialog, and
// SQLDriverConnect with one. The native number is the same in all three, while the SQLSTATE and
// the text depend on the route.
TEST_P(DriverManagerFailureTest, ReachesTheApplicationAsTheConnectFunctionReportsIt) {
  const Failure& f = GetParam();
  AddDataSource("BADDSN", f.keys);
  const std::string password = f.wrongPassword ? "WRONG" : User().password;
  const std::string native = std::to_string(f.native);
  std::string out = Client({"BADDSN", User().name, password});
  // SQLConnect passes on the native number but no words: the message ends right after the driver
  // manager's prefix. The full text is expected only from SQLDriverConnect, under 08004.
  EXPECT_NE(out.find("SQLConnect=-1\nSQLConnect|HY000|" + native + "|[unixODBC]\n"), std::string::npos) << out;
  out = Client({"--driver-connect", "0", ConnectString(password, "BADDSN")});
  EXPECT_EQ(out, "SQLDriverConnect=-1\nSQLDriverConnect|08004|" + native +
                     "|Qel Software DRDA Library - Error Message: " + f.text +
                     "\nSQLFreeHandle(DBC)=0\nSQLFreeHandle(ENV)=0\n");

  // The connect dialog of a program in another process, played by a script file: the box of
  // the failure over the dialog, which stays open until the user cancels.
  out = Client({"--driver-connect", std::to_string(SQL_DRIVER_COMPLETE), "DSN=BADDSN;UID=" + User().name},
               WithScript("dialog 101\ntype 902 " + password + "\nclick IDOK\nanswer ok\nclick IDCANCEL\n"));
  // 100 is SQL_NO_DATA. The user's cancel decides the result, so the attempt that failed before it
  // leaves no diagnostic record in the output.
  EXPECT_EQ(out, "SQLDriverConnect=100\nSQLFreeHandle(DBC)=0\nSQLFreeHandle(ENV)=0\n");
  ui::ScriptRecord record = Record();
  // The message after << is evaluated only when the check fails, that is, when there is a first
  // error to print.
  EXPECT_TRUE(record.errors.empty()) << record.errors.front();
  ASSERT_EQ(record.dialogs.size(), 1u);
  // The data source and the user come from the connection string and are in place when the dialog
  // opens, which is why the script types nothing but the password.
  EXPECT_EQ(record.dialogs[0].atInit.Control(907).text, "BADDSN");
  EXPECT_EQ(record.dialogs[0].atInit.Control(900).text, User().name);
  ASSERT_EQ(record.messageBoxes.size(), 1u);
  EXPECT_EQ(record.messageBoxes[0].caption, "DV/ODBC_32 Driver Connection Error!");
  EXPECT_EQ(record.messageBoxes[0].text, "Qel Software DRDA Library\r\n\nNative Error Number: " + native +
                                             "\r\n\nError Message:\r\n" + f.text);
  EXPECT_EQ(record.messageBoxes[0].owner, ui::OwnerKind::Dialog);
  // The password shows in no box.
  EXPECT_EQ(record.messageBoxes[0].text.find(password), std::string::npos);
}

// The first and the last case share the native number 259 and can be told apart only by their
// text.
INSTANTIATE_TEST_SUITE_P(
    Failures, DriverManagerFailureTest,
    ::testing::Values(Failure{"WrongPassword", {}, true, 259, "User ID or Password Invalid\r\n(259) DRDA Connect Error"},
                      Failure{"UnknownHostSystem", {{"Server", "NOSUCHSYS"}}, false, 258,
                              "Connection error\r\n(258) DRDA Conversation Allocate Error"},
                      Failure{"UnknownRdbName", {{"RDBName", "NOSUCHRDB"}}, false, 259,
                              "Connection error : check Relational DB Name\r\n(259) DRDA Connect Error"}),
    [](const auto& info) { return std::string(info.param.what); });

// The string names only the data source, so the script types both the user, in control 900, and
// the password, in control 902.
TEST_F(DriverManagerHostTest, TheConnectDialogOfAnotherProgramConnects) {
  std::string out = Client(
      {"--driver-connect", std::to_string(SQL_DRIVER_PROMPT), std::string("DSN=") + kDataSource},
      WithScript("dialog 101\ntype 900 " + User().name + "\ntype 902 " + User().password + "\nclick IDOK\n"));
  // The typed user has to turn up in the completed string, although the application never passed
  // one.
  EXPECT_NE(out.find("out=DSN=" + std::string(kDataSource) + ";UID=" + User().name), std::string::npos) << out;
  EXPECT_NE(out.find("SQLDisconnect=0"), std::string::npos) << out;
  ui::ScriptRecord record = Record();
  EXPECT_TRUE(record.errors.empty()) << record.errors.front();
  ASSERT_EQ(record.dialogs.size(), 1u);
  EXPECT_EQ(record.dialogs[0].caption, "DV/ODBC Driver");
  EXPECT_EQ(record.dialogs[0].owner, ui::OwnerKind::Foreign);  // the application's window
  // 1 is IDOK, the button the script clicked.
  EXPECT_EQ(record.dialogs[0].result, 1);
  EXPECT_EQ(Host().Log().Conversations().at(0).user, User().name);
}

// The table of expected answers supplies both the types to ask for and the values to compare, so a
// new entry in it is tested without a change here.
TEST_F(DriverManagerHostTest, AnOdbc3ApplicationReadsTheDriversInformation) {
  const auto answers = getinfoanswers::ExpectedAnswers(kDataSource, User().name, "QIWS");
  std::vector<std::string> arguments = {kDataSource, User().name, User().password};
  for (const auto& [type, expected] : answers) arguments.push_back(std::to_string(type));
  std::string out = Client(arguments);
  std::map<int, std::string> seen;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::size_t eq = line.find('=');
    // Keeps only lines with nothing but digits before the first '='. In "25=Y" the first other
    // character is at 2, where the '=' is, so it stays; in "SQLConnect=1" it is at 0 while the '='
    // is at 10, so the line is skipped.
    if (eq == std::string::npos || line.find_first_not_of("0123456789") != eq) continue;
    // Cuts at the first '=' only, so a value may contain more of them.
    seen[std::stoi(line.substr(0, eq))] = line.substr(eq + 1);
  }
  for (const auto& [type, expected] : answers) {
    // The driver manager answers its own ODBC version.
    if (type == SQL_ODBC_VER) continue;
    // Turns the expected value into the client's notation: strings as they are, numbers in
    // decimal. The branch has to be chosen at compile time, since std::to_string does not accept a
    // string.
    std::string text = std::visit(
        [](const auto& v) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) return v;
          else return std::to_string(v);
        },
        expected);
    // For a type the client did not print, the index creates an empty entry, so a missing answer
    // is compared as an empty text.
    EXPECT_EQ(seen[type], text) << "information type " << type;
  }
  // Checks the major version only; the rest depends on the driver manager installed.
  EXPECT_EQ(seen[SQL_ODBC_VER].substr(0, 3), "03.");
}

TEST_F(DriverManagerHostTest, PyodbcConnectsAndReadsTheDriversInformation) {
  const std::string script = (testsupport::TestDirectory() / "info.py").string();
  // Takes two connection strings, the first to succeed and the second to fail. The failure's
  // message is cut at "(SQLDriverConnect)", so what pyodbc appends from there on is not compared.
  std::ofstream(script) << "import pyodbc, sys\n"
                           "c = pyodbc.connect(sys.argv[1])\n"
                           "for t in (77, 6, 7, 17, 18, 2, 13, 16, 47, 23, 24, 46, 29, 25):\n"
                           "    print(t, repr(c.getinfo(t)))\n"
                           "try:\n"
                           "    c.getinfo(pyodbc.SQL_SQL_CONFORMANCE)\n"
                           "except pyodbc.Error as e:\n"
                           "    print('conformance', e.args[0])\n"
                           "c.close()\n"
                           "try:\n"
                           "    pyodbc.connect(sys.argv[2])\n"
                           "except pyodbc.Error as e:\n"
                           "    print('failed', e.args[0], e.args[1].split('(SQLDriverConnect)')[0].strip())\n";
  ProgramOptions options;
  // Set for the programs under /usr/bin; the runs of the C client leave it alone.
  options.foreign = true;
  auto r = RunProgram({"/usr/bin/python3", script, ConnectString(User().password), ConnectString("WRONG")}, options);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto answers = getinfoanswers::ExpectedAnswers(kDataSource, User().name, "QIWS");
  std::ostringstream expected;
  // These must be the types of the script's loop in the same order, because the output is compared
  // in one piece.
  for (int t : {77, 6, 7, 17, 18, 2, 13, 16, 47, 23, 24, 46, 29, 25}) {
    expected << t << " ";
    // A type without an entry in the table throws here and fails the test, instead of being
    // compared with a default.
    const auto& answer = answers.at(static_cast<SQLUSMALLINT>(t));
    // Has to come before the string case: the table holds this answer as a letter, but pyodbc
    // hands it out as a Python bool, so "Y" is expected as True without quotes.
    if (t == SQL_DATA_SOURCE_READ_ONLY) expected << (std::get<std::string>(answer) == "Y" ? "True" : "False");
    else if (const auto* s = std::get_if<std::string>(&answer)) expected << "'" << *s << "'";
    else if (const auto* u16 = std::get_if<std::uint16_t>(&answer)) expected << *u16;
    else expected << std::get<std::uint32_t>(answer);
    expected << "\n";
  }
  // The ODBC 3 conformance type is not one the driver answers; a failed connect reaches the
  // application with the host library's text.
  expected << "conformance HY096\n"
           << "failed 08004 [08004] Qel Software DRDA Library - Error Message: User ID or Password Invalid\r\n"
              "(259) DRDA Connect Error (259)\n";
  EXPECT_EQ(r.out, expected.str());
}

TEST_F(DriverManagerHostTest, IsqlConnects) {
  ProgramOptions options;
  options.foreign = true;
  // isql takes its commands from standard input. The quit ends it and closes the connection, for
  // which the last check waits.
  options.input = "quit\n";
  auto r = RunProgram({"/usr/bin/isql", "-v", kDataSource, User().name, User().password}, options);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Connected!"), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(ConversationsEnded(1));
}

// The statements that would change the host, as applications write them.
const std::vector<std::string> kModifying = {
    "UPDATE QIWS.QCUSTCDT SET CDTLMT = 0",
    "INSERT INTO QIWS.QCUSTCDT (CUSNUM) VALUES (1)",
    "DELETE FROM QIWS.QCUSTCDT",
    "CREATE TABLE QIWS.NEWFILE (COL1 CHAR(1))",
    "GRANT SELECT ON QIWS.QCUSTCDT TO PUBLIC",
    "CALL QIWS.PROC",
    "{CALL DQ_SEND(QIWS.Q1, 'data')}",
};
// Compared character by character, including the two blanks before "Error". The C client and
// pyodbc see it under HY000, isql under S1000.
constexpr const char* kReadOnlyText = "[Dorvane][DV/DVODBC]  Error: Read-Only Driver";

// Gives the statement tests two views of the host, its data and the requests it received. Both are
// needed: unchanged data alone would not show that nothing was sent.
class DriverManagerStatementTest : public DriverManagerHostTest {
 protected:
  // Everything of the host's data that a modifying statement could change: the customer
  // file's rows, the libraries' files and the authorities.
  std::string HostData() {
    // The host runs in this process and works on the same database, so the lock is held until the
    // whole picture is taken.
    std::lock_guard lock(Host().Database().Mutex());
    std::string text;
    sqlite3_stmt* rows = nullptr;
    // The file QCUSTCDT of library QIWS is one SQLite table whose name contains a slash, hence the
    // quotes around it.
    EXPECT_EQ(sqlite3_prepare_v2(Host().Database().Handle(), "SELECT * FROM \"QIWS/QCUSTCDT\"", -1, &rows, nullptr),
              SQLITE_OK);
    while (sqlite3_step(rows) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(rows); ++i) {
        const unsigned char* v = sqlite3_column_text(rows, i);
        // SQLite returns a null pointer for a null column. The mark keeps it apart from an empty
        // text, so a change from one to the other shows in the comparison.
        text += v ? reinterpret_cast<const char*>(v) : "<null>";
        text += "|";
      }
      text += "\n";
    }
    sqlite3_finalize(rows);
    // A CREATE TABLE or a GRANT would leave the customer file's rows as they were, so the files
    // and the authorities are listed too.
    for (const auto& library : Host().Database().Libraries())
      for (const auto* file : Host().Database().Files(library.name)) text += library.name + "/" + file->name + "\n";
    for (const auto& a : Host().Database().Authorities()) text += a.library + "/" + a.object + ":" + a.user + "\n";
    return text;
  }
  // The package is bound by a first connect, and the log starts afresh after it.
  void SetUp() override {
    DriverManagerHostTest::SetUp();
    // An ASSERT in the base class only returns from its own SetUp, so a fatal failure has to be
    // looked for here before the host is used.
    if (HasFatalFailure()) return;
    Client({"--execute", kDataSource, User().name, User().password});
    // The conversation must be over before the log is cleared; otherwise its last entries could
    // land in the fresh log and be counted against the test. Afterwards each test counts from one
    // conversation again.
    ASSERT_TRUE(ConversationsEnded(1));
    Host().Log().Clear();
  }
  // The requests that reached the host beyond connecting (EXCSAT, ACCRDB and the probe of the
  // package, a PRPSQLSTT of its DECLARE), as "command statement".
  std::vector<std::string> StatementRequests() {
    std::vector<std::string> seen;
    for (const auto& c : Host().Log().Conversations())
      for (const auto& r : c.requests) {
        if (r.name == "EXCSAT" || r.name == "ACCRDB") continue;
        // Searching backwards from position 0 tests for a prefix: only a statement that begins
        // with DECLARE is passed over, and a prepare of any other text is kept.
        if (r.name == "PRPSQLSTT" && r.statement.rfind("DECLARE ", 0) == 0) continue;
        seen.push_back(r.name + " " + r.statement);
      }
    return seen;
  }
};

// Sends the seven statements twice over one connection, first for direct execution and then to be
// prepared, so fourteen refusals are expected. It also shows that a refusal leaves the connection
// usable for the next statement.
TEST_F(DriverManagerStatementTest, AnOdbc3ApplicationIsRefusedEveryChangeAndNothingIsSent) {
  const std::string before = HostData();
  std::vector<std::string> arguments = {"--execute", kDataSource, User().name, User().password};
  for (const auto& text : kModifying) arguments.push_back("direct:" + text);
  for (const auto& text : kModifying) arguments.push_back("prepare:" + text);
  std::string out = Client(arguments);
  std::string expected = "SQLConnect=1\nSQLConnect" + std::string(kVersionInfo);
  // The answer does not depend on the statement, so the same two lines are repeated by count. The
  // order, direct first, follows the order of the arguments.
  for (std::size_t i = 0; i < kModifying.size(); ++i)
    expected += "SQLExecDirect=-1\nSQLExecDirect|HY000|0|" + std::string(kReadOnlyText) + "\n";
  for (std::size_t i = 0; i < kModifying.size(); ++i)
    expected += "SQLPrepare=-1\nSQLPrepare|HY000|0|" + std::string(kReadOnlyText) + "\n";
  expected += "SQLDisconnect=0\nSQLFreeHandle(DBC)=0\nSQLFreeHandle(ENV)=0\n";
  EXPECT_EQ(out, expected);
  // Comes before the look at the requests: the list is final only when the conversation has ended.
  EXPECT_TRUE(ConversationsEnded(1));
  EXPECT_EQ(StatementRequests(), std::vector<std::string>{});
  EXPECT_EQ(HostData(), before);
}

// SQLNumParams answers a prepared query's markers; SQLRowCount answers -1 after an execution
// (the driver manager asks for one before it lets the call through). The queries name MSysConf,
// which the driver answers with an empty result without the host. A commit sends nothing; a
// rollback is not offered on a connection without transactions, and sends nothing either.
TEST_F(DriverManagerStatementTest, QueriesOnAStatementAnswerAndTransactionsSendNothing) {
  std::string out =
      Client({"--execute", kDataSource, User().name, User().password,
              "prepare:SELECT Config, nValue FROM MSysConf WHERE Config = ? AND nValue > ?", "counts", "describe:1",
              "direct:SELECT Config, nValue FROM MSysConf", "counts", "close", "commit", "rollback"});
  // The number after '=' is the return code and the one after the bar the value. The first
  // "counts" follows a prepare only: two markers, and a row count refused with HY010. The second
  // follows an execution: no markers, and a row count call that succeeds with -1.
  EXPECT_EQ(out, std::string("SQLConnect=1\nSQLConnect") + kVersionInfo +
                     "SQLPrepare=0\n"
                     "SQLNumParams=0|2\n"
                     "SQLRowCount=-1|-1\n"
                     "SQLRowCount|HY010|0|[unixODBC][Driver Manager]Function sequence error\n"
                     "SQLDescribeParam=-1\n"
                     "SQLDescribeParam|07009|0|[Dorvane][DV/DVODBC] Invalid parameter number\n"
                     "SQLExecDirect=0\n"
                     "SQLNumParams=0|0\n"
                     "SQLRowCount=0|-1\n"
                     "SQLCloseCursor=0\n"
                     "SQLEndTran(commit)=0\n"
                     "SQLEndTran(rollback)=-1\n"
                     "SQLEndTran|HYC00|0|[Dorvane][DV/DVODBC] Driver not capable\n"
                     "SQLDisconnect=0\nSQLFreeHandle(DBC)=0\nSQLFreeHandle(ENV)=0\n");
  EXPECT_TRUE(ConversationsEnded(1));
  EXPECT_EQ(StatementRequests(), std::vector<std::string>{});
  // Counts are not negative, so a sum of 0 means that neither command was sent.
  EXPECT_EQ(CountCommands("RDBCMM") + CountCommands("RDBRLLBCK"), 0);
}

TEST_F(DriverManagerStatementTest, IsqlIsRefusedEveryChangeAndNothingIsSent) {
  const std::string before = HostData();
  ProgramOptions options;
  options.foreign = true;
  // One statement to a line, which is how isql takes them from its input.
  for (const auto& text : kModifying) options.input += text + "\n";
  options.input += "quit\n";
  auto r = RunProgram({"/usr/bin/isql", "-v", kDataSource, User().name, User().password}, options);
  // The exit code is 0 although every statement is refused, so it shows only that isql itself
  // ended normally.
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // isql prepares each statement: every one is refused there, with the driver's own SQLSTATE.
  std::string expected;
  // S1000 is the ODBC 2 counterpart of the HY000 that the ODBC 3 client is given for the same
  // refusal.
  for (const auto& text : kModifying) expected += "SQL> " + text + "\n[S1000]" + kReadOnlyText + "\n";
  EXPECT_NE(r.out.find("Connected!"), std::string::npos) << r.out;
  // Adding the prompt with quit pins down the end as well: nothing may be printed between the last
  // refusal and the quit.
  EXPECT_NE(r.out.find(expected + "SQL> quit\n"), std::string::npos) << r.out;
  std::string errors;
  for (std::size_t i = 0; i < kModifying.size(); ++i) errors += "[ISQL]ERROR: Could not SQLPrepare\n";
  // The driver's message goes to standard output and isql's own remark to standard error, one for
  // each statement, so the two streams are compared separately.
  EXPECT_EQ(r.err, errors);
  EXPECT_TRUE(ConversationsEnded(1));
  EXPECT_EQ(StatementRequests(), std::vector<std::string>{});
  EXPECT_EQ(HostData(), before);
}

// Here the refusals come from SQLExecDirectW, as pyodbc's messages show, and not from a prepare as
// with isql. A commit follows them and has to succeed.
TEST_F(DriverManagerStatementTest, PyodbcIsRefusedEveryChangeAndNothingIsSent) {
  const std::string before = HostData();
  const std::string script = (testsupport::TestDirectory() / "modify.py").string();
  // Each statement is tried by itself, so one refusal does not end the loop. A statement that got
  // through would print "executed" and break the comparison.
  std::ofstream(script) << "import pyodbc, sys\n"
                           "c = pyodbc.connect(sys.argv[1])\n"
                           "cursor = c.cursor()\n"
                           "for text in sys.argv[2:]:\n"
                           "    try:\n"
                           "        cursor.execute(text)\n"
                           "        print('executed', text)\n"
                           "    except pyodbc.Error as e:\n"
                           "        print(e.args[0], e.args[1])\n"
                           "c.commit()\n"
                           "print('committed')\n"
                           "c.close()\n";
  ProgramOptions options;
  options.foreign = true;
  std::vector<std::string> arguments = {"/usr/bin/python3", script, ConnectString(User().password)};
  for (const auto& text : kModifying) arguments.push_back(text);
  auto r = RunProgram(arguments, options);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string expected;
  // The script prints the SQLSTATE and then the message, in which pyodbc repeats it in brackets
  // and adds the native error, 0, and the name of the function.
  for (std::size_t i = 0; i < kModifying.size(); ++i)
    expected += "HY000 [HY000] " + std::string(kReadOnlyText) + " (0) (SQLExecDirectW)\n";
  EXPECT_EQ(r.out, expected + "committed\n") << r.err;
  EXPECT_TRUE(ConversationsEnded(1));
  // Covers the commit too: the script reported it as done, yet no request for it may appear in the
  // log.
  EXPECT_EQ(StatementRequests(), std::vector<std::string>{});
  EXPECT_EQ(HostData(), before);
}

}  // namespace
