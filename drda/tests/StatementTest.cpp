// Statements and cursors through the library loaded by name.
#include <gtest/gtest.h>

#include <cstring>

#include "drda/tests/support/LibraryFixture.h"
#include "tests/support/Ebcdic037.h"

namespace drdatest {
namespace {

// Each test drives the library's entry points against a scripted host. SetUp fills the host's
// model with three columns and leaves an open conversation in h_, so a test only adds rows, sets
// error codes in the model or replaces host.script before its calls. Row builds what the host
// sends and FetchAll turns what the library hands out back into text, so the two together check
// the whole path of a row. The usual order is prepare, select, fetch until a nonzero code, then
// close.
class StatementTest : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    // NAME CHAR(10), CITY VARCHAR(20) nullable, BALANCE INTEGER nullable.
    model.columns = {CColumnSpec{452, 10, 0, 0, "NAME", "Customer name"}, CColumnSpec{449, 20, 0, 0, "CITY", ""},
                     CColumnSpec{497, 4, 0, 0, "BALANCE", ""}};
    ASSERT_EQ(Connect(&h_), 0);
  }
  // Builds one host row in the column order of SetUp. NAME has no indicator because its type is
  // not nullable. The two nullable columns get an indicator each, and a null pointer or an empty
  // optional becomes an indicator with no value behind it.
  static Bytes Row(const std::string& name, const char* city, std::optional<std::int32_t> balance) {
    Bytes r = RowSqlcaPrefix() + CharValue(name, 10);
    r = r + (city ? Present(VarcharValue(city)) : NullValue());
    r = r + (balance ? Present(IntValue(*balance)) : NullValue());
    return r;
  }
  // Fetches until a nonzero code, which goes back through last so that the caller can tell the end
  // of data (511) from an error. The entry ends[k] is the offset just past column k, counted from
  // 1. For NAME1 with ROMA, ends[1] is 10 and ends[2] is 17, so the city has 17 - 10 - 3 = 4
  // characters.
  std::vector<std::string> FetchAll(std::int16_t section, std::uint16_t* last) {
    std::vector<std::string> rows;
    for (;;) {
      char* row = nullptr;
      std::uint16_t* ends = nullptr;
      *last = Drda().Fetch(h_, section, &row, &ends);
      if (*last != 0) return rows;
      std::string text(ends[3], '\0');
      Drda().EbcdicToAnsi(h_, text.data(), row, ends[1]);
      // Column 2: indicator, then length and text when present.
      if (row[ends[1]] == '\xFF') {
        // The buffer was sized for the whole row but only the first ends[1] bytes were translated,
        // so the rest is cut off before the city is added.
        text.resize(ends[1]);
        text += "|NULL";
      } else {
        // The 3 is one indicator byte plus two length bytes, and the text begins right after them.
        std::string city(static_cast<std::size_t>(ends[2] - ends[1] - 3), '\0');
        Drda().EbcdicToAnsi(h_, city.data(), row + ends[1] + 3, static_cast<std::uint16_t>(city.size()));
        text.resize(ends[1]);
        text += "|" + city;
      }
      rows.push_back(text);
    }
  }
  std::int32_t h_ = -1;
};

