// The host records that catalog results are read from, as the transfer library hands them
// (EBCDIC text, big-endian numbers): the two forms of a field description, the EXTRACT TABLES
// name field, and the records of the key listings. Every reader checks the record's length
// before it reads a field and answers nothing for a record too short for its fields.
#pragma once

#include <sql.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "driver/engine/values/CopyOut.h"

namespace catalog {

using RecordBytes = std::span<const std::uint8_t>;

// One SQLColumns row as a field description gives it.
struct CColumnRow {
  std::string name;
  SQLSMALLINT dataType = 0;
  std::string typeName;
  std::optional<std::int32_t> precision;
  std::optional<std::int32_t> length;
  std::optional<std::int16_t> scale;
  std::optional<std::int16_t> radix;
  std::int16_t nullable = SQL_NULLABLE_UNKNOWN;
  std::string remarks;
};

// The row of the SELECT over the host's field cross-reference file (host level 4: a 128-character
// name, the 8-character SQL type name, its internal length, digits, scale, radix, "Y"/"N" and 50
// characters of remarks).
std::optional<CColumnRow> ReadSqlFormRecord(RecordBytes record, const hostvalues::TextTranslator& toAnsi);
// A record of EXTRACT COLUMNS (a 10-character name, the 5-character field type, length, digits,
// decimal positions, 50 characters of remarks, "YES"/"NO ").
std::optional<CColumnRow> ReadFieldFormRecord(RecordBytes record, const hostvalues::TextTranslator& toAnsi);

// The library and file of an EXTRACT TABLES record's name field (already ANSI): the text before
// the first ' ' or '/' among its first 21 characters, and the file after it up to a '(' or a
// blank; nothing when no separator is there.
struct TableRecordNames {
  std::string library;
  std::string table;
};
std::optional<TableRecordNames> ReadTableRecordNames(std::string_view text);

// A zoned identifier of 11 digits as decimal text without leading zeros ("0" when all are zero);
// nothing when a byte is not a zoned digit.
std::optional<std::string> ZonedIdText(RecordBytes digits);

// The key listings' records.
struct KeyFileRecord {  // a file with its unique flag (level 4) or its index identifier
  std::string file;
  char unique = ' ';
  std::string identifier;
};
struct DependencyRecord {  // a file and a file built over it
  std::string basedOn;
  std::string dependent;
};
struct KeyColumnRecord {  // one key field of an access path (by name, or by identifier)
  std::string accessPath;
  std::string identifier;
  std::string field;
  std::int32_t position = 0;
  char ordering = ' ';
};
struct UniqueFlagRecord {  // an index identifier with its unique flag
  std::string identifier;
  char unique = ' ';
};

std::optional<KeyFileRecord> ReadKeyFileRecord(RecordBytes record, bool withIdentifier,
                                               const hostvalues::TextTranslator& toAnsi);
std::optional<DependencyRecord> ReadDependencyRecord(RecordBytes record, const hostvalues::TextTranslator& toAnsi);
// Level 4: access-path name, field, 16-bit position, ordering. Older levels: identifier, field,
// 32-bit position, ordering.
std::optional<KeyColumnRecord> ReadKeyColumnRecord(RecordBytes record, bool byIdentifier,
                                                   const hostvalues::TextTranslator& toAnsi);
std::optional<UniqueFlagRecord> ReadUniqueFlagRecord(RecordBytes record, const hostvalues::TextTranslator& toAnsi);

}  // namespace catalog
