// ODBC.INI through the ODBC installer (unixODBC's libodbcinst), which picks the user or system
// file by the installer's configuration mode. Writes that fail throw CSetupException.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace setup::odbcini {

// A key's value (default ""), read with a buffer of the given size as the installer fills it.
std::string Read(const std::string& section, std::string_view key, int bufferSize = 256);
// Every key of a section with its value, in file order.
std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section);
// True when ODBC.INI has a section of that name (compared without regard to case).
bool SectionExists(std::string_view section);

// Writes a key (a value given) or removes it (no value).
void Write(const std::string& section, std::string_view key, std::optional<std::string_view> value);
// Registers a data source: its section, emptied, with "Driver".
void WriteDataSourceName(const std::string& name, const std::string& driver);
void RemoveDataSourceName(const std::string& name);

// The installer's test of a data-source name: 1 to 32 characters, none of []{}(),;?*=!@\.
bool IsValidName(const std::string& name);

}  // namespace setup::odbcini