TEST_F(StatementTest, PrepareDescribeOpenFetchAcrossBlocksAndClose) {
  // Every third row from row 0 on has a NULL city, so rows 0 and 39 end in NULL and row 1 in ROMA.
  // The mix gives rows of two lengths.
  for (int i = 0; i < 40; ++i) model.rows = model.rows + Row("NAME" + std::to_string(i), i % 3 ? "ROMA" : nullptr, i);
  // Blocks that end inside rows: every row of 19 to 26 bytes is cut somewhere.
  model.blockBytes = 23;
  std::int16_t section = -1, columns = -1;
  ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT NAME, CITY, BALANCE FROM QIWS.CUST", &section, &columns), 0)
      << Drda().LastError();
  EXPECT_EQ(section, 1);
  EXPECT_EQ(columns, 3);
  ColumnDescription d{};
  // Column numbers start at 1. With three columns both 0 and 4 are refused with 4130, which is
  // checked below on either side of the range.
  ASSERT_EQ(Drda().DescribeColumn(h_, section, 2, &d), 0);
  EXPECT_STREQ(d.name, "CITY");
  EXPECT_EQ(d.sqlType, 449);
  EXPECT_EQ(d.nullable, 1);
  EXPECT_EQ(d.varying, 1);
  ASSERT_EQ(Drda().DescribeColumn(h_, section, 1, &d), 0);
  EXPECT_STREQ(d.label, "Customer name");
  EXPECT_EQ(d.length, 10);
  EXPECT_EQ(Drda().DescribeColumn(h_, section, 4, &d), 4130);
  EXPECT_EQ(Drda().DescribeColumn(h_, section, 0, &d), 4130);

  ASSERT_EQ(Drda().Select(h_, section), 0) << Drda().LastError();
  std::uint16_t last = 0;
  auto rows = FetchAll(section, &last);
  EXPECT_EQ(last, 511);
  // The end of the data is a return code only, and no error text is left behind for it.
  EXPECT_EQ(Drda().LastError(), "");
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(rows[0], "NAME0     |NULL");
  EXPECT_EQ(rows[1], "NAME1     |ROMA");
  EXPECT_EQ(rows[39], "NAME39    |NULL");
  // The 14 rows with a NULL city carry 16 bytes of column data and the other 26 carry 22, together
  // 796. At 23 bytes a block that takes at least 35 blocks, so more than 30 continue requests must
  // follow the open.
  EXPECT_GT(CountRequests(0x2006), 30);  // many query blocks
  // The host ended the query: no CLSQRY.
  EXPECT_EQ(Drda().Close(h_, section, 0), 0);
  EXPECT_EQ(CountRequests(0x2005), 0);
  // Closed without release: the section opens again.
  ASSERT_EQ(Drda().Select(h_, section), 0);
  rows = FetchAll(section, &last);
  EXPECT_EQ(rows.size(), 40u);
  // The last argument 1 gives the section up. After that a select on it fails with 510, whereas a
  // section that was never prepared gives 270.
  EXPECT_EQ(Drda().Close(h_, section, 1), 0);
  EXPECT_EQ(Drda().Select(h_, section), 510);
  EXPECT_EQ(Drda().LastError(), "Cursor closed error");
}

TEST_F(StatementTest, EndOfDataRowAndEmptyFirstBlock) {
  for (int i = 0; i < 5; ++i) model.rows = model.rows + Row("N" + std::to_string(i), "X", i);
  struct Case {
    bool plus100Row;
    bool emptyFirst;
  };
  // The cases cover an end of data told by a row's own SQLCA, an open reply that brings no rows,
  // and both at once. The caller must see the same five rows and the same 511 each time.
  for (Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    model.endWithRowSqlca = c.plus100Row;
    model.emptyFirstBlock = c.emptyFirst;
    std::int16_t section = 0;
    ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT * FROM T", &section, nullptr), 0);
    // The host keeps the requests of all cases, so only the difference counts. It is taken right
    // after Select, before FetchAll can send continue requests of its own.
    int before = CountRequests(0x2006);
    ASSERT_EQ(Drda().Select(h_, section), 0) << Drda().LastError();
    // An open reply without rows is followed by a CNTQRY before the open returns.
    EXPECT_EQ(CountRequests(0x2006) - before, c.emptyFirst ? 1 : 0);
    std::uint16_t last = 0;
    EXPECT_EQ(FetchAll(section, &last).size(), 5u);
    EXPECT_EQ(last, 511);
    // Releasing the section lets the next case prepare again from the same state.
    EXPECT_EQ(Drda().Close(h_, section, 1), 0);
  }
}

