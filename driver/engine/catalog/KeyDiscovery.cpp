// Index discovery into the key cache, and the catalog functions that use it: SQLPrimaryKeys,
// SQLSpecialColumns and SQLStatistics (which has no rows: the engine is read-only).
//
// At host level 4 the files of a library with their unique flags (GetIndexes - 1) and the files
// built over them (- 2) are listed once per library, and the key fields of the library's access
// paths (- 3) once per file. Older hosts give index identifiers instead, whose unique flags and
// key fields come from the library's own QIDCTP files. A host whose level the DRDA library does
// not know is probed once: the outcome becomes its level.
#include <algorithm>
#include <string>

#include "driver/base/ODBCException.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/catalog/CatalogNames.h"
#include "driver/engine/catalog/CatalogRecords.h"
#include "driver/engine/catalog/CatalogRows.h"
#include "driver/engine/catalog/KeyCache.h"
#include "platform/AsciiText.h"

namespace {

using catalog::CFileKeys;
using catalog::CIndexInfo;
using catalog::CKeyCache;

constexpr std::string_view kTitle1 = "GetIndexes - 1";
constexpr std::string_view kTitle2 = "GetIndexes - 2";
constexpr std::string_view kTitle3 = "GetIndexes - 3";
constexpr std::string_view kTitle4 = "GetIndexes - 4";
constexpr std::string_view kTitleSpecialColumns = "SQLSpecialColumns";
constexpr std::int16_t kOlderLevel = 2;

std::string Quoted(std::string_view name) { return catalog::QuotedLiteral(name); }

std::string ProbeText(std::string_view library) {
  return std::string("SELECT DBFFIL, DBXFIL, DBXUNQ ") + "FROM   QSYS/QADBXDIC, QSYS/QADBLDEP " +
         "WHERE  DBFLDP = DBXLIB " + " AND DBFFDP = DBXFIL " + " AND DBXUNQ ISNOT NULL " + " AND (DBXLIB = '" +
         Quoted(library) + "') ";
}

std::string IdentifierList(const CFileKeys& keys) {
  std::string list;
  for (const CIndexInfo& index : keys.indexes) {
    if (index.identifier.empty()) continue;
    if (!list.empty()) list += ", ";
    list += index.identifier;
  }
  return list.empty() ? list : "(" + list + ")";
}

CFileKeys& EntryOf(CKeyCache& cache, std::string_view library, std::string_view file) {
  CFileKeys& keys = cache.files[catalog::FileKey(library, file)];
  if (keys.fileName.empty()) keys.fileName = platform::AsciiUpperCopy(platform::Trim(file));
  return keys;
}

}  // namespace

