// The scrollable cursor over the DRDA path against a test host in the test process: random
// fetch sequences over results of 0 to 3 x rowset + 2 rows, each answer checked against the
// reference model of the scrolling rules with both binding orientations; the host sees a new
// cursor only when the cursor goes back before the rows kept.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "driver/base/StatementKind.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/tests/FakeHandleViews.h"
#include "driver/engine/tests/ScrollCheck.h"
#include "testhost/store/BenchLibrary.h"
#include "tests/support/DriverHostFixture.h"

namespace {

using enginetest::CallEngine;
using enginetest::CFakeConnection;
using enginetest::CFakeServices;
using enginetest::CFakeStatement;

// Executes ordered queries over a small bench file and scrolls through them with ExtendedFetch.
// SetUp creates 40 rows, more than the largest result used here, and Executed limits a query to
// the first few of them. The random test passes each statement to CheckScrolling, with BenchName
// giving the name expected for an ID. The fixed sequence also compares the host's count of opened
// cursors after every step.
std::string BenchName(std::int64_t id) { return std::get<std::string>(testhost::BenchRow(id)[5]); }

class RowsetHostTest : public testsupport::CDriverHostFixture {
 protected:
  void SetUp() override {
    CDriverHostFixture::SetUp();
    if (HasFatalFailure()) return;
    {
      std::lock_guard lock(Host().Database().Mutex());
      testhost::CreateBenchRows(Host().Database(), User().name, 40);
    }
    connection_.dataSourceName = kDataSource;
    connection_.userId = User().name;
    connection_.password = User().password;
    connection_.server = SystemName();
    ASSERT_EQ(CallEngine([&] {
                engine_.ConnectDataSource(connection_);
                return SQL_SUCCESS;
              }),
              SQL_SUCCESS)
        << connection_.Diagnostic();
  }
  void TearDown() override {
    // The statement was built from the engine and the connection, so it goes before the
    // disconnect.
    statement_.reset();
    if (connection_.Data()) engine_.Disconnect(connection_);
    connection_.SetData({});
    CDriverHostFixture::TearDown();
  }

  // The first `rows` rows of the bench file, executed as the statement layer executes a query.
  CFakeStatement& Executed(std::int64_t rows) {
    // Replaces the statement of the call before, so a reference from an earlier Executed is no
    // longer valid.
    statement_ = std::make_unique<CFakeStatement>(engine_, connection_);
    CFakeStatement& s = *statement_;
    s.kind = kKindQuery;
    s.hasProgram = true;
    // IDs start at 1, so the limit is also the row count; 0 gives an empty result.
    s.translatedText = "SELECT ID, NAME FROM BENCH.ROWS8 WHERE ID <= " + std::to_string(rows) + " ORDER BY ID";
    s.Data()->automaticChoice = AccessPath::Drda;
    EXPECT_EQ(CallEngine([&] {
                engine_.Execute(s);
                return SQL_SUCCESS;
              }),
              SQL_SUCCESS)
        << s.Diagnostic();
    return s;
  }
  int Opens() {
    int n = 0;
    for (const auto& c : Host().Log().Conversations())
      for (const auto& r : c.requests) n += r.name == "OPNQRY";
    return n;
  }

  CFakeServices services_;
  CHostEngine engine_{services_};
  CFakeConnection connection_;
  std::unique_ptr<CFakeStatement> statement_;
};

TEST_F(RowsetHostTest, RandomSequencesFollowTheModel) {
  unsigned seed = 1;
  for (std::size_t rowset : {1u, 2u, 3u, 5u}) {
    // For a rowset of 5 this runs from 0 to 17 rows: empty, shorter than a rowset, exact multiples
    // and a partial last rowset.
    for (std::int64_t n = 0; n <= static_cast<std::int64_t>(3 * rowset + 2); ++n) {
      CFakeStatement& s = Executed(n);
      ASSERT_FALSE(HasFailure());
      // The seed is a plain counter, so a failing sequence comes back on the next run; its parity
      // switches the binding orientation.
      enginetest::CScrollRun run{n, rowset, seed % 2 == 0, seed, 30, true};
      enginetest::CheckScrolling(engine_, s, run, BenchName, rowset);
      if (HasFatalFailure()) return;
      ++seed;
    }
  }
}

TEST_F(RowsetHostTest, OnlyGoingBackBeforeTheRowsKeptOpensTheCursorAgain) {
  CFakeStatement& s = Executed(25);
  enginetest::CRowsetBuffers buffers(s, 10, true);
  SQLULEN rows = 0;
  // Taken after Executed, so the open made by Execute itself is not counted in the steps.
  const int opened = Opens();
  struct Step {
    SQLUSMALLINT type;
    SQLLEN irow;
    SQLULEN rows;
    int opens;
  };
  // The rowsets are rows 1-10, 1-10, 8-17, 16-25, 6-15 and 16-25. Only PRIOR, which needs row 6
  // after LAST, makes the host open again; the opens column is a running total, so the final NEXT
  // still shows 1.
  for (const Step& step :
       {Step{SQL_FETCH_NEXT, 0, 10, 0}, Step{SQL_FETCH_FIRST, 0, 10, 0}, Step{SQL_FETCH_RELATIVE, 7, 10, 0},
        Step{SQL_FETCH_LAST, 0, 10, 0}, Step{SQL_FETCH_PRIOR, 0, 10, 1}, Step{SQL_FETCH_NEXT, 0, 10, 1}}) {
    SCOPED_TRACE(std::to_string(step.type) + "," + std::to_string(step.irow));
    EXPECT_EQ(CallEngine([&] { return engine_.ExtendedFetch(s, step.type, step.irow, &rows, nullptr); }), SQL_SUCCESS)
        << s.Diagnostic();
    EXPECT_EQ(rows, step.rows);
    EXPECT_EQ(Opens() - opened, step.opens);
  }
  // Counted from 0, so 15 means row 16; buffer index 9 then holds row 25.
  EXPECT_EQ(s.RowsetFirstRow(), 15);
  EXPECT_EQ(buffers.Number(9), 25);
  EXPECT_EQ(std::string(buffers.Text(0)), BenchName(16));
}

}  // namespace