TEST_F(StatementTest, EmptyResultEndsAtOnce) {
  std::int16_t section = 0;
  ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT * FROM T", &section, nullptr), 0);
  ASSERT_EQ(Drda().Select(h_, section), 0);
  char* row = nullptr;
  // The model has no rows here. The end of the data is a lasting state: a second fetch gives 511
  // again, not an error. The array of column ends may be left out with a null pointer.
  EXPECT_EQ(Drda().Fetch(h_, section, &row, nullptr), 511);
  EXPECT_EQ(Drda().Fetch(h_, section, &row, nullptr), 511);
  EXPECT_EQ(Drda().Close(h_, section, 1), 0);
}

TEST_F(StatementTest, SectionsAreTakenLowestFirstAndChecked) {
  std::int16_t s1 = 0, s2 = 0, s3 = 0;
  ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT 1", &s1, nullptr), 0);
  ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT 2", &s2, nullptr), 0);
  // Section 1 is released while 2 stays in use, so the next prepare must fill the gap and not take
  // 3.
  EXPECT_EQ(Drda().Close(h_, s1, 1), 0);
  ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT 3", &s3, nullptr), 0);
  EXPECT_EQ(s3, 1);
  EXPECT_EQ(Drda().Select(h_, 0), 270);
  EXPECT_EQ(Drda().LastError(), "Invalid cursor number");
  // Section 9 is one of the package's ten but holds no statement, so it is refused like the number
  // 0.
  EXPECT_EQ(Drda().Select(h_, 9), 270);
  // An unknown conversation gives 4106 and leaves an empty text, although the call before it had
  // set one. Closing on an unknown conversation counts as success.
  EXPECT_EQ(Drda().Select(h_ + 1000, 1), 4106);
  EXPECT_EQ(Drda().LastError(), "");
  EXPECT_EQ(Drda().Close(h_ + 1000, 1, 1), 0);
  // The package has ten sections: the eleventh is refused with a text.
  std::vector<std::int16_t> more;
  // Sections 1 and 2 are in use at this point, so eight more prepares fill all ten.
  for (int i = 0; i < 8; ++i) {
    std::int16_t s = 0;
    ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT 4", &s, nullptr), 0);
  }
  // Starts at 5 so that the check below proves the failed prepare sets the section to 0.
  std::int16_t s = 5;
  EXPECT_EQ(Drda().PrepareSelect(h_, "SELECT 5", &s, nullptr), 262);
  EXPECT_EQ(s, 0);
  EXPECT_NE(Drda().LastError().find("no free cursor section"), std::string::npos);
}

TEST_F(StatementTest, PrepareFailureReleasesItsSectionAndExplains) {
  model.prepareSqlcode = -204;
  // Values no prepare here would give, so that the 0 expected in section must have been written by
  // the call.
  std::int16_t section = 7, columns = 9;
  EXPECT_EQ(Drda().PrepareSelect(h_, "SELECT * FROM MYLIB.MYTABLE", &section, &columns), 262);
  EXPECT_EQ(section, 0);
  // The text has three parts separated by CR LF: the message with the host's tokens filled in, the
  // SQLCODE with its SQLSTATE, and the library's own line with the return code.
  EXPECT_EQ(Drda().LastError(),
            " MYLIB  in  MYTABLE  type * FILE  not found.\r\n SQLCODE=-204 SQLSTATE=42704\r\n(262) DRDA SQL Prepare "
            "Error");
  model.prepareSqlcode = 0;
  ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT 1", &section, &columns), 0);
  // Getting section 1 again proves that the failed prepare did not keep it.
  EXPECT_EQ(section, 1);
}

