// The test host's transfer service through the transfer library stand-in, over loopback: the
// driver's request sequence and its session options, the sign-on results, the fallback message
// ids and the failures that carry none, the descriptions and records of every host column type
// byte for byte, the EXTRACT layouts, batches, faults and what the host and the library log.
// Every record is checked against the contract as it is read (tests/support/TransferHostFixture.h).
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/AppcProviders.h"
#include "common/Names.h"
#include "platform/Profile.h"
#include "tests/support/Ebcdic037.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TransferHostFixture.h"

namespace {

using namespace xferhost;
using Bytes = std::vector<std::uint8_t>;
using drdatest::E;
using drdatest::EPadded;

// Each test sends request texts through the loaded library's entry points to the test host and
// compares result codes, messages, descriptions, records and the lengths fetched with them. Run
// carries a request from open to finish and gathers all of this in an Answer, while tests of
// handles and single fetches call Open, fetch and Finish themselves. Expected data is put together
// by hand with B and Desc, so a record is compared with bytes that the library did not produce.
// Formats set by an OPTIONS request stay with the server and user, so the order of requests within
// a test matters.
constexpr const char* kDriverOptions = " OPTIONS  TIMFMT(ISO)  TIMSEP('.')  DATFMT(ISO)  DATSEP('-') ";

// Expected bytes, written from the layouts and the code page.
struct B {
  Bytes b;
  // Text becomes EBCDIC and is padded with blanks to the field's full width. Each builder method
  // returns the same object, so a record is written as one chain in field order.
  B& Text(std::string_view s, std::size_t width) {
    auto e = EPadded(s, width);
    b.insert(b.end(), e.begin(), e.end());
    return *this;
  }
  B& Raw(std::initializer_list<int> bytes) {
    // The list holds int rather than bytes so that computed values such as a length shifted right
    // by 8 can be passed without a narrowing error. Only the low eight bits of each value are
    // kept.
    for (int x : bytes) b.push_back(static_cast<std::uint8_t>(x));
    return *this;
  }
  B& Fill(std::uint8_t v, std::size_t n) {
    b.insert(b.end(), n, v);
    return *this;
  }
  // A varying field: its length, its text and X'00' up to its maximum.
  B& Varying(const Bytes& text, std::size_t max) {
    // The length goes in as two bytes, high byte first: the 14 characters of "A varying text" give
    // X'000E', and 26 bytes of X'00' follow the text when max is 40. The field therefore takes max
    // + 2 bytes. The text must not be longer than max, because the unsigned subtraction for the
    // fill would wrap around.
    Raw({static_cast<int>(text.size() >> 8), static_cast<int>(text.size() & 0xFF)});
    b.insert(b.end(), text.begin(), text.end());
    return Fill(0x00, max - text.size());
  }
  // The conversion lets a finished chain initialize a Bytes or stand as an element in a list of
  // them. A comparison macro does not apply it, since the vector's comparison is a template, so a
  // chain used there is wrapped in Bytes(...).
  operator Bytes() const { return b; }
};

Bytes Desc(std::uint8_t code, std::uint16_t length, std::uint8_t scale, std::string name, std::uint8_t flags) {
  // The third byte has two uses. For a type with a scale it is the number of decimals, so packed 6
  // with scale 2 gives 04 06 02. For the other types it is the high byte of the length, so a
  // length of 1000 would give X'E8' and then X'03'.
  Bytes d{code, static_cast<std::uint8_t>(length),
          static_cast<std::uint8_t>(xferlib::field::HasScale(code) ? scale : length >> 8)};
  // The name stays in ANSI here, unlike the text in data records, which is EBCDIC. Resizing pads
  // it with blanks to 30 bytes and would cut a longer one, so a description is always 35 bytes:
  // three, the name, a blank and the flags.
  name.resize(30, ' ');
  d.insert(d.end(), name.begin(), name.end());
  d.push_back(' ');
  // In the expected descriptions X'80' goes with columns that may be null and X'40' with varying
  // ones, so the nullable VCHARCOL has X'C0' and the ID column X'00'.
  d.push_back(flags);
  return d;
}

testhost::HostColumn Column(const char* name, testhost::HostColumnType type) { return {name, type, true, "", ""}; }

bool HasFallbackId(const std::string& message) {
  // The id may stand anywhere in the message, not just at its beginning. The tests use the answer
  // in both directions: some failures must carry an id and the others must not.
  for (const char* id : xferlib::kFallbackMessageIds)
    if (message.find(id) != std::string::npos) return true;
  return false;
}

std::string ReadFile(const std::filesystem::path& p) {
  // A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
  // comparison in the test and not as an exception.
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TransferServiceTest : public CTransferHostTest {
 protected:
  // The ANSI text of field k of record r.
  std::string Value(const Answer& a, std::size_t r, std::size_t k) {
    // Both r and k count from 0, and at() throws for a column the description does not have. Use
    // this for text, date and time fields only: the bytes are translated from EBCDIC, which would
    // garble binary and packed values.
    auto fields = Fields(a, r);
    return fields.at(k).isNull ? "<null>" : Ansi(fields.at(k).bytes);
  }
  void SetOptions(const std::string& text, const RequestArgs& a = {}) {
    Answer o = Run(text, a);
    // A failed ASSERT leaves only this helper, not the test that called it. The test then goes on
    // with the session's earlier formats, and later comparisons may fail as a consequence.
    ASSERT_EQ(o.result, 0) << o.message;
    EXPECT_TRUE(o.records.empty());
  }
  void AddFile(const std::string& name, std::vector<testhost::HostColumn> columns,
               std::vector<std::vector<testhost::HostValue>> rows = {}) {
    // The host runs in this process and serves requests from the same database, so the file, its
    // authority and its rows are all put in under one lock. The lock ends with the method, before
    // the test sends its first request for the file.
    std::lock_guard lock(Host().Database().Mutex());
    testhost::HostFile f;
    f.library = "QIWS";
    f.name = name;
    f.text = "Made by the test";
    f.owner = "TESTUSER";
    f.columns = std::move(columns);
    Host().Database().CreateFile(f);
    // TESTUSER owns the new file. The public entry is what gives other users read access to it.
    Host().Database().SetAuthority(
        {testhost::ObjectType::File, "QIWS", name, testhost::kPublicUser, testhost::Authority::ReadOnly()});
    for (const auto& r : rows) Host().Database().InsertRow("QIWS", name, r);
  }
};

TEST_F(TransferServiceTest, TheDriversSequenceKeepsTheOptionsInTheSessionOfServerAndUser) {
  const std::string select = "SELECT T1.DATECOL, T1.TIMECOL FROM QIWS/ALLTYPES WHERE T1.ID = 1";
  // A new session has the host's job defaults.
  Answer before = Run(select);
  ASSERT_EQ(before.result, 0) << before.message;
  // The description's length follows the session's date format: 8 for 07/04/96 now, 10 once the
  // ISO options have been set.
  EXPECT_EQ(before.description.fields[0].length, 8);
  EXPECT_EQ(Value(before, 0, 0), "07/04/96");
  EXPECT_EQ(Value(before, 0, 1), "10:30:00");

  // 1 with the options, 4, 7, then 1 with the statement: the options outlive their request.
  std::int32_t options = -1;
  // This request is driven by hand because Run would finish it before its handle could be looked
  // at. An options request opens like a query but has no records, so its first fetch reports the
  // end of the data. Once Finish has run, the same handle is refused.
  ASSERT_EQ(Open(kDriverOptions, &options), 0);
  char* record = nullptr;
  std::uint16_t* lengths = nullptr;
  EXPECT_EQ(Ktf().fetch(options, xferlib::kFetchRecord, &record, &lengths), xferlib::kNoMoreRecords);
  Finish(options);
  EXPECT_EQ(Ktf().fetch(options, xferlib::kFetchRecord, &record, &lengths), xferlib::kInvalidHandle);
  Answer after = Run(select);
  ASSERT_EQ(after.result, 0) << after.message;
  EXPECT_EQ(after.description.fields[0].length, 10);
  EXPECT_EQ(after.descriptionRecords[0], Desc(11, 10, 0, "DATECOL", 0x80));
  EXPECT_EQ(Value(after, 0, 0), "1996-07-04");
  EXPECT_EQ(Value(after, 0, 1), "10.30.00");
  // The formats are also read straight from the host, which shows that they are kept there under
  // server and user and not merely applied by the library to the values it returns.
  testhost::transfer::SessionFormats iso{testhost::transfer::DateFormat::Iso, '-', testhost::transfer::TimeFormat::Iso,
                                         '.'};
  EXPECT_EQ(Host().Transfer().Formats("TESTHOST", "TESTUSER"), iso);

  // Another user's session, on the same host, keeps its own.
  RequestArgs other = RequestArgs::As("OTHER", "OTHERPWD");
  Answer theirs = Run(select, other);
  ASSERT_EQ(theirs.result, 0) << theirs.message;
  EXPECT_EQ(Value(theirs, 0, 0), "07/04/96");

  // The host saw each request on its own conversation, with its text.
  std::vector<std::string> texts;
  // Only conversations with the TRANSFER program are counted. The expected list holds the options
  // text with its leading and trailing blanks, so it has to reach the host untrimmed.
  for (const auto& c : Host().Log().Conversations())
    if (c.program == "TRANSFER")
      for (const auto& r : c.requests) texts.push_back(c.user + ": " + r.statement);
  EXPECT_EQ(texts, (std::vector<std::string>{"TESTUSER: " + select, std::string("TESTUSER: ") + kDriverOptions,
                                             "TESTUSER: " + select, "OTHER: " + select}));
}

TEST_F(TransferServiceTest, EveryOptionFormatsDatesAndTimesItsWay) {
  struct Case {
    const char* options;
    const char* date;  // of row 1, 1996-07-04 10.30.00
    const char* time;
    // Midnight at the end of the day keeps its hour of 24 in every format here except USA, which
    // shows it as 12:00 AM.
    const char* midnight;  // row 3's 24.00.00
    // The formats with a two-digit year cannot express year 1, so the host fills the whole field
    // with plus signs: six for JUL and eight for YMD, DMY and MDY. The formats with four digits
    // show the date as it is.
    const char* year1;     // row 4's 0001-01-01
  } cases[] = {
      {kDriverOptions, "1996-07-04", "10.30.00", "24.00.00", "0001-01-01"},
      {" OPTIONS  DATFMT(EUR)  TIMFMT(USA) ", "04.07.1996", "10:30 AM", "12:00 AM", "01.01.0001"},
      {"OPTIONS DATFMT(USA) TIMFMT(HMS) TIMSEP(' ')", "07/04/1996", "10 30 00", "24 00 00", "01/01/0001"},
      {"OPTIONS DATFMT(JUL) DATSEP('-') TIMFMT(HMS) TIMSEP(',')", "96-186", "10,30,00", "24,00,00", "++++++"},
      {"OPTIONS DATFMT(YMD) DATSEP(' ') TIMFMT(JIS)", "96 07 04", "10:30:00", "24:00:00", "++++++++"},
      {"OPTIONS DATFMT(DMY) DATSEP('.') TIMFMT(EUR)", "04.07.96", "10.30.00", "24.00.00", "++++++++"},
      {"options datfmt(*mdy) datsep(',') timfmt(*iso)", "07,04,96", "10.30.00", "24.00.00", "++++++++"},
      {"OPTIONS DATFMT(JIS) TIMFMT(HMS) TIMSEP('.')", "1996-07-04", "10.30.00", "24.00.00", "0001-01-01"},
  };
  for (const Case& c : cases) {
    // Every case runs in the same session, so each one replaces formats left by the case before
    // it. The last spelling variants show that lower case and a leading asterisk in the values are
    // accepted.
    SetOptions(c.options);
    // Ordering by ID makes a record's index its row number less one, so records 2 and 3 below are
    // rows 3 and 4. The JUL value for row 1 is the day of the year: 182 days up to the end of June
    // in the leap year 1996, plus 4, is 186.
    Answer a = Run("SELECT DATECOL, TIMECOL, TSCOL FROM QIWS/ALLTYPES ORDER BY ID");
    ASSERT_EQ(a.result, 0) << a.message;
    EXPECT_EQ(a.description.fields[0].length, std::strlen(c.date)) << c.options;
    EXPECT_EQ(Value(a, 0, 0), c.date) << c.options;
    EXPECT_EQ(Value(a, 0, 1), c.time) << c.options;
    EXPECT_EQ(Value(a, 2, 1), c.midnight) << c.options;
    EXPECT_EQ(Value(a, 3, 0), c.year1) << c.options;
    // Timestamps have one form.
    EXPECT_EQ(Value(a, 0, 2), "1996-07-04-10.30.00.123456") << c.options;
  }
  // Options the host does not take are refused, and the session stays as it was.
  auto kept = Host().Transfer().Formats("TESTHOST", "TESTUSER");
  // Some of these texts begin with a valid option and go wrong afterwards. Options are taken all
  // or none, so the valid part must not reach the session either.
  for (const char* bad : {"OPTIONS DATFMT(XYZ)", "OPTIONS TIMSEP('/')", "OPTIONS COMMIT(*NONE)", "OPTIONS DATFMT(ISO",
                          "OPTIONS DATSEP(-)", "OPTIONS DATFMT(ISO) garbage", " OPTIONS  DATFMT(ISO)  TIMFMT(XX) "}) {
    Answer a = Run(bad);
    EXPECT_EQ(a.result, 5) << bad;
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // message begins and leaves the rest open.
    EXPECT_EQ(a.message.rfind("WS2001 - Option ", 0), 0u) << bad << ": " << a.message;
    EXPECT_FALSE(HasFallbackId(a.message)) << bad;
    EXPECT_EQ(Host().Transfer().Formats("TESTHOST", "TESTUSER"), kept) << bad;
  }
}

TEST_F(TransferServiceTest, SignOnFailuresAnswerTwoThreeAndFour) {
  // FARHOST is given an address outside loopback and DEADHOST a loopback port on which no answer
  // is expected, while NOHOST gets no entry. All three end in result 3, so only their messages
  // tell an unknown, a refused and an unanswering system apart.
  ASSERT_TRUE(
      platform::WriteProfileString(names::kAppcConfigIni, names::kAppcSystemsSection, "FARHOST", "192.0.2.1:446"));
  ASSERT_TRUE(
      platform::WriteProfileString(names::kAppcConfigIni, names::kAppcSystemsSection, "DEADHOST", "127.0.0.1:1"));
  struct Case {
    const char* what;
    RequestArgs args;
    std::uint16_t result;
    // Only the beginning is compared. The DEADHOST text stops after the colon because the cause
    // that follows is not part of the check. The empty texts of the successful cases are not
    // compared at all.
    const char* message;
  } cases[] = {
      {"the default LU alias", {}, 0, ""},
      {"a known LU alias", RequestArgs::WithAlias("testlu"), 0, ""},
      {"an unknown LU alias", RequestArgs::WithAlias("NOSUCHLU"), 2, "WS0002 - LU alias NOSUCHLU not found."},
      {"a system APPC.INI does not name", RequestArgs::OnServer("NOHOST"), 3, "WS0003 - System NOHOST is not known."},
      {"a system that is not on loopback", RequestArgs::OnServer("FARHOST"), 3,
       "WS0004 - System FARHOST cannot be reached: non-loopback address refused."},
      {"a system that does not answer", RequestArgs::OnServer("DEADHOST"), 3,
       "WS0004 - System DEADHOST cannot be reached: "},
      {"a wrong password", RequestArgs::As("TESTUSER", "WRONG"), 4,
       "WS0005 - User ID TESTUSER or its password is not valid."},
      {"an unknown user", RequestArgs::As("NOBODY", "X"), 4, "WS0005 - User ID NOBODY or its password is not valid."},
  };
  for (const Case& c : cases) {
    // The value is one that no open is expected to return. Finding it unchanged afterwards proves
    // that a failed open does not write to the caller's handle.
    std::int32_t handle = -5;
    std::uint16_t rc = Open("EXTRACT TABLES", &handle, c.args);
    EXPECT_EQ(rc, c.result) << c.what;
    if (rc == 0) {
      Finish(handle);
      continue;
    }
    EXPECT_EQ(handle, -5) << c.what;
    // The failed open gave out no handle, yet the message can still be fetched with the untouched
    // -5. A caller relies on this to learn why the sign-on failed.
    std::string message = xfercheck::CContractReader(Ktf().fetch, handle).Message();
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
  }
  // Configured to, the library tries an address beyond loopback.
  const std::string options(names::kAppcOptionsSection);
  ASSERT_TRUE(platform::WriteProfileString(names::kAppcConfigIni, options, appc::kOptAllowNonLoopback, "1"));
  // The address is not expected to answer, so the short timeout keeps the attempt from holding up
  // the test.
  ASSERT_TRUE(platform::WriteProfileString(names::kAppcConfigIni, options, appc::kOptConnectTimeoutMs, "50"));
  std::int32_t handle = -5;
  EXPECT_EQ(Open("EXTRACT TABLES", &handle, RequestArgs::OnServer("FARHOST")), 3);
  std::string message = xfercheck::CContractReader(Ktf().fetch, handle).Message();
  EXPECT_EQ(message.rfind("WS0004 - System FARHOST cannot be reached: ", 0), 0u) << message;
  // The result is still 3, so the missing words are what shows that a connection was tried and not
  // refused beforehand.
  EXPECT_EQ(message.find("non-loopback"), std::string::npos) << message;
  for (const char* key : {appc::kOptAllowNonLoopback, appc::kOptConnectTimeoutMs})
    platform::WriteProfileString(names::kAppcConfigIni, options, key, std::nullopt);
}

TEST_F(TransferServiceTest, WhatTheTransferFunctionWillNotRunCarriesAFallbackIdAndNothingElseDoes) {
  // The record is 32000 + 1000 bytes of data and one null indicator for each of the two fields,
  // which makes the 33002 bytes named in the message expected below.
  AddFile("WIDE",
          {Column("A", testhost::HostColumnType::Char(32000)), Column("B", testhost::HostColumnType::Char(1000))});
  struct Case {
    const char* text;
    const char* message;  // its beginning
    // True means that the message must carry one of the fallback ids and false that it must carry
    // none. An id on a misspelled name or a syntax error would send the caller to another path
    // only to fail there too, so the false cases matter as much as the true ones.
    bool fallback;
  } cases[] = {
      {"SELECT * FROM QIWS/ALLTYPES", "WS2553 - Field FLOATCOL of type FLOAT cannot be transferred.", true},
      {"SELECT T1.REALCOL FROM QIWS/ALLTYPES", "WS2553 - Field REALCOL of type REAL cannot be transferred.", true},
      {"SELECT AVG(FLOATCOL) FROM QIWS/ALLTYPES", "WS2553 - Field ", true},
      {"SELECT * FROM QIWS/QCUSTCDT WHERE CUSNUM = ?", "WS2565 - Parameter markers", true},
      {"SELECT CUSNUM + ? FROM QIWS/QCUSTCDT", "WS2565 - Parameter markers", true},
      {"SELECT NULL FROM QIWS/QCUSTCDT", "WS2560 - The type of result field ", true},
      {"SELECT * FROM QIWS/WIDE", "WS2561 - A record of 33002 bytes", true},
      {"SELECT LSTNAM FROM QIWS/QCUSTCDT UNION SELECT CHARCOL FROM QIWS/ALLTYPES", "WS9826 - ", true},
      {"SELECT * FROM QIWS/QCUSTCDT A JOIN QIWS/ALLTYPES B ON A.CHGCOD = B.ID", "WS9826 - ", true},
      {"SELECT * FROM QIWS/QCUSTCDT WHERE CUSNUM IN (SELECT ID FROM QIWS/ALLTYPES)", "WS9826 - ", true},
      {"WITH X AS (SELECT ID FROM QIWS/ALLTYPES) SELECT * FROM X", "WS9826 - ", true},
      {"VALUES 1", "WS9826 - ", true},
      {"DELETE FROM QIWS/QCUSTCDT", "WS2506 - The transfer function runs queries only, not DELETE.", true},
      {"INSERT INTO QIWS/QCUSTCDT (CUSNUM) VALUES (1)", "WS2506 - ", true},
      {"GRANT SELECT ON QIWS/QCUSTCDT TO PUBLIC", "WS2506 - ", true},
      // Failures the database path would not mend.
      {"SELECT * FROM QIWS/NOFILE", "SQL0204 - NOFILE in QIWS type *FILE not found.", false},
      {"SELECT * FROM NOLIB/QCUSTCDT", "SQL0204 - NOLIB in QSYS type *LIB not found.", false},
      {"SELECT NOCOL FROM QIWS/QCUSTCDT", "SQL0206 - Column NOCOL not in specified tables.", false},
      {"SELECT * FROM QIWS/QCUSTCDT WHERE", "SQL0104 - Token ", false},
      {"SELECT 'unterminated FROM QIWS/QCUSTCDT", "SQL0104 - Token ", false},
      {"FROBNICATE ALL", "WS1001 - Request not recognized: FROBNICATE ALL.", false},
      {"", "WS1001 - Request not recognized", false},
      {"EXTRACT TABLES NOLIB/", "WS1010 - Library NOLIB not found.", false},
      {"EXTRACT COLUMNS QIWS/NOFILE", "WS1012 - File NOFILE in library QIWS not found.", false},
      {"EXTRACT COLUMNS", "WS1001 - ", false},
      {"EXTRACT TABLES QIWS/TOOLONGNAME1", "WS1002 - Name TOOLONGNAME1 not valid.", false},
      {"EXTRACT VIEWS", "WS1001 - ", false},
      {"OPTIONS DATFMT(NONE)", "WS2001 - ", false},
  };
  for (const Case& c : cases) {
    Answer a = Run(c.text);
    EXPECT_EQ(a.result, 5) << c.text;
    EXPECT_EQ(a.message.rfind(c.message, 0), 0u) << c.text << ": " << a.message;
    EXPECT_EQ(HasFallbackId(a.message), c.fallback) << c.text << ": " << a.message;
  }
  // A user without the file's authority: the same statement another user runs.
  {
    // The block releases the lock before the next request is sent to the host.
    std::lock_guard lock(Host().Database().Mutex());
    Host().Database().RemoveAuthority(testhost::ObjectType::File, "QIWS", "QCUSTCDT", testhost::kPublicUser);
  }
  Answer a = Run("SELECT * FROM QIWS/QCUSTCDT", RequestArgs::As("OTHER", "OTHERPWD"));
  EXPECT_EQ(a.result, 5);
  EXPECT_EQ(a.message, "SQL0551 - Not authorized to object QCUSTCDT in QIWS type *FILE.");
  // TESTUSER does not depend on the public entry, so removing it stops only the other user. This
  // also shows that the refusal came from the authority and not from the statement.
  EXPECT_EQ(Run("SELECT * FROM QIWS/QCUSTCDT").result, 0);
}

TEST_F(TransferServiceTest, TheCustomerFileIsDescribedAndSentByteForByte) {
  Answer a = Run("SELECT * FROM QIWS/QCUSTCDT ORDER BY CUSNUM");
  ASSERT_EQ(a.result, 0) << a.message;
  EXPECT_EQ(
      a.descriptionRecords,
      (std::vector<Bytes>{Desc(3, 6, 0, "CUSNUM", 0x00), Desc(2, 8, 0, "LSTNAM", 0x00), Desc(2, 3, 0, "INIT", 0x00),
                          Desc(2, 13, 0, "STREET", 0x00), Desc(2, 6, 0, "CITY", 0x00), Desc(2, 2, 0, "STATE", 0x00),
                          Desc(3, 5, 0, "ZIPCOD", 0x00), Desc(3, 4, 0, "CDTLMT", 0x00), Desc(3, 1, 0, "CHGCOD", 0x00),
                          Desc(4, 4, 2, "BALDUE", 0x00), Desc(4, 4, 2, "CDTDUE", 0x00)}));
  // The eleven fields take 56 bytes, and a null indicator of one byte for each field follows them:
  // 56 + 11 = 67.
  EXPECT_EQ(a.description.recordLength, 67u);
  ASSERT_EQ(a.records.size(), 12u);
  // Zoned numbers have one digit to a byte with X'F' in its upper half, so CUSNUM reads 104420.
  // Packed numbers have two digits to a byte and the sign in the last half byte: X'0011250C' with
  // two decimals is 112.50. The eleven X'F0' at the end say that no field is null.
  Bytes first = B().Raw({0xF1, 0xF0, 0xF4, 0xF4, 0xF2, 0xF0})
                    .Text("Barlow", 8)
                    .Text("K R", 3)
                    .Text("12 Birch Rd", 13)
                    .Text("Austin", 6)
                    .Text("TX", 2)
                    .Raw({0xF7, 0xF8, 0xF7, 0xF0, 0xF1})
                    .Raw({0xF5, 0xF0, 0xF0, 0xF0})
                    .Raw({0xF3})
                    .Raw({0x00, 0x11, 0x25, 0x0C})
                    .Raw({0x00, 0x00, 0x00, 0x0C})
                    .Fill(0xF0, 11);
  EXPECT_EQ(a.records[0], first);
  EXPECT_EQ(a.lengths[0], (std::array<std::uint16_t, 3>{67, 67, 67}));
  // The last customer: a packed fraction in both fields.
  EXPECT_EQ(Bytes(a.records[11].end() - 19, a.records[11].end() - 11),
            (Bytes{0x00, 0x99, 0x99, 0x9C, 0x00, 0x09, 0x99, 0x9C}));
}

TEST_F(TransferServiceTest, EveryOtherColumnTypeIsDescribedAndSentByteForByte) {
  // The ISO formats are needed first, since the date is described with 10 bytes and sent as
  // 1996-07-04 only under them. The statement names its columns because FLOATCOL and REALCOL would
  // make the whole query fail.
  SetOptions(kDriverOptions);
  Answer a = Run(
      "SELECT T1.ID, T1.CHARCOL, T1.VCHARCOL, T1.DECCOL, T1.NUMCOL, T1.SMALLCOL, T1.INTCOL, T1.DATECOL, T1.TIMECOL, "
      "T1.TSCOL FROM QIWS/ALLTYPES ORDER BY T1.ID");
  ASSERT_EQ(a.result, 0) << a.message;
  EXPECT_EQ(
      a.descriptionRecords,
      (std::vector<Bytes>{Desc(1, 4, 0, "ID", 0x00), Desc(2, 10, 0, "CHARCOL", 0x80), Desc(2, 40, 0, "VCHARCOL", 0xC0),
                          Desc(4, 6, 2, "DECCOL", 0x80), Desc(3, 7, 3, "NUMCOL", 0x80), Desc(1, 2, 0, "SMALLCOL", 0x80),
                          Desc(1, 4, 0, "INTCOL", 0x80), Desc(11, 10, 0, "DATECOL", 0x80),
                          Desc(12, 8, 0, "TIMECOL", 0x80), Desc(13, 26, 0, "TSCOL", 0x80)}));
  std::vector<std::size_t> offsets;
  for (const auto& f : a.description.fields) offsets.push_back(f.offset);
  // Fields follow each other without gaps for alignment. VCHARCOL is described with length 40 but
  // starts at 14 and takes 42 bytes with its length, so DECCOL starts at 56. TSCOL ends at 93 + 26
  // = 119, and ten indicators bring the record to 129.
  EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 4, 14, 56, 62, 69, 71, 75, 85, 93}));
  EXPECT_EQ(a.description.recordLength, 129u);
  // Negative numbers differ by type. In row 2 the packed sign is X'D' (-1234.56), the zoned sign
  // sits in the upper half of the last byte, so X'D1' ends -0.001, and binary is two's complement
  // with the high byte first: X'FFF9' is -7 and X'FFFFFFD6' is -42. Rows 3 and 4 hold the limits
  // of each type.
  std::vector<Bytes> expected = {
      B().Raw({0, 0, 0, 1})
          .Text("Plain", 10)
          .Varying(E("A varying text"), 40)
          .Raw({0x00, 0x00, 0x01, 0x23, 0x45, 0x6C})
          .Raw({0xF0, 0xF0, 0xF1, 0xF2, 0xF5, 0xF0, 0xF0})
          .Raw({0x00, 0x07})
          .Raw({0, 0, 0, 0x2A})
          .Text("1996-07-04", 10)
          .Text("10.30.00", 8)
          .Text("1996-07-04-10.30.00.123456", 26)
          .Fill(0xF0, 10),
      B().Raw({0, 0, 0, 2})
          .Text("Negative", 10)
          .Varying(E("-"), 40)
          .Raw({0x00, 0x00, 0x01, 0x23, 0x45, 0x6D})
          .Raw({0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xD1})
          .Raw({0xFF, 0xF9})
          .Raw({0xFF, 0xFF, 0xFF, 0xD6})
          .Text("2000-02-29", 10)
          .Text("23.59.59", 8)
          .Text("2000-02-29-23.59.59.999999", 26)
          .Fill(0xF0, 10),
      B().Raw({0, 0, 0, 3})
          .Text("Largest", 10)
          .Varying(E("x"), 40)
          .Raw({0x99, 0x99, 0x99, 0x99, 0x99, 0x9C})
          .Fill(0xF9, 7)
          .Raw({0x7F, 0xFF})
          .Raw({0x7F, 0xFF, 0xFF, 0xFF})
          .Text("9999-12-31", 10)
          .Text("24.00.00", 8)
          .Text("9999-12-31-23.59.59.999999", 26)
          .Fill(0xF0, 10),
      B().Raw({0, 0, 0, 4})
          .Text("Smallest", 10)
          .Varying({}, 40)
          .Raw({0x99, 0x99, 0x99, 0x99, 0x99, 0x9D})
          .Fill(0xF9, 6)
          .Raw({0xD9})
          .Raw({0x80, 0x00})
          .Raw({0x80, 0, 0, 0})
          .Text("0001-01-01", 10)
          .Text("00.00.00", 8)
          .Text("0001-01-01-00.00.00.000000", 26)
          .Fill(0xF0, 10),
      // Latin-1 text: é X'51', ñ X'49', ü X'DC', ß X'59' in CCSID 037.
      B().Raw({0, 0, 0, 5})
          .Raw({0xC3, 0x81, 0x86, 0x51, 0x40, 0x49})
          .Fill(0x40, 4)
          .Varying({0xC7, 0x99, 0xDC, 0x59, 0x85}, 40)
          .Raw({0, 0, 0, 0, 0, 0x0C})
          .Fill(0xF0, 7)
          .Raw({0, 0})
          .Raw({0, 0, 0, 0})
          .Text("1970-01-01", 10)
          .Text("12.00.00", 8)
          .Text("1970-01-01-00.00.00.000001", 26)
          .Fill(0xF0, 10),
      // NULLs: zero or blanks in the field, X'F1' in its indicator.
      B().Raw({0, 0, 0, 6})
          .Fill(0x40, 10)
          .Varying({}, 40)
          .Raw({0, 0, 0, 0, 0, 0x0C})
          .Fill(0xF0, 7)
          .Raw({0, 0})
          .Raw({0, 0, 0, 0})
          .Fill(0x40, 10 + 8 + 26)
          .Raw({0xF0})
          .Fill(0xF1, 9),
  };
  // The count is asserted before the loop because the loop indexes the answer's records by the
  // number of expected rows.
  ASSERT_EQ(a.records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(a.records[i], expected[i]) << "row " << i + 1;
  // Read as the driver reads: the varying field by its length, the text translated.
  EXPECT_EQ(Value(a, 4, 1), "Caf\xE9 \xF1    ");
  // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
  // the letter e is one. The varying value ends at its length, while the fixed field above keeps
  // its trailing blanks.
  EXPECT_EQ(Value(a, 4, 2),
            "Gr\xFC\xDF"
            "e");
  EXPECT_EQ(Value(a, 5, 2), "<null>");
}