CFileKeys* CHostEngine::GetIndexes(CStatementView& statement, const std::string& library, const std::string& file) {
  CStatementData* data = statement.Data();
  if (data == nullptr || data->Connection().Data() == nullptr) return nullptr;
  CKeyCache* cache = KeyCacheOf(statement);
  if (cache == nullptr || library.empty() || file.empty()) return nullptr;
  // Key names are exact: a pattern or a character no host name has names no file.
  if (!catalog::IsRequestName(library) || !catalog::IsRequestName(file) || library.find('%') != std::string::npos ||
      file.find('%') != std::string::npos)
    return nullptr;
  const std::string key = catalog::FileKey(library, file);
  std::int16_t level = GetHostVersion(statement);
  if (level == 0) {
    std::string probe = ProbeText(library);
    DebugCatalogRequest(probe, kTitle1, statement);
    const std::uint16_t rc = OpenTransferRequest(data->Connection(), probe.c_str(), data->transferRequest);
    if (rc == 0) {
      level = 4;
      FinishTransferRequest(data->Connection(), data->transferRequest);
    } else {
      data->transferRequest = -1;
      level = kOlderLevel;
      // A host that answered it cannot run the probe is an older host; another failure (the
      // link, the sign-on) says nothing about the host, and the next call probes again.
      if (rc != xferlib::kFailedWithMessage) ThrowCatalogTransferError(statement, rc);
    }
    cache->hostLevel = level;
  }
  const bool levelFour = level == 4;
  auto forgetLibrary = [&] { cache->ForgetLibrary(library); };

  if (!cache->loadedLibraries.contains(library)) {
    // The library's keyed files (level 4: with their unique flags; older: their index ids),
    // then the files built over them, each of which becomes an index of its based-on file.
    RunCatalogListing(
        statement,
        levelFour ? std::string("SELECT DBXFIL, DBXUNQ ") + "FROM QSYS/QADBXDIC " + "WHERE DBXUNQ ISNOT NULL " +
                        "AND (DBXLIB = '" + Quoted(library) + "') "
                  : std::string("SELECT DBXFIL, DBXIDV ") + "FROM QSYS/QADBXDIC " + "WHERE (DBXNKF > 0) " +
                        "AND (DBXLIB = '" + Quoted(library) + "') ",
        kTitle1,
        [&](const CCatalogRecord& record) {
          auto r = catalog::ReadKeyFileRecord(record.bytes, !levelFour, record.toAnsi);
          if (!r || r->file.empty()) return;
          CFileKeys& keys = EntryOf(*cache, library, r->file);
          if (keys.indexes.empty()) keys.indexes.emplace_back(r->file, r->unique, r->identifier);
        },
        forgetLibrary);
    RunCatalogListing(
        statement,
        std::string("SELECT DBFFIL, DBFFDP ") + "FROM QSYS/QADBLDEP " + "WHERE DBFLIB = '" + Quoted(library) + "'",
        kTitle2,
        [&](const CCatalogRecord& record) {
          auto r = catalog::ReadDependencyRecord(record.bytes, record.toAnsi);
          if (!r || r->basedOn.empty() || r->dependent.empty()) return;
          CIndexInfo index(r->dependent, ' ');
          if (auto own = cache->files.find(catalog::FileKey(library, r->dependent));
              own != cache->files.end() && !own->second.indexes.empty()) {
            index.unique = own->second.indexes.front().unique;
            index.identifier = own->second.indexes.front().identifier;
          }
          EntryOf(*cache, library, r->basedOn).indexes.push_back(std::move(index));
        },
        forgetLibrary);
    cache->loadedLibraries.insert(library);
  }
  auto found = cache->files.find(key);
  if (found == cache->files.end()) return nullptr;
  CFileKeys& keys = found->second;
  if (keys.loaded) return &keys;

  // The key fields, by access-path name (level 4) or by index id (older levels).
  auto keyColumns = [&](const std::string& text, std::string_view title) {
    RunCatalogListing(
        statement, text, title,
        [&](const CCatalogRecord& record) {
          auto r = catalog::ReadKeyColumnRecord(record.bytes, !levelFour, record.toAnsi);
          if (!r) return;
          auto index = std::find_if(keys.indexes.begin(), keys.indexes.end(), [&](const CIndexInfo& i) {
            return levelFour ? i.name == r->accessPath : i.identifier == r->identifier;
          });
          if (index != keys.indexes.end()) index->AddKeyColumn({r->field, r->ordering, r->position});
        },
        [&] { keys.ForgetKeyColumns(); });
    keys.loaded = true;
    return &keys;
  };
  if (levelFour)
    return keyColumns(std::string("SELECT DBKFIL,DBKFLD,DBKPOS,DBKORD ") + "FROM QSYS/QADBKATR " + "WHERE DBKLIB='" +
                          Quoted(library) + "'",
                      kTitle3);

  const std::string ids = IdentifierList(keys);
  if (ids.empty()) {
    keys.loaded = true;
    return &keys;
  }
  // The unique flags: each index found takes its place among those placed before it.
  std::size_t placed = 0;
  try {
    RunCatalogListing(statement, "SELECT Q30IFI, Q30DKA FROM " + library + "/QIDCTP30 " + "WHERE Q30IFI IN " + ids,
                      kTitle3, [&](const CCatalogRecord& record) {
                        auto r = catalog::ReadUniqueFlagRecord(record.bytes, record.toAnsi);
                        if (!r) return;
                        auto it =
                            std::find_if(keys.indexes.begin() + static_cast<std::ptrdiff_t>(placed), keys.indexes.end(),
                                         [&](const CIndexInfo& i) { return i.identifier == r->identifier; });
                        if (it == keys.indexes.end()) return;
                        CIndexInfo index = std::move(*it);
                        index.unique = r->unique;
                        keys.indexes.erase(it);
                        auto end = keys.indexes.begin() + static_cast<std::ptrdiff_t>(placed);
                        keys.indexes.insert(std::upper_bound(keys.indexes.begin(), end, index, catalog::IndexBefore),
                                            std::move(index));
                        ++placed;
                      });
  } catch (const CODBCException&) {
    // The flags are a refinement: the key fields are read all the same.
    statement.ClearError();
  }
  return keyColumns(std::string("SELECT Q51IFI, Q10DEN, Q51RSQ, Q51KVO ") + "FROM " + library + "/QIDCTP51, " +
                        library + "/QIDCTP10 " + "WHERE Q51IDI = Q10IDI AND " + "(Q51IFI IN " + ids + ") ",
                    kTitle4);
}

