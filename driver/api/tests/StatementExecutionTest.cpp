// Statement execution through the driver's exports in the test process, with the engine's host
// paths recorded: preparing, executing and executing directly with their checks, the loop over
// parameter sets, data at execution, the asynchronous halves, the queries on a prepared
// statement, and what a failed text leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/api/tests/InProcessDriver.h"
#include "driver/engine/tests/RecordingEngine.h"

namespace {

using inprocess::CDriverFixture;
using inprocess::Sql;

using CExecEngine = enginetest::CRecordingPaths<inprocess::CTestEngine>;

// Diagnostics are compared whole, in the form state|native code|message, so spacing counts: this
// one has two spaces before "Error". Errors the driver raises itself carry native code 0, while
// the scripted host outcomes further down bring codes of their own, such as -99.
constexpr const char* kReadOnly = "S1000|0|[Dorvane][DV/DVODBC]  Error: Read-Only Driver";
constexpr const char* kSequence = "S1010|0|[Dorvane][DV/DVODBC] Function Sequence Error";
constexpr const char* kBadLength = "S1090|0|[Dorvane][DV/DVODBC] Invalid string or buffer length";
constexpr const char* kTruncation = "22001|0|[Dorvane][DV/DVODBC] String data right truncation";
constexpr const char* kInvalidArgument = "S1009|0|[Dorvane][DV/DVODBC] Invalid Argument Value";
constexpr const char* kNothingPending = "S1DE0|0|[Dorvane][DV/DVODBC] No data at execution values pending";
constexpr const char* kRowValue = "S1107|0|[Dorvane][DV/DVODBC] Row value out of range";

// A query the translator sends over DRDA (its marker forces it) and one it leaves on the
// transfer path.
constexpr const char* kDrdaQuery = "SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE CUSNUM = ?";
// Two markers let a test bind only one of them, or have two parameters asked for in turn.
constexpr const char* kDrdaQuery2 = "SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE LSTNAM = ? AND CITY = ?";
constexpr const char* kTransferQuery = "SELECT CUSNUM FROM QIWS.QCUSTCDT";

// Fixture for tests that drive one statement handle and then read what the engine recorded. The
// record grows until Forget() drops the calls and stops; scripted outcomes survive Forget(), so a
// test can set an outcome first and clear the record afterwards.
class ExecutionTest : public CDriverFixture {
 protected:
  // Engine() casts engine_ without a check, so a fixture derived from this one must keep returning
  // a CExecEngine here.
  std::unique_ptr<inprocess::CTestEngine> MakeEngine() override { return std::make_unique<CExecEngine>(); }
  // The order matters: the base fixture first, then Open(), then the statement. A derived SetUp()
  // has to call this one before it touches hstmt_.
  void SetUp() override {
    CDriverFixture::SetUp();
    Open();
    hstmt_ = NewStatement();
  }
  CExecEngine& Engine() { return *static_cast<CExecEngine*>(engine_); }
  CStatement& S() { return Stmt(hstmt_); }
  std::string Diag() { return StmtDiagnostic(hstmt_); }
  // Adds up the operations that carry a query to the host, on either path. CloseCursorDrda is left
  // out, so releasing an old section does not count as a send.
  int Sends() {
    return Engine().Count("PrepareSelectDrda") + Engine().Count("OpenCursorDrda") +
           Engine().Count("DescribeTransferQuery");
  }
  // Binds a character parameter whose data comes at execution.
  void BindAtExec(SQLUSMALLINT ipar, char* token, SQLLEN* indicator, SQLSMALLINT cType = SQL_C_CHAR,
                  SQLULEN columnSize = 0) {
    *indicator = SQL_DATA_AT_EXEC;
    // The SQL type follows the C type: character to SQL_VARCHAR, binary to SQL_VARBINARY, and
    // whatever else to SQL_INTEGER. A new C type that is not an integer needs its own branch.
    SQLSMALLINT sqlType = cType == SQL_C_CHAR ? SQL_VARCHAR : cType == SQL_C_BINARY ? SQL_VARBINARY : SQL_INTEGER;
    // The token goes in as the value pointer, and SQLParamData hands that same pointer back. The
    // indicator is read again at execution, so it must outlive the binding. A failed assertion
    // here leaves only this helper, not the test that called it.
    ASSERT_EQ(SQLBindParameter(hstmt_, ipar, SQL_PARAM_INPUT, cType, sqlType, columnSize, 0, token, 0, indicator),
              SQL_SUCCESS)
        << Diag();
  }
  // The parameter values the last path call read.
  std::string LastValues() { return Engine().calls.empty() ? "<no call>" : Engine().calls.back().values; }

