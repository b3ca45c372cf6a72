// The DRDA and APPC traces of the library loaded by name, both switched on in VQ400.INI,
// against the scripted host: what a connect, a query and a disconnect write to the trace file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "drda/tests/support/LibraryFixture.h"
#include "drda/tests/support/TraceText.h"
#include "tests/support/Ebcdic037.h"

namespace drdatest {
namespace {

// Registered while static objects are set up, before any test runs. The test framework takes
// ownership of the object, and the variable exists only to make the call happen.
[[maybe_unused]] const auto* const g_traceOn = ::testing::AddGlobalTestEnvironment(new CTraceOnEnvironment);

constexpr char kCrLf[] = "\r\n";

// Lines joined with CR LF, each ended by one.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (auto l : lines) {
    s += l;
    s += kCrLf;
  }
  return s;
}

// Counts matches that do not overlap, since the search goes on behind each match. Two neighbouring
// lines that share one CR LF therefore count once when the pattern has a CR LF at both ends. The
// text looked for must not be empty, or the loop would not advance.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

// Adds to the library fixture a small query whose single row shows a fixed, a NULL and a varying
// column, together with helpers that run it and disconnect. The tests take a mark, make their
// calls and compare what the trace file gained since then.
class TraceFlowTest : public CLibraryTest {
 protected:
  // The trace file is put back first, so that a test does not depend on the state an earlier one
  // left it in.
  void SetUp() override {
    RestoreTraceFile();
    CLibraryTest::SetUp();
    // NAME CHAR(4), QTY INTEGER nullable, CITY VARCHAR(10) nullable; one row whose QTY is NULL.
    model.columns = {CColumnSpec{452, 4, 0, 0, "NAME", "Name"}, CColumnSpec{497, 4, 0, 0, "QTY", ""},
                     CColumnSpec{449, 10, 0, 0, "CITY", ""}};
    model.rows = RowSqlcaPrefix() + CharValue("ABCD", 4) + NullValue() + Present(VarcharValue("ROMA"));
  }
  // Prepares, opens and reads the query to its end.
  void Query(std::int32_t h) {
    std::int16_t section = -1, columns = -1;
    // A failed assertion here leaves only this helper, and the calling test goes on to its own
    // checks.
    ASSERT_EQ(Drda().PrepareSelect(h, "SELECT NAME, QTY, CITY FROM QIWS.T", &section, &columns), 0)
        << Drda().LastError();
    ASSERT_EQ(Drda().Select(h, section), 0) << Drda().LastError();
    char* row = nullptr;
    std::uint16_t* ends = nullptr;
    int rows = 0;
    while (Drda().Fetch(h, section, &row, &ends) == 0) ++rows;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Drda().Close(h, section, 1), 0);
  }
  // Disconnects inside the test so that the deallocation is in the trace before it is read. The
  // handle is then taken off the fixture's list because it is no longer open.
  void Disconnect(std::int32_t h) {
    EXPECT_EQ(Drda().Disconnect(h), 0);
    std::erase(handles, h);
  }
};

