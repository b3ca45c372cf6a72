// Profile (ini) files with the semantics of the Windows profile functions: sections and keys
// match without regard to case, the first occurrence wins, a missing key yields the default,
// writing no key deletes the section and writing no value deletes the key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

// A file name without a directory names a file in the Windows directory.
std::filesystem::path ProfilePath(std::string_view fileName);

// The value of a key, trimmed and without one pair of enclosing quotes; nullopt when absent.
std::optional<std::string> ReadProfileString(std::string_view file, std::string_view section,
                                             std::string_view key);
// Section names, in file order, each once.
std::vector<std::string> ReadProfileSections(std::string_view file);
// Key names of a section, in file order.
std::vector<std::string> ReadProfileKeys(std::string_view file, std::string_view section);

// Sets a key (value given), deletes a key (no value) or deletes a section (no key). Returns
// false when the file cannot be written or when a name or value would change the file's
// structure (line breaks, a ']' in a section name, a '=' in a key).
bool WriteProfileString(std::string_view file, std::string_view section,
                        std::optional<std::string_view> key, std::optional<std::string_view> value);

// The Windows calls, with their buffer conventions.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* file);
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

}  // namespace platform
