// The transfer library stand-in through its in-process transport: requests, handles and
// failures, the records and lengths it hands out (each checked by the contract's reader), the
// end of a session, fault injection and the request log; and the built library's exports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "outside/vqxfer32/ScriptedTransport.h"
#include "outside/vqxfer32/TransferClient.h"
#include "outside/vqxfer32/TransferFaults.h"
#include "outside/vqxfer32/TransferRequestLog.h"
#include "outside/vqxfer32/fuzz/ContractReader.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace vqxfer;

// The blanks fill the rest of the name, and ParseFieldDescription trims them again. The name must
// fit its place in the description, as the copy stops only at its NUL.
FieldBytes Field(std::uint8_t type, std::uint16_t length, std::uint8_t flags, const char* name) {
  FieldBytes f{};
  f.fill(' ');
  f[xferlib::field::kTypeAt] = type;
  f[1] = static_cast<std::uint8_t>(length);
  // For a type with a scale this byte is the scale, here 0; otherwise it is the high byte of the
  // length, so 260 is stored as 4, 1.
  f[2] = xferlib::field::HasScale(type) ? 0 : static_cast<std::uint8_t>(length >> 8);
  for (std::size_t i = 0; name[i]; ++i) f[3 + i] = static_cast<std::uint8_t>(name[i]);
  f[xferlib::field::kFlagsAt] = flags;
  return f;
}

// Without a second argument the whole record counts as its first field. A larger value may be
// given on purpose, to see how the client treats it.
TransferRecord Record(std::string bytes, std::optional<std::uint16_t> first = {}) {
  return {{bytes.begin(), bytes.end()}, first.value_or(static_cast<std::uint16_t>(bytes.size()))};
}

// A varying field of 4 and a field of 2: offsets 0 and 6, record length 2 + 6 + 2 = 10.
ScriptedAnswer TwoFieldAnswer(std::size_t rows, std::size_t batchSize = 0) {
  ScriptedAnswer a;
  a.fields = {Field(xferlib::field::kChar, 4, 0xC0, "V"), Field(xferlib::field::kChar, 2, 0x00, "C")};
  // Each row holds the prefix X'0002', the value X'C1C2', two unused bytes, two bytes for the
  // second field and two indicators. The explicit 6 is needed because the literal contains NULs,
  // at which a plain C string would end.
  for (std::size_t i = 0; i < rows; ++i)
    a.records.push_back(Record(std::string("\x00\x02\xC1\xC2\x00\x00", 6) + "\xF0\xF0\xF0\xF0"));
  a.batchSize = batchSize;
  return a;
}

// Gives each test a client over a scripted transport, with helpers that send requests and read
// answers through the contract's reader, so that every record fetched that way is also checked.
class TransferClientTest : public ::testing::Test {
 protected:
  TransferClientTest() {
    auto t = std::make_unique<CScriptedTransport>();
    // Taken before the move: the client owns the transport from then on, and the test keeps this
    // pointer to script answers and count links.
    transport_ = t.get();
    client_ = std::make_unique<CTransferClient>(std::move(t));
    // Starts from an empty fault plan, so that a test meets only the faults it sets itself.
    client_->SetFaults({});
  }