TEST_F(TraceFlowTest, AQueryWritesItsRequestReplyAndRowAndTheVerbsWithTheirResults) {
  // Set before the connect, so the allocation verb and the code tables are part of the text
  // compared.
  CTraceMark mark;
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0) << Drda().LastError();
  Query(h);
  Disconnect(h);
  const std::string trace = mark.Since();
  // The trace shows the handle itself as the conversation number. The lengths expected below nest:
  // PKGNAMCSN with 68 and RTNSQLDA with 5, plus 4 bytes of PRPSQLSTT's own header, make 77, and
  // the 6 bytes of the DSS header make the block 83. The reply likewise has 94 + 6 = 100.
  const std::string conversation = std::to_string(h);

  // The prepare as it went out: the command with its package name, the statement object.
  EXPECT_NE(trace.find(Lines({
                "SendDataDRDA Buffer - DRDA BLOCK ",
                "BLOCK LENGTH:       83",
                "                    <d0><51><00><01>",
                "PRPSQLSTT      200D Length: 77",
                "   PKGNAMCSN   2113 Length: 68",
                "       RDBNAME : RDB1              ",
                "       COLLID  : QIWS               PACKAGE    : QELPACKG0         ",
                "       CONS TKN: VQDRDA01           SECTION NUM: 1",
                "   RTNSQLDA    2116 Length:  5",
                "                    <f1>",
                "BLOCK LENGTH:       48",
                "                    <d0><03><00><01>",
                "SQLSTT         2414 Length: 42",
                "                    SELECT NAME, QTY, CITY FROM QIWS.T",
                "SEND_DATA           EHNAPPC",
                "    hwnd:           0x0000:0000",
            })),
            std::string::npos)
      << trace;
  // Its reply: the SQLDARD with the column descriptors.
  EXPECT_NE(trace.find(Lines({
                "ReceiveAndWaitDRDA Buffer - DRDA BLOCK ",
                "BLOCK LENGTH:       100",
                "                    <d0><03><00><01>",
                "SQLDARD        2411 Length: 94 Comm.Area OK",
                "   SQLDARD          Numero Colonne: 3",
                "   Col:  1 Prec.:   0 Scale:   0 Length:    4 Type: 452 CCsid:  37",
                "       Name:         NAME Label:                 Name",
                "   Col:  2 Prec.:   0 Scale:   0 Length:    4 Type: 497 CCsid:  37",
                "       Name:          QTY",
                "   Col:  3 Prec.:   0 Scale:   0 Length:   10 Type: 449 CCsid:  37",
                "       Name:         CITY",
            })),
            std::string::npos)
      << trace;
  // The row, column by column, the NULL of the second one included.
  EXPECT_NE(trace.find(Lines({
                "Column Number: 1 - Size: 4",
                "                    <c1><c2><c3><c4>",
                "Column Number: 2 - NULL VALUE",
                "Column Number: 3 - VAR LEN Size: 4",
                "                    <d9><d6><d4><c1>",
            })),
            std::string::npos)
      << trace;
  // The end of the rows: the SQLCA of the reply that ended the query.
  EXPECT_NE(trace.find(Lines({
                "ENDQRYRM       220B Length: 10",
                "   SRVCOD      1149 Length:  6",
            })),
            std::string::npos)
      << trace;

  // The verbs: the allocation with its arguments (the password masked) and its result, ...
  EXPECT_NE(trace.find(Lines({
                           "EXTENDED_ALLOCATE - EHNAPPC",
                           "    hwnd:           0x0000:0000",
                           "    nBufferLength:  32767",
                           "    bType:          BASIC CONV      ",
                           "    bSynchLevel:    SYNCHRONIZATION NONE      ",
                           "    lpLocationName: S1",
                           "    lpTpn:          <07><f6><c4><c2>",
                           "    lpModeName:     QPCSUPP",
                           "    bSecurity:      SECURITY PGM              ",
                           "    lpUserId:       USER1",
                           "    lpPassword:     **********",
                           "    nPipLength:     0",
                           "    lpPipData:      -EMPTY- ",
                       }) +
                       "    dwConversation: " + conversation + kCrLf +
                       "    return:         EHNAPPC_OK                    \r\n"),
            std::string::npos)
      << trace;
  // ... the turn to receive, each receive until the host turns the conversation back, ...
  EXPECT_NE(trace.find(Lines({"PREPARE_TO_RECEIVE  EHNAPPC", "    hwnd:           0x0000:0000"}) +
                       "    dwConversation: " + conversation + kCrLf +
                       "    return:         EHNAPPC_OK                    \r\n"),
            std::string::npos);
  // The 100 bytes received are the same 100 that the DRDA trace gives as the block length of the
  // prepare's reply.
  EXPECT_NE(trace.find(Lines({"    WhatReceived:   EHNAPPC_DATACOMPLETE           ", "    nReqToSendRcvd: 0",
                              "    nReceivedLength:100", "    return:         EHNAPPC_OK                    "})),
            std::string::npos);
  // The receive that hands back the turn brings no data, so its buffer is written as empty.
  EXPECT_NE(trace.find(Lines({"    Buffer:         -EMPTY- ", "    WhatReceived:   EHNAPPC_RECEIVEDSEND           "})),
            std::string::npos);
  // ... and the deallocation at the disconnect.
  EXPECT_NE(trace.find(Lines({"DEALLOCATE          EHNAPPC", "    hwnd:           0x0000:0000"}) +
                       "    dwConversation: " + conversation + kCrLf +
                       Lines({"    bType:          2", "    return:         EHNAPPC_OK                    "})),
            std::string::npos)
      << trace;
  // Every request has its DRDA block and its APPC send; the router's tables were traced once.
  EXPECT_EQ(Count(trace, "SendDataDRDA Buffer - DRDA BLOCK \r\n"), Count(trace, "SEND_DATA           EHNAPPC\r\n"));
  EXPECT_EQ(Count(trace, "\r\nEBCDICToASCII   - EHNAPPC\r\n"), 1);
  EXPECT_EQ(Count(trace, "\r\nASCIIToEBCDIC   - EHNAPPC\r\n"), 1);
  // The password is looked for as plain text and in EBCDIC, because it could reach the trace in
  // either form.
  ExpectNoSecret(trace, "SECRET", E("SECRET"));
}

