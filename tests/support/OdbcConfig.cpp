/*
 * Builds a unixODBC setup under TestDirectory() and writes data sources to its user odbc.ini
 * through the profile functions. IsolateProcess must run before a COdbcConfig is constructed:
 * until then TestDirectory() is empty and the paths would be relative to the working directory.
 */
#include "tests/support/OdbcConfig.h"

#include <cstdlib>
#include <fstream>

#include "common/Names.h"
#include "platform/Profile.h"
#include "tests/support/TestEnvironment.h"

namespace testsupport {

COdbcConfig::COdbcConfig() : dir_(TestDirectory() / "odbc") {
  std::filesystem::create_directories(dir_ / "odbc-system");
  std::ofstream inst(dir_ / "odbc-system" / "odbcinst.ini");
  inst << "[" << names::kDriverDescription << "]\n"
       << "Driver=" << (DistDirectory() / "libdvodbc32.so").string() << "\n"
       << "Setup=" << (DistDirectory() / "libdvodbs32.so").string() << "\n";
  std::ofstream(dir_ / "odbc-system" / "odbc.ini").flush();
  std::ofstream(dir_ / "odbc.ini").flush();
  ::setenv("ODBCSYSINI", (dir_ / "odbc-system").c_str(), 1);
  ::setenv("ODBCINI", UserIni().c_str(), 1);
}

void COdbcConfig::AddDataSource(const std::string& name, const std::map<std::string, std::string>& keys) {
  std::string file = UserIni().string();
  // Null key and value drop the whole section, so keys of an earlier data source with this name
  // don't survive.
  platform::WriteProfileString(file, name, std::nullopt, std::nullopt);
  platform::WriteProfileString(file, name, "Driver", std::string(names::kDriverDescription));
  for (const auto& [key, value] : keys) platform::WriteProfileString(file, name, key, value);
}

}  // namespace testsupport
