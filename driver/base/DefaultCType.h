// The C type that SQL_C_DEFAULT stands for with a parameter's SQL type: shared by the values
// sent over DRDA and the literals of the transfer path.
#pragma once

#include <sql.h>

SQLSMALLINT DefaultCTypeForSqlType(SQLSMALLINT sqlType);