  SQLHSTMT hstmt_ = nullptr;
};

// ---- Preparing and executing -------------------------------------------------------------

TEST_F(ExecutionTest, ParameterSetsRunTheProgramOncePerSetWithItsIndex) {
  // Binding stores addresses, not values: the buffer and the indicator are read at execution and
  // have to stay alive until then.
  char value[] = "000001";
  SQLLEN indicator = SQL_NTS;
  ASSERT_EQ(SQLBindParameter(hstmt_, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 6, 0, value, 7, &indicator),
            SQL_SUCCESS);
  // Starts at a value no set can have, so the final 2 must have been written by the driver.
  SQLULEN irow = 99;
  ASSERT_EQ(SQLParamOptions(hstmt_, 3, &irow), SQL_SUCCESS);
  ASSERT_EQ(SQLPrepare(hstmt_, Sql(kDrdaQuery), SQL_NTS), SQL_SUCCESS) << Diag();
  // Drops what SQLPrepare recorded, so that calls[0] is the first parameter set.
  Engine().Forget();
  ASSERT_EQ(SQLExecute(hstmt_), SQL_SUCCESS) << Diag();
  ASSERT_EQ(Engine().Count("OpenCursorDrda"), 3);
  for (SQLULEN set = 0; set < 3; ++set) {
    EXPECT_EQ(Engine().calls[set].setIndex, set);
    // Every set reads the same bound buffers.
    EXPECT_EQ(Engine().calls[set].values, "000001");
    // Each replay keeps the marker on the DRDA path.
    EXPECT_NE(Engine().calls[set].text.find('?'), std::string::npos);
  }
  // The row variable holds the zero-based index of the last set, not the number of sets: three
  // sets end at 2.
  EXPECT_EQ(irow, 2u);
  EXPECT_EQ(S().GetState(), CStatement::kExecuted);
  EXPECT_TRUE(S().IsCursorOpen());
  EXPECT_EQ(Diag(), "");
}

// Counts are signed 16-bit numbers: one that reads as none or as negative is refused, never
// taken for a count that runs nothing.
TEST_F(ExecutionTest, ParameterSetCountsOutsideSixteenBitsAreRefused) {
  SQLULEN irow = 0;
  // As signed 16-bit numbers, 32768 reads as -32768, 65535 as -1 and 65536 as 0. 65537 and
  // 0x100000001 would both be cut down to 1, an acceptable count, so refusing them shows that the
  // full value is checked.
  const std::pair<SQLULEN, bool> counts[] = {{1, true},      {32767, true},  {32768, false}, {65535, false},
                                             {65536, false}, {65537, false}, {0, false},     {0x100000001ull, false}};
  for (auto [count, accepted] : counts) {
    // Each case starts from a count of 2, so a refused count can be seen to leave the earlier
    // setting in place.
    ASSERT_EQ(SQLParamOptions(hstmt_, 2, &irow), SQL_SUCCESS);
    EXPECT_EQ(SQLParamOptions(hstmt_, count, &irow), accepted ? SQL_SUCCESS : SQL_ERROR) << count;
    EXPECT_EQ(Diag(), accepted ? "" : kRowValue) << count;
    EXPECT_EQ(S().ParamSetCount(), accepted ? count : 2u) << count;
  }
  // The last case of the loop was refused and left the count at 2, so the maximum is set again
  // here. The query then runs once per set although it has no markers, and the last index is
  // 32766.
  ASSERT_EQ(SQLParamOptions(hstmt_, 32767, &irow), SQL_SUCCESS);
  ASSERT_EQ(SQLExecDirect(hstmt_, Sql(kTransferQuery), SQL_NTS), SQL_SUCCESS) << Diag();
  EXPECT_EQ(Engine().Count("DescribeTransferQuery"), 32767);
  EXPECT_EQ(irow, 32766u);
}

// On the transfer path SQLPrepare already sends the query. The first SQLExecute takes over that
// result without a send or a stop, and an execution after a close has to send again.
TEST_F(ExecutionTest, TransferPathSendsAtPrepareAndTheFirstExecutionUsesIt) {
  ASSERT_EQ(SQLPrepare(hstmt_, Sql(kTransferQuery), SQL_NTS), SQL_SUCCESS) << Diag();
  EXPECT_EQ(Engine().Operations(), std::vector<std::string>{"DescribeTransferQuery"});
  // One stop comes before parsing, with the text as the application gave it, and one belongs to
  // SQLPrepare. The lengths 12 and 29 used with substr are those of the prefixes, so only the
  // prefix is compared and not the text after it.
  ASSERT_EQ(Engine().stops.size(), 2u);
  EXPECT_EQ(Engine().stops[0], std::string("String To Parse: ") + kTransferQuery);
  EXPECT_EQ(Engine().stops[1].substr(0, 12), "SQLPrepare: ");
  Engine().Forget();
  ASSERT_EQ(SQLExecute(hstmt_), SQL_SUCCESS) << Diag();
  EXPECT_EQ(Sends(), 0);
  EXPECT_TRUE(Engine().stops.empty());
  // Without this close the next SQLExecute would be refused with state 24000, because the cursor
  // is still open.
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  ASSERT_EQ(SQLExecute(hstmt_), SQL_SUCCESS) << Diag();
  // The prepared result was used up by the first execution, so this one sends the query itself and
  // stops once under its own prefix.
  EXPECT_EQ(Engine().Operations(), std::vector<std::string>{"DescribeTransferQuery(1)"});
  ASSERT_EQ(Engine().stops.size(), 1u);
  EXPECT_EQ(Engine().stops[0].substr(0, 29), "SQLExecute/SQLExecuteDirect: ");
}

// On the DRDA path SQLPrepare prepares the section and SQLExecute only opens the cursor, adding no
// stop of its own.
TEST_F(ExecutionTest, DrdaPathStopsOnceForAPreparedStatement) {
  char value[] = "1";
  SQLLEN indicator = SQL_NTS;
  ASSERT_EQ(SQLBindParameter(hstmt_, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 6, 0, value, 2, &indicator),
            SQL_SUCCESS);
  ASSERT_EQ(SQLPrepare(hstmt_, Sql(kDrdaQuery), SQL_NTS), SQL_SUCCESS) << Diag();
  ASSERT_EQ(SQLExecute(hstmt_), SQL_SUCCESS) << Diag();
  EXPECT_EQ(Engine().Operations(), (std::vector<std::string>{"PrepareSelectDrda", "OpenCursorDrda"}));
  ASSERT_EQ(Engine().stops.size(), 2u);  // before parsing, and at SQLPrepare
  EXPECT_EQ(Engine().stops[1].substr(0, 12), "SQLPrepare: ");

  // The next text on the handle closes and releases the section first.
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  // Forgetting after SQL_CLOSE means that the CloseCursorDrda expected below comes from
  // SQLExecDirect itself. No PrepareSelectDrda follows it: a direct execution goes straight to
  // opening the cursor.
  Engine().Forget();
  ASSERT_EQ(SQLExecDirect(hstmt_, Sql(kDrdaQuery), SQL_NTS), SQL_SUCCESS) << Diag();
  EXPECT_EQ(Engine().Operations(), (std::vector<std::string>{"CloseCursorDrda(1)", "OpenCursorDrda"}));
}

// Walks one handle through the refusals: no prepared text, too few parameters, a gap in the
// bindings, unusable values, and an open cursor. Each step repairs the previous cause, so the next
// check is the one that answers.
TEST_F(ExecutionTest, ChecksOfAnExecutionInTheirOrder) {
  // Never prepared.
  EXPECT_EQ(SQLExecute(hstmt_), SQL_ERROR);
  EXPECT_EQ(Diag(), kSequence);
  // Two markers: only the first bound is too few; only the second leaves an empty element.
  char value[] = "X";
  SQLLEN nts = SQL_NTS;
  ASSERT_EQ(SQLPrepare(hstmt_, Sql(kDrdaQuery2), SQL_NTS), SQL_SUCCESS) << Diag();
  ASSERT_EQ(SQLBindParameter(hstmt_, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 1, 0, value, 2, &nts), SQL_SUCCESS);
  EXPECT_EQ(SQLExecute(hstmt_), SQL_ERROR);
  EXPECT_EQ(Diag(), "07001|0|[Dorvane][DV/DVODBC] Wrong number of parameters");
  // Removes the binding of parameter 1. With only number 2 bound the count satisfies two markers,
  // so the gap at number 1 is reported as a bad length and not as a wrong number of parameters.
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_RESET_PARAMS), SQL_SUCCESS);
  ASSERT_EQ(SQLBindParameter(hstmt_, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 1, 0, value, 2, &nts), SQL_SUCCESS);
  EXPECT_EQ(SQLExecute(hstmt_), SQL_ERROR);
  EXPECT_EQ(Diag(), kBadLength);
  // Unusable values: a null buffer with a length, a negative length, SQL_LEN_DATA_AT_EXEC.
  SQLLEN lengths[] = {5, -7, SQL_LEN_DATA_AT_EXEC(10)};
  // Iterates by reference because the binding keeps the address of the length; the array outlives
  // the loop, a loop copy would not.
  for (SQLLEN& length : lengths) {
    // Only the length 5 is paired with a null buffer. The other two lengths are refused although
    // the buffer is usable: -7 has no meaning, and SQL_LEN_DATA_AT_EXEC(10) expands to -110, which
    // this driver does not take in place of SQL_DATA_AT_EXEC.
    char* buffer = length == 5 ? nullptr : value;
    ASSERT_EQ(SQLBindParameter(hstmt_, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 1, 0, buffer, 2, &length),
              SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(hstmt_), SQL_ERROR) << length;
    EXPECT_EQ(Diag(), kBadLength) << length;
  }
  // An open cursor.
  ASSERT_EQ(SQLBindParameter(hstmt_, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 1, 0, value, 2, &nts), SQL_SUCCESS);
  Engine().Forget();
  ASSERT_EQ(SQLExecute(hstmt_), SQL_SUCCESS) << Diag();
  // The refusal comes before the path is reached, so the cursor count below stays at 1.
  EXPECT_EQ(SQLExecute(hstmt_), SQL_ERROR);
  EXPECT_EQ(Diag(), "24000|0|[Dorvane][DV/DVODBC] Invalid cursor state");
  EXPECT_EQ(Engine().Count("OpenCursorDrda"), 1);
  // A statement closed without ever being prepared runs nothing and opens nothing.
  SQLHSTMT fresh = NewStatement();
  // The close is what makes the difference: the same SQLExecute on an untouched handle failed with
  // a sequence error at the top of this test.
  ASSERT_EQ(SQLFreeStmt(fresh, SQL_CLOSE), SQL_SUCCESS);
  Engine().Forget();
  EXPECT_EQ(SQLExecute(fresh), SQL_SUCCESS);
  EXPECT_TRUE(Engine().calls.empty());
  EXPECT_EQ(Stmt(fresh).GetState(), CStatement::kExecuted);
  EXPECT_FALSE(Stmt(fresh).IsCursorOpen());
  // The text's own arguments.
  EXPECT_EQ(SQLPrepare(fresh, nullptr, SQL_NTS), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(fresh), kInvalidArgument);
  EXPECT_EQ(SQLExecDirect(fresh, Sql(kTransferQuery), -5), SQL_ERROR);
  EXPECT_EQ(StmtDiagnostic(fresh), kBadLength);
  // Refused arguments leave the state as it was, unlike a text that fails in parsing or at the
  // host.
  EXPECT_EQ(Stmt(fresh).GetState(), CStatement::kExecuted);
  // An explicit length takes only that part of the text.
  EXPECT_EQ(SQLPrepare(fresh, Sql("SELECT CUSNUM FROM QIWS.QCUSTCDT garbage"), 32), SQL_SUCCESS)
      << StmtDiagnostic(fresh);
}

