// Queries through every provider kind and two CCSIDs: descriptions, values, NULLs and edge
// values of every host type, a result of many query blocks, parameters and wide results.
#include <cstring>
#include <tuple>

#include "tests/support/DrdaHostFixture.h"

namespace drdahost {
namespace {

using testhost::HostColumnType;

// Gives the text a CHAR(n) column comes back as, filled with blanks on the right. It never
// shortens: a string already longer than n stays whole, so a wrong literal shows up as a mismatch
// instead of being cut to fit.
std::string Pad(std::string s, std::size_t n) {
  s.resize(std::max(n, s.size()), ' ');
  return s;
}

// One expected column description. The low bit of sqlType repeats the nullable flag: 496 is an
// INTEGER without NULLs, 497 one with them, so the two fields of a table row must agree. Length is
// in bytes, so DECCOL with 11 packed digits and a sign has 6, and NUMCOL with 7 zoned digits has
// 7.
struct ColumnExpectation {
  const char* name;
  std::int16_t sqlType;  // the nullable form when the column is nullable
  std::int32_t length;
  std::int16_t precision;
  std::int16_t scale;
  bool nullable;
  bool varying;
};

// What DRDA_DescribeColumn says of QIWS/ALLTYPES.
const ColumnExpectation kAllTypesColumns[] = {
    {"ID", 496, 4, 0, 0, false, false},         {"CHARCOL", 453, 10, 0, 0, true, false},
    {"VCHARCOL", 449, 40, 0, 0, true, true},    {"DECCOL", 485, 6, 11, 2, true, false},
    {"NUMCOL", 489, 7, 7, 3, true, false},      {"SMALLCOL", 501, 2, 0, 0, true, false},
    {"INTCOL", 497, 4, 0, 0, true, false},      {"FLOATCOL", 481, 8, 53, 0, true, false},
    {"REALCOL", 481, 4, 24, 0, true, false},    {"DATECOL", 385, 10, 0, 0, true, false},
    {"TIMECOL", 389, 8, 0, 0, true, false},     {"TSCOL", 393, 26, 0, 0, true, false},
};

// The rows of QIWS/ALLTYPES as the driver reads them (text in the ANSI code page).
std::vector<Row> AllTypesRows() {
  // Row 4 has an empty VCHARCOL where row 6 has a NULL, and the two must stay distinct. In row 5
  // the literal is split before its last letter because e is a hexadecimal digit and would
  // otherwise be read as part of the \xDF escape.
  return {
      {"1", Pad("Plain", 10), "A varying text", "1234.56", "12.500", "7", "42", "3.25", "0.5", "1996-07-04",
       "10.30.00", "1996-07-04-10.30.00.123456"},
      {"2", Pad("Negative", 10), "-", "-1234.56", "-0.001", "-7", "-42", "-0.001", "-2.5", "2000-02-29", "23.59.59",
       "2000-02-29-23.59.59.999999"},
      {"3", Pad("Largest", 10), "x", "999999999.99", "9999.999", "32767", "2147483647", "1e+300", "3e+38",
       "9999-12-31", "24.00.00", "9999-12-31-23.59.59.999999"},
      {"4", Pad("Smallest", 10), "", "-999999999.99", "-9999.999", "-32768", "-2147483648", "-1e-300", "-1e-30",
       "0001-01-01", "00.00.00", "0001-01-01-00.00.00.000000"},
      {"5", Pad("Caf\xE9 \xF1", 10), "Gr\xFC\xDF" "e", "0.00", "0.000", "0", "0", "0", "0", "1970-01-01",
       "12.00.00", "1970-01-01-00.00.00.000001"},
      {"6", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
}

// The tests of this class run once for each pair of provider kind and host CCSID listed at the end
// of the file. The CCSID reaches the fixture through the overridden Ccsid(), the kind reaches the
// library through Args(), and the expected rows are the same for all pairs: neither the carrier
// nor the code page may change what a caller reads.
class HostQueryTest : public CDrdaHostTest, public ::testing::WithParamInterface<std::tuple<std::int32_t, std::uint16_t>> {
 protected:
  std::int32_t Kind() const { return std::get<0>(GetParam()); }
  std::uint16_t Ccsid() const override { return std::get<1>(GetParam()); }
  // Only the kind differs from the defaults of ConnectArgs, so a difference between two runs with
  // the same CCSID comes from the provider.
  ConnectArgs Args() const {
    ConnectArgs a;
    a.kind = Kind();
    return a;
  }
};

TEST_P(HostQueryTest, EveryHostTypeDescribedAndDecoded) {
  std::int32_t h = ConnectOrFail(Args());
  ASSERT_NE(h, -1);
  Result r = Query(h, "SELECT * FROM QIWS.ALLTYPES ORDER BY ID");
  // This check has to be fatal, because the loop below uses the result's column count to index the
  // expectation table and would run past its end if there were more columns.
  ASSERT_EQ(r.columns.size(), std::size(kAllTypesColumns));
  for (std::size_t i = 0; i < r.columns.size(); ++i) {
    const ColumnDescription& c = r.columns[i];
    const ColumnExpectation& e = kAllTypesColumns[i];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(c.name, e.name);
    EXPECT_EQ(c.sqlType, e.sqlType);
    EXPECT_EQ(+c.length, e.length);  // a copy: the record is packed
    EXPECT_EQ(c.precision, e.precision);
    EXPECT_EQ(c.scale, e.scale);
    EXPECT_EQ(c.nullable, e.nullable);
    EXPECT_EQ(c.varying, e.varying);
    // Clearing the low bit folds the nullable form onto the plain one, 453 to 452 for example.
    // Dates, times and timestamps (384 to 392) count as text because they travel as characters, so
    // they carry the connection's CCSID while numbers report 0.
    int base = e.sqlType & ~1;
    bool text = base == 452 || base == 448 || (base >= 384 && base <= 392);
    EXPECT_EQ(c.ccsid, text ? static_cast<std::int16_t>(Ccsid()) : 0);
  }
  EXPECT_STREQ(r.columns[3].label, "Packed");
  // ORDER BY ID fixes the order, so the whole result can be compared at once.
  EXPECT_EQ(r.rows, AllTypesRows());
  // The package was bound by this first connect, and granted to everybody.
  EXPECT_EQ(CountCommands("BGNBND"), 1);
  // The count is exact and is taken after a query has run, so a second bind of the same package
  // would show here.
  EXPECT_EQ(CountCommands("BNDSQLSTT"), 10);
  // The product that carried the conversation: WinAPPC for kind 2, the router's library for
  // kinds 1 and 4, and for kind 3 PC Support's, or the router's once that is loaded.
  for (const auto& c : Conversations()) {
    // For kind 3 the answer depends on what the process loaded before, hence two accepted values.
    // For the rest there is one: kind 2 gives 2, kinds 1 and 4 give 1. The EXPECT macros are built
    // so that the unbraced else still belongs to this if.
    if (Kind() == 3) EXPECT_TRUE(c.providerKind == 3 || c.providerKind == 1) << int(c.providerKind);
    else EXPECT_EQ(c.providerKind, Kind() == 2 ? 2 : 1);
  }
}

TEST_P(HostQueryTest, CustomerFileWithZonedAndPackedNumbers) {
  std::int32_t h = ConnectOrFail(Args());
  ASSERT_NE(h, -1);
  // The file is named here with the slash form of qualification, while other queries use the dot;
  // both have to be understood.
  Result r = Query(h, "SELECT CUSNUM, LSTNAM, INIT, STREET, CITY, STATE, ZIPCOD, CDTLMT, CHGCOD, BALDUE, CDTDUE "
                      "FROM QIWS/QCUSTCDT WHERE CDTLMT >= 5000 ORDER BY CUSNUM");
  ASSERT_EQ(r.columns.size(), 11u);
  EXPECT_EQ(r.columns[0].sqlType, 488);  // NUMERIC(6,0): zoned
  EXPECT_EQ(r.columns[9].sqlType, 484);  // DECIMAL(6,2): packed
  // Six packed digits and a sign are seven half bytes, which round up to 4 bytes.
  EXPECT_EQ(+r.columns[9].length, 4);
  // Numbers keep the scale of their column, so a zero balance reads 0.00 while a credit limit
  // without decimals reads 5000. Character values keep their trailing blanks.
  const std::vector<Row> expected = {
      {"104420", "Barlow  ", "K R", Pad("12 Birch Rd", 13), "Austin", "TX", "78701", "5000", "3", "112.50", "0.00"},
      {"245512", "Fenwick ", "P  ", Pad("PO Box 311", 13), "Helena", "MT", "59601", "9999", "3", "4105.20", "120.00"},
      {"553170", "Kendrick", "L M", Pad("901 Pine St", 13), "Boise ", "ID", "83702", "5000", "3", "2200.00", "0.00"},
      {"689455", "Marsh   ", "G H", Pad("7 Bay View", 13), "Boise ", "ID", "83703", "9999", "3", "999.99", "99.99"},
  };
  EXPECT_EQ(r.rows, expected);
}

TEST_P(HostQueryTest, HundredThousandRowsOverManyQueryBlocks) {
  CreateFile("BIG", {{"ID", HostColumnType::Integer(), false, "", ""},
                     {"NAME", HostColumnType::Char(20), true, "", ""},
                     {"AMOUNT", HostColumnType::Decimal(9, 2), true, "", ""},
                     {"NOTE", HostColumnType::Varchar(30), true, "", ""}});
  constexpr int kRows = 100000;
  {
    // The inner block releases the database mutex before the test connects.
    std::lock_guard lock(Host().Database().Mutex());
    // Each row can be worked out from its number alone, so the fetch loop needs no stored copy.
    // AMOUNT is a quarter of the number and NULL for every multiple of 7; NOTE runs from 0 to 30
    // characters, so row 0 has an empty note and not a NULL.
    Host().Database().InsertRows("QIWS", "BIG", kRows, [](std::size_t i, std::vector<testhost::HostValue>& v) {
      auto n = static_cast<std::int64_t>(i);
      v = {n, "NAME" + std::to_string(i), i % 7 ? testhost::HostValue(static_cast<double>(n) / 4) : testhost::HostValue(),
           std::string(i % 31, 'v')};
    });
  }
  std::int32_t h = ConnectOrFail(Args());
  ASSERT_NE(h, -1);
  std::int16_t section = 0, count = 0;
  // PrepareSelect hands back the section, which names the statement in all later calls, and the
  // column count that Describe needs.
  ASSERT_EQ(Drda().PrepareSelect(h, "SELECT ID, NAME, AMOUNT, NOTE FROM QIWS.BIG ORDER BY ID", &section, &count), 0)
      << LastError();
  auto columns = Describe(h, section, count);
  ASSERT_EQ(Drda().Select(h, section), 0) << LastError();
  char* row = nullptr;
  std::uint16_t* ends = nullptr;
  int n = 0, wrong = 0;
  std::uint16_t rc;
  // The loop stops on any code but 0, an error as well as the end of the data; the check of rc
  // after it tells them apart.
  while ((rc = Drda().Fetch(h, section, &row, &ends)) == 0) {
    Row got = DecodeRow(h, columns, row, ends);
    // The empty Value only marks the amount as present; the text is filled in below. Row 7 keeps
    // the nullopt.
    Row want = {std::to_string(n), Pad("NAME" + std::to_string(n), 20),
                n % 7 ? Value("") : std::nullopt,
                std::string(static_cast<std::size_t>(n % 31), 'v')};
    if (n % 7) {
      // n / 4 with two decimals
      char b[32];
      // Whole quarters are computed in integers to avoid rounding: row 9 gives 9 / 4 = 2 and 9 % 4
      // * 25 = 25, so 2.25, and row 8 gives 2.00, which is why the fraction needs two digits.
      std::snprintf(b, sizeof b, "%d.%02d", n / 4, n % 4 * 25);
      want[2] = b;
    }
    // Every differing row is counted but only the first three are reported, so that one systematic
    // error does not print a hundred thousand failures.
    if (got != want && ++wrong <= 3) ADD_FAILURE() << "row " << n << " differs";
    ++n;
  }
  EXPECT_EQ(rc, drdalib::kEndOfData) << LastError();
  EXPECT_EQ(n, kRows);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Drda().Close(h, section, 1), 0);
  // Rows of 40 bytes and more in blocks of at most 32767 bytes.
  EXPECT_GE(CountCommands("CNTQRY"), kRows * 40 / 32767);
}

TEST_P(HostQueryTest, ParametersTravelInTheConnectionsCcsid) {
  // A text with the characters whose code points differ between EBCDIC CCSIDs.
  const std::string special = "#@$!|[]";
  CreateFile("SPECIAL", {{"K", HostColumnType::Char(8), false, "", ""},
                         {"V", HostColumnType::Varchar(20), true, "", ""},
                         {"D", HostColumnType::Decimal(7, 2), true, "", ""}});
  {
    std::lock_guard lock(Host().Database().Mutex());
    Host().Database().InsertRow("QIWS", "SPECIAL", {std::string("A"), special, 12.5});
    Host().Database().InsertRow("QIWS", "SPECIAL", {std::string("B"), std::string("plain"), -3.0});
  }
  std::int32_t h = ConnectOrFail(Args());
  ASSERT_NE(h, -1);
  std::int16_t section = 0, count = 0;
  // Each marker is meant to find a different row: V = ? finds row A by its special characters, D =
  // ? finds row B by its packed number. A parameter that arrives wrongly therefore loses a row.
  ASSERT_EQ(Drda().PrepareSelect(h, "SELECT K, V, D FROM QIWS.SPECIAL WHERE V = ? OR D = ?", &section, &count), 0)
      << LastError();
  auto columns = Describe(h, section, count);
  // The second run opens the same prepared section again, which shows that closing the first
  // result left the statement usable.
  for (int run = 0; run < 2; ++run) {
    // The library translates character values in place: the buffer is refilled every time.
    std::string value = special;
    // The half bytes are 0 0 3 0 0 and D for minus: five digits, 00300, with a scale of 2.
    // Precision and scale below must match this layout.
    std::uint8_t packed[] = {0x00, 0x30, 0x0D};  // -3.00
    ParameterEntry p[2] = {};
    p[0].sqlType = drdarec::kSqlVarchar;
    p[0].length = static_cast<std::int16_t>(value.size());
    // The entry holds only a pointer, so value and packed must live until SelectWithParams has
    // returned.
    p[0].value = value.data();
    p[1].sqlType = drdarec::kSqlDecimal;
    p[1].length = sizeof packed;
    p[1].precision = 5;
    p[1].scale = 2;
    p[1].value = reinterpret_cast<char*>(packed);
    ASSERT_EQ(Drda().SelectWithParams(h, section, p, 2), 0) << LastError();
    // The comparison needs the untouched constant, since the buffer itself has been overwritten by
    // the call.
    EXPECT_NE(value, special);  // EBCDIC now
    char* row = nullptr;
    std::uint16_t* ends = nullptr;
    std::vector<Row> rows;
    while (Drda().Fetch(h, section, &row, &ends) == 0) rows.push_back(DecodeRow(h, columns, row, ends));
    EXPECT_EQ(rows, (std::vector<Row>{{"A       ", special, "12.50"}, {"B       ", "plain", "-3.00"}})) << run;
    // With 0 as the last argument only the result is closed and the section can be opened again;
    // the final Close after the loop passes 1.
    EXPECT_EQ(Drda().Close(h, section, 0), 0);
  }
  EXPECT_EQ(Drda().Close(h, section, 1), 0);
  // The statement text went through the same tables.
  Result r = Query(h, "SELECT V FROM QIWS.SPECIAL WHERE V = '" + special + "'");
  EXPECT_EQ(r.rows, (std::vector<Row>{{special}}));
}

TEST_P(HostQueryTest, WideResultOfTwoHundredColumns) {
  // More than two groups of 84 column descriptors, with long labels: the descriptions and
  // rows of a wide result must still reach the library whole.
  std::vector<testhost::HostColumn> columns;
  // 200 columns make groups of 84, 84 and 32. The type follows i % 3 and the nullable flag i % 2,
  // so neighbouring columns differ and a description that slips by one place is noticed.
  for (int i = 0; i < 200; ++i)
    columns.push_back({"C" + std::to_string(i), i % 3 == 0 ? HostColumnType::Decimal(5, 1) : HostColumnType::Char(3),
                       i % 2 == 1, std::string(60, 'L'), std::string(200, 'T')});
  CreateFile("WIDE", columns);
  {
    std::lock_guard lock(Host().Database().Mutex());
    std::vector<testhost::HostValue> v;
    // The values must follow the same i % 3 rule as the column types above.
    for (int i = 0; i < 200; ++i)
      v.push_back(i % 3 == 0 ? testhost::HostValue(i / 10.0) : testhost::HostValue(std::to_string(i)));
    Host().Database().InsertRow("QIWS", "WIDE", v);
  }
  std::int32_t h = ConnectOrFail(Args());
  ASSERT_NE(h, -1);
  Result r = Query(h, "SELECT * FROM QIWS.WIDE");
  ASSERT_EQ(r.columns.size(), 200u);
  ASSERT_EQ(r.rows.size(), 1u);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.columns[static_cast<std::size_t>(i)].nullable, i % 2 == 1);
    EXPECT_EQ(r.columns[static_cast<std::size_t>(i)].label, std::string(60, 'L'));
    char b[16];
    // Integer arithmetic gives the one decimal exactly: column 198 holds 19.8, column 3 holds 0.3.
    // Text columns are blank-padded to three, so column 1 holds a 1 and two blanks.
    std::snprintf(b, sizeof b, "%d.%d", i / 10, i % 10);
    Value want = i % 3 == 0 ? Value(b) : Value(Pad(std::to_string(i), 3));
    EXPECT_EQ(r.rows[0][static_cast<std::size_t>(i)], want);
  }
}

// These tests need no provider or CCSID variants and connect with the defaults. They vary only the
// number of columns, to push the description past the size at which labels are dropped and then
// past the size at which even the names no longer fit.
class HostWideResultTest : public CDrdaHostTest {
 protected:
  // A file of n CHAR(3) columns with 30-character names and 60-character labels.
  void CreateWideFile(const std::string& name, int n) {
    std::vector<testhost::HostColumn> columns;
    for (int i = 0; i < n; ++i) {
      std::string column = "C" + std::to_string(i);
      // Padding with X makes every name 30 characters long yet keeps it unique, because the number
      // ends where the first X begins.
      column.resize(30, 'X');
      columns.push_back({column, HostColumnType::Char(3), false, std::string(60, 'L'), std::string(100, 'T')});
    }
    CreateFile(name, columns);
  }
};

TEST_F(HostWideResultTest, DescriptionTooLongForOneSegmentLosesItsLabelsNotItsNames) {
  CreateWideFile("WIDE500", 500);
  {
    std::lock_guard lock(Host().Database().Mutex());
    Host().Database().InsertRow("QIWS", "WIDE500", std::vector<testhost::HostValue>(500, std::string("abc")));
  }
  std::int32_t h = ConnectOrFail();
  ASSERT_NE(h, -1);
  Result r = Query(h, "SELECT * FROM QIWS.WIDE500");
  // The checks below index column 499, so a smaller count has to stop the test here.
  ASSERT_EQ(r.columns.size(), 500u);
  // Names and labels together come to 500 * 90 = 45,000 characters, the names alone to 15,000. The
  // last column is checked because a cut description would lose it first; its name must be whole,
  // its label empty, and the row data unaffected.
  EXPECT_EQ(std::string(r.columns[499].name), "C499" + std::string(26, 'X'));
  EXPECT_STREQ(r.columns[499].label, "");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0], Row(500, Value("abc")));
}

