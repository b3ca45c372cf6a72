// Type names, default C types and catalog type names.
#include "driver/engine/values/HostTypes.h"

#include "platform/AsciiText.h"

namespace hostvalues {

std::string_view GetSqlTypeName(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_CHAR: return "CHAR";
    case SQL_NUMERIC: return "NUMERIC";
    case SQL_DECIMAL: return "DECIMAL";
    case SQL_INTEGER: return "INTEGER";
    case SQL_SMALLINT: return "SMALLINT";
    case SQL_FLOAT: return "FLOAT";
    case SQL_REAL: return "REAL";
    case SQL_DOUBLE: return "DOUBLE PRECISION";
    case SQL_DATE: return "DATE";
    case SQL_TIME: return "TIME";
    case SQL_TIMESTAMP: return "TIMESTAMP";
    case SQL_VARCHAR: return "VARCHAR";
    case SQL_BIT: return "BIT";
    case SQL_TINYINT: return "TINYINT";
    case SQL_BIGINT: return "BIGINT";
    case SQL_LONGVARBINARY: return "LONG VARBINARY";
    case SQL_VARBINARY: return "VARBINARY";
    case SQL_BINARY: return "BINARY";
    case SQL_LONGVARCHAR: return "LONG VARCHAR";
    default: return "";
  }
}

SQLSMALLINT SqldaTypeToCType(int hostType, std::int32_t length, int /*precision*/, int /*scale*/) {
  // Clearing the low bit lets the nullable form share the case of its base code: 497 and 496 both
  // reach kInteger.
  const int code = drdatype::BaseCode(hostType);
  switch (code) {
    case drdatype::kDate: return SQL_C_DATE;
    case drdatype::kTime: return SQL_C_TIME;
    case drdatype::kTimestamp: return SQL_C_TIMESTAMP;
    case drdatype::kDecimal:
    // Both decimal forms default to text, so the digits do not pass through a binary
    // floating-point type.
    case drdatype::kNumeric: return SQL_C_CHAR;
    // A FLOAT of 4 bytes is single precision and anything longer is double; a length below 4 fits
    // neither and stays unresolved (0).
    case drdatype::kFloat: return length == 4 ? SQL_C_FLOAT : length > 4 ? SQL_C_DOUBLE : 0;
    case drdatype::kInteger: return SQL_C_LONG;
    case drdatype::kSmallint: return SQL_C_SHORT;
    // The range runs from 448 to 472, so it takes the character and graphic codes in both fixed
    // and varying form. BaseCode has already made the code even, which keeps the nullable 473
    // inside the range as 472.
    default: return code >= drdatype::kVarchar && code <= drdatype::kLongVargraphic ? SQL_C_CHAR : 0;
  }
}

SQLSMALLINT TransferCodeToCType(std::uint8_t typeCode, std::int32_t length, int scale) {
  switch (typeCode) {
    case xfercode::kBin:
      // A scale means the integer carries decimal places: a 2-byte 12345 with scale 2 stands for
      // 123.45, which an integer C type would cut short. So the scale is tested before the length.
      if (scale != 0) return SQL_C_DOUBLE;
      return length == 2 ? SQL_C_SHORT : length == 4 ? SQL_C_LONG : SQL_C_DOUBLE;
    case xfercode::kDate: return SQL_C_DATE;
    case xfercode::kTime: return SQL_C_TIME;
    case xfercode::kTimestamp: return SQL_C_TIMESTAMP;
    default:
      // The span from kChar to kGraphicLast (2 to 8) also holds kZoned (3) and kPacked (4), so
      // decimals default to text here just as they do for DRDA columns.
      return typeCode == xfercode::kHex || typeCode == xfercode::kLongHex ||
                     (typeCode >= xfercode::kChar && typeCode <= xfercode::kGraphicLast)
                 ? SQL_C_CHAR
                 : 0;
  }
}

SQLSMALLINT TransferTypeToSqlType(bool sqlTypeNameForm, std::string_view typeName, int length) {
  const std::string_view name = platform::Trim(typeName);
  auto floatByLength = [length]() -> SQLSMALLINT {
    return length == 4 ? SQL_REAL : length == 8 ? SQL_DOUBLE : SQL_FLOAT;
  };
  // The two forms have separate vocabularies and the match is exact, upper case included.
  // "TIMESTMP" is known only here and "TSTMP" only below, so a wrong flag gives 0 or another type:
  // GRAPHIC is SQL_CHAR, GRAPH is SQL_BINARY.
  if (sqlTypeNameForm) {
    if (name == "CHAR" || name == "GRAPHIC") return SQL_CHAR;
    if (name == "INTEGER" || name == "INT") return SQL_INTEGER;
    if (name == "SMALLINT") return SQL_SMALLINT;
    if (name == "DEC" || name == "DECIMAL") return SQL_DECIMAL;
    if (name == "NUMERIC") return SQL_NUMERIC;
    if (name == "REAL") return SQL_REAL;
    if (name == "FLOAT") return floatByLength();
    if (name == "DATE") return SQL_DATE;
    if (name == "TIME") return SQL_TIME;
    if (name == "TIMESTMP") return SQL_TIMESTAMP;
    if (name == "VARCHAR") return SQL_VARCHAR;
    return 0;
  }
  if (name == "CHAR" || name == "HEX") return SQL_CHAR;
  if (name == "BIN") return length == 2 ? SQL_SMALLINT : length == 4 ? SQL_INTEGER : SQL_BINARY;
  if (name == "PACK") return SQL_DECIMAL;
  if (name == "ZONED") return SQL_NUMERIC;
  if (name == "FLOAT") return floatByLength();
  if (name == "DATE") return SQL_DATE;
  if (name == "TIME") return SQL_TIME;
  if (name == "TSTMP") return SQL_TIMESTAMP;
  if (name == "VCHAR" || name == "VHEX") return SQL_VARCHAR;
  if (name == "OPEN" || name == "ONLY" || name == "ETHER" || name == "VOPEN" || name == "VONLY" || name == "VETHR" ||
      name == "VGRPH")
    return SQL_VARBINARY;
  if (name == "GRAPH") return SQL_BINARY;
  return 0;
}

}  // namespace hostvalues
