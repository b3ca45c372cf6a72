// What the driver tells the trace library: handle-tree notices always, traces when asked,
// passwords never in clear.
#include <gtest/gtest.h>

#include "tests/support/DriverLibrary.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Loads the trace library to read back the calls it recorded, while the driver is called through
// d. The expected logs are compared as whole text, so an extra or reordered call fails a test.
class TraceTest : public testing::Test {
 protected:
  void SetUp() override {
    trace_ = platform::CLibrary::Load((testsupport::DistDirectory() / "libdvodbe32.so").string(), nullptr);
    // A fatal failure here keeps the test body from running and looking up entry points in a
    // library that did not load.
    ASSERT_TRUE(trace_);
  }
  void Record(int traceOn, int globalOn) {
    trace_.Entry<void(int, int, int)>("DvTraceStartRecording")(traceOn, globalOn, 0);
    // Clearing comes last, so the log starts empty for the calls that follow.
    trace_.Entry<void()>("DvTraceClearLog")();
  }
  std::string Log() {
    auto* read = trace_.Entry<int(char*, int)>("DvTraceReadLog");
    // The first read, without a buffer, returns the length. One more byte makes room for the
    // terminator, which pop_back removes again: a log of 18 characters is read into 19 bytes.
    std::string s(static_cast<std::size_t>(read(nullptr, 0)) + 1, '\0');
    read(s.data(), static_cast<int>(s.size()));
    s.pop_back();
    return s;
  }
  static std::string Ptr(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
  }
  platform::CLibrary trace_;
  testsupport::CDriverLibrary d;
};

TEST_F(TraceTest, HandleTreeNoticesAreSentWithTracingOff) {
  Record(0, 0);
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  SQLHDBC hdbc;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  ASSERT_EQ(d.SQLFreeConnect(hdbc), SQL_SUCCESS);
  ASSERT_EQ(d.SQLFreeEnv(henv), SQL_SUCCESS);
  // Allocating and freeing the environment adds no line of its own. The freed handles are used
  // here as numbers to print and are not dereferenced.
  EXPECT_EQ(Log(), "ResetTraceFlags()\n"
                   "DoMapHdbc2Henv(" + Ptr(hdbc) + ", " + Ptr(henv) + ")\n"
                   "UndoMapHdbc2Henv(" + Ptr(hdbc) + ")\n");
}

TEST_F(TraceTest, TracedCallsFollowTheFrame) {
  Record(1, 1);
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  SQLHDBC hdbc;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  EXPECT_EQ(d.SQLTransact(henv, nullptr, 9), SQL_ERROR);
  // The numbers are the ODBC function identifiers. Output handles are traced with their new
  // values, so the trace is written after the allocation, and the handle-tree notice follows the
  // FunctionReturn. The invalid 9 is traced even though the call is refused.
  EXPECT_EQ(Log(), "APINameTrace(2, SQLAllocEnv)\n"
                   "HENVTrace(" + Ptr(henv) + ")\n"
                   "FunctionReturn(0)\n"
                   "APINameTrace(1, SQLAllocConnect)\n"
                   "HENVTrace(" + Ptr(henv) + ")\n"
                   "HDBCTrace(" + Ptr(hdbc) + ")\n"
                   "FunctionReturn(0)\n"
                   "ResetTraceFlags()\n"
                   "DoMapHdbc2Henv(" + Ptr(hdbc) + ", " + Ptr(henv) + ")\n"
                   "APINameTrace(23, SQLTransact)\n"
                   "HENVTrace(" + Ptr(henv) + ")\n"
                   "HDBCTrace(NULL)\n"
                   "TransactTrace(9)\n"
                   "FunctionReturn(-1)\n");
  d.SQLFreeConnect(hdbc);
  d.SQLFreeEnv(henv);
}

TEST_F(TraceTest, TheConnectTraceNeverReceivesThePasswordInClear) {
  SQLHENV henv;
  ASSERT_EQ(d.SQLAllocEnv(&henv), SQL_SUCCESS);
  SQLHDBC hdbc;
  ASSERT_EQ(d.SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
  // Recording starts after the handles exist, which leaves just the connect in the log.
  Record(1, 1);
  EXPECT_EQ(d.SQLConnect(hdbc, (SQLCHAR*)"DSN1", SQL_NTS, (SQLCHAR*)"USER", 4, (SQLCHAR*)"secret", SQL_NTS), SQL_ERROR);
  std::string log = Log();
  // The lengths appear as the application gave them, -3 being SQL_NTS, and the mask has one star
  // for each of the six characters.
  EXPECT_EQ(log, "ConnectTrace(" + Ptr(hdbc) + ", \"DSN1\", -3, \"USER\", 4, \"******\", -3)\nFunctionReturn(-1)\n");
  EXPECT_EQ(log.find("secret"), std::string::npos);
  d.SQLFreeConnect(hdbc);
  d.SQLFreeEnv(henv);
}

}  // namespace
