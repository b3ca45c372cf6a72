/*
 * Lists the ODBC data sources that use this driver and removes INI sections that match none of
 * them. The complete flag links the two halves: ListDriverDataSources sets it only when the driver
 * manager reports the end of its list, and DeleteStaleSections refuses to act without it.
 * IsKnownSection makes the decision for each section.
 */
#include "settings/DataSources.h"

#include <sql.h>
#include <sqlext.h>

#include "common/Names.h"
#include "platform/AsciiText.h"
#include "platform/Profile.h"
#include "settings/SettingsStrings.h"

namespace settings {
namespace {

// Larger than the 80 characters of the records, so that a name that does not fit is seen whole
// and never mistaken for another source's.
constexpr SQLSMALLINT kNameBuffer = 256;

}  // namespace

DataSourceListing ListDriverDataSources() {
  DataSourceListing listing;
  SQLHENV env = SQL_NULL_HENV;
  // Returns an empty, incomplete listing, which DeleteStaleSections leaves without effect.
  if (!SQL_SUCCEEDED(SQLAllocEnv(&env))) return listing;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR name[kNameBuffer] = {};
    SQLCHAR description[kNameBuffer] = {};
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLRETURN rc = SQLDataSources(env, direction, name, kNameBuffer, &nameLength, description, kNameBuffer,
                                  &descriptionLength);
    direction = SQL_FETCH_NEXT;
    if (rc == SQL_NO_DATA_FOUND) {
      listing.complete = true;
      break;
    }
    // Names gathered before the error stay in the listing, but complete remains false. The break
    // still passes through SQLFreeEnv below.
    if (!SQL_SUCCEEDED(rc)) break;
    // The driver manager reports the full length even when it cuts the text, so a length of 256 or
    // more means that the 256-byte buffer, NUL included, was too small.
    if (nameLength >= kNameBuffer || descriptionLength >= kNameBuffer) continue;  // cut: names nothing
    std::string_view driver(reinterpret_cast<const char*>(description));
    if (driver == kString3100 || driver == kString3101)
      listing.names.emplace_back(reinterpret_cast<const char*>(name));
  }
  SQLFreeEnv(env);
  return listing;
}

bool IsKnownSection(std::string_view section, const std::vector<std::string>& dataSources) {
  for (std::string_view fixed : {names::kGlobalTraceSection, names::kDrdaTraceSection, names::kTransferTraceSection})
    if (platform::EqualIgnoringCase(section, fixed)) return true;
  for (const auto& source : dataSources)
    if (platform::EqualIgnoringCase(section, source)) return true;
  return false;
}

void DeleteStaleSections(const DataSourceListing& listing) {
  if (!listing.complete || listing.names.empty()) return;
  std::vector<std::string> stale;
  for (auto& section : platform::ReadProfileSections(names::kVq400Ini))
    if (!IsKnownSection(section, listing.names)) stale.push_back(std::move(section));
  // Deletion starts only after the section list has been read and judged. Giving neither key nor
  // value removes the section as a whole.
  for (const auto& section : stale) platform::WriteProfileString(names::kVq400Ini, section, std::nullopt, std::nullopt);
}

}  // namespace settings