  // The password is one recognizable word, which the log test searches for. Code page 37 and
  // buffer length 4096 are what the transport is later expected to have seen.
  std::uint16_t Request(std::uint16_t code, const char* text, std::int32_t* handle, const char* server = "SYS",
                        const char* user = "USER") {
    return client_->Request(1, "", server, user, "SECRETPW", code, text, 37, 4096, handle);
  }
  // A failed open is recorded but does not stop the test; the handle then stays -1 unless the
  // client wrote it.
  std::int32_t OpenOrFail(const char* text) {
    std::int32_t h = -1;
    EXPECT_EQ(Request(xferlib::kOpen, text, &h), 0);
    return h;
  }
  // Each call makes a new reader with a record count of its own. The position in the answer is
  // kept by the client, so a second reader on the same handle goes on where the first one stopped.
  xfercheck::CContractReader Reader(std::int32_t h) {
    return xfercheck::CContractReader(
        [this](std::int32_t hh, std::uint16_t c, char** r, std::uint16_t** l) { return client_->Fetch(hh, c, r, l); },
        h);
  }
  // The handle hardly matters here, since the last message is given for any handle; the default -1
  // belongs to no request.
  std::string Message(std::int32_t h = -1) { return Reader(h).Message(); }
  // Reads every record; the results of the fetches that did not deliver one, in order.
  std::vector<std::uint16_t> Drain(std::int32_t h, std::vector<xfercheck::Fetched>* records = nullptr,
                                   int maxTries = 1000) {
    std::vector<std::uint16_t> results;
    auto reader = Reader(h);
    // A failure that repeats at each fetch never turns into the end of the records, so the number
    // of tries must be bounded.
    for (int i = 0; i < maxTries; ++i) {
      xfercheck::Fetched f;
      std::uint16_t rc = reader.Next(f);
      if (rc == 0) {
        results.push_back(0);
        // The lengths are copied, but the bytes remain a view into the client's memory, which is
        // good only until the next call on the request. Tests should look at the lengths of
        // collected records, not at their bytes.
        if (records) records->push_back(f);
        continue;
      }
      results.push_back(rc);
      if (rc == xferlib::kNoMoreRecords) break;
    }
    return results;
  }

  // Not owned; it points into client_ and must not be used after that is gone.
  CScriptedTransport* transport_;
  std::unique_ptr<CTransferClient> client_;
};

TEST_F(TransferClientTest, TheDriversSequenceGetsItsHandlesAndAFailedRequestWritesNone) {
  transport_->Answer(" OPTIONS  TIMFMT(ISO) ", {});
  transport_->Answer("SELECT X", TwoFieldAnswer(1));
  transport_->Answer("SELECT BAD", {5, "SQL0204 - X in Y type *FILE not found.", {}, {}, 0, {}, 5, {}});
  // Nothing failed yet: there is no message.
  char* record = nullptr;
  std::uint16_t* lengths = nullptr;
  EXPECT_EQ(client_->Fetch(-1, xferlib::kFetchMessage, &record, &lengths), xferlib::kNoMoreRecords);

  // 1 (options), 4, 7, 1 (statement), as a statement of the driver sends them.
  std::int32_t h = -1;
  ASSERT_EQ(Request(xferlib::kOpen, " OPTIONS  TIMFMT(ISO) ", &h), 0);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(Drain(h), (std::vector<std::uint16_t>{xferlib::kNoMoreRecords}));
  // Kept because h is used again below, where the old handle must prove dead.
  std::int32_t optionsHandle = h;
  EXPECT_EQ(Request(xferlib::kFinish, "", &h), 0);
  EXPECT_EQ(Request(xferlib::kRelease, "", &h), 0);
  EXPECT_EQ(client_->OpenRequests(), 0u);
  // Reset so that the next check sees a handle written by the new open and not the old one left in
  // place.
  h = -1;
  ASSERT_EQ(Request(xferlib::kOpen, "SELECT X", &h), 0);
  EXPECT_NE(h, optionsHandle);
  // A finished handle is no request any more.
  EXPECT_EQ(client_->Fetch(optionsHandle, xferlib::kFetchRecord, &record, &lengths), xferlib::kInvalidHandle);
  EXPECT_NE(Message().find("WS0020"), std::string::npos);

  // A failed open leaves the handle alone; its message is there for any handle.
  std::int32_t untouched = -7;
  // The odd value -7 shows whether a failed open writes to the handle at all.
  EXPECT_EQ(Request(xferlib::kOpen, "SELECT BAD", &untouched), 5);
  EXPECT_EQ(untouched, -7);
  // The repeated reads also show that fetching a message does not use it up.
  for (std::int32_t any : {-7, -1, 0, h, 12345}) EXPECT_EQ(Message(any), "SQL0204 - X in Y type *FILE not found.");
  // Requests 4, 7 and 5 accept handles that are unknown, finished or failed.
  for (std::uint16_t code : {xferlib::kFinish, xferlib::kRelease, xferlib::kEnd})
    for (std::int32_t any : {-7, -1, optionsHandle}) EXPECT_EQ(Request(code, "", &any), 0);
  // Other codes and missing outputs fail with a message, and the handle stays.
  EXPECT_EQ(Request(9, "SELECT X", &untouched), 5);
  EXPECT_NE(Message().find("WS0022"), std::string::npos);
  EXPECT_EQ(Request(xferlib::kOpen, "SELECT X", nullptr), xferlib::kInvalidHandle);
  EXPECT_EQ(Request(xferlib::kOpen, nullptr, &untouched), 5);
  // Called on the client directly because the helper always sends code page 37.
  EXPECT_EQ(client_->Request(1, "", "SYS", "U", "P", xferlib::kOpen, "SELECT X", 9999, 0, &untouched), 5);
  EXPECT_NE(Message().find("WS0023 - CCSID 9999"), std::string::npos);
  EXPECT_EQ(untouched, -7);
  // Only "SELECT X" is still open. The failed opens left nothing behind, and the end requests
  // above named a server and a user, so they did not end it.
  EXPECT_EQ(client_->OpenRequests(), 1u);

  // The transport saw the sign-on, never keeping the password.
  auto opens = transport_->Opens();
  // An assertion that stops the test, since the lines below index the first entry, which is the
  // options request.
  ASSERT_GE(opens.size(), 2u);
  EXPECT_EQ(opens[0].who.server, "SYS");
  EXPECT_EQ(opens[0].who.user, "USER");
  EXPECT_EQ(opens[0].who.password, "");
  EXPECT_TRUE(opens[0].passwordGiven);
  EXPECT_EQ(opens[0].codePage, 37);
  EXPECT_EQ(opens[0].bufferLength, 4096);
}

