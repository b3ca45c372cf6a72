// Row arrays through the driver manager against the test host: an ODBC 3 client's
// SQLFetchScroll on a static cursor and its SQLFetch with a row array, which the driver manager
// serves through the driver's SQLExtendedFetch (the driver has no SQLFetchScroll), each answer
// checked against the reference model of the scrolling rules.
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "driver/engine/tests/ScrollModel.h"
#include "testhost/store/BenchLibrary.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/DriverHostFixture.h"

namespace {

using testsupport::RunProgram;

// Must match the names that CreateBenchRows gives its rows.
std::string BenchName(std::int64_t id) { return "Customer " + std::to_string(id) + " of the benchmark"; }

// The client's line for one answer of the model: "rc|rows|statuses|id:text...".
std::string ExpectedLine(const enginetest::CScrollModel::Answer& a, int rowset) {
  std::string line =
      std::to_string(a.rc == SQL_NO_DATA_FOUND ? SQL_NO_DATA : a.rc) + "|" + std::to_string(a.rows) + "|";
  // 0 is the status of a row that was fetched and 3 that of a place without a row: one row in a
  // rowset of 4 gives "0333".
  for (int i = 0; i < rowset; ++i) line += i < a.rows ? "0" : "3";
  for (std::int64_t i = 0; i < a.rows; ++i) {
    // The model counts rows from 0 and the IDs start at 1, so a first row of 9 stands for ID 10.
    const std::int64_t id = a.first + i + 1;
    line += "|" + std::to_string(id) + ":" + BenchName(id);
  }
  return line;
}

class RowsetHostTest : public testsupport::CDriverHostFixture {
 protected:
  void SetUp() override {
    CDriverHostFixture::SetUp();
    // A fatal failure in the base class only returns from its own SetUp, so it has to be asked for
    // here before the host is used.
    if (HasFatalFailure()) return;
    std::lock_guard lock(Host().Database().Mutex());
    // 40 rows are more than any query here selects, so the size of a result depends on the
    // condition in Query alone.
    testhost::CreateBenchRows(Host().Database(), User().name, 40);
  }
  std::string Client(std::vector<std::string> commands) {
    std::vector<std::string> arguments = {ODBC3_CLIENT, "--execute", kDataSource, User().name, User().password};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    testsupport::ProgramResult r = RunProgram(arguments);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  static std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
  }
  // The IDs run from 1 without gaps, so the condition selects exactly `rows` rows, and 0 gives an
  // empty result.
  static std::string Query(int rows) {
    return "direct:SELECT ID, NAME FROM BENCH.ROWS8 WHERE ID <= " + std::to_string(rows) + " ORDER BY ID";
  }
};

TEST_F(RowsetHostTest, FetchScrollOfAnOdbc3ClientFollowsTheModel) {
  struct Op {
    std::string name;
    SQLUSMALLINT type;
    SQLLEN irow;
  };
  // The name drives the client while type and irow drive the model, so the three must agree in
  // each entry. With 13 rows and a rowset of 4, the first five steps reach rows 1-4, 5-8, 1-4 and
  // 10-13 and then pass the end.
  const std::vector<Op> ops = {
      {"next", SQL_FETCH_NEXT, 0},       {"next", SQL_FETCH_NEXT, 0},     {"prior", SQL_FETCH_PRIOR, 0},
      {"last", SQL_FETCH_LAST, 0},       {"next", SQL_FETCH_NEXT, 0},     {"prior", SQL_FETCH_PRIOR, 0},
      {"rel-7", SQL_FETCH_RELATIVE, -7}, {"abs3", SQL_FETCH_ABSOLUTE, 3}, {"rel2", SQL_FETCH_RELATIVE, 2},
      {"first", SQL_FETCH_FIRST, 0},     {"prior", SQL_FETCH_PRIOR, 0},   {"rel4", SQL_FETCH_RELATIVE, 4},
      {"abs0", SQL_FETCH_ABSOLUTE, 0},   {"next", SQL_FETCH_NEXT, 0},     {"abs30", SQL_FETCH_ABSOLUTE, 30},
      {"rel-1", SQL_FETCH_RELATIVE, -1}, {"rel0", SQL_FETCH_RELATIVE, 0}};
  std::string list;
  for (const Op& op : ops) list += (list.empty() ? "" : ",") + op.name;
  // An empty result, one that fills a single rowset exactly, and one of three full rowsets with
  // one row left over.
  for (int rows : {0, 4, 13}) {
    for (const char* how : {"c", "r"}) {
      SCOPED_TRACE(std::to_string(rows) + " rows, " + how);
      const int rowset = 4;
      const std::string out =
          Client({"static", Query(rows), "scroll:" + std::to_string(rowset) + ":" + how + ":" + list});
      // The model keeps its position from one Step to the next, so each run needs a new one,
      // stepped in the client's order.
      enginetest::CScrollModel model(rows, rowset);
      std::vector<std::string> expected;
      for (const Op& op : ops) expected.push_back(op.name + "|" + ExpectedLine(model.Step(op.type, op.irow), rowset));
      EXPECT_EQ(Lines(out, "scroll|"), expected) << out;
    }
  }
}

TEST_F(RowsetHostTest, FetchWithARowArrayReadsTheResultRowsetByRowset) {
  const std::string out = Client({Query(11), "rowset:5"});
  enginetest::CScrollModel model(11, 5);
  std::vector<std::string> expected;
  // Four fetches cover rows 1-5, rows 6-10, row 11 alone with the statuses "03333", and the end of
  // the data.
  for (int i = 0; i < 4; ++i) expected.push_back(ExpectedLine(model.Step(SQL_FETCH_NEXT, 0), 5));
  EXPECT_EQ(Lines(out, "rowset|"), expected) << out;
}

}  // namespace
