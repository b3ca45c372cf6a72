/*
 * Answers the ODBC type catalog from a constant table, and the procedure catalogs with an empty
 * result. A row code is turned into an SQL type by TypeOfRowCode, and TypeInfoOf finds that type's
 * row. The requested type is ignored when GetTypeInfo runs, which only refreshes the session.
 */
#include "driver/engine/catalog/TypeInfo.h"

#include <sqlext.h>

#include "driver/engine/HostEngine.h"

namespace catalog {
namespace {

// An empty optional stands for NULL, which differs from 0: BIT has no unsigned attribute, yet its
// minimum scale is 0.
constexpr std::optional<std::int16_t> kNull;

// Rows ascend by type number, from SQL_BIT (-7) to SQL_VARCHAR (12) with no 0, matching the order
// in which rising row codes reach them.
constexpr TypeInfoRow kRows[] = {
    {SQL_BIT, "BIT", 1, nullptr, nullptr, 2, kNull, 0, 0},
    {SQL_TINYINT, "TINYINT", 3, nullptr, nullptr, 2, 0, 0, 0},
    {SQL_BIGINT, "BIGINT", 20, nullptr, nullptr, 2, 0, 0, 0},
    {SQL_LONGVARBINARY, "LONG VARBINARY", 32739, nullptr, nullptr, 2, kNull, kNull, kNull},
    {SQL_VARBINARY, "VARBINARY", 32739, nullptr, "length", 2, kNull, kNull, kNull},
    {SQL_BINARY, "BINARY", 32766, nullptr, "length", 2, kNull, kNull, kNull},
    {SQL_LONGVARCHAR, "LONG VARCHAR", 32739, "'", nullptr, 3, kNull, kNull, kNull},
    {SQL_CHAR, "CHAR", 32766, "'", "length", 3, kNull, kNull, kNull},
    {SQL_NUMERIC, "NUMERIC", 31, nullptr, "length,scale", 2, 0, 0, 31},
    {SQL_DECIMAL, "DECIMAL", 31, nullptr, "length,scale", 2, 0, 0, 31},
    {SQL_INTEGER, "INTEGER", 10, nullptr, nullptr, 2, 0, 0, 0},
    {SQL_SMALLINT, "SMALLINT", 5, nullptr, nullptr, 2, 0, 0, 0},
    {SQL_FLOAT, "FLOAT", 15, nullptr, nullptr, 2, 0, kNull, kNull},
    {SQL_REAL, "REAL", 7, nullptr, nullptr, 2, 0, kNull, kNull},
    {SQL_DOUBLE, "DOUBLE PRECISION", 15, nullptr, nullptr, 2, 0, kNull, kNull},
    {SQL_DATE, "DATE", 10, nullptr, nullptr, 2, kNull, kNull, kNull},
    {SQL_TIME, "TIME", 8, nullptr, nullptr, 2, kNull, kNull, kNull},
    {SQL_TIMESTAMP, "TIMESTAMP", 26, nullptr, nullptr, 2, kNull, 2, 6},
    {SQL_VARCHAR, "VARCHAR", 32739, "'", "length", 3, kNull, kNull, kNull},
};

}  // namespace

const TypeInfoRow* TypeInfoOf(SQLSMALLINT sqlType) {
  for (const TypeInfoRow& row : kRows)
    if (row.dataType == sqlType) return &row;
  // SQL_ALL_TYPES ends here too, having no row, so IsTypeInfoType tests for it separately.
  return nullptr;
}

bool IsTypeInfoType(SQLSMALLINT sqlType) { return sqlType == SQL_ALL_TYPES || TypeInfoOf(sqlType) != nullptr; }

// Codes -29 to -11 cover the 19 rows in two runs, because type 0 must be skipped: -23 gives -1 and
// -22 gives 1.
SQLSMALLINT TypeOfRowCode(std::int32_t code) {
  if (code + 22 < 0) return static_cast<SQLSMALLINT>(code + 22);
  if (code < 0) return static_cast<SQLSMALLINT>(code + 23);
  // A single type's code is never negative, since the lowest type, -7, is stored as 1.
  return static_cast<SQLSMALLINT>(code - 8);
}

}  // namespace catalog

// The type information needs no host: its rows are read from the table as the application
// fetches them.
void CHostEngine::GetTypeInfo(CStatementView& statement, SQLSMALLINT) { RefreshSession(statement); }

// The host's catalog holds no foreign keys and no procedures that this driver reports.
void CHostEngine::ForeignKeys(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                              const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                              const SQLCHAR*, SQLSMALLINT) {
  RefreshSession(statement);
}

void CHostEngine::Procedures(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                             const SQLCHAR*, SQLSMALLINT) {
  // Setting the flag ends the result before any row; a statement without data is left alone.
  if (CStatementData* data = statement.Data()) data->noMoreRows = 1;
}

void CHostEngine::ProcedureColumns(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                                   const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) {
  if (CStatementData* data = statement.Data()) data->noMoreRows = 1;
}