TEST_F(StatementTest, ParametersTravelInThePreparedSectionAndTextIsTranslatedInPlace) {
  std::int16_t section = 0;
  ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT * FROM T WHERE NAME = ? AND ID = ?", &section, nullptr), 0);
  // This must be a writable array: the library translates the text to EBCDIC in the caller's own
  // buffer, and AB is C1 C2 after the call.
  char name[] = "AB";
  std::int32_t id = 258;
  ParameterEntry p[2] = {{1, 2, 0, 0, 0, 0, name}, {4, 4, 0, 0, 0, 0, reinterpret_cast<char*>(&id)}};
  ASSERT_EQ(Drda().SelectWithParams(h_, section, p, 2), 0) << Drda().LastError();
  EXPECT_EQ(static_cast<std::uint8_t>(name[0]), 0xC1);
  EXPECT_EQ(static_cast<std::uint8_t>(name[1]), 0xC2);
  // The open is the last request, or the one before it when the library has already asked for more
  // rows. Connect and prepare came earlier, so there are at least two requests to look at.
  const CRequest& open = host.requests.back().Has(0x200C) ? host.requests.back() : host.requests[host.requests.size() - 2];
  Bytes sqldta = open.Find(0x2412);
  // The lengths 2 and 4 of the two parameters appear in the description, and the values follow it.
  // The integer 258 is X'0102' and travels with its high byte first as 00 00 01 02, whatever the
  // byte order of the machine running the test.
  Bytes expected = Dss(0x03, 1,
                       Ddm(0x2412, Ddm(0x0010, Bytes{0x09, 0x76, 0xD0, 0x31, 0x00, 0x02, 0x03, 0x00, 0x04} +
                                                   Bytes{0x06, 0x71, 0xE4, 0xD0, 0x00, 0x01}) +
                                       Ddm(0x147A, Bytes{0x00, 0x00, 0xC1, 0xC2, 0x00, 0x00, 0x00, 0x01, 0x02})));
  EXPECT_EQ(Hex(sqldta), Hex(expected));
}

TEST_F(StatementTest, ExecuteImmediateExecuteCommitAndRollback) {
  // A start value of -7 shows that the count is written by the call. The 3 comes from the model's
  // answer.
  std::int32_t rows = -7;
  ASSERT_EQ(Drda().ExecDirect(h_, "DELETE FROM T", 1, &rows), 0);
  EXPECT_EQ(rows, 3);
  std::int16_t section = 0;
  ASSERT_EQ(Drda().PrepareExecute(h_, "UPDATE T SET A = 1", &section), 0);
  // SQLCODE 100 means that no row was found, which counts as a success. The negative code below
  // gives 265 and sets the row count to 0.
  model.executeSqlcode = 100;
  EXPECT_EQ(Drda().Execute(h_, section, 0, &rows), 0);
  model.executeSqlcode = -204;
  EXPECT_EQ(Drda().Execute(h_, section, 0, &rows), 265);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(Drda().Commit(h_), 0);
  EXPECT_EQ(Drda().Rollback(h_), 0);
  EXPECT_TRUE(host.requests.back().Has(0x200F));
  // A commit the host refuses is no success.
  host.script = [](const CRequest&) { return Chain({{1, SqlCard(-7007, "55019", "")}}); };
  EXPECT_EQ(Drda().Commit(h_), 4124);
  EXPECT_NE(Drda().LastError().find("SQLCODE=-7007"), std::string::npos);
}

// After a partner's program error the error reply is read, so that the failure is explained and
// the next request gets its own reply.
TEST_F(StatementTest, ProgramErrorReplyIsReadAndTheConversationStaysInStep) {
  // Only the prepare (X'200D') gets the error reply, and all other requests are still answered by
  // the model. The reply carries an error message and an SQLCA whose tokens must show up in the
  // text.
  host.script = [this](const CRequest& r) {
    if (!r.Has(0x200D)) return model.Answer(r);
    CReply reply = Chain({{1, ReplyMessage(0x2213, 8)}, {1, SqlCard(-551, "42501", "T LIB FILE")}});
    reply.programError = true;
    return reply;
  };
  std::int16_t section = 0;
  EXPECT_EQ(Drda().PrepareSelect(h_, "SELECT * FROM LIB.T", &section, nullptr), 262);
  EXPECT_NE(Drda().LastError().find("Not authorized to object  T  in  LIB  type * FILE ."), std::string::npos)
      << Drda().LastError();
  // With the model answering again, the next statement must get the model's count of 3. Had the
  // error reply been left unread, this request would have received it instead.
  host.script = [this](const CRequest& r) { return model.Answer(r); };
  std::int32_t rows = 0;
  EXPECT_EQ(Drda().ExecDirect(h_, "SET A", 0, &rows), 0) << Drda().LastError();
  EXPECT_EQ(rows, 3);
}

