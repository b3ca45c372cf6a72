// The built driver under the unixODBC driver manager, from a private configuration.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/Names.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/TestEnvironment.h"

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

TEST(DriverManagerTest, AnUnknownDataSourceNeverReachesTheDriver) {
  testsupport::COdbcConfig config;
  std::string out = RunCommand(std::string(ODBC3_CLIENT) + " NOSUCH");
  EXPECT_NE(out.find("SQLConnect|IM002|"), std::string::npos) << out;
}

}  // namespace
