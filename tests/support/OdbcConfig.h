// A private unixODBC configuration for a test process: odbcinst.ini names the built driver
// (and its setup library), odbc.ini holds the test's data sources; ODBCSYSINI and ODBCINI point
// at them, so the user's and the system's files are never touched.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

class COdbcConfig {
 public:
  // Writes odbcinst.ini with the driver under its description and sets the variables.
  COdbcConfig();

  // Adds (or replaces) a data source of the driver in the user's odbc.ini.
  void AddDataSource(const std::string& name, const std::map<std::string, std::string>& keys = {});

  const std::filesystem::path& Directory() const { return dir_; }
  std::filesystem::path UserIni() const { return dir_ / "odbc.ini"; }
  std::filesystem::path SystemIni() const { return dir_ / "odbc-system" / "odbc.ini"; }

 private:
  std::filesystem::path dir_;
};

}  // namespace testsupport
