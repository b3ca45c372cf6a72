// The trace writers on their own: the value forms and line wrapping of the APPC trace, the
// blocks of the shared trace file, the DRDA walk over well-formed and malformed buffers, the
// columns of a row, and the start of the traces from VQ400.INI.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "common/Names.h"
#include "drda/AppcProviderBinding.h"
#include "drda/DrdaClientApp.h"
#include "drda/DrdaConnection.h"
#include "drda/Fdoca.h"
#include "drda/TraceHooks.h"
#include "drda/tests/support/TraceCapture.h"
#include "platform/CodePage.h"
#include "platform/Profile.h"
#include "tests/support/DdmBytes.h"
#include "tests/support/Ebcdic037.h"

namespace drda {
namespace {

using drdatest::Bytes;
using drdatest::CTraceCapture;
using drdatest::Ddm;
using drdatest::Dss;
using drdatest::E;
using drdatest::operator+;

// Twenty blanks are the width of a label field: four of indent plus a name and colon padded to
// sixteen. Wrapped values continue under the first one, so this prefix starts every continuation
// line.
const std::string kBlanks(20, ' ');

// Ends each line with CR LF, the last one included, so the result can be compared with complete
// trace records.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (auto l : lines) {
    s += l;
    s += "\r\n";
  }
  return s;
}

// Builds the dump of a run of consecutive byte values in lower-case hexadecimal: first 14 and
// count 14 give <0e> to <1b>. The mask wraps the run from <ff> to <00>, and each form is four
// characters plus the terminator, which fits the buffer.
std::string ByteForms(std::uint8_t first, std::size_t count) {
  std::string s;
  char b[8];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(b, sizeof b, "<%02x>", static_cast<unsigned>((first + i) & 0xFF));
    s += b;
  }
  return s;
}

// Used for runs of one and the same byte form, where ByteForms would count upwards.
std::string Repeated(std::string_view text, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += text;
  return s;
}

// ---------------------------------------------------------------------------------------------
// APPC trace: value forms and wrapping.

struct CWriterCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table may not capture anything. Data they need
  // has to be static or local to the lambda.
  void (*write)(CAppcTrace&);
  std::string expected;
};