// A text that failed leaves nothing behind that a later SQLExecute could send.
TEST_F(ExecutionTest, AFailedTextLeavesNoRunnableProgram) {
  struct Case {
    const char* what;
    // Chooses SQLExecDirect when true and SQLPrepare when false.
    bool direct;
    const char* text;
    // Null where the driver refuses the text by itself, without any help from the engine.
    const char* scripted;  // a path operation that fails
    const char* diagnostic;
  };
  const Case cases[] = {
      {"syntax error", false, "SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE", nullptr,
       "37000|0|[Dorvane][DV/DVODBC] Syntax error or access violation - Error found on token: WHERE"},
      {"read-only refusal", false, "UPDATE QIWS.QCUSTCDT SET CDTLMT = 0", nullptr, kReadOnly},
      {"host error", false, kDrdaQuery, "PrepareSelectDrda", "S1000|-99|scripted"},
      {"direct refusal", true, "DELETE FROM QIWS.QCUSTCDT", nullptr, kReadOnly},
      {"direct host error", true, kDrdaQuery, "OpenCursorDrda", "S1000|-99|scripted"},
  };
  // The DRDA cases need one usable parameter; otherwise the direct one would stop at the parameter
  // count and never reach OpenCursorDrda.
  char value[] = "1";
  SQLLEN nts = SQL_NTS;
  ASSERT_EQ(SQLBindParameter(hstmt_, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 1, 0, value, 2, &nts), SQL_SUCCESS);
  for (const Case& c : cases) {
    // Gives the handle a good program first, so there is something the failing text could leave
    // behind. From the second case on, this also shows that a handle can be prepared again after a
    // failure.
    ASSERT_EQ(SQLPrepare(hstmt_, Sql(kTransferQuery), SQL_NTS), SQL_SUCCESS) << Diag();
    // Scripted only after the good SQLPrepare, which must not fail. A default-made outcome is the
    // failure that the table expects as S1000|-99|scripted.
    if (c.scripted) Engine().outcomes[c.scripted] = {};
    Engine().Forget();
    SQLRETURN rc = c.direct ? SQLExecDirect(hstmt_, Sql(c.text), SQL_NTS) : SQLPrepare(hstmt_, Sql(c.text), SQL_NTS);
    EXPECT_EQ(rc, SQL_ERROR) << c.what;
    EXPECT_EQ(Diag(), c.diagnostic) << c.what;
    // Cleared before the SQLExecute below, so that a leftover program would not be stopped by the
    // scripted failure.
    Engine().outcomes.clear();
    EXPECT_EQ(S().GetState(), CStatement::kAllocated) << c.what;
    EXPECT_FALSE(S().HasTranslationProgram()) << c.what;
    // The host error cases have already sent something, so the count is compared with this figure
    // and not with zero.
    const int sendsAfterFailure = Sends();
    EXPECT_EQ(SQLExecute(hstmt_), SQL_ERROR) << c.what;
    EXPECT_EQ(Diag(), kSequence) << c.what;
    EXPECT_EQ(Sends(), sendsAfterFailure) << c.what;
  }
}

