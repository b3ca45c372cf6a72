// What the settings program's tests share: a private unixODBC configuration with the driver's
// data sources, VQ400.INI written and read as text, and the exchange areas read back through
// read-only mappings, as the driver and the trace library map them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/ExchangeAreas.h"
#include "common/Names.h"
#include "platform/Directories.h"
#include "platform/Profile.h"
#include "platform/SharedMapping.h"
#include "settings/SettingsApp.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/TestEnvironment.h"

namespace settingstest {

using Keys = std::map<std::string, std::string>;

inline std::filesystem::path Vq400Ini() { return platform::ProfilePath(names::kVq400Ini); }

inline void WriteVq400Ini(const std::string& text) { std::ofstream(Vq400Ini(), std::ios::trunc) << text; }

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every key of a VQ400.INI section, as the profile functions read them.
inline Keys SectionKeys(const std::string& section) {
  Keys keys;
  for (const auto& key : platform::ReadProfileKeys(names::kVq400Ini, section))
    keys[key] = platform::ReadProfileString(names::kVq400Ini, section, key).value_or("");
  return keys;
}

inline std::optional<std::string> IniValue(const std::string& section, const std::string& key) {
  return platform::ReadProfileString(names::kVq400Ini, section, key);
}

// The exchange areas as a reader in another process sees them.
class CAreaReader {
 public:
  CAreaReader() {
    flags_ = platform::CSharedMapping::OpenReadOnly(names::kFlagsArea, exchange::kFlagsAreaSize);
    global_ = platform::CSharedMapping::OpenReadOnly(names::kGlobalArea, exchange::kGlobalAreaSize);
    spare_ = platform::CSharedMapping::OpenReadOnly(names::kSpareArea, exchange::kSpareAreaSize);
  }
  bool Mapped() const { return flags_ && global_ && spare_; }

  const exchange::DataSourceTraceRecord& Record(std::size_t i) const {
    return reinterpret_cast<const exchange::DataSourceTraceRecord*>(flags_->View().data())[i];
  }
  // The records up to the first one with an empty name, as a reader walks them.
  std::vector<std::string> RecordNames() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < exchange::kFlagsAreaRecords; ++i) {
      std::size_t n = ::strnlen(Record(i).name, sizeof Record(i).name);
      if (n == 0) break;
      names.emplace_back(Record(i).name, n);
    }
    return names;
  }
  const exchange::DataSourceTraceRecord* Find(const std::string& name) const {
    for (std::size_t i = 0; i < exchange::kFlagsAreaRecords; ++i)
      if (std::string(Record(i).name, ::strnlen(Record(i).name, 80)) == name) return &Record(i);
    return nullptr;
  }
  std::vector<std::uint8_t> FlagsBytes() const { return Bytes(*flags_); }
  std::vector<std::uint8_t> SpareBytes() const { return Bytes(*spare_); }
  std::uint8_t GlobalFlags() const { return std::to_integer<std::uint8_t>(global_->View()[0]); }
  std::string GlobalFile() const {
    const char* p = reinterpret_cast<const char*>(global_->View().data()) + 1;
    return std::string(p, ::strnlen(p, exchange::kGlobalAreaSize - 1));
  }
  std::string TraceFile(const std::string& name) const {
    const auto* r = Find(name);
    return r ? std::string(r->traceFile, ::strnlen(r->traceFile, 80)) : "<no record>";
  }

 private:
  static std::vector<std::uint8_t> Bytes(const platform::CSharedMapping& m) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(m.View().data());
    return {p, p + m.Size()};
  }
  std::unique_ptr<platform::CSharedMapping> flags_, global_, spare_;
};

// The function bitmap of a record as a list of function ids.
inline std::vector<int> TracedFunctions(const exchange::DataSourceTraceRecord& r) {
  std::vector<int> ids;
  for (int id = 1; id <= 72; ++id)
    if (exchange::IsFunctionTraced(r, static_cast<unsigned>(id))) ids.push_back(id);
  return ids;
}

// A settings application with a private odbc.ini holding the driver's data sources.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { odbc_ = std::make_unique<testsupport::COdbcConfig>(); }

  void AddDataSource(const std::string& name, Keys keys = {}) { odbc_->AddDataSource(name, keys); }
  // A data source of another driver (or, with an empty driver, of none).
  void AddForeignDataSource(const std::string& name, const std::string& driver) {
    std::string file = odbc_->UserIni().string();
    platform::WriteProfileString(file, name, std::nullopt, std::nullopt);
    if (driver.empty())
      platform::WriteProfileString(file, name, "Description", "no driver");
    else
      platform::WriteProfileString(file, name, "Driver", driver);
  }

  testsupport::COdbcConfig& Odbc() { return *odbc_; }

 private:
  std::unique_ptr<testsupport::COdbcConfig> odbc_;
};

}  // namespace settingstest