// Each case calls one value writer and compares its whole output, trailing blanks included,
// because names are padded to a fixed width. The label of 20 leaves no blank before its value, a
// state without a name leaves the value empty, and an unknown return code falls back to its
// number.
TEST(AppcTraceWriterTest, ValueFormsNamesAndWrapping) {
  // Static so that the captureless lambdas below can name it.
  static const std::uint8_t bytes30[30] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                           15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
  // Addresses are split into two 16-bit halves: 0x0001002A becomes 0x0001:002a. A byte dump takes
  // 14 forms a line, so 30 bytes give 14, 14 and 2. WriteShort prints its value unsigned, 65535
  // and not -1, while WriteLong keeps the sign.
  const CWriterCase cases[] = {
      {"hexadecimal", [](CAppcTrace& t) { t.WriteHex("hwnd", 0x0001002A); }, "    hwnd:           0x0001:002a\r\n"},
      {"null pointer", [](CAppcTrace& t) { t.WritePointer("conv_id", 0); }, "    conv_id:        NULL POINTER\r\n"},
      {"pointer", [](CAppcTrace& t) { t.WritePointer("conv_id", 0x40000001); }, "    conv_id:        0x4000:0001\r\n"},
      {"null text", [](CAppcTrace& t) { t.WriteText("lpTpn", static_cast<const char*>(nullptr)); },
       "    lpTpn:          NULL POINTER\r\n"},
      {"raw", [](CAppcTrace& t) { t.WriteRaw("plu_alias", "S1      ", 8); }, "    plu_alias:      S1      ---\r\n"},
      {"raw null", [](CAppcTrace& t) { t.WriteRaw("plu_alias", nullptr, 8); }, "    plu_alias:      NULL POINTER\r\n"},
      {"unsigned 16-bit", [](CAppcTrace& t) { t.WriteShort("nMaxLength", 65535); }, "    nMaxLength:     65535\r\n"},
      {"signed 32-bit", [](CAppcTrace& t) { t.WriteLong("dwConversation", -1); }, "    dwConversation: -1\r\n"},
      {"label of 20", [](CAppcTrace& t) { t.WriteShort("nReceivedLength", 7); }, "    nReceivedLength:7\r\n"},
      {"no bytes", [](CAppcTrace& t) { t.WriteBytes("Buffer", bytes30, 0); }, "    Buffer:         -EMPTY- \r\n"},
      {"30 bytes: 14, 14 and 2", [](CAppcTrace& t) { t.WriteBytes("Buffer", bytes30, 30); },
       "    Buffer:         " + ByteForms(0, 14) + "\r\n" + kBlanks + ByteForms(14, 14) + "\r\n" + kBlanks +
           ByteForms(28, 2) + "\r\n"},
      {"name", [](CAppcTrace& t) { t.WriteConvState("Conv_State", 6); },
       "    Conv_State:     EHNAPPC_PEND_DEALLOCATE_STATE  \r\n"},
      {"no name", [](CAppcTrace& t) { t.WriteConvState("Conv_State", 9); }, "    Conv_State:     \r\n"},
      {"return code", [](CAppcTrace& t) { t.WriteReturnCode("return", 75); },
       "    return:         EHNAPPC_ROUTERNOTINSTALLED    \r\n"},
      {"unknown return code", [](CAppcTrace& t) { t.WriteReturnCode("return", 300); },
       "    return:         Error number: 300\r\n"},
      {"WinAPPC what-received", [](CAppcTrace& t) { t.WriteWhatRcvd("what_rcvd", 0x0201); },
       "    what_rcvd:      AP_DATA_COMPLETE_SEND   \r\n"},
      {"send type", [](CAppcTrace& t) { t.WriteSendType("type", 7); },
       "    type:           AP_SEND_DATA_DEALLOC_ABEND      \r\n"},
      // The block holds the primary code most significant byte first: 00 03 is an allocation error.
      {"verb result",
       [](CAppcTrace& t) {
         // The secondary code is read in the same byte order and printed in decimal: 08 4B 60 31
         // is 0x084B6031, which is 139157553.
         static const std::uint8_t primary[2] = {0x00, 0x03}, secondary[4] = {0x08, 0x4B, 0x60, 0x31};
         t.TraceVerbResult(1, primary, secondary);
       },
       Lines({"    return (bool):  1", "    primary_rc:     AP_ALLOCATION_ERROR                 ",
              "    secondary_rc:   139157553"})},
  };
  // The first flag switches on the DRDA writer and the second the APPC writer. AppcTrace() is
  // dereferenced on the next line, so the capture has to exist first and outlive every use of it.
  CTraceCapture capture(false, true);
  CAppcTrace& t = *AppcTrace();
  for (const CWriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The value writers do not form a record by themselves here, so the test supplies the block
      // around them. Its scope ends before the output is read back.
      CTraceBlock block;
      c.write(t);
    }
    // TakeNew gives only what was added since the previous call, which lets all cases share one
    // capture without seeing each other's lines.
    EXPECT_EQ(capture.TakeNew(), c.expected);
  }
}

// An identity table makes each byte equal to its index, so a skipped, repeated or misplaced entry
// shows up in the dump. Tables take 16 forms a line, unlike the 14 of an ordinary byte dump.
TEST(AppcTraceWriterTest, ATranslationTableTakesSixteenLinesOfSixteen) {
  CTraceCapture capture(false, true);
  std::vector<std::uint8_t> table(256);
  std::iota(table.begin(), table.end(), 0);
  AppcTrace()->TraceEhnTable(true, nullptr, table);
  std::string expected = "\r\nEBCDICToASCII   - EHNAPPC\r\n    hwnd:           0x0000:0000\r\n    lpEToATable:    ";
  for (int line = 0; line < 16; ++line)
    expected += (line ? kBlanks : "") + ByteForms(static_cast<std::uint8_t>(16 * line), 16) + "\r\n";
  EXPECT_EQ(capture.Text(), expected);
}

struct CEbcdicCase {
  const char* what;
  Bytes bytes;
  // When set, the data begins with a four-byte header. Its first two bytes are shown as a
  // big-endian length and the header itself is left out of the text.
  bool withLength;
  std::string expected;  // after the label
};