// Replies that do not answer as the exchange requires end in a failure with a text.
TEST_F(StatementTest, RepliesThatCannotBeTakenAsAnAnswerFail) {
  struct Case {
    const char* what;
    CReply reply;
    std::uint16_t rc;
    const char* text;
  };
  // The third SQLCA has its extension marked as absent, so there are no tokens and the text has to
  // rest on the SQLCODE. The fourth reply announces three columns but ends after two bytes of the
  // first one.
  std::vector<Case> cases = {
      {"unknown object only", Chain({{1, Ddm(0x1C01, Bytes{1, 2, 3})}}), 262, "DRDA reply not recognised"},
      {"error message without SQLCA", Chain({{1, ReplyMessage(0x124C, 8)}}), 262,
       "DRDA reply message SYNTAXRM (X'124C') with severity 8"},
      {"SQLCA without extension", Chain({{1, Ddm(0x2411, Bytes{0x00} + U32(static_cast<std::uint32_t>(-104)) +
                                                             E("42601") + EPadded("QSQ", 8) + Bytes{0xFF} + U16(0))}}),
       262, "SQLCODE=-104"},
      {"truncated SQLDARD", Chain({{1, Ddm(0x2411, Bytes{0xFF} + U16(3) + U16(5))}}), 262, "DRDA reply not valid"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.script = [&](const CRequest&) { return c.reply; };
    // Each failed prepare must put 0 in section, and the cases can follow one another because
    // nothing stays taken.
    std::int16_t section = 0, columns = -1;
    EXPECT_EQ(Drda().PrepareSelect(h_, "SELECT 1", &section, &columns), c.rc);
    EXPECT_NE(Drda().LastError().find(c.text), std::string::npos) << Drda().LastError();
    EXPECT_EQ(section, 0);
  }
}

TEST_F(StatementTest, QueriesEndedByErrorsOrStalledFail) {
  for (int i = 0; i < 4; ++i) model.rows = model.rows + Row("N" + std::to_string(i), "X", i);
  // Four rows hold at least 76 bytes of column data, so a block of 40 cannot bring them all. Fetch
  // is forced to send a continue request, which is where each case puts its bad reply.
  model.blockBytes = 40;
  std::int16_t section = 0;
  ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT * FROM T", &section, nullptr), 0);
  struct Case {
    const char* what;
    CReply reply;
    const char* text;
  };
  // All four failures give the same code 268 and differ only in the text. The dropped link must
  // stay last because no later case could use the conversation.
  std::vector<Case> cases = {
      {"ended with an error", Chain({{1, EndqryRm(8)}, {1, SqlCard(-913, "57033", "CUST QIWS FILE")}}),
       "Row or object  CUST  in  QIWS  type * FILE  in use."},
      {"neither rows nor end", Chain({{1, SqlCard(0, "00000")}}), "query continued without rows"},
      {"error message alone", Chain({{1, ReplyMessage(0x220D, 8)}}), "ABNUOWRM"},
      {"link dropped", [] { CReply r; r.dropLink = true; return r; }(), "(267) DRDA Fetch Error"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The open has to succeed in every case, so the model answers it. The script set after it
    // spoils only the continue request (X'2006').
    host.script = [this](const CRequest& r) { return model.Answer(r); };
    ASSERT_EQ(Drda().Select(h_, section), 0);
    host.script = [&](const CRequest& r) { return r.Has(0x2006) ? c.reply : model.Answer(r); };
    char* row = nullptr;
    int got = 0;
    std::uint16_t rc;
    while ((rc = Drda().Fetch(h_, section, &row, nullptr)) == 0) ++got;
    EXPECT_EQ(rc, 268);
    EXPECT_GE(got, 1);  // the rows of the first block still came
    EXPECT_NE(Drda().LastError().find(c.text), std::string::npos) << Drda().LastError();
    // Closed without release, so the next case can open the same prepared section again.
    Drda().Close(h_, section, 0);
    if (std::string(c.what) == "link dropped") break;  // the conversation is gone
  }
}

// Rows that take no bytes (no columns, or only non-nullable fixed columns of length 0, without a
// row SQLCA) and query blocks that bring no bytes while the query stays open would hand out the
// same row, or continue the query, for ever: they end the fetch with an error.
TEST_F(StatementTest, RowsOrBlocksWithoutBytesEndTheFetchWithAnError) {
  const Bytes someRows = Qrydta(Bytes{0x01, 0x02, 0x03});
  struct Case {
    const char* what;
    std::vector<CColumnSpec> columns;
    Bytes firstBlock;
    const char* text;
  };
  // In the first two cases the block does hold three bytes, but no column would consume them. In
  // the third the column is normal and it is the blocks that are empty.
  const Case cases[] = {
      {"no columns", {}, someRows, "a row that takes no bytes"},
      {"a CHAR(0) column", {CColumnSpec{452, 0, 0, 0, "E", ""}}, someRows, "a row that takes no bytes"},
      {"empty blocks", {CColumnSpec{452, 1, 0, 0, "C", ""}}, Qrydta({}), "query continued without rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The model describes the columns in the prepare's reply and the script below in the open's,
    // so both must use the same list.
    model.columns = c.columns;
    int continues = 0;
    host.script = [&](const CRequest& r) {
      if (r.Has(0x200C)) return Chain({{1, OpnqryRm()}, {1, Qrydsc(c.columns, false)}, {1, c.firstBlock}});
      if (!r.Has(0x2006)) return model.Answer(r);
      // A host that would go on like this; it ends the query after a while.
      if (++continues > 20) return Chain({{1, EndqryRm(4)}, {1, SqlCard(100, "02000")}});
      return Chain({{1, Qrydta({})}});
    };
    std::int16_t section = 0;
    ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT * FROM T", &section, nullptr), 0) << Drda().LastError();
    ASSERT_EQ(Drda().Select(h_, section), 0) << Drda().LastError();
    char* row = nullptr;
    // The limit of ten rows, like the host's limit of twenty continues, turns an endless loop into
    // a failed check instead of a test that never returns.
    int rows = 0;
    std::uint16_t rc;
    while ((rc = Drda().Fetch(h_, section, &row, nullptr)) == 0 && rows < 10) ++rows;
    EXPECT_EQ(rc, 268);
    EXPECT_EQ(rows, 0);
    // For the empty blocks one continue is allowed, the one an open without rows sends before it
    // returns. A second one would mean that the library keeps asking.
    EXPECT_LE(continues, 1);
    EXPECT_NE(Drda().LastError().find(c.text), std::string::npos) << Drda().LastError();
    Drda().Close(h_, section, 1);
  }
}

// Only the reply of a section's prepare describes its columns: an SQLDARD in a later reply (an
// open's) changes neither the section it answers nor the last one prepared.
TEST_F(StatementTest, OnlyThePreparesReplyDescribesTheColumns) {
  for (int i = 0; i < 3; ++i) model.rows = model.rows + Row("N" + std::to_string(i), "X", i);
  std::int16_t first = 0, second = 0, columns = 0;
  ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT NAME, CITY, BALANCE FROM T", &first, &columns), 0);
  const auto threeColumns = model.columns;
  // The second statement has two columns against three of the first, so a mix-up of the two
  // sections shows in the count as well as in the names.
  model.columns = {CColumnSpec{500, 2, 0, 0, "A", ""}, CColumnSpec{500, 2, 0, 0, "B", ""}};
  ASSERT_EQ(Drda().PrepareSelect(h_, "SELECT A, B FROM U", &second, &columns), 0);
  EXPECT_EQ(columns, 2);
  // The rows in the model are laid out for three columns, so that description must be back before
  // the first section is opened.
  model.columns = threeColumns;
  // Puts a description with the single column X in front of the normal open reply. If it were
  // taken, columns 2 and 3 of the first section would be gone.
  host.script = [this](const CRequest& r) {
    CReply reply = model.Answer(r);
    if (r.Has(0x200C)) reply.dss.insert(reply.dss.begin(), Dss(0x43, 1, SqlDard({CColumnSpec{496, 4, 0, 0, "X", ""}})));
    return reply;
  };
  ASSERT_EQ(Drda().Select(h_, first), 0) << Drda().LastError();
  ColumnDescription d{};
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(Drda().DescribeColumn(h_, first, k, &d), 0) << k;
  // The loop leaves the description of column 3 in d.
  EXPECT_STREQ(d.name, "BALANCE");
  EXPECT_EQ(Drda().DescribeColumn(h_, second, 2, &d), 0);
  EXPECT_STREQ(d.name, "B");
  EXPECT_EQ(Drda().DescribeColumn(h_, second, 3, &d), 4130);
  std::uint16_t last = 0;
  auto rows = FetchAll(first, &last);
  EXPECT_EQ(last, 511);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], "N2        |X");
}

TEST_F(StatementTest, ReceiveThatNeverCompletesEndsAfterTheTimeLimit) {
  // A conversation allocated with a short time limit.
  InstallHost(&host, {{"ReceiveTimeoutMs", "300"}});
  CConnectArgs a;
  a.userId = "USER2";
  // A conversation of its own is needed because h_ was allocated in SetUp, before the limit of 300
  // ms was set.
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h, a), 0);
  host.script = [](const CRequest&) {
    CReply r;
    r.hang = true;
    return r;
  };
  std::int16_t section = 0;
  EXPECT_EQ(Drda().PrepareSelect(h, "SELECT 1", &section, nullptr), 262);
  // No reply came, so the text has no SQLCODE part and holds only the library's own two lines.
  EXPECT_EQ(Drda().LastError(), "DRDA PrepareSql Error\r\n(262) DRDA SQL Prepare Error");
}