void CHostEngine::PrimaryKeys(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                              const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable) {
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  RefreshSession(statement);
  StoreCutArguments(*data, qualifier, cbQualifier, owner, cbOwner, table, cbTable);
  FinishCatalogWork(statement);
  std::string library, file;
  ResolveCatalogNames(statement, library, file);
  CCatalogRows& rows = CatalogRowsOf(*data);
  rows.resolved = {library, file};
  GetIndexes(statement, library, file);
}

void CHostEngine::SpecialColumns(CStatementView& statement, SQLUSMALLINT fColType, const SQLCHAR* qualifier,
                                 SQLSMALLINT cbQualifier, const SQLCHAR* owner, SQLSMALLINT cbOwner,
                                 const SQLCHAR* table, SQLSMALLINT cbTable, SQLUSMALLINT, SQLUSMALLINT fNullable) {
  CStatementData* data = statement.Data();
  if (data == nullptr || data->Connection().Data() == nullptr) return;
  RefreshSession(statement);
  StoreCutArguments(*data, qualifier, cbQualifier, owner, cbOwner, table, cbTable);
  FinishCatalogWork(statement);
  CCatalogRows& rows = CatalogRowsOf(*data);
  if (fColType != SQL_BEST_ROWID) return;
  std::string library, file;
  ResolveCatalogNames(statement, library, file);
  rows.resolved = {library, file};
  const CFileKeys* keys = GetIndexes(statement, library, file);
  if (keys == nullptr) return;
  std::vector<catalog::CSpecialColumnRow> fields;
  RunCatalogListing(statement, "EXTRACT COLUMNS " + library + "/" + file, kTitleSpecialColumns,
                    [&](const CCatalogRecord& record) {
                      auto r = catalog::ReadFieldFormRecord(record.bytes, record.toAnsi);
                      if (!r) return;
                      fields.push_back({r->name, r->typeName, r->dataType, r->precision.value_or(0),
                                        r->length.value_or(0), r->scale.value_or(0), r->nullable});
                    });
  // The unique index with the fewest key fields (the first of equals); with SQL_NO_NULLS one
  // whose key fields may all be NULL-free.
  const CIndexInfo* chosen = nullptr;
  for (const CIndexInfo& index : keys->indexes) {
    if (!index.IsUnique() || index.keyColumns.empty()) continue;
    if (chosen != nullptr && index.keyColumns.size() >= chosen->keyColumns.size()) continue;
    if (fNullable == SQL_NO_NULLS) {
      const bool nullFree = std::all_of(index.keyColumns.begin(), index.keyColumns.end(), [&](const auto& key) {
        return std::any_of(fields.begin(), fields.end(), [&](const catalog::CSpecialColumnRow& f) {
          return f.columnName == key.fieldName && f.nullable == SQL_NO_NULLS;
        });
      });
      if (!nullFree) continue;
    }
    chosen = &index;
  }
  if (chosen == nullptr) return;
  for (catalog::CSpecialColumnRow& field : fields)
    if (chosen->HasKeyColumn(field.columnName)) rows.specialColumns.push_back(std::move(field));
}

void CHostEngine::Statistics(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                             const SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  if (CStatementData* data = statement.Data()) data->noMoreRows = 1;
}