// With a null first argument the bytes are not translated, so the ASCII letters of the cases
// appear as themselves. Blanks and punctuation are shown as byte forms, which keeps them distinct
// from padding.
TEST(AppcTraceWriterTest, HostTextShowsLettersAndDigitsAndWrapsItsLines) {
  const std::string label = "    lpPipData:      ";
  // Both wraps fit one right edge at column 75. After the 20 blanks, 55 letters reach it exactly;
  // 13 byte forms reach 72, and a fourteenth would end at 76. The length is printed as received, 9
  // even when only three bytes are there, and a single byte is too short to hold a length, so it
  // is shown as text.
  const CEbcdicCase cases[] = {
      {"empty", {}, false, "-EMPTY- \r\n"},
      {"letters, digits and others", {'A', 'b', '7', ' ', '.'}, false, "\r\n" + kBlanks + "Ab7<20><2e>\r\n"},
      {"length header", {0x00, 0x07, 0x12, 0x34, 'X', 'Y', 'Z'}, true, "GDS Len:  7\r\n" + kBlanks + "XYZ\r\n"},
      {"header only", {0x00, 0x09, 0x41}, true, "GDS Len:  9\r\n"},
      {"shorter than a header", {0x41}, true, "\r\n" + kBlanks + "A\r\n"},
      {"letters wrap at column 75", Bytes(60, 'A'), false,
       "\r\n" + kBlanks + std::string(55, 'A') + "\r\n" + kBlanks + std::string(5, 'A') + "\r\n"},
      {"byte forms wrap at column 72", Bytes(14, ' '), false,
       "\r\n" + kBlanks + Repeated("<20>", 13) + "\r\n" + kBlanks + "<20>\r\n"},
  };
  CTraceCapture capture(false, true);
  for (const CEbcdicCase& c : cases) {
    SCOPED_TRACE(c.what);
    {
      CTraceBlock block;
      AppcTrace()->WriteEbcdicData(nullptr, label, c.bytes, c.withLength);
    }
    // Empty data stays on the label's line, while text begins on a new one, so the expected
    // strings carry their own leading line break.
    EXPECT_EQ(capture.TakeNew(), label + c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// The shared file: blocks, and files that cannot be written.

TEST(TraceFileTest, ABlockIsWrittenToTheFileItOpenedAndNothingIsCreated) {
  CTraceCapture capture(false, true);
  const std::string moved = capture.Path() + ".moved";
  // Opens the outer block by hand, so that TraceReturn below runs nested in it and the closing can
  // be checked separately.
  CTraceFile::Open();
  AppcTrace()->WriteLine("outer");
  // The file goes away while the block is open: the nested record still lands in it.
  std::filesystem::rename(capture.Path(), moved);
  AppcTrace()->TraceReturn(0);
  // The nested record must not close the file when it ends: only the Close that matches the outer
  // Open does.
  EXPECT_TRUE(CTraceFile::IsOpen());
  CTraceFile::Close();
  EXPECT_FALSE(CTraceFile::IsOpen());
  std::ifstream in(moved, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Both records are in the renamed file, which shows that the nested one used the open file and
  // did not look up the path again.
  EXPECT_EQ(text, "outer\r\n    return:         EHNAPPC_OK                    \r\n");
  // The next block finds no file and makes none.
  AppcTrace()->TraceReturn(0);
  EXPECT_FALSE(std::filesystem::exists(capture.Path()));
  // The file no longer has the name the capture knows, so the test removes it itself.
  std::filesystem::remove(moved);
}

// A conversation without a provider: its texts pass untranslated.
class CPlainConversation : public CAppcConversation {
 public:
  CPlainConversation() : CAppcConversation(0) {}
  AppcWindow GetOwnerWindow() override { return nullptr; }
};

// Tries both writers against two unusable targets, a path in a missing directory and a FIFO.
// Tracing has to give up quietly in both cases, since the traced calls must go on without it.
TEST(TraceFileTest, AFileThatIsNotThereOrNotARegularFileIsNeitherMadeNorWaitedFor) {
  CPlainConversation conversation;
  // The smallest complete buffer: a 6-byte DSS header and a 4-byte object without parameters, 10
  // bytes in all.
  const Bytes rollback = Dss(0x01, 1, Ddm(0x200F, {}));
  {
    // Scoped so that this capture has ended before the second one sets up the writers again.
    CTraceCapture capture(true, true, "nosuchdir/X.TRC");
    AppcTrace()->TraceReturn(0);
    DrdaTrace()->TraceBlock(kSendBlockLabel, conversation, rollback);
    EXPECT_FALSE(std::filesystem::exists(capture.Path()));
  }
  CTraceCapture capture(true, true);
  // mkfifo fails if the name already exists, so any file at the capture's path has to go first.
  std::filesystem::remove(capture.Path());
  ASSERT_EQ(::mkfifo(capture.Path().c_str(), 0600), 0);
  // A FIFO without a reader would block an open for writing: it is not even waited for.
  AppcTrace()->TraceReturn(0);
  DrdaTrace()->TraceBlock(kSendBlockLabel, conversation, rollback);
  // A failed open must not leave a block counted as open, or later records would be taken as
  // nested in it.
  EXPECT_FALSE(CTraceFile::IsOpen());
  std::filesystem::remove(capture.Path());
}

// ---------------------------------------------------------------------------------------------
// The DRDA walk.

// A router conversation whose provider hands out CCSID 037 tables.
class DrdaTraceTest : public ::testing::Test {
 protected:
  class CConversation : public CAppcConversation {
   public:
    CConversation() : CAppcConversation(1) {}
    AppcWindow GetOwnerWindow() override { return nullptr; }
  };
  // The table is a function-local static: it is built on first use and the returned pointer stays
  // valid for the rest of the run. The window argument is ignored.
  static const std::uint8_t* EbcdicToOem(AppcWindow) {
    static const platform::ByteTable t = *platform::BuildCodePageTable("IBM037", "CP850");
    return t.data();
  }
  static const std::uint8_t* OemToEbcdic(AppcWindow) {
    static const platform::ByteTable t = *platform::BuildCodePageTable("CP850", "IBM037");
    return t.data();
  }
  // The entries are global state shared by all conversations, so they are set for each test and
  // cleared again in TearDown.
  void SetUp() override {
    AppcProviders().ehn.getEbcdicToAsciiTable = &EbcdicToOem;
    AppcProviders().ehn.getAsciiToEbcdicTable = &OemToEbcdic;
  }
  // Replaces the whole set of entries with an empty one, so that no later test finds these table
  // functions.
  void TearDown() override { AppcProviders().ehn = CEhnAppcEntries{}; }

  // Traces one buffer and returns only its own output, so a test can call it repeatedly on the
  // same capture.
  std::string Trace(const Bytes& data) {
    DrdaTrace()->TraceBlock("Label", conversation_, data);
    return capture_.TakeNew();
  }

  CTraceCapture capture_{true, false};
  CConversation conversation_;
};

struct CWalkCase {
  const char* what;
  Bytes data;
  std::string expected;  // after the label line
};

// For each DSS the walk prints its length and next four bytes, then each object, with parameters
// indented by three. Lengths are printed as declared, but bytes are dumped only as far as the data
// goes. A length that cannot be right ends the walk without an error line.
TEST_F(DrdaTraceTest, EveryBufferIsWalkedAsFarAsItsLengthsHold) {
  // The four bytes after the DSS length: D0, the type 01 and the correlation number 0001. Cases of
  // type 03 spell out their own line.
  const std::string header = "                    <d0><01><00><01>";
  // Lengths include their own headers. In the second case PKGNAMCSN is 4 + 3 * 18 + 8 + 2 = 68,
  // the object is 4 + 68 + 9 + 6 = 87, and the DSS is 6 + 87 = 93. In the cut-short name, 20 bytes
  // cover the first field of 18 but only 2 of the next, so just RDBNAME is printed. QRYDTA gets a
  // heading without a dump, since row values are traced by the row scan.
  const CWalkCase cases[] = {
      {"a command without a name", Dss(0x01, 1, Ddm(0x200F, {})),
       Lines({"BLOCK LENGTH:       10", header, "               200F Length:  4"})},
      {"text, package name and hex parameters",
       Dss(0x01, 1,
           Ddm(0x2004, Ddm(0x2113, drdatest::EPadded("RDB1", 18) + drdatest::EPadded("QIWS", 18) +
                                       drdatest::EPadded("PKG", 18) + E("TOKEN123") + drdatest::U16(7)) +
                           Ddm(0x116D, E("HOST1")) + Ddm(0x2121, drdatest::U16(0x243C)))),
       Lines({"BLOCK LENGTH:       93", header, "BNDSQLSTT      2004 Length: 87", "   PKGNAMCSN   2113 Length: 68",
              "       RDBNAME : RDB1              ",
              "       COLLID  : QIWS               PACKAGE    : PKG               ",
              "       CONS TKN: TOKEN123           SECTION NUM: 7", "   SRVNAM      116D Length:  9 ",
              "                    HOST1", "   STTDECDEL   2121 Length:  6", "                    <24><3c>"})},
      {"a package name cut short", Dss(0x01, 1, Ddm(0x2004, Ddm(0x2113, drdatest::EPadded("RDB1", 20)))),
       Lines({"BLOCK LENGTH:       34", header, "BNDSQLSTT      2004 Length: 28", "   PKGNAMCSN   2113 Length: 24",
              "       RDBNAME : RDB1              "})},
      {"the query block size, a number", Dss(0x01, 1, Ddm(0x200C, Ddm(0x2114, drdatest::U32(32767)))),
       Lines({"BLOCK LENGTH:       18", header, "OPNQRY         200C Length: 12", "   QRYBLKSIZ   2114 Length:  8",
              "                    <00><00><7f><ff>"})},
      {"a statement longer than the data", Dss(0x03, 1, Ddm(0x2414, drdatest::U32(1000) + E("SEL"))),
       Lines({"BLOCK LENGTH:       17", "                    <d0><03><00><01>", "SQLSTT         2414 Length: 11",
              "                    SEL"})},
      {"a descriptor and the data of one DSS", Dss(0x03, 1, Ddm(0x241A, {0x01, 0x02}) + Ddm(0x241B, {0x03, 0x04})),
       Lines({"BLOCK LENGTH:       18", "                    <d0><03><00><01>", "QRYDSC         241A Length:  6",
              "                    <01><02>", "QRYDTA         241B Length:  6"})},
      {"parameter values of an SQLDTA", Dss(0x03, 1, Ddm(0x2412, {0xAA, 0xBB})),
       Lines({"BLOCK LENGTH:       12", "                    <d0><03><00><01>", "SQLDTA         2412 Length:  6",
              "                    <aa><bb>"})},
      // Malformed buffers: the walk stops where a length cannot be right.
      {"a DSS length of 0",
       {0x00, 0x00, 0xD0, 0x01, 0x00, 0x01, 0x00, 0x04, 0x20, 0x0E},
       Lines({"BLOCK LENGTH:       0", header})},
      {"a DSS header cut short", {0x00, 0x0A, 0xD0}, Lines({"BLOCK LENGTH:       10", "                    <d0>"})},
      {"an object length of 0",
       {0x00, 0x0A, 0xD0, 0x01, 0x00, 0x01, 0x00, 0x00, 0x20, 0x0E},
       Lines({"BLOCK LENGTH:       10", header, "RDBCMM         200E Length:  0"})},
      {"a parameter length of 0", Dss(0x01, 1, Ddm(0x1041, {0x00, 0x00, 0x11, 0x5E})),
       Lines({"BLOCK LENGTH:       14", header, "EXCSAT         1041 Length:  8", "   EXTNAM      115E Length:  0"})},
      {"a DSS that goes beyond the data",
       {0x00, 0x64, 0xD0, 0x03, 0x00, 0x01, 0x00, 0x5E, 0x24, 0x12, 0xAA, 0xBB},
       Lines({"BLOCK LENGTH:       100", "                    <d0><03><00><01>", "SQLDTA         2412 Length: 94",
              "                    <aa><bb>"})},
      {"an SQLCA cut short", Dss(0x03, 1, Ddm(0x2408, {0x00, 0x00, 0x00})),
       Lines({"BLOCK LENGTH:       13", "                    <d0><03><00><01>", "SQLCARD        2408 Length:  7"})},
      {"more columns than descriptors", Dss(0x03, 1, Ddm(0x2411, {0xFF, 0xFF, 0xFF})),
       Lines({"BLOCK LENGTH:       13", "                    <d0><03><00><01>",
              "SQLDARD        2411 Length:  7 Comm.Area OK", "   SQLDARD          Numero Colonne: 65535"})},
      {"a second DSS after a good one", Dss(0x01, 1, Ddm(0x200E, {})) + Bytes{0x00, 0x03, 0xD0},
       Lines({"BLOCK LENGTH:       10", header, "RDBCMM         200E Length:  4", "BLOCK LENGTH:       3",
              "                    <d0>"})},
      {"the two bytes of an SQLCARD where the DSS has its magic",
       {0x00, 0x0A, 0x24, 0x08},
       Lines({"SQLDARD", "                    <00><0a><24><08>"})},
  };
  for (const CWalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The comparison is exact, so a walk that read beyond a bad length would fail by its extra
    // lines. With a declared DSS length of 100, the object says 94 but only its two bytes <aa><bb>
    // appear; a count of 65535 columns prints no column at all.
    EXPECT_EQ(Trace(c.data), "Label - DRDA BLOCK \r\n" + c.expected);
  }
}

// Nothing here calls the trace for the row itself: ScanRow writes the column lines while it finds
// where each value lies.
TEST_F(DrdaTraceTest, TheColumnsOfARowAsTheRowScanFindsThem) {
  CDrdaCursor cursor;
  auto column = [](std::int16_t sqlType, std::int32_t length) {
    CDrdaColumn c;
    c.sqlType = sqlType;
    c.length = length;
    // Derives the rest of the description from the SQL type and length, so both have to be set
    // before this call.
    DescribeFromSqlType(c);
    return c;
  };
  // CHAR(4), INTEGER nullable, VARCHAR(10) nullable; the second is NULL.
  cursor.columns = {column(452, 4), column(497, 4), column(449, 10)};
  // An odd SQL type is nullable and has an indicator byte before its value. FF marks the INTEGER
  // as NULL, so no four bytes follow it; 00 says the VARCHAR is present, with a two-byte length
  // and its text. The row is 4 + 1 + 1 + 2 + 4 = 12 bytes.
  Bytes row = E("ABCD") + Bytes{0xFF} + Bytes{0x00} + drdatest::VarcharValue("ROMA");
  cursor.PutBytes(row.data(), row.size());
  // Marks where the valid bytes end, which is what the scan has to stay within.
  cursor.dataEnd = static_cast<std::uint32_t>(row.size());
  std::uint32_t next = 0;
  ASSERT_EQ(cursor.ScanRow(0, next), RowScan::Complete);
  EXPECT_EQ(capture_.TakeNew(), Lines({"Column Number: 1 - Size: 4", "                    <c1><c2><c3><c4>",
                                       "Column Number: 2 - NULL VALUE", "Column Number: 3 - VAR LEN Size: 4",
                                       "                    <d9><d6><d4><c1>"}));
  // A value shorter than its column says is dumped as far as it goes.
  DrdaTrace()->TraceColumn(column(452, 8), 1, E("AB"));
  // A zero length is a value and not NULL: it prints its size line and no data line.
  DrdaTrace()->TraceColumn(column(449, 10), 2, Bytes{0x00, 0x00});
  EXPECT_EQ(capture_.TakeNew(), Lines({"Column Number: 1 - Size: 8", "                    <c1><c2>",
                                       "Column Number: 2 - VAR LEN Size: 0"}));
}

// ---------------------------------------------------------------------------------------------
// The start of the traces.

class TraceStartSwitchesTest : public ::testing::Test {
 protected:
  // A failed assertion here leaves only this helper, not the calling test, though the test is
  // still reported as failed.
  void Set(std::string_view key, std::string_view value) {
    ASSERT_TRUE(platform::WriteProfileString(names::kVq400Ini, names::kDrdaTraceSection, key, value));
  }
};

// A switch is on for a nonzero number, so 2 works like 1, while text that is not a number and an
// empty value count as off. The file is created at the start only if at least one writer is
// wanted.
TEST_F(TraceStartSwitchesTest, EachSwitchMakesItsOwnWriter) {
  struct CCase {
    const char *appc, *drda;
    bool appcWriter, drdaWriter;
  };
  const CCase cases[] = {{"0", "0", false, false},
                         {"1", "0", true, false},
                         {"0", "2", false, true},
                         {"1", "1", true, true},
                         {"x", "", false, false}};
  const auto path = platform::WindowsDirectory() / "DRDA.TRC";
  Set(names::kKeyTraceFile, "\\DRDA.TRC");
  for (const CCase& c : cases) {
    SCOPED_TRACE(std::string(c.appc) + "/" + c.drda);
    // Removed before each start, so that the existence check below speaks for this case and not
    // for an earlier one.
    std::filesystem::remove(path);
    Set(names::kKeyAppcTrace, c.appc);
    Set(names::kKeyDrdaTrace, c.drda);
    {
      // Constructing the application object reads the switches and makes the writers; leaving the
      // scope destroys them, which the two null checks afterwards confirm.
      CDrdaClientApp app;
      EXPECT_EQ(AppcTrace() != nullptr, c.appcWriter);
      EXPECT_EQ(DrdaTrace() != nullptr, c.drdaWriter);
      EXPECT_EQ(std::filesystem::exists(path), c.appcWriter || c.drdaWriter);
    }
    EXPECT_EQ(AppcTrace(), nullptr);
    EXPECT_EQ(DrdaTrace(), nullptr);
  }
}

TEST_F(TraceStartSwitchesTest, TheFileNameIsAWindowsNameAndTheFileIsTheUsersAlone) {
  const auto windir = platform::WindowsDirectory();
  // The directories have to exist beforehand, because opening a file does not create them.
  std::filesystem::create_directories(windir / "LOGS");
  std::filesystem::create_directories(windir / "linux");
  const std::string linuxPath = (windir / "linux" / "T3.TRC").string();
  // Windows names are placed under the Windows directory: the drive letter is dropped and
  // backslashes become separators, so C:\LOGS\T2.TRC ends as LOGS/T2.TRC there. A name that is
  // already an absolute Linux path is used unchanged.
  const std::pair<std::string, std::filesystem::path> cases[] = {
      {"\\DRDA.TRC", windir / "DRDA.TRC"},
      {"T1.TRC", windir / "T1.TRC"},
      {"C:\\LOGS\\T2.TRC", windir / "LOGS" / "T2.TRC"},
      {linuxPath, linuxPath},
  };
  Set(names::kKeyDrdaTrace, "1");
  for (const auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    // A file that was there, readable by others and holding an older trace.
    { std::ofstream(path, std::ios::binary) << "an older trace\r\n"; }
    ::chmod(path.c_str(), 0644);
    // The name is read when the application object is constructed, so it has to be set before
    // that.
    Set(names::kKeyTraceFile, name);
    {
      CDrdaClientApp app;
      ASSERT_NE(DrdaTrace(), nullptr);
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The file already existed with mode 0644, and a mode passed to open applies only to a new
    // file. The start therefore has to tighten the permissions of an existing one too.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The older trace is gone and only the header remains, so a start without another holder
    // truncates the file.
    EXPECT_EQ(text, "---------------DRDA-TRACE---------------\r\n");
  }
}

// A library that starts while another process traces into the same file (it holds the file's
// shared lock) appends its header after that trace instead of wiping it.
TEST_F(TraceStartSwitchesTest, AFileThatAnotherProcessWritesIsAppendedToNotTruncated) {
  const auto path = platform::WindowsDirectory() / "SHARED.TRC";
  Set(names::kKeyDrdaTrace, "1");
  Set(names::kKeyTraceFile, "\\SHARED.TRC");
  const std::string header = "---------------DRDA-TRACE---------------\r\n";
  // Reopens the file on each call, so it returns the contents at that moment.
  auto read = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  { std::ofstream(path, std::ios::binary) << header << "the other process's rows\r\n"; }
  ::chmod(path.c_str(), 0600);

  // The other process's hold on the file: its own open file description with the shared lock.
  int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // A flock lock belongs to the open file description, so this one conflicts with a lock taken
  // through another open even within the same process. A shared lock admits other shared ones but
  // refuses an exclusive one.
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  {
    CDrdaClientApp app;
    ASSERT_NE(DrdaTrace(), nullptr);
  }
  // The second header marks where the new trace begins after the rows that were kept.
  EXPECT_EQ(read(), header + "the other process's rows\r\n" + header);
  ::close(other);

  // Nobody else writes it now: the next start begins it anew.
  {
    // Closing the descriptor released its lock, and the first application object has ended as
    // well, so no holder is left.
    CDrdaClientApp app;
    ASSERT_NE(DrdaTrace(), nullptr);
  }
  EXPECT_EQ(read(), header);
}

}  // namespace
}  // namespace drda