TEST_F(TransferClientTest, SignOnFailuresAnswerTheirResultWithAMessage) {
  struct Case {
    std::uint16_t result;
    const char* message;
  } cases[] = {{2, "WS0002 - LU alias X not found."},
               {3, "WS0003 - System S is not known."},
               {4, "WS0005 - User ID U or its password is not valid."}};
  for (const Case& c : cases) {
    // The scripted result applies whatever the request text is, until it is taken back below.
    transport_->SetSignOnResult(c.result, c.message);
    std::int32_t h = 42;
    EXPECT_EQ(Request(xferlib::kOpen, "SELECT X", &h), c.result);
    // The handle keeps its 42 after each failed sign-on.
    EXPECT_EQ(h, 42);
    EXPECT_EQ(Message(h), c.message);
  }
  transport_->SetSignOnResult(std::nullopt);
  std::int32_t h = 42;
  EXPECT_EQ(Request(xferlib::kOpen, "SELECT X", &h), 0);
}

TEST_F(TransferClientTest, RecordsAndLengthsKeepTheContract) {
  ScriptedAnswer a;
  a.fields = {Field(xferlib::field::kPacked, 4, 0x80, "AMOUNT")};
  // Empty, short, the promised memory and beyond it, the longest; a first-field length beyond
  // its record is cut to the record.
  for (std::size_t n : {0u, 1u, 100u, 4096u, 5000u, 32767u, 65535u}) a.records.push_back(Record(std::string(n, 'x')));
  a.records.push_back(Record("abc", 60000));
  a.records.push_back(Record(std::string(30, 'y'), 10));
  transport_->SetDefault(a);
  std::int32_t h = OpenOrFail("SELECT AMOUNT");
  xfercheck::Description d;
  // The descriptions are read to their end before the records, in the order the driver uses.
  EXPECT_EQ(Reader(h).ReadDescription(d), xferlib::kNoMoreRecords);
  ASSERT_EQ(d.fields.size(), 1u);
  EXPECT_EQ(d.fields[0].name, "AMOUNT");
  EXPECT_EQ(d.fields[0].length, 4);
  std::vector<xfercheck::Fetched> records;
  EXPECT_EQ(Drain(h, &records).back(), xferlib::kNoMoreRecords);
  // Seven sizes from the loop and the two records with a first-field length of their own.
  ASSERT_EQ(records.size(), 9u);
  for (std::size_t i = 0; i < 7; ++i) {
    std::uint16_t n = records[i].lengths[xferlib::kRecordLength];
    EXPECT_EQ(records[i].lengths, (std::array<std::uint16_t, 3>{n, n, n}));
  }
  // The largest length 16 bits can hold; with its NUL the record needs 65536 bytes, which a 16-bit
  // size would turn into 0.
  EXPECT_EQ(records[6].lengths[xferlib::kRecordLength], 65535);
  EXPECT_EQ(records[7].lengths, (std::array<std::uint16_t, 3>{3, 3, 3}));
  // The first-field length stays at 10, while the record and row lengths are both 30.
  EXPECT_EQ(records[8].lengths, (std::array<std::uint16_t, 3>{10, 30, 30}));
}

