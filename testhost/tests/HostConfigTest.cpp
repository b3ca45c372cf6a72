// testhost.ini as the host command reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testhost/host/HostConfig.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Writes ini text to one fixed file in the test directory, sets its mode, and returns the path for
// LoadHostConfig, so the loader is checked against a real file. Each write replaces the last one,
// so a config has to be loaded before the next is written.
std::filesystem::path WriteConfig(const std::string& text, mode_t mode = 0600) {
  auto path = testsupport::TestDirectory() / "testhost.ini";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // loader opens the file.
  std::ofstream(path, std::ios::trunc) << text;
  ::chmod(path.c_str(), mode);
  return path;
}

TEST(HostConfigTest, KeysOfTheFileSetTheHost) {
  auto c = testhost::LoadHostConfig(WriteConfig(
      "[Host]\nSystemName=myhost\nCcsid=500\nPort=4711\nModes=QPCSUPP, qserver\nIdleTimeoutSeconds=60\n"
      "SignOnTimeoutSeconds=3\nDatabase=host.db\nLuAliases=lu1, ,LU2\n[Users]\nme=Secret\n"));
  EXPECT_EQ(c.systemName, "MYHOST");
  // SystemName also supplies rdbName when the file does not set one.
  EXPECT_EQ(c.rdbName, "MYHOST");
  EXPECT_EQ(c.ccsid, 500);
  EXPECT_EQ(c.port, 4711);
  EXPECT_EQ(c.modes, (std::vector<std::string>{"QPCSUPP", "QSERVER"}));
  // The blank entry survives as an empty name and comes first, not in file order.
  EXPECT_EQ(c.luAliases, (std::vector<std::string>{"", "LU1", "LU2"}));
  EXPECT_EQ(c.idleTimeout, std::chrono::seconds(60));
  EXPECT_EQ(c.signOnTimeout, std::chrono::seconds(3));
  EXPECT_EQ(c.databasePath, (testsupport::TestDirectory() / "host.db").string());
  ASSERT_EQ(c.users.size(), 1u);
  EXPECT_EQ(c.users[0].name, "ME");
}

TEST(HostConfigTest, NumbersOutOfTheirRangeAndOpenFilesAreRefused) {
  // 65573 is 65536 + 37, so cutting it to 16 bits would pass as CCSID 37.
  for (const char* line : {"Ccsid=65573", "Ccsid=37x", "Port=65536", "Port=-1", "IdleTimeoutSeconds=99999999999999999999",
                           "IdleTimeoutSeconds=604801", "SignOnTimeoutSeconds=-5", "SignOnTimeoutSeconds="}) {
    EXPECT_THROW(testhost::LoadHostConfig(WriteConfig(std::string("[Host]\n") + line + "\n[Users]\nME=pw\n")),
                 std::runtime_error)
        << line;
  }
  EXPECT_THROW(testhost::LoadHostConfig(WriteConfig("[Users]\nME=pw\n", 0644)), std::runtime_error);
  // This is a logic_error, so a handler for runtime_error alone would miss it.
  EXPECT_THROW(testhost::LoadHostConfig(WriteConfig("[Host]\nLuAliases=NOT-A-NAME\n[Users]\nME=pw\n")),
               std::invalid_argument);
}

}  // namespace
