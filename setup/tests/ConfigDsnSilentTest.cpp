// ConfigDSN without a window, reached through unixODBC's SQLConfigDataSource: the keys it writes
// into odbc.ini, in user and system mode, and the requests it refuses.
#include "setup/tests/SetupFixture.h"

namespace setuptest {
namespace {

// Adds nothing to SetupTest; it gives these tests a suite name of their own.
class ConfigDsnSilentTest : public SetupTest {};

// The null window makes the request silent, so the attributes alone decide the keys. Driver is
// written although the list does not name it, and the system file must stay without the section.
TEST_F(ConfigDsnSilentTest, AddWritesOnlyTheGivenKeysIntoTheUsersFile) {
  ASSERT_TRUE(Config(nullptr, ODBC_ADD_DSN, Attributes({"DSN=SAMPLE", "Server=SYSA"})));
  EXPECT_EQ(User().KeysOf("SAMPLE"), (Keys{{"Driver", kDriverName}, {"Server", "SYSA"}}));
  EXPECT_FALSE(System().Has("SAMPLE"));
}

TEST_F(ConfigDsnSilentTest, SystemModeAddsConfiguresAndRemovesInTheSystemFile) {
  // RDBName is given but not expected below: without SelectQueryType the host keys are not
  // written.
  ASSERT_TRUE(Config(nullptr, ODBC_ADD_SYS_DSN, Attributes({"DSN=SYS1", "Database=QGPL,QIWS", "RDBName=R1"})));
  EXPECT_EQ(System().KeysOf("SYS1"), (Keys{{"Driver", kDriverName}, {"Database", "QGPL,QIWS"}}));
  EXPECT_FALSE(User().Has("SYS1"));
  // The configure names only Description; Database must survive from the add before it, so the
  // three requests have to run in this order.
  ASSERT_TRUE(Config(nullptr, ODBC_CONFIG_SYS_DSN, Attributes({"DSN=SYS1", "Description=the system one"})));
  EXPECT_EQ(System().KeysOf("SYS1"),
            (Keys{{"Driver", kDriverName}, {"Database", "QGPL,QIWS"}, {"Description", "the system one"}}));
  ASSERT_TRUE(Config(nullptr, ODBC_REMOVE_SYS_DSN, Attributes({"DSN=SYS1"})));
  EXPECT_FALSE(System().Has("SYS1"));
}

// Each case is a silent add into an empty file. The keys depend on one another: SelectQueryType
// opens the host keys, a query type beginning with 3 takes the remote SQL keys in place of
// RDBName, and APPCRouter opens CodePage and SDK. With SelectQueryType=0, CodePage=273, SDK=1 and
// RDBName=RDB1 but no APPCRouter, just SelectQueryType and RDBName reach the file.
TEST_F(ConfigDsnSilentTest, TheKeyTableDecidesWhatAnAttributeStringWrites) {
  struct Case {
    const char* name;
    std::string attributes;
    Keys expected;  // Driver comes on top of these
  };
  // One character more than kMaxKeywordLength, the shortest keyword that the parser skips for its
  // length.
  const std::string longKeyword(21, 'K');
  const Case cases[] = {
      {"a router beginning with 0 enables LUAlias; CodePage follows",
       Attributes({"DSN=A", "SelectQueryType=0 - Automatic", "APPCRouter=0 - MS SNA Server", "LUAlias=LU01", "CodePage=273"}),
       {{"SelectQueryType", "0 - Automatic"}, {"APPCRouter", "0 - MS SNA Server"}, {"LUAlias", "LU01"}, {"CodePage", "273"}}},
      {"another router: no LUAlias; CodePage and SDK follow it",
       Attributes({"DSN=A", "SelectQueryType=0", "APPCRouter=1 - DV/Router", "LUAlias=LU01", "CodePage=280", "SDK=1 - SDK Active"}),
       {{"SelectQueryType", "0"}, {"APPCRouter", "1 - DV/Router"}, {"CodePage", "280"}, {"SDK", "1 - SDK Active"}}},
      {"without APPCRouter, CodePage and SDK are not written",
       Attributes({"DSN=A", "SelectQueryType=0", "CodePage=273", "SDK=1", "RDBName=RDB1"}),
       {{"SelectQueryType", "0"}, {"RDBName", "RDB1"}}},
      {"without SelectQueryType, none of the host keys is written",
       Attributes({"DSN=A", "APPCRouter=0", "LUAlias=LU01", "RDBName=RDB1"}), {}},
      {"remote SQL keys only with a query type beginning with 3",
       Attributes({"DSN=A", "SelectQueryType=3 - Remote", "RemoteSqlBufferLen=2048", "SelectForUpdate=Y", "RDBName=RDB1"}),
       {{"SelectQueryType", "3 - Remote"}, {"RemoteSqlBufferLen", "2048"}, {"SelectForUpdate", "Y"}}},
      {"a read/write source keeps its commit level",
       Attributes({"DSN=A", "ReadOnly=0 - Read/Write", "CommitLevel=0 - None"}),
       {{"ReadOnly", "0 - Read/Write"}, {"CommitLevel", "0 - None"}}},
      {"a read-only source gets no commit level", Attributes({"DSN=A", "ReadOnly=1 - Read Only", "CommitLevel=0 - None"}),
       {{"ReadOnly", "1 - Read Only"}}},
      {"translation attributes become the translation keys",
       Attributes({"DSN=A", "TranslateName=Latin", "TranslateDLL=/opt/tr.so", "TranslateOption=3"}),
       {{"TranslationName", "Latin"}, {"TranslationDLL", "/opt/tr.so"}, {"TranslationOption", "3"}}},
      {"keywords ignore case, DESC is Description, DebugFlag is never written",
       Attributes({"dsn=A", "desc=first", "SERVER=SYSA", "DebugFlag=1"}), {{"Description", "first"}, {"Server", "SYSA"}}},
      {"the later of two values wins", Attributes({"DSN=A", "Server=ONE", "Server=TWO"}), {{"Server", "TWO"}}},
      {"a keyword of 21 characters is skipped", Attributes({"DSN=A", longKeyword + "=x", "Server=S"}), {{"Server", "S"}}},
      {"an entry without '=' ends the list", Attributes({"DSN=A", "Server=S", "NoEquals", "Database=D"}), {{"Server", "S"}}},
      {"values keep 255 characters", Attributes({"DSN=A", "Description=" + std::string(300, 'd')}),
       {{"Description", std::string(255, 'd')}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the name A; emptying the file first keeps the section left by one case out
    // of the next.
    WriteUserIni("");
    ASSERT_TRUE(Config(nullptr, ODBC_ADD_DSN, c.attributes));
    Keys expected = c.expected;
    // Driver is expected even where the table lists no keys, as in the case without
    // SelectQueryType.
    expected["Driver"] = kDriverName;
    EXPECT_EQ(User().KeysOf("A"), expected);
  }
}

// A silent configure merges into the stored section. Server changes from SYSA to SYSC and Driver
// is set anew, while RDBName and CodePage stay although this list gives no SelectQueryType: the
// dependencies between keys do not remove what was stored. Keys unknown to the parser, such as
// OtherTool, stay as well.
TEST_F(ConfigDsnSilentTest, AConfigureKeepsTheKeysItDoesNotSet) {
  WriteUserIni(
      "[A]\nDriver=old driver\nDescription=kept\nServer=SYSA\nDatabase=QGPL\nRDBName=RDB1\nCodePage=280\n"
      "LastUser=JOE\nOptSelectFlag=0\nTranslationDLL=/opt/tr.so\nOtherTool=value\n"
      "[B]\nDriver=x\nServer=SYSB\n");
  ASSERT_TRUE(Config(nullptr, ODBC_CONFIG_DSN, Attributes({"DSN=A", "Server=SYSC"})));
  EXPECT_EQ(User().KeysOf("A"), (Keys{{"Driver", kDriverName},
                                      {"Description", "kept"},
                                      {"Server", "SYSC"},
                                      {"Database", "QGPL"},
                                      {"RDBName", "RDB1"},
                                      {"CodePage", "280"},
                                      {"LastUser", "JOE"},
                                      {"OptSelectFlag", "0"},
                                      {"TranslationDLL", "/opt/tr.so"},
                                      {"OtherTool", "value"}}));
  // B has a Server key too, so a write that strayed out of section A would show here.
  EXPECT_EQ(User().KeysOf("B"), (Keys{{"Driver", "x"}, {"Server", "SYSB"}}));

  // An empty TranslateName removes the translation keys.
  ASSERT_TRUE(Config(nullptr, ODBC_CONFIG_DSN, Attributes({"DSN=A", "TranslateName="})));
  // An empty value is not the same as a missing attribute: the parser marks TranslateName as
  // present, and that takes TranslationDLL away. The first configure did not mention it and left
  // the key alone.
  Keys keys = User().KeysOf("A");
  EXPECT_EQ(keys.count("TranslationDLL"), 0u);
  EXPECT_EQ(keys.at("LastUser"), "JOE");
}

// The list names only the data source; section B after it shows that the removal ends with section
// A.
TEST_F(ConfigDsnSilentTest, RemoveTakesTheDataSourceAway) {
  WriteUserIni("[A]\nDriver=x\nServer=S\n[B]\nDriver=y\n");
  ASSERT_TRUE(Config(nullptr, ODBC_REMOVE_DSN, Attributes({"DSN=A"})));
  EXPECT_FALSE(User().Has("A"));
  EXPECT_TRUE(User().Has("B"));
}

// Each refusal has to answer FALSE, leave the expected installer code and a telling message, and
// not touch the file.
TEST_F(ConfigDsnSilentTest, RefusedRequestsWriteNothingAndSayWhy) {
  // The second section is named with 32 times N. The last case asks for 40 times N, so a name cut
  // to the limit instead of refused would find this section and configure it.
  const std::string before = "[TAKEN]\nDriver=other\nServer=KEEP\n[" + std::string(32, 'N') + "]\nDriver=z\n";
  struct Case {
    const char* name;
    WORD request;
    std::string attributes;
    DWORD code;
    const char* message;
  };
  // "taken" meets [TAKEN], so the test for an existing name ignores case. A line break in a value
  // would begin a new line in the ini file, here a second Driver key, which is why it is refused
  // before writing.
  const Case cases[] = {
      {"remove without a name", ODBC_REMOVE_DSN, Attributes({"Server=S"}), ODBC_ERROR_INVALID_NAME, "No data-source name"},
      {"add without a name", ODBC_ADD_DSN, Attributes({"Server=S"}), ODBC_ERROR_INVALID_NAME, "No data-source name"},
      {"add with an empty name", ODBC_ADD_DSN, Attributes({"DSN=", "Server=S"}), ODBC_ERROR_INVALID_NAME, "No data-source name"},
      {"add onto another data source", ODBC_ADD_DSN, Attributes({"DSN=taken", "Server=NEW"}), ODBC_ERROR_CREATE_DSN_FAILED,
       "already exists"},
      {"a line break in a value", ODBC_ADD_DSN, Attributes({"DSN=NEW", "Description=x\nDriver=/tmp/evil.so"}),
       ODBC_ERROR_INVALID_KEYWORD_VALUE, "Description holds a line break"},
      {"a carriage return in the name", ODBC_ADD_DSN, Attributes({"DSN=NEW\r", "Server=S"}),
       ODBC_ERROR_INVALID_KEYWORD_VALUE, "DSN holds a line break"},
      {"a name the installer refuses", ODBC_ADD_DSN, Attributes({"DSN=bad[name", "Server=S"}), ODBC_ERROR_CREATE_DSN_FAILED,
       "could not be written"},
      {"a name longer than 32 characters", ODBC_CONFIG_DSN, Attributes({"DSN=" + std::string(40, 'N'), "Server=S"}),
       ODBC_ERROR_CREATE_DSN_FAILED, "1 to 32 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so a change made by one request cannot hide in the next
    // comparison.
    WriteUserIni(before);
    EXPECT_FALSE(Config(nullptr, c.request, c.attributes));
    auto [code, message] = InstallerError();
    EXPECT_EQ(code, c.code);
    // Only a part of the message is compared; the rest of its wording may change freely.
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // Compares the whole text rather than the parsed keys, so rewriting the file with the same
    // keys in another layout also fails.
    EXPECT_EQ(FileText(UserIni()), before);
  }
}

// ODBCINI points into a directory that does not exist, so the file cannot be created and the
// failure comes from the write itself, not from a check of the attributes.
TEST_F(ConfigDsnSilentTest, AFailedWriteAnswersFalseWithAnInstallerError) {
  ::setenv("ODBCINI", (testsupport::TestDirectory() / "no-such-directory" / "odbc.ini").c_str(), 1);
  EXPECT_FALSE(Config(nullptr, ODBC_ADD_DSN, Attributes({"DSN=A", "Server=S"})));
  auto [code, message] = InstallerError();
  // The exact code is left open; it only has to be an error.
  EXPECT_NE(code, 0u);
  // The name is looked for in its quotes, the way string 501 inserts it.
  EXPECT_NE(message.find("\"A\""), std::string::npos) << message;
}

}  // namespace
}  // namespace setuptest