// Rows cut by the ends of query blocks: each row is written once, when it is whole, and every
// reply is walked from its own first DSS (not from the part of a row kept before it).
TEST_F(TraceFlowTest, RowsAcrossQueryBlocksAreEachWrittenOnce) {
  // SetUp has put one row in the model, which would spoil the counts below.
  model.rows.clear();
  for (const char* name : {"ANNA", "BEPI", "CARL", "DINO", "ELSA"})
    model.rows = model.rows + RowSqlcaPrefix() + CharValue(name, 4) + Present(IntValue(7)) + NullValue();
  // Each row has 4 + 5 + 1 = 10 bytes of column data, so no row fits into a block of 7 and every
  // one has to be put together from several replies.
  model.blockBytes = 7;
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0) << Drda().LastError();
  // Taken after the connect, so that only the query's own blocks are counted and walked.
  CTraceMark mark;
  std::int16_t section = -1, columns = -1;
  ASSERT_EQ(Drda().PrepareSelect(h, "SELECT NAME, QTY, CITY FROM QIWS.T", &section, &columns), 0);
  ASSERT_EQ(Drda().Select(h, section), 0) << Drda().LastError();
  char* row = nullptr;
  std::uint16_t* ends = nullptr;
  int rows = 0;
  while (Drda().Fetch(h, section, &row, &ends) == 0) ++rows;
  ASSERT_EQ(rows, 5);
  const std::string trace = mark.Since();
  EXPECT_GT(Count(trace, "CNTQRY         2006 Length:"), 1);
  EXPECT_EQ(Count(trace, "Column Number: 1 - Size: 4\r\n"), 5);
  EXPECT_EQ(Count(trace, "Column Number: 2 - Size: 4\r\n                    <00><00><00><07>\r\n"), 5);
  EXPECT_EQ(Count(trace, "Column Number: 3 - NULL VALUE\r\n"), 5);
  // CARL is the third row, with cut rows before and after it. Its bytes must appear on exactly one
  // line, which also rules out a partly received row being written first.
  const Bytes carl = E("CARL");
  EXPECT_EQ(Count(trace, "\r\n                    " + ByteForms(std::string(carl.begin(), carl.end())) + "\r\n"), 1);
  // Each block length must be followed by a line that starts with the byte D0 of a DSS header. A
  // walk begun in the kept bytes of a row would show some other byte there.
  for (std::size_t p = trace.find("BLOCK LENGTH:"); p != std::string::npos; p = trace.find("BLOCK LENGTH:", p + 1)) {
    // The 2 steps over the CR LF to the start of the next line. The 24 characters compared are 20
    // blanks and the four of the byte form.
    std::size_t next = trace.find(kCrLf, p) + 2;
    EXPECT_EQ(trace.compare(next, 24, "                    <d0>"), 0) << trace.substr(p, 80);
  }
}

TEST_F(TraceFlowTest, AConnectSendsOneBlockOfFourDssesAndReceivesOne) {
  CTraceMark mark;
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0) << Drda().LastError();
  std::string trace = mark.Since();
  // Having exactly one send and one receive is what lets the text below be cut out by its first
  // match, so these two checks stop the test when they fail.
  ASSERT_EQ(Count(trace, "SendDataDRDA Buffer - DRDA BLOCK \r\n"), 1) << trace;
  ASSERT_EQ(Count(trace, "ReceiveAndWaitDRDA Buffer - DRDA BLOCK \r\n"), 1) << trace;
  std::string sent = trace.substr(trace.find("SendDataDRDA Buffer"));
  // The APPC verb is traced after the DRDA block it sends, so its heading marks the end of the
  // request. The reply's blocks stay out of the count that way.
  sent = sent.substr(0, sent.find("SEND_DATA           EHNAPPC"));
  EXPECT_EQ(Count(sent, "BLOCK LENGTH:"), 4) << sent;
  // Each search starts where the last object was found, so the four must come in this order. The
  // CR LF in front ties a name to the start of a line, which keeps indented parameters from
  // matching.
  std::size_t at = 0;
  for (const char* object : {"\r\nEXCSAT         1041 Length: ", "\r\nACCRDB         2001 Length: ",
                             "\r\nPRPSQLSTT      200D Length: ", "\r\nSQLSTT         2414 Length: "}) {
    at = sent.find(object, at);
    EXPECT_NE(at, std::string::npos) << object << " in\n" << sent;
  }
  // Names and texts of the requester, the host's answer and its SQLCA.
  EXPECT_NE(sent.find(Lines({"   TYPDEFNAM     2F Length: 13 ", "                    QTDSQL400"})), std::string::npos)
      << sent;
  EXPECT_NE(trace.find(Lines({"ACCRDBRM       2201 Length: 45", "   SRVCOD      1149 Length:  6",
                              "                    <00><00>", "   PRDID       112E Length: 12 ",
                              "                    QSQ03010"})),
            std::string::npos)
      << trace;
  ExpectNoSecret(trace, "SECRET", E("SECRET"));
}