// A path that ends with a success code of its own still leaves the statement executed.
TEST_F(ExecutionTest, APathsSuccessCodesFinishTheBookkeeping) {
  char value[] = "1";
  SQLLEN nts = SQL_NTS;
  ASSERT_EQ(SQLBindParameter(hstmt_, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 1, 0, value, 2, &nts), SQL_SUCCESS);
  SQLULEN irow = 0;
  ASSERT_EQ(SQLParamOptions(hstmt_, 2, &irow), SQL_SUCCESS);
  // SQL_SUCCESS is scripted as well as the warning, because a path that returns an explicit
  // success code must finish the same bookkeeping as one that has nothing scripted.
  for (SQLRETURN code : {SQL_SUCCESS_WITH_INFO, SQL_SUCCESS}) {
    // The fields are return code, state, native code and message. With an empty state no
    // diagnostic is expected, even though a message is given.
    Engine().outcomes["OpenCursorDrda"] = {code, code == SQL_SUCCESS ? "" : "01000", 12, "host warning"};
    for (bool direct : {false, true}) {
      if (!direct) {
        ASSERT_EQ(SQLPrepare(hstmt_, Sql(kDrdaQuery), SQL_NTS), SQL_SUCCESS) << Diag();
      }
      Engine().Forget();
      // The path's own code comes back unchanged from both entry points: a warning is passed on,
      // not turned into plain success.
      EXPECT_EQ(direct ? SQLExecDirect(hstmt_, Sql(kDrdaQuery), SQL_NTS) : SQLExecute(hstmt_), code);
      EXPECT_EQ(Diag(), code == SQL_SUCCESS ? "" : "01000|12|host warning");
      // Every set ran, and the statement is executed with its cursor open.
      EXPECT_EQ(Engine().Count("OpenCursorDrda"), 2);
      EXPECT_EQ(S().GetState(), CStatement::kExecuted);
      EXPECT_TRUE(S().IsCursorOpen());
      EXPECT_EQ(irow, 1u);
      // Each round leaves its cursor open, and the next prepare or execution on this handle needs
      // it closed.
      ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
    }
  }
  // A warning at SQLPrepare: prepared all the same.
  Engine().outcomes = {{"PrepareSelectDrda", {SQL_SUCCESS_WITH_INFO, "01000", 13, "prepare warning"}}};
  EXPECT_EQ(SQLPrepare(hstmt_, Sql(kDrdaQuery), SQL_NTS), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(Diag(), "01000|13|prepare warning");
  EXPECT_EQ(S().GetState(), CStatement::kPrepared);
  // Only the prefix of the generated cursor name is checked; its being there shows that the
  // warning did not cut the preparation short.
  EXPECT_EQ(S().CursorName().substr(0, 7), "SQL_CUR");
}

// Covers changes to data, tables and rights as well as procedure calls, plain and in escape
// braces. The refusal is the same from SQLPrepare and SQLExecDirect and comes before anything is
// sent.
TEST_F(ExecutionTest, RefusedStatementsSendNothingAndKeepTheirHandleUsable) {
  const char* texts[] = {"UPDATE QIWS.QCUSTCDT SET CDTLMT = 0",
                         "INSERT INTO QIWS.QCUSTCDT (CUSNUM) VALUES (1)",
                         "DELETE FROM QIWS.QCUSTCDT",
                         "CREATE TABLE QIWS.NEWFILE (COL1 CHAR(1))",
                         "DROP TABLE QIWS.QCUSTCDT",
                         "GRANT SELECT ON QIWS.QCUSTCDT TO PUBLIC",
                         "REVOKE SELECT ON QIWS.QCUSTCDT FROM PUBLIC",
                         "ALTER TABLE QIWS.QCUSTCDT DROP PRIMARY KEY",
                         "CALL QIWS.PROC",
                         "{CALL DQ_SEND(Q1, 'data')}",
                         "{CALL QIWS.PROC (2)}"};
  for (const char* text : texts) {
    for (bool direct : {false, true}) {
      Engine().Forget();
      EXPECT_EQ(direct ? SQLExecDirect(hstmt_, Sql(text), SQL_NTS) : SQLPrepare(hstmt_, Sql(text), SQL_NTS), SQL_ERROR)
          << text;
      EXPECT_EQ(Diag(), kReadOnly) << text;
      EXPECT_EQ(Sends(), 0) << text;
    }
  }
  // The same handle, after all the refusals, still runs a query. The last refused text sent
  // nothing, so the single send counted below is this one.
  ASSERT_EQ(SQLExecDirect(hstmt_, Sql(kTransferQuery), SQL_NTS), SQL_SUCCESS) << Diag();
  EXPECT_EQ(Sends(), 1);
}

// The two halves of an asynchronous execution, as the slot will call them.
TEST_F(ExecutionTest, AsynchronousHalvesSplitTheChecksFromTheWork) {
  CStatement& s = S();
  // The Check methods report by throwing, not by a return code. This gives true only for a
  // CODBCException that carries SQL_ERROR; an exception of another type passes through and fails
  // the test.
  auto fails = [&](auto&& call) {
    try {
      call();
    } catch (const CODBCException& e) {
      return e.GetRetCode() == SQL_ERROR;
    }
    return false;
  };
  // The diagnostic is already on the statement when the exception leaves, which is why Diag() can
  // be read right after it.
  EXPECT_TRUE(fails([&] { s.CheckExecute(); }));
  EXPECT_EQ(Diag(), kSequence);
  ASSERT_EQ(SQLPrepare(hstmt_, Sql(kDrdaQuery2), SQL_NTS), SQL_SUCCESS) << Diag();
  EXPECT_TRUE(fails([&] { s.CheckExecute(); }));
  EXPECT_EQ(Diag(), "07001|0|[Dorvane][DV/DVODBC] Wrong number of parameters");

  // A new text is not judged by the markers of the previous one; the check sends nothing.
  Engine().Forget();
  // Nothing is bound, and the previous text had two markers. Judged by that old count the check
  // would fail with 07001, so it has to parse the new text first, which brings the count to 0.
  ASSERT_NO_THROW(s.CheckExecDirect(Sql(kTransferQuery), SQL_NTS));
  EXPECT_TRUE(Engine().calls.empty());
  EXPECT_EQ(s.GetState(), CStatement::kPrepared);
  EXPECT_EQ(s.ParameterMarkerCount(), 0);
  // The close of the earlier DRDA section belongs to this half as well: the check recorded no
  // calls, so both operations expected below come from the run.
  EXPECT_EQ(s.RunExecDirect(), SQL_SUCCESS);
  EXPECT_EQ(Engine().Operations(), (std::vector<std::string>{"CloseCursorDrda(1)", "DescribeTransferQuery(1)"}));
  EXPECT_TRUE(s.IsCursorOpen());
  EXPECT_TRUE(fails([&] { s.CheckExecDirect(Sql(kTransferQuery), SQL_NTS); }));
  EXPECT_EQ(Diag(), "24000|0|[Dorvane][DV/DVODBC] Invalid cursor state");
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);

  // CheckExecute sends nothing; RunExecute runs the sets.
  Engine().Forget();
  // The text of the direct execution stays on the statement after SQL_CLOSE, so it can be executed
  // again without a new SQLPrepare.
  ASSERT_NO_THROW(s.CheckExecute());
  EXPECT_TRUE(Engine().calls.empty());
  EXPECT_EQ(s.RunExecute(), SQL_SUCCESS);
  EXPECT_EQ(Engine().Operations(), std::vector<std::string>{"DescribeTransferQuery(1)"});
}

