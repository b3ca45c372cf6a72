// The application's buffer for one value (rgbValue, cbValueMax, pcbValue and the C type), the
// integer C types with their ranges, and the writes of fixed-size values into such a buffer.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

struct CTarget {
  SQLSMALLINT cType = SQL_C_CHAR;
  void* buffer = nullptr;    // null: only the length output is written
  SQLLEN bufferLength = 0;   // room for text and binary targets; fixed-size targets ignore it (ODBC)
  SQLLEN* length = nullptr;  // length/indicator output, may be null
  // Text and binary targets: bytes of the value that earlier reads of it returned (0 for the
  // first read). Fixed-size targets ignore it.
  std::size_t offset = 0;
};

// An integer C type: its value range and its width in bytes.
struct IntegerCType {
  std::int64_t min;
  std::int64_t max;
  std::size_t width;
};

// SQL_C_LONG, SQL_C_SLONG and SQL_C_ULONG; SQL_C_SHORT, SQL_C_SSHORT and SQL_C_USHORT;
// SQL_C_TINYINT, SQL_C_STINYINT and SQL_C_UTINYINT (SQL_C_TINYINT is signed, as in ODBC 2);
// SQL_C_BIT (0 or 1, one byte). Null for every other C type.
std::optional<IntegerCType> IntegerCTypeOf(SQLSMALLINT cType);

// Stores value, which lies inside the type's range, in the type's width.
ConversionResult WriteInteger(const CTarget& target, const IntegerCType& type, std::int64_t value);

// Stores a fixed-size value (a float, a double, an ODBC date or time structure) and its size.
template <class T>
ConversionResult WriteFixed(const CTarget& target, const T& value) {
  if (target.buffer) std::memcpy(target.buffer, &value, sizeof(T));
  if (target.length) *target.length = static_cast<SQLLEN>(sizeof(T));
  return {};
}

// A NULL value: the length output becomes SQL_NULL_DATA, the buffer is not touched.
inline ConversionResult WriteNull(const CTarget& target) {
  if (target.length) *target.length = SQL_NULL_DATA;
  return {};
}

}  // namespace hostvalues