TEST_F(TransferServiceTest, AVaryingFieldOf50AndAFieldOf10SitAt0And52InARecordOf64) {
  AddFile("OFFSETS",
          {Column("V", testhost::HostColumnType::Varchar(50)), Column("C", testhost::HostColumnType::Char(10))},
          {{std::string("abc"), std::string("xyz")}});
  Answer a = Run("SELECT * FROM QIWS/OFFSETS");
  ASSERT_EQ(a.result, 0) << a.message;
  ASSERT_EQ(a.description.fields.size(), 2u);
  // V takes 2 bytes of length and its full 50 bytes, even though the row holds only three
  // characters, so C starts at 52. C ends at 62, and the two indicators complete the 64 bytes.
  EXPECT_EQ(a.description.fields[0].offset, 0u);
  EXPECT_EQ(a.description.fields[1].offset, 52u);
  EXPECT_EQ(a.description.recordLength, 64u);
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0], Bytes(B().Varying(E("abc"), 50).Text("xyz", 10).Fill(0xF0, 2)));
}

TEST_F(TransferServiceTest, TheTransferDialectRunsOnTheStore) {
  struct Case {
    // Where FROM gives no names of its own, T1 and T2 stand for the files in the order listed. A
    // file may also be followed by a member in parentheses, and a name given in FROM, such as A,
    // works as well.
    const char* text;
    // These are the values of the first result field in record order. Fixed fields keep their
    // blanks, so "Boise " has the same six characters as "Austin". The six cities with more than
    // one customer account for all twelve records of the file.
    std::vector<std::string> firstColumn;
  } cases[] = {
      {"SELECT T1.LSTNAM FROM QIWS/QCUSTCDT WHERE T1.STATE IN ('TX', 'NY') AND T1.LSTNAM LIKE 'C%' ORDER BY T1.LSTNAM",
       {"Carver  "}},
      {"SELECT T1.LSTNAM, T2.CHARCOL FROM QIWS/QCUSTCDT, QIWS/ALLTYPES WHERE T1.CHGCOD = T2.ID AND T1.CDTLMT > 5000 "
       "ORDER BY T1.LSTNAM",
       {"Fenwick ", "Marsh   "}},
      {"SELECT T1.ID FROM QIWS/ALLTYPES WHERE T1.CHARCOL ISNOT NULL AND T1.ID > 3 ORDER BY T1.ID", {"4", "5"}},
      {"SELECT T1.CITY, COUNT(*) FROM QIWS/QCUSTCDT GROUP BY T1.CITY HAVING COUNT(*) > 1 ORDER BY T1.CITY",
       {"Albany", "Austin", "Boise ", "Dover ", "Helena", "Salem "}},
      {"SELECT LSTNAM FROM QIWS/QCUSTCDT(QCUSTCDT) WHERE CUSNUM = 104420", {"Barlow  "}},
      {"SELECT LSTNAM FROM QIWS/QCUSTCDT(*FIRST, *ONLY) *PARTOUT WHERE CUSNUM = 104420", {"Barlow  "}},
      {"SELECT T1.ID FROM QIWS/ALLTYPES WHERE T1.CHARCOL = 'Caf\xE9 \xF1'", {"5"}},
      {"SELECT A.ID FROM QIWS/ALLTYPES A WHERE A.ID = 2", {"2"}},
      {"SELECT MAX(T1.BALDUE) FROM QIWS/QCUSTCDT", {"<packed>"}},
  };
  for (const Case& c : cases) {
    Answer a = Run(c.text);
    ASSERT_EQ(a.result, 0) << c.text << ": " << a.message;
    std::vector<std::string> values;
    for (std::size_t r = 0; r < a.records.size(); ++r) {
      const auto& f = a.description.fields[0];
      if (f.type == xferlib::field::kBin) {
        auto v = Fields(a, r)[0].bytes;
        // The four bytes are joined with the high byte first, so 00 00 00 04 becomes "4". This
        // fits ID, the only binary first column in the cases, which is four bytes long.
        values.push_back(std::to_string(v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3]));
      } else if (f.type == xferlib::field::kPacked) {
        // Packed values are not decoded here. For the MAX case the test checks just that one
        // record comes back and that its field is packed.
        values.push_back("<packed>");
      } else {
        values.push_back(Value(a, r, 0));
      }
    }
    EXPECT_EQ(values, c.firstColumn) << c.text;
  }
}

