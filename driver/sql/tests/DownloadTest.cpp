// DOWNLOAD calls: recognised from the call itself, resolved through DownloadFile at every
// replay, and the statement that comes back translated and checked like the application's own.
// Also the trace library's DownloadFile and its request files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/base/ODBCException.h"
#include "driver/sql/SqlTranslator.h"
#include "driver/sql/tests/FakeTranslationContext.h"
#include "outside/dvodbe32/DownloadFile.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The fake DownloadFile answers with `answer` (or fails when `succeed` is false) and records
// every request it receives.
struct FakeDownload {
  static inline std::vector<std::string> requests;
  static inline std::string answer;
  static inline bool succeed = true;
  static inline bool fillWithoutTerminator = false;

  // The request is recorded before the outcome is chosen, so failed calls count too. The driver
  // takes a plain function pointer with no context argument, which is why the settings and the
  // record are static and SetUp must reset them for each test. fillWithoutTerminator wins over
  // succeed.
  static int Call(const char* request, char* output, int outputSize) {
    requests.emplace_back(request);
    if (fillWithoutTerminator) {
      std::memset(output, 'A', static_cast<std::size_t>(outputSize));
      return 1;
    }
    if (!succeed) {
      return 0;
    }
    // strncpy pads a shorter answer with NULs but leaves the block's last byte as the caller set
    // it.
    std::strncpy(output, answer.c_str(), static_cast<std::size_t>(outputSize) - 1);
    return 1;
  }
};

// The fixture starts each test with a DOWNLOAD call as the statement and the fake as the entry
// point, so a test changes only what it is about before it calls Translate.
class Download : public testing::Test {
 protected:
  void SetUp() override {
    FakeDownload::requests.clear();
    FakeDownload::answer = "SELECT A FROM T";
    FakeDownload::succeed = true;
    FakeDownload::fillWithoutTerminator = false;
    ctx.download = &FakeDownload::Call;
    ctx.text = "{CALL DOWNLOAD (FILE ('c:\\req'))}";
  }

  // False means a CODBCException; its diagnostics stay in ctx.errors for the test to read. Another
  // exception type passes through and fails the test.
  bool Translate() {
    try {
      TranslateStatement(ctx);
      return true;
    } catch (const CODBCException&) {
      return false;
    }
  }

  CFakeTranslationContext ctx;
};

TEST_F(Download, TheReturnedQueryReplacesTheCallOnTheTransferPath) {
  ASSERT_TRUE(Translate());
  // Translating includes the first replay, so the function has been asked once before anything is
  // executed.
  ASSERT_EQ(FakeDownload::requests.size(), 1u);
  const std::string& request = FakeDownload::requests[0];
  // The request is the call as the translator writes it out, without the braces and CALL and with
  // its own spacing. RequestFiles::Request builds the same form by hand.
  EXPECT_EQ(request, "DOWNLOAD  (  FILE  ( 'c:\\req' )  ) ");
  EXPECT_NE(request.find("DOWNLOAD  ("), std::string::npos);
  // The unqualified T is given the library SALES, the fake's default database text, with the slash
  // as separator.
  EXPECT_EQ(ctx.Output(), " SELECT A FROM SALES/T");
  // The kind is that of the returned SELECT; a call whose download fails keeps 15.
  EXPECT_EQ(ctx.kind, 1);
  EXPECT_EQ(ctx.configuredPath, access_path::kTransfer);
  EXPECT_EQ(ctx.automaticPath, access_path::kTransfer);
  EXPECT_EQ(ctx.markers, 0);
  EXPECT_TRUE(ctx.errors.empty());
}

TEST_F(Download, EveryReplayAsksAgain) {
  ASSERT_TRUE(Translate());
  ctx.Buffer().Run(ctx);
  ctx.Buffer().Run(ctx);
  // One request comes from the translation and one from each Run, which makes 3, while only the
  // two runs reach the engine.
  EXPECT_EQ(FakeDownload::requests.size(), 3u);
  EXPECT_EQ(ctx.executed, (std::vector<std::string>{" SELECT A FROM SALES/T", " SELECT A FROM SALES/T"}));
}

TEST_F(Download, AFailedDownloadIsReported) {
  FakeDownload::succeed = false;
  EXPECT_FALSE(Translate());
  ASSERT_EQ(ctx.errors.size(), 1u);
  EXPECT_EQ(ctx.errors[0].state, "S1009");
  EXPECT_EQ(ctx.errors[0].message, "[Dorvane][DV/DVODBC] Error during VXR to SQL translation");
  EXPECT_EQ(ctx.kind, 15);
  EXPECT_EQ(ctx.configuredPath, access_path::kAutomatic);
}

TEST_F(Download, WithoutTheTraceLibraryEveryDownloadFails) {
  ctx.download = nullptr;
  EXPECT_FALSE(Translate());
  ASSERT_EQ(ctx.errors.size(), 1u);
  EXPECT_EQ(ctx.errors[0].message, "[Dorvane][DV/DVODBC] Error during VXR to SQL translation");
}