TEST_F(TransferClientTest, ARecordStaysValidUntilTheNextCallOnItsRequest) {
  ScriptedAnswer a;
  a.records = {Record("first of A"), Record("second of A")};
  transport_->Answer("SELECT A", a);
  a.records = {Record("first of B"), Record("second of B")};
  transport_->Answer("SELECT B", a);
  // Both requests are open at once, so their records must not share memory.
  std::int32_t ha = OpenOrFail("SELECT A"), hb = OpenOrFail("SELECT B");
  char* ra = nullptr;
  char* rb = nullptr;
  std::uint16_t *la = nullptr, *lb = nullptr;
  ASSERT_EQ(client_->Fetch(ha, xferlib::kFetchRecord, &ra, &la), 0);
  ASSERT_EQ(client_->Fetch(hb, xferlib::kFetchRecord, &rb, &lb), 0);
  // The second fetch on B may replace B's record but must leave A's pointer and lengths as they
  // were.
  ASSERT_EQ(client_->Fetch(hb, xferlib::kFetchRecord, &rb, &lb), 0);
  // The caller translates in place.
  ra[0] = 'F';
  EXPECT_STREQ(ra, "First of A");
  EXPECT_EQ(la[xferlib::kRecordLength], 10);
  EXPECT_STREQ(rb, "second of B");
}

TEST_F(TransferClientTest, BatchesComeThroughTheLinkAndAFailedOneEndsTheRequest) {
  // Five rows in batches of two arrive as 2, 2 and 1.
  transport_->Answer("SELECT FIVE", TwoFieldAnswer(5, 2));
  std::int32_t h = OpenOrFail("SELECT FIVE");
  // The open already brought the first batch; the link stays because more are to come.
  EXPECT_EQ(transport_->OpenLinks(), 1);
  std::vector<xfercheck::Fetched> records;
  EXPECT_EQ(Drain(h, &records), (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 9}));
  EXPECT_EQ(transport_->OpenLinks(), 0);  // the last batch ended the link

  // A request finished half-way ends its link.
  h = OpenOrFail("SELECT FIVE");
  EXPECT_EQ(transport_->OpenLinks(), 1);
  EXPECT_EQ(Request(xferlib::kFinish, "", &h), 0);
  EXPECT_EQ(transport_->OpenLinks(), 0);

  ScriptedAnswer failing = TwoFieldAnswer(5, 2);
  // The failure comes after the third row, thus in the middle of the second batch, and the rows
  // before it must still be delivered.
  failing.failAfter = 3;
  failing.failMessage = "SQL0802 - Data conversion or data mapping error.";
  transport_->Answer("SELECT FAILING", failing);
  h = OpenOrFail("SELECT FAILING");
  // Six tries are three rows and three failures. The failure repeats instead of becoming 9, so a
  // caller that tries again is not told that the answer was complete.
  EXPECT_EQ(Drain(h, nullptr, 6), (std::vector<std::uint16_t>{0, 0, 0, 5, 5, 5}));
  EXPECT_EQ(Message(), failing.failMessage);
  EXPECT_EQ(transport_->OpenLinks(), 0);
}

TEST_F(TransferClientTest, AnEndWithoutServerAndUserEndsEveryRequestOfTheProcess) {
  // Four rows in batches of one leave each request with batches to come, so each holds an open
  // link that the end must close.
  transport_->SetDefault(TwoFieldAnswer(4, 1));
  std::int32_t a = OpenOrFail("SELECT 1"), b = OpenOrFail("SELECT 2"), c = OpenOrFail("SELECT 3");
  EXPECT_EQ(transport_->OpenLinks(), 3);
  // An end with a server ends its own request only, whatever its text.
  EXPECT_EQ(Request(xferlib::kEnd, "SELECT 1", &a), 0);
  EXPECT_EQ(client_->OpenRequests(), 2u);
  std::int32_t none = -1;
  // The handle -1 names no request, so the remaining two can only have been ended by the rule for
  // the whole process.
  EXPECT_EQ(client_->Request(2, "", "", "", "", xferlib::kEnd, "", 0, 0, &none), 0);
  EXPECT_EQ(client_->OpenRequests(), 0u);
  EXPECT_EQ(transport_->OpenLinks(), 0);
  char* r = nullptr;
  std::uint16_t* l = nullptr;
  // The handle ended on its own and those ended together are refused alike.
  for (std::int32_t h : {a, b, c}) EXPECT_EQ(client_->Fetch(h, xferlib::kFetchRecord, &r, &l), xferlib::kInvalidHandle);
}

