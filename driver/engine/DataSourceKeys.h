// A data source's keys in ODBC.INI (or another file of the installer), read and written through
// the ODBC installer library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The value of a key of the data source's section; "" when the key, the section or the name
// is missing. At most maxChars characters are returned.
std::string ReadDataSourceString(std::string_view dataSourceName, std::string_view key, std::size_t maxChars);

// Writes a key of the data source, only where the data source is one of this driver's and is
// defined in the file that the installer writes to in its current mode (so a write never
// creates a partial section that would hide a data source of another file, nor changes a data
// source of another driver). Names and values with control characters (a line break would
// change the file's structure) are not written. True when the key was written.
bool WriteDataSourceString(std::string_view dataSourceName, std::string_view key, std::string_view value);

// True when the data source's section exists in the file that the installer writes to.
bool IsDataSourceInWriteTarget(std::string_view dataSourceName);

// An integer key of a data source in the given file: empty or absent gives the default, any
// other text its leading decimal digits as atoi reads them (0 when none), saturated to the int
// range.
int ReadDataSourceInteger(std::string_view dataSourceName, std::string_view key, int defaultValue,
                          std::string_view file);

// atoi's reading of a text: blanks, a sign, then digits; saturated instead of overflowing.
int LeadingInteger(std::string_view text);