TEST_F(ExecutionTest, QueriesOnThePreparedStatement) {
  SQLSMALLINT count = -1;
  // The marker count comes from the prepared text; no parameter is bound at this point.
  ASSERT_EQ(SQLPrepare(hstmt_, Sql(kDrdaQuery2), SQL_NTS), SQL_SUCCESS) << Diag();
  ASSERT_EQ(SQLNumParams(hstmt_, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(SQLNumParams(hstmt_, nullptr), SQL_SUCCESS);
  SQLLEN rows = 0;
  ASSERT_EQ(SQLRowCount(hstmt_, &rows), SQL_SUCCESS);
  // A prepared statement that has not run reports -1, meaning that the row count is not known.
  EXPECT_EQ(rows, -1);

  // Only bound parameters can be described.
  SQLSMALLINT type = 0, scale = -1, nullable = -1;
  SQLULEN size = 0;
  // The text does have a marker 1, but with nothing bound the driver has no description to give.
  EXPECT_EQ(SQLDescribeParam(hstmt_, 1, &type, &size, &scale, &nullable), SQL_ERROR);
  EXPECT_EQ(Diag(), "S1093|0|[Dorvane][DV/DVODBC] Invalid parameter number");
  SQLINTEGER number = 0;
  SQLLEN length = 0;
  ASSERT_EQ(SQLBindParameter(hstmt_, 2, SQL_PARAM_INPUT, SQL_C_DEFAULT, SQL_DECIMAL, 9, 2, &number, 0, &length),
            SQL_SUCCESS);
  // Below the range, unbound although a higher number is bound, and beyond the highest binding:
  // all three get the same error.
  for (SQLUSMALLINT ipar : {0, 1, 3}) {
    EXPECT_EQ(SQLDescribeParam(hstmt_, ipar, &type, &size, &scale, &nullable), SQL_ERROR) << ipar;
    EXPECT_EQ(Diag(), "S1093|0|[Dorvane][DV/DVODBC] Invalid parameter number");
  }
  // Type, size and scale are those given to SQLBindParameter above, not something learned from the
  // host.
  ASSERT_EQ(SQLDescribeParam(hstmt_, 2, &type, &size, &scale, &nullable), SQL_SUCCESS);
  EXPECT_EQ(type, SQL_DECIMAL);
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(scale, 2);
  EXPECT_EQ(nullable, SQL_NO_NULLS);
  // Each output is optional, so a caller may pass null for those it does not want.
  EXPECT_EQ(SQLDescribeParam(hstmt_, 2, nullptr, nullptr, nullptr, nullptr), SQL_SUCCESS);
}

// ---- Data at execution -------------------------------------------------------------------

// A DAE sequence on one character parameter of the DRDA query, prepared.
class DataAtExecTest : public ExecutionTest {
 protected:
  // The base SetUp() has to come first because it creates the handle prepared here.
  void SetUp() override {
    ExecutionTest::SetUp();
    ASSERT_EQ(SQLPrepare(hstmt_, Sql(kDrdaQuery), SQL_NTS), SQL_SUCCESS) << Diag();
  }
  // Starts the sequence: SQLExecute asks for data, SQLParamData names the parameter.
  void Begin() {
    ASSERT_EQ(SQLExecute(hstmt_), SQL_NEED_DATA) << Diag();
    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQLParamData(hstmt_, &token), SQL_NEED_DATA) << Diag();
    // Holds only if the test has bound parameter 1 to token_ before calling Begin().
    ASSERT_EQ(token, token_);
  }
  // The piece is destroyed on return, so a test that later finds these bytes in the execution also
  // shows that the driver kept its own copy.
  SQLRETURN Put(std::size_t bytes, char fill = 'a') {
    std::string piece(bytes, fill);
    return SQLPutData(hstmt_, piece.data(), static_cast<SQLLEN>(bytes));
  }
  // With a single parameter this SQLParamData has none left to name, so it ends the sequence and
  // returns the result of the execution.
  SQLRETURN Finish() {
    SQLPOINTER token = nullptr;
    return SQLParamData(hstmt_, &token);
  }
  // Serves as token and as value buffer: its address identifies the parameter, and its contents
  // are read only when the indicator no longer asks for data at execution.
  char token_[4] = "tok";
  SQLLEN indicator_ = 0;
};

TEST_F(DataAtExecTest, PiecesUpToThirtyThousandBytesAreAcceptedAndNoMore) {
  struct Case {
    std::vector<std::size_t> pieces;
    std::size_t refused;  // index of the one refused piece; pieces.size() when none is
  };
  // The limit of 30000 applies to the total. {20000, 10001} would make 30001, so its second piece
  // is refused and the total stays 20000. In {40000, 30000} the refused first piece leaves room
  // for the whole second one. Cut to 16 bits, 65536 would become 0, 65540 would become 4 and a
  // total of 70000 would become 4464, so these cases catch a sum kept in too few bits.
  const Case cases[] = {
      {{20000, 10000}, 2}, {{20000, 10001}, 1}, {{30001}, 0},        {{20000, 50000}, 1},
      {{65540}, 0},        {{65536}, 0},        {{40000, 30000}, 0}, {{10000, 10000, 10000, 1}, 3},
  };
  for (const Case& c : cases) {
    BindAtExec(1, token_, &indicator_);
    Begin();
    std::string accepted;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      // A letter of its own for each piece makes a lost or misplaced one visible in the values
      // read.
      const char fill = static_cast<char>('a' + i);
      SQLRETURN rc = Put(c.pieces[i], fill);
      if (i == c.refused) {
        EXPECT_EQ(rc, SQL_ERROR) << i;
        EXPECT_EQ(Diag(), kTruncation);
      } else {
        EXPECT_EQ(rc, SQL_SUCCESS) << i;
        accepted.append(c.pieces[i], fill);
      }
      // A refused piece leaves the total as it was.
      EXPECT_EQ(S().ParamBinding(1)->DataAtExecLength(), static_cast<SQLLEN>(accepted.size())) << i;
    }
    // The application's indicator is the application's.
    EXPECT_EQ(indicator_, SQL_DATA_AT_EXEC);
    // Leaves the final execution as the only call that can be on record.
    Engine().Forget();
    if (accepted.empty()) {
      // Nothing was received: the sequence cannot end.
      EXPECT_EQ(Finish(), SQL_ERROR);
      EXPECT_EQ(Diag(), kBadLength);
    } else {
      ASSERT_EQ(Finish(), SQL_SUCCESS) << Diag();
      // The execution reads what was accepted, and only that.
      ASSERT_EQ(Engine().calls.size(), 1u);
      EXPECT_EQ(LastValues(), accepted);
    }
    // Closes the cursor, or abandons the sequence that could not end, so that the next case can
    // begin on the same prepared text.
    ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  }
}