TEST_F(TraceFlowTest, AHostErrorWritesTheReplyMessageAndTheSqlca) {
  model.prepareSqlcode = -204;
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0) << Drda().LastError();
  // Set after the connect, whose own prepare also writes to the trace.
  CTraceMark mark;
  std::int16_t section = -1, columns = -1;
  EXPECT_NE(Drda().PrepareSelect(h, "SELECT * FROM MYLIB.MYTABLE", &section, &columns), 0);
  std::string trace = mark.Since();
  // The length of 32 is the message's 4-byte header plus 6 for the severity and 22 for the
  // database name.
  EXPECT_NE(trace.find(Lines({"SQLERRRM       2213 Length: 32", "   SRVCOD      1149 Length:  6 Severity Code: 8",
                              "   RDBNAM      2110 Length: 22"})),
            std::string::npos)
      << Joined(trace);
  // The trace gives the host's tokens in the order they were sent, not the readable message the
  // caller gets from LastError. The column count of 0 is still written, although the prepare
  // failed.
  EXPECT_NE(trace.find("\r\n   SQLCODE          -204     SQLSTATE 42704     SQLERRPROC QSQPROC \r\n"
                       "   SQLRDBNAME       RDB1                SQLErrDx  0,0,0,0,0,0\r\n"
                       "   SQLERRMSG        MYTABLE MYLIB FILE\r\n"
                       "   SQLDARD          Numero Colonne: 0\r\n"),
            std::string::npos)
      << trace;
}

TEST_F(TraceFlowTest, ARollbackHasAnObjectLineWithoutAName) {
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h), 0) << Drda().LastError();
  CTraceMark mark;
  ASSERT_EQ(Drda().Rollback(h), 0) << Drda().LastError();
  // The block of 10 bytes is a 6-byte DSS header and an object of 4 bytes, which is a bare header
  // without parameters. The APPC verb must follow at once, so nothing may be written in between.
  EXPECT_NE(mark.Since().find(Lines({"BLOCK LENGTH:       10", "                    <d0><01><00><01>",
                                     "               200F Length:  4", "SEND_DATA           EHNAPPC"})),
            std::string::npos)
      << mark.Since();
}

