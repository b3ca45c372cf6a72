// The transfer statement path of the engine against the tests' transfer library: the requests
// a query sends (the session options, its text), the columns its field descriptions give, the
// fallback to DRDA on the host's fallback ids, the record fetch and its tries, the values of a
// record, the close, and the diagnostics of each failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/TransferLibrary.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StatementKind.h"
#include "driver/engine/tests/TransferEngineFixture.h"

namespace {

constexpr const char* kOptions = " OPTIONS  TIMFMT(ISO)  TIMSEP('.')  DATFMT(ISO)  DATSEP('-') ";

// A field description: codes 1, 3 and 4 take a length and a scale byte, the others a 16-bit
// length, least significant byte first.
std::string Field(std::uint8_t code, int length, const std::string& name, std::uint8_t flags = 0, int scale = 0) {
  std::string d(xferlib::field::kSize, '\0');
  d[0] = static_cast<char>(code);
  if (xferlib::field::HasScale(code)) {
    d[1] = static_cast<char>(length);
    d[2] = static_cast<char>(scale);
  } else {
    d[1] = static_cast<char>(length & 0xFF);
    d[2] = static_cast<char>(length >> 8);
  }
  std::string padded = name;
  padded.resize(xferlib::field::kNameSize, ' ');
  d.replace(xferlib::field::kNameAt, xferlib::field::kNameSize, padded);
  d[xferlib::field::kFlagsAt] = static_cast<char>(flags);
  return d;
}

class TransferPathTest : public enginetest::CTransferEngineTest {
 protected:
  void SetUp() override {
    CTransferEngineTest::SetUp();
    statement_.hasProgram = true;
    statement_.kind = kKindQuery;
    statement_.translatedText = "  SELECT CUSNUM, LSTNAM FROM QIWS.QCUSTCDT";
    statement_.replayedText = "SELECT CUSNUM, LSTNAM FROM QIWS/QCUSTCDT";
  }
  // The two columns of the customer file: a BIN of 4 bytes and a varying CHAR of 8.
  void CustomerFields() {
    xfer_->AddField(Field(xferlib::field::kBin, 4, "LIB.CUSNUM", 0x80));
    xfer_->AddField(Field(xferlib::field::kChar, 8, "LSTNAM", 0x40));
  }
  // A record of those columns: the number big-endian, the name's length and its bytes in the
  // library's host encoding, then the null indicators.
  static std::string CustomerRecord(std::uint32_t number, const std::string& name, bool numberNull = false) {
    std::string r;
    for (int shift = 24; shift >= 0; shift -= 8) r += static_cast<char>((number >> shift) & 0xFF);
    r += '\0';
    r += static_cast<char>(name.size());
    std::string field = CFakeTransfer::Host(name);
    field.resize(8, '\0');
    r += field;
    r += static_cast<char>(numberNull ? xferlib::kNullIndicator : xferlib::kValueIndicator);
    r += static_cast<char>(xferlib::kValueIndicator);
    return r;
  }
  std::string Text(SQLUSMALLINT icol) {
    char buffer[64] = {};
    SQLLEN length = 0;
    const SQLRETURN rc = engine_.GetData(statement_, icol, SQL_C_CHAR, buffer, sizeof buffer, &length);
    if (rc != SQL_SUCCESS) return "rc " + std::to_string(rc) + " " + statement_.Diagnostic();
    return length == SQL_NULL_DATA ? "NULL" : std::string(buffer);
  }
  // The diagnostic of an operation that must fail.
  template <class F>
  std::string Failure(F&& operation) {
    statement_.ClearError();
    try {
      operation();
    } catch (const CODBCException& e) {
      if (e.GetRetCode() == SQL_ERROR) return statement_.Diagnostic();
      return "rc " + std::to_string(e.GetRetCode());
    }
    return "no failure";
  }
};

TEST_F(TransferPathTest, AQuerySendsTheOptionsThenItsTextAndIsDescribedFromItsFields) {
  CustomerFields();
  engine_.Execute(statement_);
  EXPECT_EQ(xfer_->Calls(), (std::vector<std::string>{
                                Request(1, kOptions, 32767, "-1"), Request(4, "", 0, "4711"), Request(7, "", 0, "4711"),
                                Request(1, "SELECT CUSNUM, LSTNAM FROM QIWS.QCUSTCDT", 32767, "-1")}));
  const CStatementData& data = *statement_.Data();
  EXPECT_EQ(data.transferRequest, 4711);
  EXPECT_EQ(statement_.resultColumnCount, 2);
  ASSERT_EQ(data.transferColumnCount, 2u);
  EXPECT_EQ(data.transferColumns[0].name, "CUSNUM");
  EXPECT_EQ(data.transferColumns[1].offset, 4);
  EXPECT_EQ(data.transferRecordLength, 2 + 4 + 2 + 8);

  char name[32] = {};
  SQLSMALLINT nameLength = 0, type = 0, scale = -1, nullable = -1;
  SQLULEN precision = 0;
  EXPECT_EQ(engine_.DescribeCol(statement_, 2, reinterpret_cast<SQLCHAR*>(name), sizeof name, &nameLength, &type,
                                &precision, &scale, &nullable),
            SQL_SUCCESS);
  EXPECT_STREQ(name, "LSTNAM");
  EXPECT_EQ(type, SQL_VARCHAR);
  EXPECT_EQ(precision, 8u);
  EXPECT_EQ(nullable, SQL_NO_NULLS);
  EXPECT_EQ(engine_.DescribeCol(statement_, 1, nullptr, 0, nullptr, &type, &precision, &scale, &nullable), SQL_SUCCESS);
  EXPECT_EQ(type, SQL_INTEGER);
  EXPECT_EQ(nullable, SQL_NULLABLE);
}

TEST_F(TransferPathTest, OffsetsAndTheRecordLengthCountTheVaryingPrefixes) {
  xfer_->AddField(Field(xferlib::field::kChar, 50, "REMARK", 0x4F));  // the low four bits are dropped
  xfer_->AddField(Field(xferlib::field::kChar, 10, ".CODE"));
  engine_.Execute(statement_);
  const CStatementData& data = *statement_.Data();
  ASSERT_EQ(data.transferColumnCount, 2u);
  EXPECT_EQ(data.transferColumns[0].offset, 0);
  EXPECT_EQ(data.transferColumns[0].flags, 0x40);
  EXPECT_EQ(data.transferColumns[1].offset, 52);
  EXPECT_EQ(data.transferColumns[1].name, ".CODE");  // a name that begins with '.' keeps it
  EXPECT_EQ(data.transferRecordLength, 64);

  // A narrower description of the same statement reuses the objects; the record counts only it.
  xfer_->Reset();
  xfer_->AddField(Field(xferlib::field::kPacked, 5, "AMOUNT", 0, 2));
  engine_.FinishPendingWork(statement_);
  engine_.Execute(statement_);
  ASSERT_EQ(data.transferColumnCount, 1u);
  EXPECT_EQ(data.transferColumns.size(), 2u);
  EXPECT_EQ(data.transferColumns[0].scale, 2);
  EXPECT_EQ(data.transferRecordLength, 6);
}

TEST_F(TransferPathTest, RecordsAreFetchedAndReadByColumn) {
  CustomerFields();
  xfer_->AddBytes(CustomerRecord(938472, "Henning"));
  xfer_->AddBytes(CustomerRecord(0, "O'Hara", true));
  engine_.Execute(statement_);
  EXPECT_EQ(engine_.Fetch(statement_), SQL_SUCCESS);
  EXPECT_EQ(Text(1), "938472");
  EXPECT_EQ(Text(2), "Henning");
  // A second read of a number column reads the same value: the field is prepared once.
  SQLINTEGER number = 0;
  EXPECT_EQ(engine_.GetData(statement_, 1, SQL_C_LONG, &number, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(number, 938472);
  EXPECT_EQ(engine_.Fetch(statement_), SQL_SUCCESS);
  EXPECT_EQ(Text(1), "NULL");
  EXPECT_EQ(Text(2), "O'Hara");
  statement_.ClearError();
  EXPECT_EQ(engine_.Fetch(statement_), SQL_NO_DATA_FOUND);
  EXPECT_EQ(statement_.fetchedRows, -1);
  EXPECT_EQ(statement_.Diagnostic(), "");
}

TEST_F(TransferPathTest, AFetchTriesAHundredTimes) {
  CustomerFields();
  xfer_->AddBytes(CustomerRecord(1, "A"));
  engine_.Execute(statement_);
  xfer_->FailRecordFetches(99, 12);
  EXPECT_EQ(engine_.Fetch(statement_), SQL_SUCCESS);
  EXPECT_EQ(Text(2), "A");

  xfer_->FailRecordFetches(100, 12);
  xfer_->SetMessage("WS0001 The link went away");
  EXPECT_EQ(Failure([&] { engine_.Fetch(statement_); }),
            "S1000|12|[Dorvane][DV/DVODBC][Carrex/400]WS0001 The link went away");
  // The tries ended before the end of the records: the next fetch reads on.
  EXPECT_EQ(engine_.Fetch(statement_), SQL_NO_DATA_FOUND);
}

TEST_F(TransferPathTest, AnEmptyResultConditionIsCutForTheDescribeAndGivesNoRows) {
  const std::pair<std::string, std::string> texts[] = {
      {"SELECT * FROM QIWS.QCUSTCDT WHERE 0 = 1", "SELECT * FROM QIWS.QCUSTCDT "},
      {"SELECT * FROM QIWS.QCUSTCDT WHERE 1 = 0", "SELECT * FROM QIWS.QCUSTCDT "},
      {"SELECT * FROM QIWS.QCUSTCDT WHERE 1 = 2", "SELECT * FROM QIWS.QCUSTCDT "},
      {"SELECT * FROM QIWS.QCUSTCDT where 0 = 1", "SELECT * FROM QIWS.QCUSTCDT where 0 = 1"},
      {"WHERE 0 = 1", "WHERE 0 = 1"},
  };
  for (const auto& [text, sent] : texts) {
    xfer_->Reset();
    CustomerFields();
    xfer_->AddBytes(CustomerRecord(1, "A"));
    statement_.translatedText = text;
    engine_.FinishPendingWork(statement_);
    statement_.fetchedRows = 0;
    engine_.Execute(statement_);
    EXPECT_EQ(xfer_->Calls().back(), Request(1, sent, 32767, "-1")) << text;
    EXPECT_EQ(statement_.resultColumnCount, 2) << text;
    EXPECT_EQ(engine_.Fetch(statement_), sent == text ? SQL_SUCCESS : SQL_NO_DATA_FOUND) << text;
  }
}

TEST_F(TransferPathTest, SignOnFailuresOfTheOptionsAndFailedRequestsAreReported) {
  const std::pair<std::uint16_t, std::string> signOns[] = {
      {2, "S1000|2|[Dorvane][DV/DVODBC][Carrex/400]APPC cannot find LuAlias"},
      {3, "S1000|3|[Dorvane][DV/DVODBC][Carrex/400]Invalid server name"},
      {4, "S1000|4|[Dorvane][DV/DVODBC][Carrex/400]User ID or Password Invalid"},
      // Any other failure of the options: the dates that would come back are not the ISO ones.
      {5, "S1000|5|[Dorvane][DV/DVODBC][Carrex/400]WS1234 No options"},
  };
  for (const auto& [result, diagnostic] : signOns) {
    xfer_->Reset();
    xfer_->SetMessage("WS1234 No options");
    xfer_->SetOpenResultAt(0, result);
    EXPECT_EQ(Failure([&] { engine_.Execute(statement_); }), diagnostic);
    EXPECT_EQ(xfer_->Calls().size(), 3u);  // the options request, finished; the query is not sent
    EXPECT_EQ(statement_.Data()->transferRequest, -1);
  }
  // The query's own failure, with and without a message.
  xfer_->Reset();
  xfer_->SetOpenResultAt(1, 17);
  EXPECT_EQ(Failure([&] { engine_.Execute(statement_); }), "S1000|17|[Dorvane][DV/DVODBC][Carrex/400]");
  EXPECT_EQ(statement_.Data()->transferRequest, -1);
}

TEST_F(TransferPathTest, TheHostsFallbackIdsAndOnlyTheyHandTheQueryToDrda) {
  for (const char* id : xferlib::kFallbackMessageIds) {
    xfer_->Reset();
    xfer_->SetOpenResultAt(1, xferlib::kFailedWithMessage);
    xfer_->SetMessage(std::string("CPF0001 statement refused (") + id + ")");
    statement_.Data()->automaticChoice = AccessPath::Transfer;
    statement_.translatedText = "SELECT CUSNUM, LSTNAM FROM QIWS.QCUSTCDT";
    statement_.replays = 0;
    // The DRDA path is asked in the same call: without its library it answers 0xFFFF.
    EXPECT_EQ(Failure([&] { engine_.Execute(statement_); }), "S1000|65535|[Dorvane][DV/DVODBC][SQL/400][DRDA Error]")
        << id;
    EXPECT_EQ(statement_.Data()->automaticChoice, AccessPath::Drda) << id;
    EXPECT_EQ(statement_.replays, 1) << id;
    EXPECT_EQ(statement_.Data()->transferRequest, -1) << id;
    EXPECT_EQ(statement_.Data()->configuredAccessPath, AccessPath::Automatic) << id;
  }
  struct Case {
    const char* what;
    std::uint16_t result;
    const char* message;
    AccessPath configured;
  };
  const Case others[] = {
      {"another id", 5, "WS9999 refused", AccessPath::Automatic},
      {"an id in lower case", 5, "ws2565 refused", AccessPath::Automatic},
      {"a fallback id with another result", 6, "WS2565 refused", AccessPath::Automatic},
      {"a configured transfer path", 5, "WS2565 refused", AccessPath::Transfer},
  };
  for (const Case& c : others) {
    xfer_->Reset();
    xfer_->SetOpenResultAt(1, c.result);
    xfer_->SetMessage(c.message);
    statement_.Data()->automaticChoice = AccessPath::Transfer;
    statement_.Data()->configuredAccessPath = c.configured;
    statement_.replays = 0;
    EXPECT_EQ(Failure([&] { engine_.Execute(statement_); }),
              "S1000|" + std::to_string(c.result) + "|[Dorvane][DV/DVODBC][Carrex/400]" + c.message)
        << c.what;
    EXPECT_EQ(statement_.replays, 0) << c.what;
  }
}

TEST_F(TransferPathTest, DescriptionsAndRecordsThatDoNotHoldTogetherAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"a short description", {Field(xferlib::field::kChar, 8, "A").substr(0, 34)}},
      {"a length of 0", {Field(xferlib::field::kChar, 0, "A")}},
      {"a negative length byte", {Field(xferlib::field::kZoned, -3, "A")}},
      {"a negative scale", {Field(xferlib::field::kPacked, 5, "A", 0, -1)}},
      {"a record length beyond 16 bits",
       {Field(xferlib::field::kChar, 32767, "A"), Field(2, 32767, "B"), Field(2, 2, "C")}},
  };
  for (const Case& c : cases) {
    xfer_->Reset();
    for (const std::string& f : c.fields) xfer_->AddField(f);
    EXPECT_EQ(Failure([&] { engine_.Execute(statement_); }), "S1000|0|[Dorvane][DV/DVODBC] General Error") << c.what;
    EXPECT_EQ(statement_.Data()->transferRequest, -1) << c.what;
    EXPECT_FALSE(xfer_->IsOpen()) << c.what;
  }
  // A type that no conversion reads: the DRDA path may run the query, unless it is configured
  // to the transfer path.
  xfer_->Reset();
  xfer_->AddField(Field(14, 8, "A"));
  EXPECT_EQ(Failure([&] { engine_.Execute(statement_); }), "S1000|65535|[Dorvane][DV/DVODBC][SQL/400][DRDA Error]");
  EXPECT_EQ(statement_.Data()->automaticChoice, AccessPath::Drda);
  statement_.Data()->automaticChoice = AccessPath::Transfer;
  statement_.Data()->configuredAccessPath = AccessPath::Transfer;
  xfer_->Reset();
  xfer_->AddField(Field(9, 8, "A"));
  EXPECT_EQ(Failure([&] { engine_.Execute(statement_); }), "S1000|0|[Dorvane][DV/DVODBC] General Error");

  // A record shorter than its description.
  statement_.Data()->configuredAccessPath = AccessPath::Automatic;
  xfer_->Reset();
  CustomerFields();
  xfer_->AddBytes(CustomerRecord(1, "A").substr(0, 15));
  engine_.Execute(statement_);
  EXPECT_EQ(Failure([&] { engine_.Fetch(statement_); }), "S1000|0|[Dorvane][DV/DVODBC] General Error");
}

TEST_F(TransferPathTest, ClosingKeepsTheRequestOfAStatementThatIsOnlyPrepared) {
  CustomerFields();
  xfer_->AddBytes(CustomerRecord(7, "B"));
  statement_.SetState(CStatementView::kStatePrepared);
  engine_.Prepare(statement_);
  EXPECT_EQ(statement_.Data()->transferDescribedAtPrepare, 1);
  engine_.CloseCursor(statement_);
  EXPECT_TRUE(xfer_->IsOpen());
  // The execution uses the request of the prepare.
  const std::size_t calls = xfer_->Calls().size();
  statement_.SetState(4);
  engine_.Execute(statement_);
  EXPECT_EQ(xfer_->Calls().size(), calls);
  EXPECT_EQ(engine_.Fetch(statement_), SQL_SUCCESS);
  EXPECT_EQ(Text(1), "7");
  engine_.CloseCursor(statement_);
  EXPECT_FALSE(xfer_->IsOpen());
  EXPECT_EQ(statement_.Data()->transferRequest, -1);
  EXPECT_EQ(xfer_->Calls().back(), Request(7, "", 0, "4711"));
}

TEST(TransferOptions, EachByteOfTheBlockNamesItsFormat) {
  std::string text;
  const std::uint8_t session[14] = {1, '1', 1, 0, 1, '1', 1, '4', 1, '1', 1, '0', 1, '0'};
  CHostEngine::BuildHostFormatOptions(session, text);
  EXPECT_EQ(text, kOptions);
  const std::uint8_t others[14] = {1, '1', 1, 0, 1, '7', 1, '3', 1, '4', 1, '3', 1, '0'};
  CHostEngine::BuildHostFormatOptions(others, text);
  EXPECT_EQ(text, " OPTIONS  TIMFMT(HMS)  TIMSEP(':')  DATFMT(JUL)  DATSEP('/') ");
  const std::uint8_t outOfRange[14] = {1, '1', 1, 0, 1, '8', 1, '5', 1, '5', 1, '4', 1, '0'};
  CHostEngine::BuildHostFormatOptions(outOfRange, text);
  EXPECT_EQ(text, "");
}

}  // namespace
