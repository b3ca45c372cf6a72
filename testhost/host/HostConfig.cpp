/*
 * Builds a host configuration from an ini file. The file's owner and mode are checked before
 * anything is read from it, then each key that is present replaces the default in HostConfig, and
 * the result must pass validation before it is returned. Names are upper-cased while loading
 * because validation accepts no lower case letters.
 */
#include "testhost/host/HostConfig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/AsciiText.h"
#include "platform/Profile.h"
#include "testhost/data/HostCodePage.h"

namespace testhost {
namespace {

std::string Upper(std::string_view s) { return platform::AsciiUpperCopy(s); }

// A whole number of the file: digits only, at most `max`; std::invalid_argument otherwise.
unsigned long Number(const std::string& text, unsigned long max) {
  // Nine digits at most keep the value below 1,000,000,000, so std::stoul cannot overflow before
  // the comparison with max. The digit test also refuses signs and blanks, which std::stoul would
  // let through in front of a number.
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), platform::IsAsciiDigit))
    throw std::invalid_argument(text);
  unsigned long n = std::stoul(text);
  if (n > max) throw std::invalid_argument(text);
  return n;
}

// A time in seconds, at most a week; the default when the key is absent.
std::chrono::milliseconds Seconds(const std::optional<std::string>& text, std::chrono::milliseconds otherwise) {
  if (!text) return otherwise;
  return std::chrono::seconds(Number(*text, 7 * 24 * 3600));
}

// Lower case letters fail here, so callers have to upper-case a name first.
bool HostName(const std::string& s, std::size_t max) {
  if (s.empty() || s.size() > max) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#' || c == '$' || c == '@';
  });
}

// A comma-separated list of names, upper-cased, blanks around them dropped, empty ones left out.
std::vector<std::string> NameList(const std::string& text) {
  std::vector<std::string> names;
  std::string m;
  // The added comma ends the last name like the others. Leading blanks never enter m and trailing
  // ones are popped, but inner ones stay: " ab ,,c d" gives "AB" and "C D".
  for (char ch : text + ",") {
    if (ch == ',') {
      while (!m.empty() && m.back() == ' ') m.pop_back();
      if (!m.empty()) names.push_back(Upper(m));
      m.clear();
    } else if (ch != ' ' || !m.empty()) {
      m.push_back(ch);
    }
  }
  return names;
}

}  // namespace

HostConfig LoadHostConfig(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) throw std::runtime_error("cannot read host configuration " + file.string());
  // The mask covers every group and other permission bit, so mode 0640 is refused while 0600 and
  // 0400 pass.
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    throw std::runtime_error("host configuration " + file.string() +
                             " holds passwords: it must belong to you and be readable by nobody else (chmod 600)");
  std::string path = file.string();
  auto read = [&](const char* section, const char* key) { return platform::ReadProfileString(path, section, key); };
  HostConfig c;
  if (auto v = read("Host", "SystemName")) c.systemName = Upper(*v);
  // Must come after SystemName is read and before RdbName: a file without RdbName gets the system
  // name for both.
  c.rdbName = c.systemName;
  if (auto v = read("Host", "RdbName")) c.rdbName = Upper(*v);
  if (auto v = read("Host", "ProductId")) c.productId = Upper(*v);
  try {
    if (auto v = read("Host", "Ccsid")) c.ccsid = static_cast<std::uint16_t>(Number(*v, 65535));
    if (auto v = read("Host", "Port")) c.port = static_cast<std::uint16_t>(Number(*v, 65535));
    c.idleTimeout = Seconds(read("Host", "IdleTimeoutSeconds"), c.idleTimeout);
    c.signOnTimeout = Seconds(read("Host", "SignOnTimeoutSeconds"), c.signOnTimeout);
  } catch (const std::exception&) {
    throw std::runtime_error("host configuration " + path + ": a number is not valid");
  }
  if (auto v = read("Host", "Database")) {
    std::filesystem::path db = *v;
    // ":memory:" is kept as it is, since joining it to the directory would turn it into a file
    // path. For /srv/host.ini, "data/h.db" becomes /srv/data/h.db.
    c.databasePath = *v == ":memory:" || db.is_absolute() ? *v : (file.parent_path() / db).string();
  }
  if (auto v = read("Host", "Modes")) c.modes = NameList(*v);
  if (auto v = read("Host", "LuAliases")) {
    c.luAliases = NameList(*v);
    // NameList leaves out empty names, so the default alias cannot come from the file's list and
    // is put back here.
    c.luAliases.insert(c.luAliases.begin(), "");
  }
  if (auto v = read("Host", "SampleLibrary")) c.sampleLibrary = *v != "0";
  // The password is looked up under the key as the file spells it; only the stored user name is
  // upper-cased.
  for (const auto& key : platform::ReadProfileKeys(path, "Users"))
    if (auto pw = read("Users", key.c_str())) c.users.push_back({Upper(key), *pw});
  ValidateHostConfig(c);
  return c;
}

void ValidateHostConfig(const HostConfig& c) {
  if (!HostName(c.systemName, 8)) throw std::invalid_argument("system name must be 1-8 of A-Z 0-9 _ # $ @: " + c.systemName);
  if (!HostName(c.rdbName, 18)) throw std::invalid_argument("RDB name must be 1-18 of A-Z 0-9 _ # $ @: " + c.rdbName);
  if (c.productId.size() != 8) throw std::invalid_argument("product id must have 8 characters: " + c.productId);
  CHostCodePage::ForCcsid(c.ccsid);  // throws for an unknown CCSID
  if (c.users.empty()) throw std::invalid_argument("the host needs at least one user");
  for (const auto& u : c.users) {
    if (!HostName(u.name, 10)) throw std::invalid_argument("user name must be 1-10 of A-Z 0-9 _ # $ @: " + u.name);
    if (u.password.empty() || u.password.size() > 128) throw std::invalid_argument("user " + u.name + " needs a password");
  }
  for (const auto& m : c.modes)
    if (!HostName(m, 8)) throw std::invalid_argument("mode name not valid: " + m);
  // An empty alias passes, whereas an empty mode name is refused by HostName above.
  for (const auto& a : c.luAliases)
    if (!a.empty() && !HostName(a, 8)) throw std::invalid_argument("LU alias not valid: " + a);
}

}  // namespace testhost