TEST_F(TransferServiceTest, TheExtractRepliesHaveTheirLayouts) {
  // A library record is 61 bytes: the name in 10, one blank and the text in 50. The lengths
  // fetched with it are 10 for the first and the full 61 for the other two.
  const Bytes library = B().Text("QIWS", 10).Text("", 1).Text("Sample library", 50);
  for (const char* text : {"EXTRACT TABLES", "EXTRACT TABLES ", "extract  tables"}) {
    Answer a = Run(text);
    ASSERT_EQ(a.result, 0) << a.message;
    EXPECT_EQ(a.records, (std::vector<Bytes>{library})) << text;
    EXPECT_EQ(a.lengths, (std::vector<std::array<std::uint16_t, 3>>{{10, 61, 61}})) << text;
  }
  auto table = [](const char* name, const char* text) {
    // The first 21 bytes have room for a library of 10, the slash and a file of 10. With 4 blanks,
    // 50 bytes of text and a last blank the record is 76 bytes, and the text starts at 25.
    return Bytes(B().Text(std::string("QIWS/") + name, 21).Text("", 4).Text(text, 50).Text("", 1));
  };
  const Bytes allTypes = table("ALLTYPES", "One column of every host type");
  const Bytes customers = table("QCUSTCDT", "Customer status and credit");
  struct Case {
    const char* text;
    std::vector<Bytes> records;
  } lists[] = {{"EXTRACT TABLES QIWS/", {allTypes, customers}}, {"EXTRACT TABLES QIWS/*ALL", {allTypes, customers}},
               {"EXTRACT TABLES QIWS/QC*", {customers}},        {"EXTRACT TABLES QIWS/QCUSTCDT", {customers}},
               {"EXTRACT TABLES QCUSTCDT", {customers}},        {"EXTRACT TABLES QIWS/NOSUCH", {}},
               {"EXTRACT TABLES qiws/a*", {allTypes}}};
  for (const Case& c : lists) {
    Answer a = Run(c.text);
    // A name that matches no file is still a success, with no records. Only the records tell it
    // apart from a hit, unlike EXTRACT COLUMNS, which fails for an unknown file.
    ASSERT_EQ(a.result, 0) << c.text << ": " << a.message;
    EXPECT_EQ(a.records, c.records) << c.text;
    for (const auto& l : a.lengths) EXPECT_EQ(l, (std::array<std::uint16_t, 3>{21, 76, 76})) << c.text;
  }
  // Read back as SQLTables reads a table record: the name after the '/', the remarks at 25.
  std::string row = Ansi(customers);
  // The slash is at 4 here, so the name starts at 5 and the 20 - 4 = 16 characters taken run to
  // the end of the 21-byte field. Searching for a blank as well would stop at a library name that
  // had no slash after it.
  std::size_t s = row.find_first_of(" /");
  EXPECT_EQ(row.substr(0, s), "QIWS");
  EXPECT_EQ(row.substr(s + 1, 20 - s).substr(0, 8), "QCUSTCDT");
  EXPECT_EQ(row.substr(25, 26), "Customer status and credit");
  EXPECT_EQ(row.substr(0, 23).find('('), std::string::npos);

  // Authorities: the owner may do all and grant; another user reads only.
  auto withAuthority = [](Bytes b, const char* flags) {
    // The record comes in by value, so the shared table records stay as they are and can be
    // compared again without flags. The six flags bring its 76 bytes to 82.
    auto e = EPadded(flags, 6);
    b.insert(b.end(), e.begin(), e.end());
    return b;
  };
  Answer owner = Run("EXTRACT TABLES(AUT) QIWS/");
  EXPECT_EQ(owner.records, (std::vector<Bytes>{withAuthority(allTypes, "Y YYYY"), withAuthority(customers, "Y YYYY")}));
  Answer other = Run("EXTRACT TABLES(AUT) ", RequestArgs::As("OTHER", "OTHERPWD"));
  EXPECT_EQ(other.records, (std::vector<Bytes>{withAuthority(allTypes, "N YNNN"), withAuthority(customers, "N YNNN")}));
  EXPECT_EQ(other.lengths.at(0), (std::array<std::uint16_t, 3>{21, 82, 82}));

  // Fields: name, type, length, digits, decimal positions, text, nullability.
  auto field = [](const char* name, const char* type, int length, int digits, int decimals, const char* text,
                  const char* nullable) {
    // The length, digits and decimals take two bytes each. Only the length is split into high and
    // low byte, since the digits and decimals used here are below 256. The record is 10 + 5 + 6 +
    // 50 + 3 = 74 bytes.
    return Bytes(B().Text(name, 10)
                     .Text(type, 5)
                     .Raw({length >> 8, length & 0xFF, 0, digits, 0, decimals})
                     .Text(text, 50)
                     .Text(nullable, 3));
  };
  for (const char* text : {"EXTRACT COLUMNS QIWS/QCUSTCDT", "EXTRACT COLUMNS QCUSTCDT"}) {
    Answer a = Run(text);
    ASSERT_EQ(a.records.size(), 11u) << text;
    EXPECT_EQ(a.records[0], field("CUSNUM", "ZONED", 6, 6, 0, "Customer number", "NO")) << text;
    EXPECT_EQ(a.records[1], field("LSTNAM", "CHAR", 8, 0, 0, "Last name", "NO")) << text;
    EXPECT_EQ(a.records[9], field("BALDUE", "PACK", 4, 6, 2, "Balance due", "NO")) << text;
    EXPECT_EQ(a.lengths[0], (std::array<std::uint16_t, 3>{74, 74, 74})) << text;
  }
  Answer types = Run("EXTRACT COLUMNS QIWS/ALLTYPES");
  // All twelve columns are listed, including FLOATCOL and REALCOL, which a SELECT refuses to
  // transfer. DATE has length 10 here although this test has set no options, so the listing does
  // not use the 8 bytes of the default date format.
  ASSERT_EQ(types.records.size(), 12u);
  EXPECT_EQ(types.records[0], field("ID", "BIN", 4, 9, 0, "Row number", "NO"));
  EXPECT_EQ(types.records[2], field("VCHARCOL", "VCHAR", 40, 0, 0, "VARCHAR(40)", "YES"));
  EXPECT_EQ(types.records[4], field("NUMCOL", "ZONED", 7, 7, 3, "NUMERIC(7,3)", "YES"));
  EXPECT_EQ(types.records[5], field("SMALLCOL", "BIN", 2, 4, 0, "SMALLINT", "YES"));
  EXPECT_EQ(types.records[7], field("FLOATCOL", "FLOAT", 8, 0, 0, "FLOAT", "YES"));
  EXPECT_EQ(types.records[8], field("REALCOL", "FLOAT", 4, 0, 0, "REAL", "YES"));
  EXPECT_EQ(types.records[9], field("DATECOL", "DATE", 10, 0, 0, "DATE", "YES"));
  EXPECT_EQ(types.records[11], field("TSCOL", "TSTMP", 26, 0, 0, "TIMESTAMP", "YES"));

  // A file the user has no authority to is not listed, and its fields are refused.
  {
    std::lock_guard lock(Host().Database().Mutex());
    Host().Database().RemoveAuthority(testhost::ObjectType::File, "QIWS", "QCUSTCDT", testhost::kPublicUser);
  }
  EXPECT_EQ(Run("EXTRACT TABLES QIWS/", RequestArgs::As("OTHER", "OTHERPWD")).records, (std::vector<Bytes>{allTypes}));
  Answer refused = Run("EXTRACT COLUMNS QIWS/QCUSTCDT", RequestArgs::As("OTHER", "OTHERPWD"));
  EXPECT_EQ(refused.result, 5);
  EXPECT_EQ(refused.message, "WS1013 - Not authorized to object QCUSTCDT in QIWS.");
}

