// What a statement's catalog result keeps beside the result list of its engine data: the rows of
// the privilege and special-column results, the current field record of SQLColumns and
// SQLColumnPrivileges, and the names its arguments resolved to (which also find its key list in
// the key cache: the statement holds no pointer into the cache).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/engine/EngineData.h"
#include "driver/engine/RowCache.h"
#include "driver/engine/catalog/CatalogNames.h"
#include "driver/engine/catalog/CatalogRecords.h"

namespace catalog {

struct CTablePrivilegeRow {
  std::string library;
  std::string tableName;
  std::string grantee;
  std::string privilege;
  std::string grantable;
};

struct CSpecialColumnRow {
  std::string columnName;
  std::string typeName;
  SQLSMALLINT dataType = 0;
  std::int32_t precision = 0;
  std::int32_t length = 0;
  std::int16_t scale = 0;
  std::int16_t nullable = SQL_NULLABLE_UNKNOWN;
};

}  // namespace catalog

struct CCatalogRows {
  std::vector<catalog::CTablePrivilegeRow> privileges;
  std::vector<catalog::CSpecialColumnRow> specialColumns;
  // SQLColumns and SQLColumnPrivileges: the field record made current by the last fetch, the
  // form its records come in (true: the SQL form of host level 4), and the column-name pattern.
  std::optional<catalog::CColumnRow> currentColumn;
  // The bytes it was read from (the library's record, or a cached copy in its place), and the
  // request's translation to ANSI, read once, so that a cached record reads as it did.
  CRecordRef currentRecord;
  std::optional<platform::ByteTable> recordToAnsi;
  bool sqlForm = false;
  std::string columnPattern;
  // The names the arguments resolved to: SQLColumns' table, and the key list's file in the
  // key cache of the statement's server and user.
  catalog::ResolvedNames resolved;
};

// The catalog rows of the statement data, made when missing.
CCatalogRows& CatalogRowsOf(CStatementData& data);

// Stores the catalog arguments of the functions on one table (the privileges and keys): the
// qualifier cut before a list, each read with its escapes dropped and upper-cased, no defaults.
void StoreCutArguments(CStatementData& data, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                       SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable);