// A column size of 10 takes the place of the general limit: 6 bytes fit, 5 more would make 11 and
// are refused, and 4 more make exactly 10.
TEST_F(DataAtExecTest, AColumnSizeLimitsTheTotal) {
  BindAtExec(1, token_, &indicator_, SQL_C_CHAR, 10);
  Begin();
  EXPECT_EQ(Put(6), SQL_SUCCESS);
  EXPECT_EQ(Put(5), SQL_ERROR);
  EXPECT_EQ(Diag(), kTruncation);
  EXPECT_EQ(Put(4), SQL_SUCCESS);
  ASSERT_EQ(Finish(), SQL_SUCCESS) << Diag();
  EXPECT_EQ(LastValues(), "aaaaaaaaaa");
}

TEST_F(DataAtExecTest, TwoCharacterParametersAreAskedForInTurnWithTheirOwnTokens) {
  ASSERT_EQ(SQLPrepare(hstmt_, Sql(kDrdaQuery2), SQL_NTS), SQL_SUCCESS) << Diag();
  char second[4] = "two";
  SQLLEN secondIndicator = 0;
  BindAtExec(1, token_, &indicator_);
  BindAtExec(2, second, &secondIndicator);
  ASSERT_EQ(SQLExecute(hstmt_), SQL_NEED_DATA);
  EXPECT_EQ(S().GetState(), CStatement::kNeedData);
  SQLPOINTER token = nullptr;
  ASSERT_EQ(SQLParamData(hstmt_, &token), SQL_NEED_DATA);
  EXPECT_EQ(token, token_);
  char jones[] = "JONES";
  // The name arrives as "JON" with a length and "ES" up to its terminator. Both forms may be mixed
  // for one parameter, and the pieces are joined in order.
  ASSERT_EQ(SQLPutData(hstmt_, jones, 3), SQL_SUCCESS);
  ASSERT_EQ(SQLPutData(hstmt_, jones + 3, SQL_NTS), SQL_SUCCESS);
  // This call ends the first parameter and names the second; data put from here on belongs to the
  // second.
  ASSERT_EQ(SQLParamData(hstmt_, &token), SQL_NEED_DATA);
  EXPECT_EQ(token, second);
  char city[] = "DALLAS";
  ASSERT_EQ(SQLPutData(hstmt_, city, SQL_NTS), SQL_SUCCESS);
  // All the data is in, but no cursor may be opened before the closing SQLParamData. The last call
  // on record may still be that of the preparation.
  EXPECT_TRUE(Engine().calls.empty() || Engine().calls.back().operation != "OpenCursorDrda");
  ASSERT_EQ(SQLParamData(hstmt_, &token), SQL_SUCCESS) << Diag();
  EXPECT_EQ(LastValues(), "JONES,DALLAS");
  EXPECT_EQ(S().GetState(), CStatement::kExecuted);
  EXPECT_EQ(S().CurrentDataAtExecParameter(), -1);
  // The sequence is over, so a further call is out of order and not a request for a next
  // parameter.
  EXPECT_EQ(SQLParamData(hstmt_, &token), SQL_ERROR);
  EXPECT_EQ(Diag(), kSequence);
}

