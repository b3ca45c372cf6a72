// The built driver under the unixODBC driver manager, from a private configuration.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/Names.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Script.h"

namespace {

namespace fs = std::filesystem;

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  ::pclose(pipe);
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A configuration whose driver is a copy of the built one in a directory without the DRDA
// library, so that the driver finds no host library beside it.
class DriverWithoutHostLibrary : public testing::Test {
 protected:
  void SetUp() override {
    fs::path dir = testsupport::TestDirectory() / "driver-only";
    fs::create_directories(dir);
    for (const char* file : {"libdvodbc32.so", "libdvodbe32.so"})
      fs::copy_file(testsupport::DistDirectory() / file, dir / file, fs::copy_options::overwrite_existing);
    std::ofstream(config_.Directory() / "odbc-system" / "odbcinst.ini")
        << "[" << names::kDriverDescription << "]\nDriver=" << (dir / "libdvodbc32.so").string() << "\n";
    ::unsetenv("DVODBC_LIBDIR");
    config_.AddDataSource("TEST", {{"Database", "QIWS"}, {"Server", "HOST1"}});
  }

  // Runs the client; its stderr goes to a file.
  std::string Run(const std::string& arguments) {
    return RunCommand(std::string(ODBC3_CLIENT) + " " + arguments + " 2>" + StderrPath().string());
  }
  fs::path StderrPath() const { return testsupport::TestDirectory() / "client.stderr"; }

  testsupport::COdbcConfig config_;
};

// Before the connect the driver manager answers for the connection itself; at the connect
// the driver loads its host library, which is missing: the user sees the load box and the
// application the connect's diagnostic (S1000 with the library's -1, mapped to HY000).
TEST_F(DriverWithoutHostLibrary, ConnectReportsTheMissingHostLibrary) {
  std::string out = Run("TEST USER PASS");
  EXPECT_EQ(out,
            "SQLGetInfo(before)=-1\n"
            "SQLGetInfo(before)|08003|0|[unixODBC][Driver Manager]Connection not open\n"
            "SQLSetConnectAttr(before)=0\n"
            "SQLConnect=-1\n"
            "SQLConnect|HY000|-1|[unixODBC]\n"
            "SQLFreeHandle(DBC)=0\n"
            "SQLFreeHandle(ENV)=0\n");
  EXPECT_NE(ReadFile(StderrPath()).find("DV/ODBC_32 DRDA LIBRARY Error!: Tried unsuccessfully to load VQDRDA32.DLL"),
            std::string::npos)
      << ReadFile(StderrPath());
}

// The same box in a program whose dialogs a script file plays: the user sees it each time the
// driver tries to load its library.
TEST_F(DriverWithoutHostLibrary, TheLoadBoxReachesTheUserOfAnotherProgram) {
  const std::string script = (testsupport::TestDirectory() / "box.script").string();
  std::ofstream(script) << "answer ok Tried unsuccessfully to load VQDRDA32.DLL\n"
                           "answer ok Tried unsuccessfully to load VQDRDA32.DLL\n";
  testsupport::ProgramOptions options;
  options.environment[ui::kScriptVariable] = script;
  auto r = testsupport::RunProgram({ODBC3_CLIENT, "--driver-connect", "0", "DSN=TEST;UID=U;PWD=P"}, options);
  EXPECT_EQ(r.out,
            "SQLDriverConnect=-1\n"
            "SQLDriverConnect|08004|-1|Qel Software DRDA Library - Error Message: \n"
            "SQLFreeHandle(DBC)=0\n"
            "SQLFreeHandle(ENV)=0\n");
  ui::ScriptRecord record;
  std::string error;
  ASSERT_TRUE(ui::ReadRecordFile(ui::RecordPathFor(script), record, error)) << error;
  EXPECT_TRUE(record.errors.empty()) << record.errors.front();
  ASSERT_EQ(record.messageBoxes.size(), 1u);
  EXPECT_EQ(record.messageBoxes[0].caption, "DV/ODBC_32 DRDA LIBRARY Error!");
  EXPECT_EQ(record.messageBoxes[0].owner, ui::OwnerKind::None);
  EXPECT_EQ(record.unusedActions, 1);
}

TEST(DriverManagerTest, AnUnknownDataSourceNeverReachesTheDriver) {
  testsupport::COdbcConfig config;
  std::string out = RunCommand(std::string(ODBC3_CLIENT) + " NOSUCH");
  EXPECT_NE(out.find("SQLConnect|IM002|"), std::string::npos) << out;
}

}  // namespace
