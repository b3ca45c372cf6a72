// The driver's data sources as the driver manager lists them, and the clean-up of VQ400.INI
// sections that belong to none of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace settings {

struct DataSourceListing {
  std::vector<std::string> names;  // in the driver manager's order
  bool complete = false;           // false when the driver manager could not list them all
};

// The data sources whose driver description is "DV/ODBC R/O" or "DV/ODBC R/W", through
// SQLAllocEnv, SQLDataSources and SQLFreeEnv. The listing ends at SQL_NO_DATA_FOUND or at the
// first error (then it is incomplete).
DataSourceListing ListDriverDataSources();

// True when the name is one of the fixed sections of VQ400.INI or names one of the sources.
// Sections match without regard to case, as the profile functions match them.
bool IsKnownSection(std::string_view section, const std::vector<std::string>& dataSources);

// Deletes every VQ400.INI section that belongs to no listed data source and is none of the fixed
// sections. Nothing is deleted when the listing is incomplete or found no data source, since every
// section of a source would then look stale.
void DeleteStaleSections(const DataSourceListing& listing);

}  // namespace settings