TEST_F(Download, IsRefusedOnAStatementConfiguredForAnotherPath) {
  for (SQLSMALLINT path : {access_path::kDrda, access_path::kRemoteSql}) {
    // Errors pile up in the fake, so without this the second path would find two of them.
    ctx.errors.clear();
    ctx.configuredPath = path;
    EXPECT_FALSE(Translate());
    ASSERT_EQ(ctx.errors.size(), 1u);
    EXPECT_EQ(ctx.errors[0].state, "S1009");
    EXPECT_EQ(ctx.errors[0].message, "[Dorvane][DV/DVODBC] No Download calls permitted in Remote mode");
  }
  // The refusal comes before the function is called.
  EXPECT_TRUE(FakeDownload::requests.empty());
}

TEST_F(Download, TheWordsInALiteralOrAValueAreNoCall) {
  ctx.text = "SELECT A FROM T WHERE B = 'DOWNLOAD ( FILE ( x ) )' OR C = ?";
  ASSERT_TRUE(Translate());
  // The text is replayed once more on the path where a successful DOWNLOAD ends up, so the literal
  // is tried there as well.
  ctx.configuredPath = access_path::kTransfer;
  ctx.Buffer().ReplayProgram(ctx);
  EXPECT_TRUE(FakeDownload::requests.empty());
  EXPECT_EQ(ctx.kind, 1);
}

// One answer of the fake and what must follow. An empty state means the translation has to
// succeed; with kind 0 the kind is not compared.
struct ReturnedCase {
  std::string statement;
  SQLSMALLINT kind;   // the statement's kind afterwards (0: the call failed)
  std::string state;  // the diagnostic posted, if any
};

// GoogleTest finds this by argument-dependent lookup and names the failing case by its statement
// instead of dumping its bytes.
void PrintTo(const ReturnedCase& c, std::ostream* os) { *os << c.statement; }

class ReturnedStatements : public Download, public testing::WithParamInterface<ReturnedCase> {};

TEST_P(ReturnedStatements, AreCheckedLikeTheApplicationsOwn) {
  FakeDownload::answer = GetParam().statement;
  bool translated = Translate();
  EXPECT_EQ(translated, GetParam().state.empty());
  if (GetParam().kind != 0) {
    EXPECT_EQ(ctx.kind, GetParam().kind);
  }
  if (!GetParam().state.empty()) {
    ASSERT_FALSE(ctx.errors.empty());
    EXPECT_EQ(ctx.errors.back().state, GetParam().state);
  }
  // The returned text is never handed back to the trace library.
  EXPECT_EQ(FakeDownload::requests.size(), 1u);
}

// Kind and state are independent: "DELETE FROM T" translates without a diagnostic and only leaves
// kind 3 behind, whereas "SELECT A FROM" must post 37000 and its kind is not looked at. The rows
// with kind 15 show that a returned call is translated but not followed, as the request count
// stays 1.
const ReturnedCase kReturned[] = {
    {"SELECT A FROM T WHERE B = 1", 1, ""},
    {"DELETE FROM T", 3, ""},                    // refused by the engine
    {"SELECT A FROM T DELETE FROM T", 3, ""},    // so is this
    {"{CALL DOWNLOAD(FILE('other'))}", 15, ""},  // and another call
    {"{CALL SUBMIT('CALL PGM1')}", 15, ""},
    {"SELECT A FROM T WHERE B = ?", 0, "S1009"},  // no values for markers
    {"{fn CURDATE()}", 0, "S1009"},               // no statement at all
    {"SELECT A FROM", 0, "37000"},
    {"", 0, "37000"},
};

INSTANTIATE_TEST_SUITE_P(Download, ReturnedStatements, testing::ValuesIn(kReturned));

TEST_F(Download, AnUnterminatedAnswerIsCutAtTheBlocksEnd) {
  // The fake overwrites the whole block, its last byte included, so nothing in the answer itself
  // ends the text.
  FakeDownload::fillWithoutTerminator = true;
  EXPECT_FALSE(Translate());  // 4095 letters: a name too long for the host
  ASSERT_FALSE(ctx.errors.empty());
  EXPECT_EQ(ctx.errors.back().state, "37000");
}

// ---- The trace library's DownloadFile ----

