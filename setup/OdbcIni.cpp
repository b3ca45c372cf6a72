/*
 * Wraps the installer's profile calls in std::string functions bound to one file name. Reads
 * answer an empty result on failure, while writes, registration and removal throw CSetupException
 * with the code that fits the step. ReadSection and SectionExists share one helper that lists
 * names: the keys of a section, or the sections of the file when the section is null.
 */
#include "setup/OdbcIni.h"

#include <odbcinst.h>

#include <vector>

#include "common/Names.h"
#include "platform/AsciiText.h"
#include "setup/SetupException.h"
#include "setup/SetupParams.h"
#include "setup/SetupStrings.h"

namespace setup::odbcini {
namespace {

const std::string kFile(names::kOdbcIni);

// The installer's longest value is 1000 characters.
constexpr int kLongValue = 1024;

// A NUL-separated name list as the installer answers it for a null key or section.
std::vector<std::string> ReadNameList(const char* section) {
  // Tries buffers of 16 KB, 64 KB, 256 KB, 1 MB and 4 MB, since a result that nearly fills the
  // buffer may have been cut.
  for (int size = 16 * 1024; size <= 4 * 1024 * 1024; size *= 4) {
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    int n = SQLGetPrivateProfileString(section, nullptr, "", buffer.data(), size, kFile.c_str());
    if (n < 0) return {};
    // The margin of 256 bytes marks a list as complete: at 16384 bytes an answer of 16127 is
    // accepted, and 16128 brings the next size.
    if (n < size - 256) {
      std::vector<std::string> names;
      std::size_t pos = 0;
      // For "A", NUL, "BC", NUL the length is 5: the position goes from 0 to 2 to 5 and the loop
      // ends with two names.
      while (pos < static_cast<std::size_t>(n)) {
        std::string name(buffer.data() + pos);
        pos += name.size() + 1;
        if (!name.empty()) names.push_back(std::move(name));
      }
      return names;
    }
  }
  // A list too long for the largest buffer is answered like an empty one.
  return {};
}

}  // namespace

// The default buffer holds 255 characters and the NUL. A missing key, an empty value and a failed
// read all give an empty string.
std::string Read(const std::string& section, std::string_view key, int bufferSize) {
  std::vector<char> buffer(static_cast<std::size_t>(bufferSize), '\0');
  std::string k(key);
  int n = SQLGetPrivateProfileString(section.c_str(), k.c_str(), "", buffer.data(), bufferSize, kFile.c_str());
  if (n <= 0) return {};
  return std::string(buffer.data());
}

std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) {
  std::vector<std::pair<std::string, std::string>> keys;
  if (section.empty()) return keys;
  for (std::string& key : ReadNameList(section.c_str())) {
    // Needs the larger buffer, because WriteDataSource writes these values back and the default
    // size would shorten long ones.
    std::string value = Read(section, key, kLongValue);
    keys.emplace_back(std::move(key), std::move(value));
  }
  return keys;
}

bool SectionExists(std::string_view section) {
  for (const std::string& name : ReadNameList(nullptr))
    if (platform::EqualIgnoringCase(name, section)) return true;
  return false;
}

void Write(const std::string& section, std::string_view key, std::optional<std::string_view> value) {
  std::string k(key);
  // A string_view need not end in NUL, so the value is copied before its pointer goes to the
  // installer.
  std::string v = value ? std::string(*value) : std::string();
  // The null pointer deletes the key, while an empty string keeps the key with an empty value; the
  // two must not be merged.
  if (!SQLWritePrivateProfileString(section.c_str(), k.c_str(), value ? v.c_str() : nullptr, kFile.c_str())) {
    throw CSetupException(ODBC_ERROR_REQUEST_FAILED,
                          "The key " + k + " of the data source \"" + section + "\" could not be written to ODBC.INI.");
  }
}

void WriteDataSourceName(const std::string& name, const std::string& driver) {
  if (!SQLWriteDSNToIni(name.c_str(), driver.c_str())) {
    std::string message = FormatString501(name);
    // The naming rule is added when the name itself fails the test, so another cause of failure is
    // not blamed on the name.
    if (!IsValidName(name))
      message += " A data-source name has 1 to 32 characters and none of [ ] { } ( ) , ; ? * = ! @ \\.";
    throw CSetupException(ODBC_ERROR_CREATE_DSN_FAILED, message);
  }
}

void RemoveDataSourceName(const std::string& name) {
  if (!SQLRemoveDSNFromIni(name.c_str()))
    throw CSetupException(ODBC_ERROR_REMOVE_DSN_FAILED, "The data source \"" + name + "\" could not be removed from ODBC.INI.");
}

bool IsValidName(const std::string& name) { return SQLValidDSN(name.c_str()) != FALSE; }

}  // namespace setup::odbcini
