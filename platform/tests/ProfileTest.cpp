/*
 * Tests an ini reader and writer that behave like the Windows profile functions, and the mapping
 * of Windows paths to local ones. Most tests write a file's text directly, call the profile
 * functions and compare the answer, or the whole file after a write. The fixture gives each test a
 * file named after it and removes it first, so tests do not see each other's entries. The buffer
 * tests fix the exact count and NUL bytes, as callers depend on both.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/Directories.h"
#include "platform/Profile.h"

using namespace platform;

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& name) {
  std::ifstream in(ProfilePath(name));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole content. The stream closes at the end of the statement, so the text is on
// file before the next profile call.
void WriteFile(const std::string& name, const std::string& content) {
  std::ofstream(ProfilePath(name)) << content;
}

class ProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    file_ = std::string("P") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".INI";
    std::filesystem::remove(ProfilePath(file_));
  }
  std::string Get(const char* section, const char* key, const char* def = "dflt", DWORD size = 256) {
    // The fill byte is neither a NUL nor expected text, so a byte that the call counted but did
    // not write shows up in the comparison.
    std::string buf(size, '\x7f');
    DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, file_.c_str());
    // Cut by the returned count and not at the first NUL, because lists of names have NULs inside.
    return buf.substr(0, n);
  }
  std::string file_;
};

TEST_F(ProfileTest, RelativeNamesLiveInTheWindowsDirectory) {
  EXPECT_EQ(ProfilePath("VQ400.INI"), WindowsDirectory() / "VQ400.INI");
  EXPECT_EQ(ProfilePath("/etc/x.ini"), std::filesystem::path("/etc/x.ini"));
}

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefaultWithoutTrailingBlanks) {
  // No file exists yet at this point, so this covers the missing file; the calls after WriteFile
  // cover a missing section and a missing key.
  EXPECT_EQ(Get("S", "K", "abc  "), "abc");
  WriteFile(file_, "[S]\nK=v\n");
  EXPECT_EQ(Get("Other", "K"), "dflt");
  EXPECT_EQ(Get("S", "Missing"), "dflt");
  EXPECT_EQ(Get("S", "Missing", nullptr), "");
}

TEST_F(ProfileTest, SectionsAndKeysMatchWithoutRegardToCaseAndTheFirstWins) {
  // Mixes both line endings, blanks around key and value, a repeated key and a repeated section.
  // The first match wins at both levels, so neither "second" nor "third" may come back.
  WriteFile(file_, "; comment\n[Data Source]\r\n  Key = value with blanks  \r\nkey=second\n[data source]\nKEY=third\n");
  EXPECT_EQ(Get("DATA SOURCE", "kEy"), "value with blanks");
}

TEST_F(ProfileTest, EnclosingQuotesAreRemoved) {
  WriteFile(file_, "[S]\nA=\"quoted\"\nB='single'\nC=\"unbalanced\n");
  EXPECT_EQ(Get("S", "A"), "quoted");
  EXPECT_EQ(Get("S", "B"), "single");
  // A quote without its partner is part of the value and stays.
  EXPECT_EQ(Get("S", "C"), "\"unbalanced");
}

TEST_F(ProfileTest, ValueIsCutToTheBuffer) {
  WriteFile(file_, "[S]\nK=0123456789\n");
  // Five bytes hold four characters and the NUL.
  EXPECT_EQ(Get("S", "K", "", 5), "0123");
  char buf[1] = {'x'};
  // A buffer of one byte has room for the NUL alone: the answer is 0 and the 'x' is overwritten.
  EXPECT_EQ(GetPrivateProfileString("S", "K", "", buf, 1, file_.c_str()), 0u);
  EXPECT_EQ(buf[0], '\0');
}

TEST_F(ProfileTest, NullSectionListsSectionsAndNullKeyListsKeys) {
  WriteFile(file_, "[One]\na=1\nb=2\n[Two]\n[one]\nc=3\n");
  // The count of 8 takes in the NUL after each name but not the extra one that ends the list. The
  // repeated [one] is not listed again, and its key c is missing from the keys of ONE.
  EXPECT_EQ(Get(nullptr, nullptr), std::string("One\0Two\0", 8));
  EXPECT_EQ(Get("ONE", nullptr), std::string("a\0b\0", 4));
  // Too small: the last name is cut and two NULs end the buffer; the answer is size - 2.
  char buf[7];
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file_.c_str()), 5u);
  EXPECT_EQ(std::string(buf, 7), std::string("One\0T\0\0", 7));
}

TEST_F(ProfileTest, ANameListThatFillsTheBufferToItsLastByteCutsTheNextNameWhole) {
  WriteFile(file_, "[One]\na=1\n[Two]\n");
  // "One\0" leaves one byte: the next name gets none of it, and two NULs end the buffer.
  char buf[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  // The call is told 5 of the 6 bytes, so the last 'x' must survive. The answer is 5 - 2 = 3, the
  // length of "One" without its NUL.
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buf, 5, file_.c_str()), 3u);
  EXPECT_EQ(std::string(buf, 6), std::string("One\0\0x", 6));
  WriteFile(file_, "[S]\nab=1\ncd=2\n");
  // "ab" and its NUL fill three of the four bytes, and the last one ends the list, so the answer
  // is 4 - 2 = 2.
  EXPECT_EQ(GetPrivateProfileString("S", nullptr, "", buf, 4, file_.c_str()), 2u);
  EXPECT_EQ(std::string(buf, 4), std::string("ab\0\0", 4));
}

TEST_F(ProfileTest, WriteCreatesUpdatesAndDeletes) {
  ASSERT_TRUE(WritePrivateProfileString("S", "A", "1", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("S", "B", "2", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("T", "C", "3", file_.c_str()));
  // Finds the existing entry despite the other case and replaces its text with the new spelling,
  // while the section header stays "[S]".
  ASSERT_TRUE(WritePrivateProfileString("s", "a", "one", file_.c_str()));
  EXPECT_EQ(ReadFile(file_), "[S]\na=one\nB=2\n\n[T]\nC=3\n");
  ASSERT_TRUE(WritePrivateProfileString("S", "B", nullptr, file_.c_str()));
  EXPECT_EQ(Get("S", "B"), "dflt");
  // A null value deletes one key; a null key deletes the section with what is in it, including the
  // blank line before the next section.
  ASSERT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(ReadFile(file_), "[T]\nC=3\n");
  // Deleting what is not there succeeds and changes nothing.
  EXPECT_TRUE(WritePrivateProfileString("Nope", "K", nullptr, file_.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("Nope", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(ReadFile(file_), "[T]\nC=3\n");
}

TEST_F(ProfileTest, CommentsAndOtherLinesSurviveAWrite) {
  WriteFile(file_, "; top\n[S]\n; inside\nA=1\n\n[U]\nX=9\n");
  // The new key goes after the section's last entry and before the blank line, so the gap to [U]
  // stays where it was.
  ASSERT_TRUE(WritePrivateProfileString("S", "B", "2", file_.c_str()));
  EXPECT_EQ(ReadFile(file_), "; top\n[S]\n; inside\nA=1\nB=2\n\n[U]\nX=9\n");
}

TEST_F(ProfileTest, TextThatWouldChangeTheFileStructureIsRefused) {
  struct Case { const char* section; const char* key; const char* value; };
  // A line break would start a new line in the file, a ']' would end the header early, and '=' or
  // '[' would make the key read back as something else. Empty names are refused as well.
  for (Case c : {Case{"S", "K", "line\nbreak"}, Case{"S", "K", "cr\r"}, Case{"S\n[X]", "K", "v"},
                 Case{"S]", "K", "v"}, Case{"S", "K=1", "v"}, Case{"S", "[K", "v"}, Case{"S", "", "v"},
                 Case{"", "K", "v"}}) {
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file_.c_str()))
        << c.section << "/" << c.key;
  }
  // The refusal comes before anything is written: not even an empty file appears.
  EXPECT_FALSE(std::filesystem::exists(ProfilePath(file_)));
}

TEST_F(ProfileTest, AWriterNeverWritesThroughANamePlantedBesideTheFile) {
  WriteFile(file_, "[S]\nA=1\n");
  auto dir = ProfilePath(file_).parent_path();
  auto victim = dir / "victim";
  // A link where the temporary file of this process would be, and one at the lock file.
  std::filesystem::create_symlink(victim, ProfilePath(file_).string() + ".tmp" + std::to_string(::getpid()));
  // The planted name does not stop the write, but nothing may be written through it.
  EXPECT_TRUE(WritePrivateProfileString("S", "B", "2", file_.c_str()));
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_EQ(ReadFile(file_), "[S]\nA=1\nB=2\n");
  auto lock = dir / ("." + file_ + ".lock");
  // The name has to be free before the link can be created there.
  std::filesystem::remove(lock);
  std::filesystem::create_symlink(victim, lock);
  // Here the writer gives up, since it cannot take its lock without going through the link. The
  // file must stay as it was.
  EXPECT_FALSE(WritePrivateProfileString("S", "C", "3", file_.c_str()));
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_EQ(ReadFile(file_), "[S]\nA=1\nB=2\n");
}

TEST_F(ProfileTest, IntegersParseLeadingDigitsAndNegativesGiveZero) {
  WriteFile(file_, "[S]\nA=42\nB=17abc\nC=-5\nD=abc\nE=\nF=99999999999\n");
  struct Case { const char* key; UINT expected; };
  // The default 7 is for a missing key only; a value without digits gives 0. F is larger than a
  // signed 32-bit integer and stops at 2147483647.
  for (Case c : {Case{"A", 42}, Case{"B", 17}, Case{"C", 0}, Case{"D", 0}, Case{"E", 0},
                 Case{"F", 2147483647u}, Case{"Missing", 7}}) {
    EXPECT_EQ(GetPrivateProfileInt("S", c.key, 7, file_.c_str()), c.expected) << c.key;
  }
}

TEST_F(ProfileTest, ReadersOfTheModernInterface) {
  WriteFile(file_, "[S]\nA=1\nB=\n");
  // An empty value and a missing key are different answers here, which the older string call with
  // an empty default cannot tell apart.
  EXPECT_EQ(ReadProfileString(file_, "s", "b"), std::optional<std::string>(""));
  EXPECT_EQ(ReadProfileString(file_, "s", "c"), std::nullopt);
  EXPECT_EQ(ReadProfileKeys(file_, "S"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ReadProfileSections(file_), (std::vector<std::string>{"S"}));
}

}  // namespace

namespace {

TEST(DirectoriesTest, WindowsPathsLiveUnderTheWindowsDirectory) {
  auto win = WindowsDirectory();
  struct Case { const char* in; std::filesystem::path out; };
  // The drive letter and the leading backslash are dropped, and ".." parts are left out, so the
  // result cannot climb out of the Windows directory. A path that starts with '/' is taken as a
  // local one and passes unchanged.
  for (const Case& c : {Case{"\\DRDA.TRC", win / "DRDA.TRC"}, Case{"C:\\TRACE\\X.LOG", win / "TRACE" / "X.LOG"},
                        Case{"dtrace.log", win / "dtrace.log"}, Case{"\\..\\..\\etc\\passwd", win / "etc" / "passwd"},
                        Case{"/tmp/x.log", "/tmp/x.log"}}) {
    EXPECT_EQ(ResolveWindowsPath(c.in), c.out) << c.in;
  }
}

}  // namespace