TEST_F(TransferClientTest, TranslationIsInPlaceInTheRequestsCodePage) {
  transport_->SetDefault({});
  std::int32_t h37 = -1, h280 = -1;
  // The two requests differ only in their code page, so a different translation can come only from
  // the handle.
  ASSERT_EQ(client_->Request(1, "", "S", "U", "P", xferlib::kOpen, "SELECT", 37, 0, &h37), 0);
  ASSERT_EQ(client_->Request(1, "", "S", "U", "P", xferlib::kOpen, "SELECT", 280, 0, &h280), 0);
  // '[' is X'BA' in CCSID 37 and X'90' in 280; 'A' is X'C1' in both.
  char text37[] = "\xBA\xC1";
  char text280[] = "\x90\xC1";
  // Source and destination are the same buffer. The length 2 leaves out the literal's NUL, which
  // still ends the string for the comparison.
  EXPECT_EQ(client_->EbcdicToAnsi(h37, text37, text37, 2), 0);
  EXPECT_EQ(client_->EbcdicToAnsi(h280, text280, text280, 2), 0);
  EXPECT_STREQ(text37, "[A");
  EXPECT_STREQ(text280, "[A");
  // Latin-1 letters reach ANSI (é is X'51', ß X'59' in CCSID 37).
  char latin[] = "\x51\x59";
  // Zeroed and one byte longer than the translation, so that the result ends in a NUL.
  char out[3] = {};
  client_->EbcdicToAnsi(h37, out, latin, 2);
  EXPECT_STREQ(out, "\xE9\xDF");
  // An unknown handle takes the code page of the last request.
  char last[] = "\x90";
  // The request in code page 280 was opened last, and X'90' is '[' there.
  client_->EbcdicToAnsi(999, last, last, 1);
  EXPECT_STREQ(last, "[");
  EXPECT_EQ(client_->EbcdicToAnsi(h37, nullptr, text37, 1), xferlib::kInvalidHandle);
}