TEST_F(HostWideResultTest, DescriptionThatCannotFitIsRefused) {
  CreateWideFile("WIDE1200", 1200);
  std::int32_t h = ConnectOrFail();
  ASSERT_NE(h, -1);
  std::int16_t section = -1;
  // Here the names alone come to 1200 * 30 = 36,000 characters, so leaving out the labels is not
  // enough and the prepare itself fails.
  EXPECT_EQ(Drda().PrepareSelect(h, "SELECT * FROM QIWS.WIDE1200", &section, nullptr), drdalib::kPrepareFailed);
  EXPECT_NE(LastError().find("\r\n SQLCODE=-101 SQLSTATE=54001\r\n(262) DRDA SQL Prepare Error"), std::string::npos)
      << LastError();
  // The conversation goes on.
  EXPECT_EQ(Query(h, "SELECT COUNT(*) FROM QIWS.QCUSTCDT").rows, (std::vector<Row>{{"12"}}));
}

// Four kinds times two CCSIDs make eight runs of every HostQueryTest.
INSTANTIATE_TEST_SUITE_P(KindsAndCcsids, HostQueryTest,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4), ::testing::Values(37, 280)),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, which gives names such as Kind3Ccsid280.
                           return "Kind" + std::to_string(std::get<0>(info.param)) + "Ccsid" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace drdahost