class RequestFiles : public testing::Test {
 protected:
  // Binary mode keeps "\r\n" and NUL bytes as given. The temporary stream closes at the end of its
  // statement, so the file is complete before its path is returned.
  std::string Write(const std::string& name, const std::string& content) {
    std::filesystem::path path = testsupport::TestDirectory() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  // Quotes in the name are doubled as in an SQL literal: it's.req becomes 'it''s.req'.
  static std::string Request(const std::string& file) {
    std::string quoted;
    for (char c : file) {
      quoted += c;
      if (c == '\'') {
        quoted += '\'';
      }
    }
    return "DOWNLOAD  (  FILE  ( '" + quoted + "' )  ) ";
  }

  // DownloadFile's answer, or "<failed>".
  static std::string Download(const std::string& request, int size = 4096) {
    // The 'z' filling shows whether a failed call really emptied the output: the check below wants
    // a NUL in the first byte whenever the result is 0.
    std::vector<char> output(static_cast<std::size_t>(size), 'z');
    int result = DownloadFile(request.c_str(), output.data(), size);
    EXPECT_EQ(output[0] == '\0', result == 0 || std::strlen(output.data()) == 0);
    return result != 0 ? std::string(output.data()) : "<failed>";
  }
};

TEST_F(RequestFiles, HoldOneStatementWithCommentLines) {
  std::string file = Write("orders.req",
                           "# orders of the day\n"
                           "SELECT ORDNO, CUSTNO\r\n"
                           "  FROM ORDERS\n"
                           "   # not part of it\n"
                           "WHERE\tSTATUS = 'O'\n\n");
  // Comment lines vanish together with their line ends, and other control characters become one
  // space each. The four spaces before FROM are "\r", "\n" and the two of the indentation; the
  // line breaks at the end are dropped.
  EXPECT_EQ(Download(Request(file)), "SELECT ORDNO, CUSTNO    FROM ORDERS WHERE STATUS = 'O'");
}

TEST_F(RequestFiles, NamesWithQuotesAndLowerCaseFileWordsAreRead) {
  std::string file = Write("it's.req", "SELECT A FROM T");
  EXPECT_EQ(Download(Request(file)), "SELECT A FROM T");
  // The path goes in without doubling, so the test directory's own path must hold no quote.
  std::string lower = "download ( file('" + Write("lower.req", "SELECT B FROM U") + "'))";
  EXPECT_EQ(Download(lower), "SELECT B FROM U");
}

TEST_F(RequestFiles, AreRefusedWhenTheyCannotServe) {
  const std::string ok = Write("ok.req", "SELECT A FROM T");
  EXPECT_EQ(Download("DOWNLOAD ( )"), "<failed>");
  // FILE has to be a word of its own, not the end of PROFILE.
  EXPECT_EQ(Download("PROFILE ( '" + ok + "' )"), "<failed>");
  EXPECT_EQ(Download("FILE ( '" + ok), "<failed>");
  EXPECT_EQ(Download(Request("")), "<failed>");
  EXPECT_EQ(Download(Request(ok + ".missing")), "<failed>");
  EXPECT_EQ(Download(Request(testsupport::TestDirectory().string())), "<failed>");
  // A device that never reaches an end of file must be refused, not read through.
  EXPECT_EQ(Download(Request("/dev/zero")), "<failed>");
  EXPECT_EQ(Download(Request(Write("empty.req", "# nothing\n  \n"))), "<failed>");
  // The explicit length of 8 keeps the NUL and the A after it, which a plain literal would lose.
  EXPECT_EQ(Download(Request(Write("nul.req", std::string("SELECT\0A", 8)))), "<failed>");
  EXPECT_EQ(Download(Request(Write("big.req", std::string(64 * 1024 + 1, 'A')))), "<failed>");
  EXPECT_EQ(Download(Request(Write("long.req", "SELECT " + std::string(5000, 'A')))), "<failed>");
  // The statement has 15 characters, so 16 bytes just hold it with its NUL. With 15 the call fails
  // rather than return a shortened statement.
  EXPECT_EQ(Download(Request(ok), 16), "SELECT A FROM T");
  EXPECT_EQ(Download(Request(ok), 15), "<failed>");
  EXPECT_EQ(DownloadFile(nullptr, nullptr, 0), 0);
  char output[8] = "xxxxxxx";
  EXPECT_EQ(DownloadFile(nullptr, output, sizeof output), 0);
  EXPECT_EQ(output[0], '\0');
}

// Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
// blocking open would hang this test instead of failing it.
TEST_F(RequestFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
  std::filesystem::path fifo = testsupport::TestDirectory() / "request.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Download(Request(fifo.string())), "<failed>");
}

TEST_F(RequestFiles, TheDriversDefaultDownloadIsTheTraceLibrarysFunction) {
  CFakeTranslationContext ctx;
  // This takes the base class's weak lookup instead of the fake's pointer, so the call runs from
  // the translator through the linked library to a real file.
  ctx.useDefaultDownload = true;
  std::string file = Write("query.req", "SELECT NAME FROM CUSTOMER\n");
  ctx.text = "{CALL DOWNLOAD(FILE('" + file + "'))}";
  ASSERT_NO_THROW(TranslateStatement(ctx));
  EXPECT_EQ(ctx.Output(), " SELECT NAME FROM SALES/CUSTOMER");
  EXPECT_EQ(ctx.kind, 1);
}

}  // namespace
