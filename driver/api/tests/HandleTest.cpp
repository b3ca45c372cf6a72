// The handle registry, environments and SQLError, called directly past the driver manager.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/DriverLibrary.h"

namespace {

using testsupport::CDriverLibrary;

// Drives the driver's exports through one CDriverLibrary member and compares return codes with the
// text that Diagnostic gives back as "STATE|native|message". The tests build an environment first,
// then connections under it, and free them in the reverse order, because an environment that still
// owns a connection refuses to go. Reading a diagnostic uses it up, so the place of a Diagnostic
// call among the others is part of what is tested. A handle the driver does not know has nowhere
// to keep a record, and there the return code is the whole answer.
class HandleTest : public testing::Test {
 protected:
  CDriverLibrary d;
};

TEST_F(HandleTest, AllocAndFreeEnvironmentsAndConnections) {
  SQLHENV henv = nullptr;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  SQLHDBC hdbc = nullptr;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  EXPECT_NE(hdbc, nullptr);
  EXPECT_EQ(d.SQLFreeConnect(hdbc), SQL_SUCCESS);
  EXPECT_EQ(d.SQLFreeEnv(henv), SQL_SUCCESS);
}

// With no output pointer there is no handle to hang a record on, so the failure shows only in the
// code.
TEST_F(HandleTest, AllocEnvWithoutAnOutputIsAnInvalidHandle) { EXPECT_EQ(d.SQLAllocEnv(nullptr), SQL_INVALID_HANDLE); }

TEST_F(HandleTest, AllocConnectWithoutAnOutputPostsS1009OnTheEnvironment) {
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  // Unlike SQLAllocEnv, this call has a valid environment in hand, so it fails with SQL_ERROR and
  // a record that can be read back.
  EXPECT_EQ(d.SQLAllocConnect(henv, nullptr), SQL_ERROR);
  EXPECT_EQ(d.Diagnostic(henv, nullptr, nullptr), "S1009|0|[Dorvane][DV/DVODBC] Invalid Argument Value");
  d.SQLFreeEnv(henv);
}

TEST_F(HandleTest, UnknownAndFreedHandlesAreInvalidWithoutADiagnostic) {
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  SQLHDBC hdbc;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  // A real, readable address that was never handed out as a handle, so the calls below cannot pass
  // merely by checking for null.
  int notAHandle = 0;
  // The output pointer is the live hdbc. The refused call has to leave it alone, since the later
  // checks and SQLFreeConnect still use its value.
  EXPECT_EQ(d.SQLAllocConnect(&notAHandle, &hdbc), SQL_INVALID_HANDLE);
  EXPECT_EQ(d.SQLConnect(&notAHandle, nullptr, 0, nullptr, 0, nullptr, 0), SQL_INVALID_HANDLE);
  EXPECT_EQ(d.SQLMoreResults(&notAHandle), SQL_INVALID_HANDLE);
  EXPECT_EQ(d.SQLFetch(&notAHandle), SQL_INVALID_HANDLE);
  EXPECT_EQ(d.SQLGetData(&notAHandle, 1, SQL_C_CHAR, nullptr, 0, nullptr), SQL_INVALID_HANDLE);
  EXPECT_EQ(d.SQLCancel(&notAHandle), SQL_INVALID_HANDLE);
  EXPECT_EQ(d.SQLFreeStmt(&notAHandle, SQL_DROP), SQL_INVALID_HANDLE);
  // A connection handle is not an environment handle, nor the other way round.
  EXPECT_EQ(d.SQLAllocConnect(hdbc, &hdbc), SQL_INVALID_HANDLE);
  EXPECT_EQ(d.SQLDisconnect(henv), SQL_INVALID_HANDLE);
  // Both handles are still valid here, so an empty answer means the mix-up left no record on
  // either of them.
  EXPECT_EQ(d.Diagnostic(henv, nullptr, nullptr), "");
  EXPECT_EQ(d.Diagnostic(nullptr, hdbc, nullptr), "");

  ASSERT_EQ(d.SQLFreeConnect(hdbc), SQL_SUCCESS);
  // The variable keeps its old value after the free, and that stale value must be answered like
  // one that never existed.
  EXPECT_EQ(d.SQLDisconnect(hdbc), SQL_INVALID_HANDLE);
  // SQLFreeConnect of a connection no environment of this process owns: SQL_ERROR.
  EXPECT_EQ(d.SQLFreeConnect(hdbc), SQL_ERROR);
  EXPECT_EQ(d.SQLFreeConnect(&notAHandle), SQL_ERROR);
  ASSERT_EQ(d.SQLFreeEnv(henv), SQL_SUCCESS);
  // SQLFreeEnv of an environment the registry does not know: SQL_ERROR without a diagnostic.
  EXPECT_EQ(d.SQLFreeEnv(henv), SQL_ERROR);
  // SQLError answers a freed environment with SQL_INVALID_HANDLE, where SQLFreeEnv just above gave
  // SQL_ERROR for the same value.
  EXPECT_EQ(d.SQLError(henv, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr), SQL_INVALID_HANDLE);
}

TEST_F(HandleTest, HandlesOfTheParentAreInvalidInAForkedChild) {
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  SQLHDBC hdbc;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  // The child gets a copy of the memory, so the handle values are the same there and only the
  // process differs.
  pid_t child = ::fork();
  if (child == 0) {
    SQLHDBC other;
    // The child reports through its exit status, because a gtest failure recorded in its copy of
    // the memory would never reach the parent. SQLFreeEnv must give SQL_INVALID_HANDLE here, not
    // the SQL_ERROR an unknown environment gets in the owning process.
    bool ok = d.SQLAllocConnect(henv, &other) == SQL_INVALID_HANDLE &&
              d.SQLDisconnect(hdbc) == SQL_INVALID_HANDLE && d.SQLFreeEnv(henv) == SQL_INVALID_HANDLE &&
              d.SQLError(nullptr, hdbc, nullptr, nullptr, nullptr, nullptr, 0, nullptr) == SQL_INVALID_HANDLE &&
              d.SQLTransact(henv, nullptr, SQL_COMMIT) == SQL_INVALID_HANDLE;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // WIFEXITED comes first so that a child ended by a signal counts as a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The parent's handles are untouched.
  EXPECT_EQ(d.SQLFreeConnect(hdbc), SQL_SUCCESS);
  EXPECT_EQ(d.SQLFreeEnv(henv), SQL_SUCCESS);
}

TEST_F(HandleTest, FreeEnvWithAConnectionPostsS1010AndTheEnvironmentStaysUsable) {
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  SQLHDBC hdbc;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  // Refused because hdbc still belongs to the environment.
  EXPECT_EQ(d.SQLFreeEnv(henv), SQL_ERROR);
  EXPECT_EQ(d.Diagnostic(henv, nullptr, nullptr), "S1010|0|[Dorvane][DV/DVODBC] Function Sequence Error");
  SQLHDBC second;
  // A refused free must not leave the environment half torn down, so it still has to accept a new
  // connection.
  EXPECT_EQ(d.SQLAllocConnect(henv, &second), SQL_SUCCESS);
  EXPECT_EQ(d.SQLFreeConnect(second), SQL_SUCCESS);
  EXPECT_EQ(d.SQLFreeConnect(hdbc), SQL_SUCCESS);
  // Succeeds only now that both connections are gone.
  EXPECT_EQ(d.SQLFreeEnv(henv), SQL_SUCCESS);
}

TEST_F(HandleTest, TransactOnAnEnvironment) {
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  // With both handles null there is nothing to act on and nowhere to post a record.
  EXPECT_EQ(d.SQLTransact(nullptr, nullptr, SQL_COMMIT), SQL_INVALID_HANDLE);
  EXPECT_EQ(d.SQLTransact(henv, nullptr, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(d.SQLTransact(henv, nullptr, SQL_ROLLBACK), SQL_SUCCESS);
  // SQL_COMMIT is 0 and SQL_ROLLBACK is 1, so 2 is the first value past the valid operations.
  EXPECT_EQ(d.SQLTransact(henv, nullptr, 2), SQL_ERROR);
  EXPECT_EQ(d.Diagnostic(henv, nullptr, nullptr), "S1012|0|[Dorvane][DV/DVODBC] Invalid transaction operation code");
  // Connections that are not connected take no part.
  SQLHDBC hdbc;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  EXPECT_EQ(d.SQLTransact(henv, nullptr, SQL_COMMIT), SQL_SUCCESS);
  d.SQLFreeConnect(hdbc);
  d.SQLFreeEnv(henv);
}

// SQLError reads exactly the record of the handle it chooses, once.
TEST_F(HandleTest, SQLErrorReadsOneRecordOnce) {
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  SQLHDBC hdbc;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  ASSERT_EQ(d.SQLFreeEnv(henv), SQL_ERROR);  // S1010 on the environment
  // An information request on a connection that is not open leaves 08003 on the connection.
  ASSERT_EQ(d.SQLGetInfo(hdbc, SQL_DRIVER_NAME, nullptr, 0, nullptr), SQL_ERROR);

  // hdbc given: the connection's record, never the environment's.
  EXPECT_EQ(d.Diagnostic(henv, hdbc, nullptr), "08003|0|[Dorvane][DV/DVODBC] Connection not open");
  // The outputs start with junk, so the checks below can tell a cleared value from one that was
  // never written.
  SQLCHAR state[6] = "xxxxx";
  SQLINTEGER native = 7;
  SQLCHAR message[64] = "untouched";
  SQLSMALLINT length = 5;
  // The Diagnostic call above consumed the connection's record. The second read finds none, and
  // also does not fall back to the S1010 that waits on the environment.
  EXPECT_EQ(d.SQLError(henv, hdbc, nullptr, state, &native, message, sizeof message, &length), SQL_NO_DATA_FOUND);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "");
  EXPECT_EQ(native, 0);
  EXPECT_STREQ(reinterpret_cast<char*>(message), "");
  EXPECT_EQ(length, 0);
  // The environment still holds its own.
  EXPECT_EQ(d.Diagnostic(henv, nullptr, nullptr), "S1010|0|[Dorvane][DV/DVODBC] Function Sequence Error");
  // No handle at all is SQL_ERROR here, while an unknown one is SQL_INVALID_HANDLE.
  EXPECT_EQ(d.SQLError(nullptr, nullptr, nullptr, state, &native, message, sizeof message, &length), SQL_ERROR);
  d.SQLFreeConnect(hdbc);
  d.SQLFreeEnv(henv);
}

TEST_F(HandleTest, SQLErrorCopiesBoundedByTheCallersBuffer) {
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  SQLHDBC hdbc;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  const std::string full = "[Dorvane][DV/DVODBC] Connection not open";
  // The text has 40 characters, so n is 40 and a complete copy needs 41 bytes.
  const auto n = static_cast<SQLSMALLINT>(full.size());
  struct Case {
    SQLSMALLINT max;
    SQLRETURN rc;
    std::string copied;
  };
  // A size of 41 takes everything; 40 takes 39 characters and the terminator, with a warning; 1
  // has room for the terminator alone. Size 0 writes nothing and is plain success, not a
  // truncation.
  for (const Case& c : {Case{static_cast<SQLSMALLINT>(n + 1), SQL_SUCCESS, full},
                        Case{n, SQL_SUCCESS_WITH_INFO, full.substr(0, n - 1)},
                        Case{1, SQL_SUCCESS_WITH_INFO, ""},
                        Case{0, SQL_SUCCESS, "untouched"}}) {
    // Posts the record again for each case, since the SQLError of the previous round used it up.
    ASSERT_EQ(d.SQLGetInfo(hdbc, SQL_DRIVER_NAME, nullptr, 0, nullptr), SQL_ERROR);
    char message[100] = "untouched";
    SQLSMALLINT length = -1;
    EXPECT_EQ(d.SQLError(nullptr, hdbc, nullptr, nullptr, nullptr, reinterpret_cast<SQLCHAR*>(message), c.max, &length),
              c.rc)
        << c.max;
    EXPECT_EQ(std::string(message), c.copied) << c.max;
    // The length reported is that of the whole text, 40, however little was copied.
    EXPECT_EQ(length, n) << c.max;
  }
  d.SQLFreeConnect(hdbc);
  d.SQLFreeEnv(henv);
}

}  // namespace
