// What SQLDescribeCol and SQLColAttributes answer for a query column by its host type: a DRDA
// column by its ColumnDescription, a transfer column by its field type code, length, scale and
// flags. Each answer that the host type does not give is left empty: the caller then writes
// nothing to that output.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>

#include "common/DrdaRecords.h"

namespace hostvalues {

struct ColumnShape {
  std::optional<SQLSMALLINT> sqlType;
  std::optional<SQLULEN> precision;
  std::optional<SQLSMALLINT> scale;
  SQLSMALLINT nullable = SQL_NO_NULLS;
};

// What a transfer column's description says.
struct TransferColumnShape {
  std::uint8_t typeCode = 0;
  std::int32_t length = 0;
  std::int32_t scale = 0;
  bool nullable = false;  // flags 0x80
  bool varying = false;   // flags 0x40
};

ColumnShape DescribeDrdaColumn(const ColumnDescription& description);
ColumnShape DescribeTransferColumn(const TransferColumnShape& column);

// The numeric answers of SQLColAttributes that depend on the host type: SQL_COLUMN_TYPE,
// SQL_COLUMN_LENGTH, SQL_COLUMN_PRECISION, SQL_COLUMN_SCALE, SQL_COLUMN_DISPLAY_SIZE,
// SQL_COLUMN_NULLABLE and SQL_COLUMN_CASE_SENSITIVE. Empty for other descriptors and for types
// without an answer.
std::optional<SQLLEN> DrdaColumnAttribute(const ColumnDescription& description, SQLUSMALLINT descriptor);
std::optional<SQLLEN> TransferColumnAttribute(const TransferColumnShape& column, SQLUSMALLINT descriptor);

// The numeric answers of a query column that do not depend on its path: SQL_COLUMN_UNSIGNED (0
// for the numeric SQL types but BIT, 1 for all others and when SQLDescribeCol gives no type),
// SQL_COLUMN_MONEY, SQL_COLUMN_UPDATABLE, SQL_COLUMN_AUTO_INCREMENT, SQL_COLUMN_SEARCHABLE.
// Empty for other descriptors.
std::optional<SQLLEN> QueryColumnAttribute(std::optional<SQLSMALLINT> sqlType, SQLUSMALLINT descriptor);

}  // namespace hostvalues
