// The built driver under the unixODBC driver manager, from a private configuration.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/OdbcConfig.h"

namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  ::pclose(pipe);
  return out;
}

TEST(DriverManagerTest, AnOdbc3ProgramAllocatesFreesAndReadsTheDriversDiagnostics) {
  testsupport::COdbcConfig config;
  config.AddDataSource("TEST");
  std::string out = RunCommand(std::string(ODBC3_CLIENT) + " TEST USER PASS");
  EXPECT_EQ(out,
            "SQLConnect=-1\n"
            "SQLConnect|HYC00|0|[unixODBC][Dorvane][DV/DVODBC] Driver not capable\n"
            "SQLFreeHandle(DBC)=0\n"
            "SQLFreeHandle(ENV)=0\n");
}

TEST(DriverManagerTest, AnUnknownDataSourceNeverReachesTheDriver) {
  testsupport::COdbcConfig config;
  std::string out = RunCommand(std::string(ODBC3_CLIENT) + " NOSUCH");
  EXPECT_NE(out.find("SQLConnect|IM002|"), std::string::npos) << out;
}

}  // namespace