TEST_F(StatementTest, ErrorMsgCopiesAsMuchAsFits) {
  EXPECT_EQ(Drda().Select(h_, 0), 270);  // "Invalid cursor number": 21 characters
  char buffer[64];
  struct Case {
    std::uint16_t in;
    std::uint16_t out;
    const char* text;
  };
  // The length is the buffer size on the way in and the bytes written on the way out, the closing
  // null included. The text needs 21 + 1 = 22 bytes, so 10 leaves room for nine characters, and 21
  // loses just the last one. Reading the text does not clear it, since all cases use the one error
  // set above.
  for (Case c : {Case{64, 22, "Invalid cursor number"}, Case{10, 10, "Invalid c"}, Case{22, 22, "Invalid cursor number"},
                 Case{21, 21, "Invalid cursor numbe"}}) {
    // Filling the buffer first makes a missing closing null visible in the string comparison.
    std::memset(buffer, 'x', sizeof(buffer));
    std::uint16_t length = c.in;
    Drda().ErrorMsg(buffer, &length);
    EXPECT_EQ(length, c.out);
    EXPECT_STREQ(buffer, c.text);
  }
  // With a size of 0 there is no room even for the closing null, so the buffer must stay
  // untouched.
  std::uint16_t zero = 0;
  buffer[0] = 'x';
  Drda().ErrorMsg(buffer, &zero);
  EXPECT_EQ(buffer[0], 'x');
}

}  // namespace
}  // namespace drdatest
