// The key cache: per host server and user, per library and file, the file's indexes (its own
// keyed access path and the logical files built over it) with their unique flags and key
// columns, and the host level of the server. Filled by the catalog functions that need keys and
// kept for the life of the process's first environment.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

struct CKeyColumnName {
  std::string fieldName;
  char ordering = ' ';
  std::int32_t position = 0;
};

class CIndexInfo {
 public:
  CIndexInfo(std::string name, char unique, std::string identifier = {})
      : name(std::move(name)), identifier(std::move(identifier)), unique(unique) {}

  bool IsUnique() const { return unique == 'U'; }
  // Keeps the key columns by ascending position: a new one goes before the first with a greater
  // position.
  void AddKeyColumn(CKeyColumnName column);
  bool HasKeyColumn(std::string_view field) const;

  std::string name;
  std::string identifier;  // older hosts only
  char unique = ' ';
  std::vector<CKeyColumnName> keyColumns;
};

// Unique indexes first, then by name.
bool IndexBefore(const CIndexInfo& a, const CIndexInfo& b);

class CFileKeys {
 public:
  // The index that serves as the file's primary key: its own access path when that is unique
  // and keyed, else the first unique keyed index; null when there is none or nothing was loaded.
  const CIndexInfo* PrimaryIndex() const;
  void ForgetKeyColumns();

  bool loaded = false;
  std::vector<CIndexInfo> indexes;
  std::string fileName;
};

struct CKeyCache {
  std::int16_t hostLevel = 0;              // 0 unknown; 4 the host's cross-reference files; else older
  std::map<std::string, CFileKeys> files;  // by FileKey
  std::set<std::string> loadedLibraries;

  // Removes every file of the library and its listed mark, so that the next call lists it again.
  void ForgetLibrary(std::string_view library);
};

// "LIBRARY/FILE", each trimmed, upper-cased.
std::string FileKey(std::string_view library, std::string_view file);

}  // namespace catalog

// The caches of a process, one per server and user (the answers depend on the user's authority).
struct CKeyCaches {
  std::map<std::string, catalog::CKeyCache> byIdentity;
};
