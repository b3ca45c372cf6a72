// SQLGetTypeInfo's fixed table: one row per ODBC SQL type that the driver reports, and the row
// codes that the statement steps on (SQL_ALL_TYPES: -29 to -11; one type: its code + 8).
#pragma once

#include <sql.h>

#include <cstdint>
#include <optional>

namespace catalog {

struct TypeInfoRow {
  SQLSMALLINT dataType;
  const char* typeName;
  std::int32_t precision;
  const char* literal;       // prefix and suffix; null: NULL
  const char* createParams;  // null: NULL
  std::int16_t searchable;
  std::optional<std::int16_t> unsignedAttribute;
  std::optional<std::int16_t> minimumScale;
  std::optional<std::int16_t> maximumScale;
};

// The row of an SQL type; null for a type the table does not hold.
const TypeInfoRow* TypeInfoOf(SQLSMALLINT sqlType);
// Whether SQLGetTypeInfo answers for the type: one of the table's or SQL_ALL_TYPES.
bool IsTypeInfoType(SQLSMALLINT sqlType);
// The SQL type of a row code.
SQLSMALLINT TypeOfRowCode(std::int32_t code);

}  // namespace catalog
