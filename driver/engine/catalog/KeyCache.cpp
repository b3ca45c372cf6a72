/*
 * Maintains the cached index lists that GetIndexes fills and searches. Key columns are kept in
 * position order, unique indexes sort first, and forgetting a file's key columns or a whole
 * library makes the next lookup read them again.
 */
#include "driver/engine/catalog/KeyCache.h"

#include <algorithm>

#include "driver/engine/EngineData.h"
#include "platform/AsciiText.h"

namespace catalog {

void CIndexInfo::AddKeyColumn(CKeyColumnName column) {
  auto at = std::find_if(keyColumns.begin(), keyColumns.end(),
                         [&](const CKeyColumnName& c) { return c.position > column.position; });
  // Columns with equal positions keep their order of arrival.
  keyColumns.insert(at, std::move(column));
}

bool CIndexInfo::HasKeyColumn(std::string_view field) const {
  return std::any_of(keyColumns.begin(), keyColumns.end(),
                     [&](const CKeyColumnName& c) { return c.fieldName == field; });
}

bool IndexBefore(const CIndexInfo& a, const CIndexInfo& b) {
  if (a.IsUnique() != b.IsUnique()) return a.IsUnique();
  return a.name < b.name;
}

const CIndexInfo* CFileKeys::PrimaryIndex() const {
  if (!loaded) return nullptr;
  const CIndexInfo* first = nullptr;
  for (const CIndexInfo& index : indexes) {
    if (!index.IsUnique() || index.keyColumns.empty()) continue;
    // The file's own access path wins wherever it stands in the list, so the first other candidate
    // is only remembered until the loop ends.
    if (index.name == fileName) return &index;
    if (first == nullptr) first = &index;
  }
  return first;
}

void CFileKeys::ForgetKeyColumns() {
  for (CIndexInfo& index : indexes) index.keyColumns.clear();
  // Clearing the flag with the columns keeps a partly read list from passing as complete.
  loaded = false;
}

void CKeyCache::ForgetLibrary(std::string_view library) {
  // The slash keeps "SALES" from also matching "SALES2/ORDERS".
  const std::string prefix = platform::AsciiUpperCopy(platform::Trim(library)) + "/";
  for (auto it = files.begin(); it != files.end();)
    it = it->first.starts_with(prefix) ? files.erase(it) : std::next(it);
  loadedLibraries.erase(std::string(platform::AsciiUpperCopy(platform::Trim(library))));
}

std::string FileKey(std::string_view library, std::string_view file) {
  return platform::AsciiUpperCopy(std::string(platform::Trim(library)) + "/" + std::string(platform::Trim(file)));
}

}  // namespace catalog

void CKeyCachesDeleter::operator()(CKeyCaches* caches) const { delete caches; }
