// The shapes of the catalog result sets: per catalog kind the columns with their names (string
// table ids), SQL types, precisions and nullability, and the SQLColAttributes answers that
// follow from a column's type and precision.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>
#include <span>

namespace catalog {

struct CatalogColumn {
  int nameId;
  SQLSMALLINT sqlType;
  SQLULEN precision;
  SQLSMALLINT nullable;
};

// The columns of a catalog kind (16 to 29); empty for any other kind.
std::span<const CatalogColumn> ColumnsOfKind(std::int16_t kind);

// The numeric SQLColAttributes answer of a column of this type and precision: SQL_COLUMN_TYPE,
// LENGTH, PRECISION, SCALE (0), DISPLAY_SIZE, NULLABLE, UNSIGNED, MONEY, UPDATABLE,
// AUTO_INCREMENT, CASE_SENSITIVE, SEARCHABLE. Empty for a text descriptor, and for LENGTH and
// DISPLAY_SIZE of a type without an answer.
std::optional<SQLLEN> CatalogColumnAttribute(const CatalogColumn& column, SQLUSMALLINT descriptor);

}  // namespace catalog
