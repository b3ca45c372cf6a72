/*
 * Reads and writes a data source's keys through the ODBC installer's profile functions. Values are
 * read in the configuration mode in force. A write first checks its texts, then that the data
 * source belongs to this driver, and only then switches to the mode of the one file it would reach
 * and requires the section to exist there. A failed read gives an empty string or the caller's
 * default, and a refused write gives false.
 */
#include "driver/engine/DataSourceKeys.h"

#include <odbcinst.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "common/Names.h"
#include "platform/AsciiText.h"
#include "platform/Library.h"

namespace {

const std::string kOdbcIni(names::kOdbcIni);

bool BreaksLines(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Control characters have no place in a key's value (a line break would start a new line of
// the file).
bool HasControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

std::string Read(const std::string& section, const char* key, const char* file) {
  std::vector<char> buffer(1024, '\0');
  int n = SQLGetPrivateProfileString(section.c_str(), key, "", buffer.data(), static_cast<int>(buffer.size()), file);
  if (n <= 0) return {};
  buffer.back() = '\0';
  return buffer.data();
}

// True when the Driver key of the data source (as the installer reads it now) names this
// driver: one of its descriptions, or a driver library whose file is this driver's.
bool IsDataSourceOfThisDriver(const std::string& section) {
  std::string driver = Read(section, "Driver", kOdbcIni.c_str());
  if (driver.empty()) return false;
  if (platform::EqualIgnoringCase(driver, names::kDriverDescription) ||
      platform::EqualIgnoringCase(driver, names::kDriverDescriptionReadWrite))
    return true;
  // A value without a slash is taken as a driver's name, whose section in ODBCINST.INI gives the
  // library path.
  std::string path = driver.find('/') != std::string::npos ? driver : Read(driver, "Driver", "ODBCINST.INI");
  std::string_view file(path);
  // Only the file name counts: "/opt/a/b.so" is compared as "b.so", case included.
  if (std::size_t slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  return !file.empty() && file == platform::LibraryFileName(names::kDriverLibrary);
}

// The installer's configuration mode, set for the life of the object and then restored.
class CConfigModeScope {
 public:
  explicit CConfigModeScope(UWORD mode) {
    // The mode must be read before it is changed; if it cannot be read, the destructor sets
    // ODBC_BOTH_DSN.
    if (!SQLGetConfigMode(&saved_)) saved_ = ODBC_BOTH_DSN;
    SQLSetConfigMode(mode);
  }
  ~CConfigModeScope() { SQLSetConfigMode(saved_); }
  CConfigModeScope(const CConfigModeScope&) = delete;
  CConfigModeScope& operator=(const CConfigModeScope&) = delete;

 private:
  UWORD saved_ = ODBC_BOTH_DSN;
};

// The file the installer writes "ODBC.INI" to: the system file in system mode, the user's otherwise.
UWORD WriteTargetMode() {
  UWORD mode = ODBC_BOTH_DSN;
  if (!SQLGetConfigMode(&mode)) mode = ODBC_BOTH_DSN;
  // ODBC_BOTH_DSN becomes user mode, so that a lookup searches only the file a write would reach.
  return mode == ODBC_SYSTEM_DSN ? ODBC_SYSTEM_DSN : ODBC_USER_DSN;
}

bool SectionHasKeys(const std::string& section) {
  std::vector<char> keys(1024, '\0');
  // A null key asks for the names of the section's keys, so a non-empty first byte means there is
  // at least one.
  int n = SQLGetPrivateProfileString(section.c_str(), nullptr, "", keys.data(), static_cast<int>(keys.size()),
                                     kOdbcIni.c_str());
  return n > 0 && keys[0] != '\0';
}

}  // namespace

std::string ReadDataSourceString(std::string_view dataSourceName, std::string_view key, std::size_t maxChars) {
  if (dataSourceName.empty() || key.empty() || BreaksLines(dataSourceName)) return {};
  std::string section(dataSourceName), entry(key);
  std::vector<char> buffer(maxChars + 1, '\0');
  int n = SQLGetPrivateProfileString(section.c_str(), entry.c_str(), "", buffer.data(), static_cast<int>(buffer.size()),
                                     kOdbcIni.c_str());
  if (n <= 0) return {};
  buffer.back() = '\0';
  std::string value(buffer.data());
  if (value.size() > maxChars) value.resize(maxChars);
  return value;
}

bool IsDataSourceInWriteTarget(std::string_view dataSourceName) {
  if (dataSourceName.empty() || BreaksLines(dataSourceName)) return false;
  CConfigModeScope scope(WriteTargetMode());
  return SectionHasKeys(std::string(dataSourceName));
}

bool WriteDataSourceString(std::string_view dataSourceName, std::string_view key, std::string_view value) {
  if (dataSourceName.empty() || key.empty() || HasControlCharacters(dataSourceName) || HasControlCharacters(key) ||
      HasControlCharacters(value) || key.find('=') != std::string_view::npos ||
      dataSourceName.find_first_of("[]") != std::string_view::npos)
    return false;
  std::string section(dataSourceName), entry(key), text(value);
  // Runs before the mode is narrowed, so the Driver key is looked up in the caller's mode.
  if (!IsDataSourceOfThisDriver(section)) return false;
  CConfigModeScope scope(WriteTargetMode());
  // Without this check the write could create a new section holding nothing but this key.
  if (!SectionHasKeys(section)) return false;
  return SQLWritePrivateProfileString(section.c_str(), entry.c_str(), text.c_str(), kOdbcIni.c_str()) != 0;
}

// Skips white space, takes one optional sign and then digits up to the first other character: "
// -12abc" gives -12, and text without digits gives 0.
int LeadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && platform::IsWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && platform::IsAsciiDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // Held at 2147483648, one above INT_MAX, so that a long run of digits cannot overflow and
    // -2147483648 stays reachable; without a minus the clamp below lowers it to 2147483647.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int ReadDataSourceInteger(std::string_view dataSourceName, std::string_view key, int defaultValue,
                          std::string_view file) {
  if (dataSourceName.empty()) return defaultValue;
  std::string section(dataSourceName), entry(key), fileName(file);
  char buffer[100] = {};
  int n = SQLGetPrivateProfileString(section.c_str(), entry.c_str(), "", buffer, sizeof buffer, fileName.c_str());
  // A missing or empty key gives the default, but a value such as "abc" gives 0 from
  // LeadingInteger.
  if (n <= 0 || buffer[0] == '\0') return defaultValue;
  buffer[sizeof buffer - 1] = '\0';
  return LeadingInteger(buffer);
}
