// Asynchronous execution of the built driver through the driver manager, from an ODBC 3
// application in C against the test host: SQLExecDirect answers SQL_STILL_EXECUTING and then
// completes; another statement's start is refused meanwhile while a synchronous one runs; a
// pending statement that is freed leaves the slot to the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/DriverHostFixture.h"

namespace {

class AsyncHostTest : public testsupport::CDriverHostFixture {};

TEST_F(AsyncHostTest, AnExecutionStartsCompletesAndHoldsTheSlotUntilThen) {
  testsupport::ProgramResult r = testsupport::RunProgram(
      {ASYNC_CLIENT, kDataSource, User().name, User().password, "SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE CUSNUM > 0"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            // Asynchronous mode is an option of each statement; the driver manager refuses the
            // connection attribute itself.
            "SQLSetConnectAttr(ASYNC_ENABLE)=-1\n"
            "SQLSetConnectAttr(ASYNC_ENABLE)|HY092|0|[unixODBC][Driver Manager]Invalid attribute/option identifier\n"
            "SQLSetStmtAttr(A,ASYNC_ENABLE)=0\n"
            "SQLSetStmtAttr(B,ASYNC_ENABLE)=0\n"
            "SQLExecDirect(A)=2\n"
            // Another statement's start is refused while A is pending; C, synchronous, runs.
            "SQLExecDirect(B)=-1\n"
            "SQLExecDirect(B)|HY010|0|[Dorvane][DV/DVODBC] Function Sequence Error\n"
            "SQLExecDirect(C)=0\n"
            "rows(C)=12\n"
            "SQLExecDirect(A)=0\n"
            "rows(A)=12\n"
            // The slot is free again: B starts. The driver manager keeps a pending statement
            // from being freed; closing the connection destroys it in the driver.
            "SQLExecDirect(B)=2\n"
            "SQLFreeHandle(B)=-1\n"
            "SQLFreeHandle(B)|HY010|0|[unixODBC][Driver Manager]Function sequence error\n"
            "SQLDisconnect=0\n"
            "SQLConnect=0\n"
            "SQLSetStmtAttr(D,ASYNC_ENABLE)=0\n"
            "SQLExecDirect(D)=2\n"
            "SQLExecDirect(D)=0\n"
            "rows(D)=12\n"
            "SQLDisconnect=0\n")
      << r.err;
  // A's rows came from one execution on the host: the starting call sent nothing.
  EXPECT_EQ(CountCommands("OPNQRY"), 3);
}

}  // namespace