TEST_F(DataAtExecTest, AStatementOfFixedSizeParametersExecutesWithTheValuesPut) {
  ASSERT_EQ(SQLPrepare(hstmt_, Sql(kDrdaQuery2), SQL_NTS), SQL_SUCCESS) << Diag();
  SQLINTEGER first = 0, second = 0;
  SQLLEN firstIndicator = 0, secondIndicator = 0;
  // The addresses of the integers serve as tokens only. The values put are kept elsewhere, which
  // is why first is still 0 at the end.
  BindAtExec(1, reinterpret_cast<char*>(&first), &firstIndicator, SQL_C_LONG);
  BindAtExec(2, reinterpret_cast<char*>(&second), &secondIndicator, SQL_C_LONG);
  ASSERT_EQ(SQLExecute(hstmt_), SQL_NEED_DATA);
  SQLPOINTER token = nullptr;
  ASSERT_EQ(SQLParamData(hstmt_, &token), SQL_NEED_DATA);
  EXPECT_EQ(token, &first);
  SQLINTEGER value = 1234;
  // A length of 0 is accepted and the value is still read in full, since the C type fixes its
  // size.
  ASSERT_EQ(SQLPutData(hstmt_, &value, 0), SQL_SUCCESS);
  // One value per fixed-size parameter.
  EXPECT_EQ(SQLPutData(hstmt_, &value, 4), SQL_ERROR);
  EXPECT_EQ(Diag(), "22003|0|[Dorvane][DV/DVODBC] Numeric value out of range");
  ASSERT_EQ(SQLParamData(hstmt_, &token), SQL_NEED_DATA);
  EXPECT_EQ(token, &second);
  ASSERT_EQ(SQLPutData(hstmt_, nullptr, SQL_NULL_DATA), SQL_SUCCESS);
  ASSERT_EQ(SQLParamData(hstmt_, &token), SQL_SUCCESS) << Diag();
  EXPECT_EQ(LastValues(), "1234,NULL");
  EXPECT_EQ(first, 0);
}

TEST_F(DataAtExecTest, ReExecutionStartsAfresh) {
  BindAtExec(1, token_, &indicator_);
  Begin();
  ASSERT_EQ(Put(3, 'x'), SQL_SUCCESS);
  ASSERT_EQ(Finish(), SQL_SUCCESS) << Diag();
  EXPECT_EQ(LastValues(), "xxx");
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  // The next execution asks again and reads only what it was sent.
  Begin();
  ASSERT_EQ(Put(2, 'y'), SQL_SUCCESS);
  ASSERT_EQ(Finish(), SQL_SUCCESS) << Diag();
  EXPECT_EQ(LastValues(), "yy");
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  // Executed again while still waiting for data: afresh as well.
  Begin();
  ASSERT_EQ(Put(4, 'z'), SQL_SUCCESS);
  // No SQLParamData ended the previous sequence. Starting over drops the four bytes already put,
  // so the execution reads just "w".
  Begin();
  ASSERT_EQ(Put(1, 'w'), SQL_SUCCESS);
  ASSERT_EQ(Finish(), SQL_SUCCESS) << Diag();
  EXPECT_EQ(LastValues(), "w");
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  // The application gives a value of its own again: its buffer is read, not the data sent.
  std::memcpy(token_, "abc", 4);
  // The driver still holds the address of this indicator, so changing it is enough and no new
  // binding is needed.
  indicator_ = SQL_NTS;
  ASSERT_EQ(SQLExecute(hstmt_), SQL_SUCCESS) << Diag();
  EXPECT_EQ(LastValues(), "abc");
}