TEST_F(TransferServiceTest, RecordsComeInBatchesOfTheBufferLength) {
  Answer whole = Run("SELECT * FROM QIWS/QCUSTCDT ORDER BY CUSNUM");
  ASSERT_EQ(whole.records.size(), 12u);
  // A length of 1 is smaller than any record and still has to deliver each of them whole. A length
  // of 67 equals one record, and 2048 exceeds the 12 * 67 = 804 bytes of the whole file. How the
  // records are split must not show in the result.
  for (std::uint16_t buffer : {1, 67, 200, 2048}) {
    RequestArgs a;
    a.bufferLength = buffer;
    Answer batched = Run("SELECT * FROM QIWS/QCUSTCDT ORDER BY CUSNUM", a);
    EXPECT_EQ(batched.records, whole.records) << buffer;
  }
}

TEST_F(TransferServiceTest, ALinkTheHostDropsFailsTheFetchWithAMessage) {
  testhost::FaultRule drop;
  drop.action = testhost::FaultAction::DropLink;
  // The sign-on's answer, the status, two descriptions, the first record, MORE and the TURN;
  // the link drops while the next batch is asked for.
  drop.frames = 7;
  // The rule has to be in place before the request starts, because its seven frames are counted
  // from the answer to the sign-on.
  Host().Faults().Add(drop);
  RequestArgs small;
  small.bufferLength = 1;
  // The count of frames depends on this statement and on the buffer length: two columns give two
  // descriptions, and a length of 1 ends the first batch after one record. Another column would
  // move the drop to an earlier point in the exchange.
  Answer a = Run("SELECT LSTNAM, CITY FROM QIWS/QCUSTCDT", small);
  // The record that arrived before the drop stays in the answer, next to the result and message of
  // the fetch that failed after it.
  EXPECT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.result, 5);
  EXPECT_EQ(a.message, "WS0010 - The connection to system TESTHOST was lost.");
}