TEST_F(TraceFlowTest, AWinAppcConversationWritesItsVerbBlocksWithThePasswordMasked) {
  // The alias has to be in the profile before the connect that refers to it.
  ASSERT_TRUE(platform::WriteProfileString(names::kAppcConfigIni, "LuAliases", "LUA1", "1"));
  CConnectArgs a;
  a.kind = 2;
  a.luAlias = "LUA1";
  a.ccsid = 500;  // tables of their own for this CCSID
  // Taken before the connect, because the code tables and the ALLOCATE block are written while
  // connecting.
  CTraceMark mark;
  std::int32_t h = -1;
  ASSERT_EQ(Connect(&h, a), 0) << Drda().LastError();
  Query(h);
  Disconnect(h);
  const std::string trace = mark.Since();
  // The tables built for the CCSID, with the code pages asked for.
  EXPECT_NE(trace.find(Lines({"", "ASCIIToEBCDIC   - WINAPPC", "    source_cp:      850", "    target_cp:      500"})),
            std::string::npos)
      << trace;
  // The second table goes the other way, so source and target code pages change places.
  EXPECT_NE(trace.find(Lines({"EBCDICTOASCII   - WINAPPC", "    source_cp:      500", "    target_cp:      850"})),
            std::string::npos);
  // The ALLOCATE block as it went to VQALIA32, and its results.
  EXPECT_NE(trace.find(Lines({
                "ALLOCATE          - WINAPPC",
                "    opcode:         ALLOCATE            ",
                "    opext:          BASIC CONV      ",
            })),
            std::string::npos)
      << trace;
  // Names stand in the verb block in fields of fixed length. QPCSUPP has one blank (20) added to
  // make eight characters, while the transaction program name is filled with EBCDIC blanks (40).
  EXPECT_NE(trace.find(Lines({
                "    conv_type:      BASIC CONV      ",
                "    sync_level:     SYNCHRONIZATION NONE      ",
                "    rtn_ctl:        AP_WHEN_SESSION_FREE          ",
                "    conv_group_id:  0",
                "    sense_data:     0",
                "    plu_alias:      S1      ---",
                "    mode_name:      ",
                "                    QPCSUPP<20>",
                "    tp_name:        <07><f6><c4><c2><40><40><40><40><40><40><40><40><40><40>",
            })),
            std::string::npos)
      << trace;
  // The user name is filled up to ten characters. The password shows as ten asterisks although it
  // has only six letters, so its length does not appear either.
  EXPECT_NE(trace.find(Lines({
                "    security:       SECURITY PGM              ",
                "    pwd:            **********",
                "    user_id:        ",
                "                    USER1<20><20><20><20><20>",
                "    pip_dlen:       0",
                "    pip_dptr:       -EMPTY- ",
                "    fqplu_name:     ",
                "    return (bool):  1",
                "    primary_rc:     AP_OK                               ",
                "    secondary_rc:   0",
            })),
            std::string::npos)
      << trace;
  // The prepare's reply has the same 100 bytes as in the test with the other provider.
  EXPECT_NE(trace.find(Lines(
                {"    what_rcvd:      AP_DATA_COMPLETE        ", "    rts_rcvd:       0", "    dlen:           100"})),
            std::string::npos);
  EXPECT_NE(trace.find(Lines({"DEALLOCATE        - WINAPPC", "    opcode:         DEALLOCATE          "})),
            std::string::npos);
  EXPECT_NE(trace.find(Lines({"    dealloc_type:   2", "    log_dlen:       0", "    log_dptr:       -EMPTY- ",
                              "    return (bool):  1", "    primary_rc:     AP_OK                               "})),
            std::string::npos)
      << trace;
  // The DRDA blocks are those of the other providers.
  EXPECT_NE(trace.find("PRPSQLSTT      200D Length: 77\r\n"), std::string::npos);
  // Checked over the whole text and not just the pwd line, so the DRDA blocks are covered too.
  ExpectNoSecret(trace, "SECRET", E("SECRET"));
}

// A trace file that is gone, or is no longer a regular file, or cannot be written: nothing is
// written, nothing is created, and the connection works as without a trace.
TEST_F(TraceFlowTest, ATraceFileThatCannotBeWrittenDoesNotBreakTheConnection) {
  const std::string path = TraceFilePath();
  struct CCase {
    const char* what;
    // A plain function pointer is enough because none of the lambdas below captures anything.
    void (*prepare)(const std::string&);
  };
  const CCase cases[] = {
      {"removed", [](const std::string& p) { std::filesystem::remove(p); }},
      {"a FIFO",
       [](const std::string& p) {
         // The regular file has to go first, since mkfifo fails on a name that exists. Nobody
         // reads this FIFO, so a plain open for writing would block, and the test would hang
         // instead of failing.
         std::filesystem::remove(p);
         ::mkfifo(p.c_str(), 0600);
       }},
      {"a directory",
       [](const std::string& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       }},
      {"a link",
       [](const std::string& p) {
         std::filesystem::remove(p);
         // The known content shows whether anything was written through the link.
         std::ofstream(p + ".target") << "keep";
         std::filesystem::create_symlink(p + ".target", p);
       }},
  };
  {
    // The library runs (and has made its trace file) before the file is taken away.
    std::int32_t h = -1;
    ASSERT_EQ(Connect(&h), 0) << Drda().LastError();
    Disconnect(h);
  }
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the case before left at the path, so that each one starts from a regular file.
    RestoreTraceFile();
    c.prepare(path);
    std::int32_t h = -1;
    ASSERT_EQ(Connect(&h), 0) << Drda().LastError();
    // The query checks its own results, and for the FIFO and the directory its success is the
    // whole test.
    Query(h);
    Disconnect(h);
    struct stat st {};
    // lstat looks at the name itself and does not follow links, so anything put at the path would
    // be noticed.
    if (std::string(c.what) == "removed") {
      EXPECT_NE(::lstat(path.c_str(), &st), 0) << "the library made a trace file";
    } else if (std::string(c.what) == "a link") {
      EXPECT_EQ(ReadWholeFile(path + ".target"), "keep");
      // The target is a second file that this case made next to the trace file, so it is removed
      // here.
      std::filesystem::remove(path + ".target");
    }
  }
  // Leaves a regular trace file behind for whatever test runs next in this process.
  RestoreTraceFile();
}

}  // namespace
}  // namespace drdatest
