/*
 * Picks the C type by a plain switch that keeps no state, so an unlisted SQL type is no error but
 * is handled as text.
 */
#include "driver/base/DefaultCType.h"

#include <sqlext.h>

SQLSMALLINT DefaultCTypeForSqlType(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_INTEGER: return SQL_C_LONG;
    case SQL_SMALLINT: return SQL_C_SHORT;
    // ODBC's SQL_FLOAT is double precision, so it goes with SQL_DOUBLE; single precision is
    // SQL_REAL.
    case SQL_FLOAT:
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_DATE: return SQL_C_DATE;
    case SQL_TIME: return SQL_C_TIME;
    case SQL_TIMESTAMP: return SQL_C_TIMESTAMP;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_TINYINT: return SQL_C_TINYINT;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return SQL_C_BINARY;
    default: return SQL_C_CHAR;  // the character types, NUMERIC, DECIMAL, BIGINT and all others
  }
}