TEST_F(TransferServiceTest, FaultsArmedInTheEnvironmentReachTheLoadedLibrary) {
  ::setenv("DVODBC_TRANSFER_FAULTS", "request=5*1@EXTRACT#WS9826 - injected", 1);
  // The text asks for result 5, once, on a request containing EXTRACT, with the message after the
  // # sign. This request uses up that one time.
  Answer extract = Run("EXTRACT TABLES");
  EXPECT_EQ(extract.result, 5);
  EXPECT_EQ(extract.message, "WS9826 - injected");
  // The variable still holds the same text, but its fault is spent, so an unchanged text does not
  // arm it again.
  EXPECT_EQ(Run("EXTRACT TABLES").result, 0);
  EXPECT_EQ(Run("SELECT LSTNAM FROM QIWS/QCUSTCDT").result, 0);
  // A changed text arms its plan afresh.
  ::setenv("DVODBC_TRANSFER_FAULTS", "fetch3=99*2", 1);
  std::int32_t h = -1;
  ASSERT_EQ(Open("SELECT LSTNAM FROM QIWS/QCUSTCDT", &h), 0);
  char* record = nullptr;
  std::uint16_t* lengths = nullptr;
  std::vector<std::uint16_t> results;
  // The first two fetches answer 99 as armed, and the third returns a record. An injected failure
  // therefore does not end the request, and the handle stays usable.
  for (int i = 0; i < 3; ++i) results.push_back(Ktf().fetch(h, xferlib::kFetchRecord, &record, &lengths));
  EXPECT_EQ(results, (std::vector<std::uint16_t>{99, 99, 0}));
  Finish(h);
  ::unsetenv("DVODBC_TRANSFER_FAULTS");
  // With the variable removed, the very first fetch of a new request succeeds.
  ASSERT_EQ(Open("SELECT LSTNAM FROM QIWS/QCUSTCDT", &h), 0);
  EXPECT_EQ(Ktf().fetch(h, xferlib::kFetchRecord, &record, &lengths), 0);
  Finish(h);
}

