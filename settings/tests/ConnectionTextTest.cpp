// The connection test's rules that need no dialog: the collection cut, the router type, the
// trace-file base name, the saved log, the error texts, and the wrappers' answers for missing
// entry points.
#include <cerrno>

#include "settings/ConnectionTestText.h"
#include "settings/TestDialog.h"
#include "settings/TestLibraries.h"
#include "settings/TraceOptionsDialog.h"
#include "settings/tests/SettingsFixture.h"

namespace settingstest {
namespace {

using namespace settings;

// The text is cut at the first comma, period or slash: "LIB1.A,LIB2" ends at the period and gives
// "LIB1". A separator in the very first place does not cut, so ",QIWS" comes back whole instead of
// empty. A blank is no separator.
TEST(ConnectionTextTest, TheCollectionIsTheFirstLibraryOfTheList) {
  struct Case {
    const char* text;
    const char* collection;
  };
  const Case cases[] = {
      {"QIWS", "QIWS"},           {"QIWS,QGPL", "QIWS"},   {"MYLIB.X", "MYLIB"}, {"A/B,C", "A"},
      {"LIB1.A,LIB2", "LIB1"},    {",QIWS", ",QIWS"},      {".X", ".X"},         {"", ""},
      {"QIWS QGPL", "QIWS QGPL"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimLibraryList(c.text), c.collection) << c.text;
}

TEST(ConnectionTextTest, TheRouterTypeIsFoundAnywhereInTheValueAndTheLastOneWins) {
  struct Case {
    const char* value;
    // Empty means that no known router text was found. This must stay distinct from 0, which is
    // the type of the SNA server.
    std::optional<int> type;
    int kind;
  };
  // In the value with two routers, the SNA text stands last but the answer is 1, so the place in
  // the text does not decide. The match needs the full text in its exact case: neither "1" nor "1
  // - dv/router" is found. Only types 0 and 1 have a provider kind, 2 and 1; all others here give
  // 0.
  const Case cases[] = {
      {"0 - MS SNA Server", 0, 2},
      {"1 - DV/Router", 1, 1},
      {"2 - Client Access", 2, 0},
      {"3 - PC Support", 3, 0},
      {"4 - RUMBA Router", 4, 0},
      {"  1 - DV/Router  ", 1, 1},
      {"1 - DV/Router or 0 - MS SNA Server", 1, 1},
      {"1 - dv/router", std::nullopt, 0},
      {"1", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RouterTypeOf(c.value), c.type) << c.value;
    EXPECT_EQ(ProviderKindOfRouterType(RouterTypeOf(c.value)), c.kind) << c.value;
  }
}

// Both slashes count as separators, and only a dot behind the last one ends the name:
// "C:\my.dir\trace" keeps "trace" although its directory has a dot. Of several dots the last one
// counts, so "a.b.c" gives "a.b". The result may be empty, as for "\.log".
TEST(ConnectionTextTest, TheTraceFileBaseNameRunsFromTheLastSeparatorToTheLastDotBehindIt) {
  struct Case {
    const char* file;
    const char* base;
  };
  const Case cases[] = {
      {"\\dtrace.log", "dtrace"},  {"trace.log", "trace"},        {"C:\\my.dir\\trace", "trace"},
      {"/tmp/a.b/cdefgh", "cdefgh"}, {"\\dir\\", ""},            {"a.b.c", "a.b"},
      {"\\.log", ""},              {"noext", "noext"},           {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TraceFileBaseName(c.file), c.base) << c.file;
}

TEST(ConnectionTextTest, TheSavedLogCutsEachLineAndEndsEachWithCrLf) {
  struct Case {
    std::string log;
    std::string saved;
  };
  // A missing line end is added, but one that is there is not doubled, and an empty log stays
  // empty. The limit of 100 excludes the line end: 100 characters stay whole, 101 lose one. A bare
  // line feed also ends a line and is written as CR LF.
  const Case cases[] = {
      {"", ""},
      {"one", "one\r\n"},
      {"one\r\n", "one\r\n"},
      {"one\r\n\r\ntwo", "one\r\n\r\ntwo\r\n"},
      {"unix\nline", "unix\r\nline\r\n"},
      {std::string(101, 'a') + "\r\nb", std::string(100, 'a') + "\r\nb\r\n"},
      {std::string(100, 'a'), std::string(100, 'a') + "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(SavedLogText(c.log), c.saved) << c.log;
}

TEST(ConnectionTextTest, ErrorTextsFollowTheirTables) {
  EXPECT_EQ(TransferErrorText(0), "The previous operation was successful.");
  EXPECT_EQ(TransferErrorText(4), "Invalid user ID or password");
  EXPECT_EQ(TransferErrorText(9), "No more data to fetch.");
  // 10 falls between the known codes 9 and 256 and gets the fallback text; the code for a library
  // that is not available gets it too.
  EXPECT_EQ(TransferErrorText(10), "Undefined Transfer error");
  EXPECT_EQ(TransferErrorText(256), "Invalid pointer to coversation.");
  EXPECT_EQ(TransferErrorText(kTransferNotAvailable), "Undefined Transfer error");
  EXPECT_EQ(LoadErrorText(2), "File was not found");
  EXPECT_EQ(LoadErrorText(21), "Application requires Microsoft Windows 32-bit extensions");
  // Codes without an entry, negative ones included, share one general text.
  EXPECT_EQ(LoadErrorText(7), "General Error");
  EXPECT_EQ(LoadErrorText(-1), "General Error");
  struct Case {
    int error;
    const char* text;
  };
  const Case files[] = {
      {EMFILE, "The permitted number of open files was exceeded"},
      {EACCES, "The file could not be accessed"},
      {EISDIR, "The file could not be accessed"},
      {EIO, "There was a hardware error"},
      {ETXTBSY, "SHARE.EXE was not loaded, or a shared region was locked"},
      {ENOLCK, "There was an attempt to lock a region that was already locked"},
      {ENOSPC, "The disk is full"},
      {ENOENT, "An unspecified error occurred"},
  };
  // Two steps are tested together: errno to cause, then cause to text. Several errno values may
  // share a text, as EACCES and EISDIR do, and ENOENT ends in the unspecified one.
  for (const Case& c : files) EXPECT_EQ(FileErrorText(FileErrorCauseOf(c.error)), c.text) << c.error;
}

// Each group of wrappers has its own answer for a missing library: 7 for the router calls, 0x9999
// for the transfer calls, 0xFFFF for the DRDA calls. A caller can thus treat it as any other
// return code of that library, without testing first whether the library was loaded.
TEST(ConnectionTextTest, WrappersOfMissingLibrariesAnswerNotAvailable) {
  platform::CLibrary none;
  CTestLibraries libraries(none, none, none, nullptr);
  std::uint16_t count = 0;
  char names[appc::kMaxSystems][appc::kSystemNameSize];
  char text[16] = {};
  std::int32_t handle = 0;
  std::int16_t section = 0;
  std::uint16_t length = sizeof text;
  char* row = nullptr;
  std::uint16_t* ends = nullptr;
  std::uint16_t* lengths = nullptr;
  EXPECT_EQ(libraries.QuerySystems(0, &count, names), 7);
  EXPECT_EQ(libraries.QueryUserId("SYS", text), 7);
  EXPECT_EQ(libraries.KtfRequest(1, "", "SYS", "U", "P", 1, "SELECT", 280, 32767, &handle), 0x9999);
  EXPECT_EQ(libraries.KtfFetch(handle, 3, &row, &lengths), 0x9999);
  EXPECT_EQ(libraries.KtfEbcdicToAnsi(handle, text, text, 4), 0x9999);
  EXPECT_EQ(libraries.DrdaConnect(1, "", "R", "S", "M", "T", "C", "P", "U", "W", &handle, 280, 0, 32767, 1), 0xFFFF);
  EXPECT_EQ(libraries.DrdaPrepareSelect(handle, "SELECT", &section, nullptr), 0xFFFF);
  EXPECT_EQ(libraries.DrdaSelect(handle, 1), 0xFFFF);
  EXPECT_EQ(libraries.DrdaFetch(handle, 1, &row, &ends), 0xFFFF);
  EXPECT_EQ(libraries.DrdaClose(handle, 1, 1), 0xFFFF);
  EXPECT_EQ(libraries.DrdaDisconnect(handle), 0xFFFF);
  EXPECT_EQ(libraries.DrdaEbcdicToAnsi(handle, text, text, 4), 0xFFFF);
  EXPECT_EQ(libraries.DrdaErrorMsg(text, &length), 0xFFFF);
}

TEST(ConnectionTextTest, LoadedLibrariesAreCalledThroughTheirWrappers) {
  // Tells whether the named entry point exists, separately from whether the library loaded.
  // EHNAP32.DLL shows the difference: it loads, but found is false because it lacks that entry.
  bool found = false;
  std::string error;
  platform::CLibrary router = CTestDialog::LoadCheckedLibrary("M32APPC.DLL", "M400_INITM32APPC", found, error);
  ASSERT_TRUE(router) << error;
  EXPECT_TRUE(found);
  platform::CLibrary pcSupport = CTestDialog::LoadCheckedLibrary("EHNAP32.DLL", "M400_INITM32APPC", found, error);
  ASSERT_TRUE(pcSupport) << error;
  EXPECT_FALSE(found);
  platform::CLibrary drda = CTestDialog::LoadCheckedLibrary("VQDRDA32.DLL", nullptr, found, error);
  ASSERT_TRUE(drda) << error;
  platform::CLibrary transfer = CTestDialog::LoadCheckedLibrary("VQXFER32.DLL", nullptr, found, error);
  ASSERT_TRUE(transfer) << error;
  platform::CLibrary missing = CTestDialog::LoadCheckedLibrary("NOSUCH32.DLL", nullptr, found, error);
  EXPECT_FALSE(missing);
  EXPECT_EQ(error, "File was not found");

  // The router library takes its systems from this file, so it is written before the first query;
  // the temporary stream closes it at the end of the statement.
  std::ofstream(platform::WindowsDirectory() / std::string(names::kAppcConfigIni)) << "[Systems]\nSYSA=127.0.0.1:1\nSYSB=127.0.0.1:2\n";
  CTestLibraries libraries(router, drda, transfer, nullptr);
  std::uint16_t count = 0;
  char names[appc::kMaxSystems][appc::kSystemNameSize] = {};
  EXPECT_EQ(libraries.QuerySystems(0, &count, names), 0);
  EXPECT_EQ(count, 2);
  // Compares just the first four characters, so nothing is assumed about what fills the rest of
  // the fixed-size field.
  EXPECT_EQ(std::string(names[1], 4), "SYSB");
  // An unknown handle: the DRDA library itself answers.
  std::int16_t section = 0;
  // 4106 differs from the wrapper's own 0xFFFF, which shows that the call went through to the
  // library.
  EXPECT_EQ(libraries.DrdaPrepareSelect(12345, "SELECT 1 FROM X", &section, nullptr), 4106);
  char text[512];
  // Filled with 'x' so that strlen below finds an end only if the library writes the NUL itself.
  std::memset(text, 'x', sizeof text);
  std::uint16_t length = sizeof text;
  EXPECT_EQ(libraries.DrdaErrorMsg(text, &length), 0);
  // The returned length counts the NUL: a text of 10 characters gives 11.
  EXPECT_EQ(std::strlen(text) + 1, length);
  // The transfer library answers itself: a system that does not answer cannot be signed on to,
  // and the handle stays as it was.
  std::int32_t handle = 0;
  EXPECT_EQ(libraries.KtfRequest(1, "", "SYSA", "U", "P", 1, "EXTRACT TABLES", 280, 32767, &handle), 3);
  EXPECT_EQ(handle, 0);
  char* message = nullptr;
  std::uint16_t* lengths = nullptr;
  // The failed request left the handle at 0, and the message is still fetched with that handle.
  ASSERT_EQ(libraries.KtfFetch(handle, 8, &message, &lengths), 0);
  // The text is taken by its returned length, not up to a NUL. Only its beginning is compared, as
  // the cause that follows the colon depends on the machine.
  EXPECT_EQ(std::string(message, lengths[0]).rfind("WS0004 - System SYSA cannot be reached: ", 0), 0u);
}

}  // namespace
}  // namespace settingstest
