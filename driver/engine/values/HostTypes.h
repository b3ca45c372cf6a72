// The host's type codes on both paths (DRDA SQL type codes, transfer field type codes), the
// ODBC type names, the default C types, and the SQL types of catalog type names.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string_view>

#include "driver/base/DefaultCType.h"

namespace hostvalues {

// DRDA SQL type codes of a ColumnDescription; an odd code is the nullable form of the even
// code below it.
namespace drdatype {
inline constexpr int kDate = 384;
inline constexpr int kTime = 388;
inline constexpr int kTimestamp = 392;
inline constexpr int kVarchar = 448;
inline constexpr int kChar = 452;
inline constexpr int kLongVarchar = 456;
inline constexpr int kVargraphic = 464;
inline constexpr int kGraphic = 468;
inline constexpr int kLongVargraphic = 472;
inline constexpr int kFloat = 480;
inline constexpr int kDecimal = 484;  // packed; the description's length is in bytes
inline constexpr int kNumeric = 488;  // zoned; the length is the number of digits
inline constexpr int kInteger = 496;
inline constexpr int kSmallint = 500;
// CCSID of character data that is not text (FOR BIT DATA), as the signed 16-bit field holds it.
inline constexpr std::int16_t kBitDataCcsid = -1;

constexpr int BaseCode(int code) { return code & ~1; }
constexpr bool IsNullableCode(int code) { return (code & 1) != 0; }
}  // namespace drdatype

// Field type codes of the transfer path's field descriptions.
namespace xfercode {
inline constexpr std::uint8_t kHex = 0;  // binary
inline constexpr std::uint8_t kBin = 1;  // big-endian signed integer, 2 or 4 bytes, with a scale
inline constexpr std::uint8_t kChar = 2;
inline constexpr std::uint8_t kZoned = 3;
inline constexpr std::uint8_t kPacked = 4;
inline constexpr std::uint8_t kGraphicFirst = 5;  // 5-8: the graphic and mixed forms
inline constexpr std::uint8_t kGraphicLast = 8;
inline constexpr std::uint8_t kDate = 11;
inline constexpr std::uint8_t kTime = 12;
inline constexpr std::uint8_t kTimestamp = 13;
inline constexpr std::uint8_t kLongHex = 15;  // binary

constexpr bool IsBinary(std::uint8_t code) { return code == kHex || code == kLongHex; }
constexpr bool IsText(std::uint8_t code) { return code == kChar || (code >= kGraphicFirst && code <= kGraphicLast); }
}  // namespace xfercode

// The ODBC name of an SQL type ("CHAR" ... "LONG VARCHAR"); the empty text for any other type.
std::string_view GetSqlTypeName(SQLSMALLINT sqlType);

// The C type that SQL_C_DEFAULT means for a parameter of that SQL type (driver/base).
using ::DefaultCTypeForSqlType;

// The C type that SQL_C_DEFAULT means for a DRDA column (SQL type code, length, precision,
// scale) or a transfer field (type code, length, scale); 0 when it is unresolved.
SQLSMALLINT SqldaTypeToCType(int hostType, std::int32_t length, int precision, int scale);
SQLSMALLINT TransferCodeToCType(std::uint8_t typeCode, std::int32_t length, int scale);

// The SQL type of a catalog record's type name: with sqlTypeNameForm the 8-character SQL type
// name field, else the 5-character field type; blanks around it are ignored. length is the
// record's 2-byte field length (FLOAT and BIN depend on it). 0 for a name it does not know.
SQLSMALLINT TransferTypeToSqlType(bool sqlTypeNameForm, std::string_view typeName, int length);

}  // namespace hostvalues