TEST(TransferFaultsTest, PlansAreReadFromTheirText) {
  // Blanks around the parts are dropped. In the first part 5 is the result, 2 the count, the text
  // after @ the prefix and the text after # the message, which may contain blanks and runs to the
  // semicolon.
  auto plan = ParseFaultPlan(" request=5*2@extract #WS2553 not here; fetch3=99*99 ;fetch2=7;drop=3; malformed=prefix");
  ASSERT_TRUE(plan);
  ASSERT_TRUE(plan->request);
  EXPECT_EQ(plan->request->result, 5);
  EXPECT_EQ(plan->request->count, 2u);
  // The prefix is stored in capitals, which lets the match further down ignore case as well as
  // leading blanks.
  EXPECT_EQ(plan->request->prefix, "EXTRACT");
  EXPECT_EQ(plan->request->message, "WS2553 not here");
  ASSERT_TRUE(plan->fetchRecord);
  EXPECT_EQ(plan->fetchRecord->result, 99);
  EXPECT_EQ(plan->fetchRecord->count, 99u);
  ASSERT_TRUE(plan->fetchField);
  // Without a star there is no count, which is kept apart from a count of 0.
  EXPECT_EQ(plan->fetchField->count, std::nullopt);
  EXPECT_EQ(plan->dropAfter, 3u);
  EXPECT_EQ(plan->malformed, Malformation::Prefix);
  EXPECT_TRUE(FaultMatches(*plan->request, "  Extract tables"));
  EXPECT_FALSE(FaultMatches(*plan->request, "SELECT"));
  // Covers a missing value, a value that is no number, a prefix on a fetch fault, a negative
  // count, an unknown malformation, an unknown name and a star without a count.
  for (const char* bad :
       {"request", "request=x", "fetch3=99@SELECT", "drop=-1", "malformed=odd", "other=1", "fetch3=99*"}) {
    std::string error;
    EXPECT_FALSE(ParseFaultPlan(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // An empty text is a valid plan, not an error.
  EXPECT_TRUE(ParseFaultPlan(""));
}

TEST_F(TransferClientTest, InjectedFetchFailuresCountPerRequest) {
  transport_->SetDefault(TwoFieldAnswer(2));
  // 99 failing tries and then the row, as the driver's loop of 100 sees it; then 100 failures.
  for (std::size_t failures : {99u, 100u}) {
    FaultPlan plan;
    plan.fetchRecord = ResultFault{99, failures, "", ""};
    client_->SetFaults(plan);
    std::int32_t h = OpenOrFail("SELECT");
    // With 99 failures the hundredth try brings the first row; with 100 the tries run out before
    // it.
    std::vector<std::uint16_t> results = Drain(h, nullptr, 100);
    std::vector<std::uint16_t> expected(failures, 99);
    if (failures < 100) expected.push_back(0);
    EXPECT_EQ(results, expected);
    EXPECT_NE(Message().find("WS0099 - Failure 99"), std::string::npos);
  }
  // Every request gets the faults anew; field fetches have their own.
  FaultPlan plan;
  plan.fetchField = ResultFault{6, 1, "", "WS0006 injected"};
  client_->SetFaults(plan);
  for (int i = 0; i < 2; ++i) {
    std::int32_t h = OpenOrFail("SELECT");
    xfercheck::Description d;
    // The one injected failure falls on the first description fetch and ends this reading.
    EXPECT_EQ(Reader(h).ReadDescription(d), 6);
    EXPECT_EQ(Message(), "WS0006 injected");
    EXPECT_EQ(Reader(h).ReadDescription(d), xferlib::kNoMoreRecords);
    // The full length of 10 shows that the failed try skipped no description: both fields are
    // still counted.
    EXPECT_EQ(d.recordLength, 10u);
  }
}

TEST_F(TransferClientTest, InjectedRequestFailuresDroppedLinksAndMalformedRecords) {
  transport_->SetDefault(TwoFieldAnswer(4, 1));
  FaultPlan plan;
  plan.request = ResultFault{5, 1, "EXTRACT", "WS2565 - injected"};
  client_->SetFaults(plan);
  std::int32_t h = -1;
  // Sent in small letters and with a leading blank, yet it matches the prefix EXTRACT.
  EXPECT_EQ(Request(xferlib::kOpen, " extract tables", &h), 5);
  EXPECT_EQ(Message(), "WS2565 - injected");
  EXPECT_EQ(Request(xferlib::kOpen, "EXTRACT TABLES", &h), 0);  // once only
  EXPECT_EQ(Request(xferlib::kOpen, "SELECT", &h), 0);
  std::int32_t none = -1;
  // Ends the requests opened so far, so that the link count below concerns the dropped request
  // alone.
  client_->Request(2, "", "", "", "", xferlib::kEnd, "", 0, 0, &none);

  plan = {};
  plan.dropAfter = 2;
  client_->SetFaults(plan);
  h = OpenOrFail("SELECT");
  // Two rows arrive, then the lost link answers 5 at each further try.
  EXPECT_EQ(Drain(h, nullptr, 4), (std::vector<std::uint16_t>{0, 0, 5, 5}));
  EXPECT_NE(Message().find("WS0010 - The connection to system SYS was lost."), std::string::npos);
  EXPECT_EQ(transport_->OpenLinks(), 0);
  client_->Request(2, "", "", "", "", xferlib::kEnd, "", 0, 0, &none);

  // Each malformation is refused by a reader that checks records against the contract (two
  // fields of the longest length already wrap 16 bits).
  struct Case {
    Malformation kind;
    const char* outcome;
  } cases[] = {{Malformation::None, "read"},
               {Malformation::Short, "refused: a record of 9 bytes where its description gives 10"},
               {Malformation::Prefix, "refused: a varying length beyond its field"},
               {Malformation::Wrap, "refused: the record length 65538 wraps 16 bits"},
               {Malformation::Undescribable, "refused: type code 14 is never described"},
               {Malformation::Lengths, "violation: a length is beyond the record"}};
  // One row is enough, as each case reads a single record from a new request.
  transport_->SetDefault(TwoFieldAnswer(1));
  for (const Case& c : cases) {
    plan = {};
    plan.malformed = c.kind;
    client_->SetFaults(plan);
    h = OpenOrFail("SELECT");
    std::string outcome;
    // The cases fail at different steps: Undescribable and Wrap while the descriptions are read,
    // Lengths in the check of a fetched record, Short and Prefix when the data record is cut into
    // fields. The outcome text tells a broken contract from a refused record.
    try {
      xfercheck::Description d;
      xfercheck::Fetched f;
      // The order matters: the record is fetched only once the description has ended with 9,
      // because its layout is complete only then.
      if (Reader(h).ReadDescription(d) != xferlib::kNoMoreRecords || Reader(h).Next(f) != 0) {
        outcome = "no record";
      } else {
        xfercheck::ReadDataRecord(d, f.bytes);
        outcome = "read";
      }
    } catch (const xfercheck::CRecordRefused& e) {
      outcome = std::string("refused: ") + e.what();
    } catch (const xfercheck::CContractViolation& e) {
      outcome = std::string("violation: ") + e.what();
    }
    EXPECT_EQ(outcome, c.outcome) << static_cast<int>(c.kind);
  }
}

TEST_F(TransferClientTest, TheRequestLogHasEveryRequestAndNoPassword) {
  auto path = testsupport::TestDirectory() / "requests.log";
  ::setenv(kRequestLogVariable, path.c_str(), 1);
  transport_->SetDefault({});
  // The line break and the backslash test the escaping, and the password's word inside the text
  // tests that request text is logged as it is.
  transport_->Answer("SELECT BAD\nWHERE A = 'SECRETPW\\'", {5, "SQL0204", {}, {}, 0, {}, 5, {}});
  std::int32_t h = -1;
  Request(xferlib::kOpen, " OPTIONS  DATFMT(ISO) ", &h);
  Request(xferlib::kFinish, "", &h);
  Request(xferlib::kRelease, "", &h);
  // A failed request is logged too, with its result 5.
  Request(xferlib::kOpen, "SELECT BAD\nWHERE A = 'SECRETPW\\'", &h);
  client_->Request(2, "", "", "", "SECRETPW", xferlib::kEnd, "", 0, 0, &h);
  ::unsetenv(kRequestLogVariable);
  // Sent after the variable is removed and therefore missing from the expected text, since the
  // variable is read at each request.
  Request(xferlib::kOpen, "SELECT NOT LOGGED", &h);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "1|1|SYS|USER|0| OPTIONS  DATFMT(ISO) \n"
            "4|1|SYS|USER|0|\n"
            "7|1|SYS|USER|0|\n"
            "1|1|SYS|USER|5|SELECT BAD\\nWHERE A = 'SECRETPW\\\\'\n"
            "5|2|||0|\n");
  // The password appears only where the request's own text holds it.
  std::string all = text.str();
  // The first and the last occurrence are the same one, so the word stands in the log no more than
  // once; the comparison above shows where.
  EXPECT_EQ(all.find("SECRETPW"), all.rfind("SECRETPW"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TransferLibraryExportsTest, TheLibraryExportsExactlyTheThreeEntryPoints) {
  // Lists the dynamic symbols that the library itself defines, leaving out those it imports.
  std::string command = "nm -D --defined-only " + (testsupport::DistDirectory() / "libvqxfer32.so").string();
  std::FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    std::istringstream fields(s);
    std::string address, type, name;
    // Lines without an address, a type and a name are skipped.
    if (!(fields >> address >> type >> name)) continue;
    // Capital letters mark global symbols: code, data, zeroed data and read-only data. Weak
    // symbols have other letters and are not counted.
    if (type == "T" || type == "D" || type == "B" || type == "R") names.push_back(name);
  }
  ::pclose(p);
  // Sorted so that the comparison does not depend on the order in which nm prints.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"KTF_EbcdicToAnsi", "KTF_Fetch", "KTF_Request"}));
}

}  // namespace