TEST_F(TransferServiceTest, NeitherTheLibraryNorTheHostLogsThePassword) {
  auto log = testsupport::TestDirectory() / "transfer-requests.log";
  ::setenv("DVODBC_TRANSFER_LOG", log.c_str(), 1);
  Run(kDriverOptions);
  Run("SELECT * FROM QIWS/QCUSTCDT");
  // The sign-on with the wrong password is part of the test because a refused password must stay
  // out of the logs just as much as a valid one.
  Run("SELECT * FROM QIWS/QCUSTCDT", RequestArgs::As("TESTUSER", "WRONGPWD"));
  ::unsetenv("DVODBC_TRANSFER_LOG");
  std::string lines = ReadFile(log);
  // Each line ends with the result and, for an open, the request text. Fetches are not logged. The
  // refused sign-on leaves a single line with result 4, since without a handle there is nothing to
  // finish with codes 4 and 7.
  EXPECT_EQ(lines, std::string("1|1|TESTHOST|TESTUSER|0|") + kDriverOptions +
                       "\n4|1|TESTHOST|TESTUSER|0|\n7|1|TESTHOST|TESTUSER|0|\n"
                       "1|1|TESTHOST|TESTUSER|0|SELECT * FROM QIWS/QCUSTCDT\n4|1|TESTHOST|TESTUSER|0|\n"
                       "7|1|TESTHOST|TESTUSER|0|\n1|1|TESTHOST|TESTUSER|4|SELECT * FROM QIWS/QCUSTCDT\n");
  for (const char* secret : {"TESTPWD", "WRONGPWD"}) EXPECT_EQ(lines.find(secret), std::string::npos);
  for (const auto& c : Host().Log().Conversations()) {
    // The texts the host keeps for a conversation and its requests are joined into one string, so
    // a password would be found in whichever of them it had ended up.
    std::string all = c.program + c.user + c.location + c.mode + c.outcome;
    for (const auto& r : c.requests) all += r.name + r.statement + r.reply;
    for (const char* secret : {"TESTPWD", "WRONGPWD"}) EXPECT_EQ(all.find(secret), std::string::npos) << all;
  }
}

}  // namespace