TEST_F(DataAtExecTest, SequenceAndArgumentErrors) {
  BindAtExec(1, token_, &indicator_);
  SQLPOINTER token = nullptr;
  // Not waiting for data.
  EXPECT_EQ(SQLParamData(hstmt_, &token), SQL_ERROR);
  EXPECT_EQ(Diag(), kSequence);
  EXPECT_EQ(Put(1), SQL_ERROR);
  EXPECT_EQ(Diag(), kSequence);
  ASSERT_EQ(SQLExecute(hstmt_), SQL_NEED_DATA);
  // No parameter named yet.
  EXPECT_EQ(Put(1), SQL_ERROR);
  EXPECT_EQ(Diag(), kNothingPending);
  // The failed call does not use up the parameter: the next SQLParamData still asks for data.
  EXPECT_EQ(SQLParamData(hstmt_, nullptr), SQL_ERROR);
  EXPECT_EQ(Diag(), kInvalidArgument);
  ASSERT_EQ(SQLParamData(hstmt_, &token), SQL_NEED_DATA);
  // Lengths and pointers.
  char data[] = "abc";
  EXPECT_EQ(SQLPutData(hstmt_, data, -7), SQL_ERROR);
  EXPECT_EQ(Diag(), kBadLength);
  EXPECT_EQ(SQLPutData(hstmt_, nullptr, 5), SQL_ERROR);
  EXPECT_EQ(Diag(), kInvalidArgument);
  EXPECT_EQ(SQLPutData(hstmt_, nullptr, SQL_NTS), SQL_ERROR);
  EXPECT_EQ(Diag(), kInvalidArgument);
  // None of the refused calls may mark the parameter as having received data, because that mark is
  // what allows the sequence to end.
  EXPECT_EQ(S().ParamBinding(1)->ReceivedDataAtExec(), false);
  // A null pointer is accepted with length 0, where there is nothing to read, but not with a
  // positive length or SQL_NTS.
  EXPECT_EQ(SQLPutData(hstmt_, nullptr, 0), SQL_SUCCESS);
  // A NULL after data changes nothing; data after a NULL has no room.
  EXPECT_EQ(SQLPutData(hstmt_, data, 3), SQL_SUCCESS);
  EXPECT_EQ(SQLPutData(hstmt_, nullptr, SQL_NULL_DATA), SQL_SUCCESS);
  ASSERT_EQ(Finish(), SQL_SUCCESS) << Diag();
  EXPECT_EQ(LastValues(), "abc");
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  // The same two calls in the opposite order: once the value is NULL, data is refused as
  // truncation and the NULL stays.
  Begin();
  EXPECT_EQ(SQLPutData(hstmt_, nullptr, SQL_NULL_DATA), SQL_SUCCESS);
  EXPECT_EQ(SQLPutData(hstmt_, data, 3), SQL_ERROR);
  EXPECT_EQ(Diag(), kTruncation);
  ASSERT_EQ(Finish(), SQL_SUCCESS) << Diag();
  EXPECT_EQ(LastValues(), "NULL");
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);

  // No parameter asks for data any more.
  indicator_ = SQL_NTS;
  ASSERT_EQ(SQLExecute(hstmt_), SQL_SUCCESS) << Diag();
  ASSERT_EQ(SQLFreeStmt(hstmt_, SQL_CLOSE), SQL_SUCCESS);
  // The state is set by hand to get a statement that waits for data while no parameter asks for
  // any; SQLParamData must answer with an error and not run the statement.
  S().SetState(CStatement::kNeedData);
  EXPECT_EQ(SQLParamData(hstmt_, &token), SQL_ERROR);
  EXPECT_EQ(Diag(), kNothingPending);
}

// A direct execution that asked for data and then fails leaves no program either.
TEST_F(DataAtExecTest, ADirectExecutionThatFailsAtItsLastParamDataLeavesNoProgram) {
  BindAtExec(1, token_, &indicator_);
  // Drops the send made by the SQLPrepare in SetUp(), so that the count at the end covers only
  // this execution.
  Engine().Forget();
  // The request for data comes before the read-only refusal, so the UPDATE is turned down only
  // when the last SQLParamData goes on to run it.
  ASSERT_EQ(SQLExecDirect(hstmt_, Sql("UPDATE QIWS.QCUSTCDT SET CITY = ?"), SQL_NTS), SQL_NEED_DATA) << Diag();
  SQLPOINTER token = nullptr;
  ASSERT_EQ(SQLParamData(hstmt_, &token), SQL_NEED_DATA);
  ASSERT_EQ(Put(3), SQL_SUCCESS);
  EXPECT_EQ(Finish(), SQL_ERROR);
  EXPECT_EQ(Diag(), kReadOnly);
  // Same end as for a text that fails at once: the handle is back to allocated, and the program
  // prepared in SetUp() is gone too.
  EXPECT_EQ(S().GetState(), CStatement::kAllocated);
  EXPECT_EQ(SQLExecute(hstmt_), SQL_ERROR);
  EXPECT_EQ(Diag(), kSequence);
  EXPECT_EQ(Sends(), 0);
}

}  // namespace
