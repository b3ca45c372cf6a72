#include "driver/base/Bindings.h"

void CParamBinding::Rebind(const CParamBindingValues& values) {
  values_ = values;
  buffer_.reset();
  bufferLength_ = 0;
  dataAtExecFlag_ = false;
}

bool CParamBinding::NeedsDataAtExec() const {
  return (values_.lengthIndicator != nullptr && *values_.lengthIndicator == SQL_DATA_AT_EXEC) || dataAtExecFlag_;
}

void CParamBinding::SetDataAtExecBuffer(std::unique_ptr<char[]> buffer, std::size_t length, bool flag) {
  buffer_ = std::move(buffer);
  bufferLength_ = length;
  values_.value = buffer_.get();
  dataAtExecFlag_ = flag;
}

SQLSMALLINT DefaultCTypeForSqlType(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_INTEGER: return SQL_C_LONG;
    case SQL_SMALLINT: return SQL_C_SHORT;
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
    default: return SQL_C_CHAR;  // character, numeric, decimal, bigint and anything else
  }
}
