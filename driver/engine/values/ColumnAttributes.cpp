// Column descriptions and attributes by host type.
#include "driver/engine/values/ColumnAttributes.h"

#include <algorithm>

#include "driver/engine/values/HostTypes.h"

namespace hostvalues {

namespace {

// Clamps before the cast, because a negative length such as -1 would otherwise turn into a huge
// unsigned size.
SQLULEN NonNegative(long long value) { return static_cast<SQLULEN>(std::max(0LL, value)); }

// One row of an attribute table: TYPE, LENGTH, PRECISION, SCALE, DISPLAY_SIZE, CASE_SENSITIVE.
struct AttributeRow {
  // An empty field means the host type gives no answer for that attribute, which Pick passes on
  // unchanged.
  std::optional<SQLLEN> type, length, precision, scale, displaySize, caseSensitive;
};

// Both column paths select their answer here. A descriptor outside the row gives an empty result,
// just as an empty field does.
std::optional<SQLLEN> Pick(const AttributeRow& row, SQLUSMALLINT descriptor) {
  switch (descriptor) {
    case SQL_COLUMN_TYPE: return row.type;
    case SQL_COLUMN_LENGTH: return row.length;
    case SQL_COLUMN_PRECISION: return row.precision;
    case SQL_COLUMN_SCALE: return row.scale;
    case SQL_COLUMN_DISPLAY_SIZE: return row.displaySize;
    case SQL_COLUMN_CASE_SENSITIVE: return row.caseSensitive;
    default: return std::nullopt;
  }
}

// One size answers length, precision, scale and display size alike. A DRDA date thus answers 11
// for its scale here, while DescribeDrdaColumn gives 0, so the two sets of answers are not
// interchangeable.
AttributeRow Uniform(SQLLEN type, SQLLEN size, SQLLEN caseSensitive) {
  return {type, size, size, size, size, caseSensitive};
}

// BaseCode comes first so that the nullable and not-null codes of a type share one row;
// nullability is answered in DrdaColumnAttribute. Character and graphic types answer one more than
// the column's length: CHAR(10) gives 11.
std::optional<AttributeRow> DrdaRow(const ColumnDescription& d) {
  const SQLLEN l = d.length;
  switch (drdatype::BaseCode(d.sqlType)) {
    case drdatype::kDate: return Uniform(SQL_DATE, 11, 0);
    case drdatype::kTime: return Uniform(SQL_TIME, 9, 0);
    case drdatype::kTimestamp: return Uniform(SQL_TIMESTAMP, 27, 0);
    case drdatype::kVarchar: return Uniform(SQL_VARCHAR, l + 1, 1);
    case drdatype::kChar: return Uniform(SQL_CHAR, l + 1, 1);
    case drdatype::kLongVarchar: return Uniform(SQL_LONGVARCHAR, l + 1, 1);
    case drdatype::kVargraphic:
    // Graphic columns are reported with binary SQL types, matching DescribeDrdaColumn.
    case drdatype::kGraphic: return Uniform(SQL_VARBINARY, l + 1, 1);
    case drdatype::kLongVargraphic: return Uniform(SQL_LONGVARBINARY, l + 1, 1);
    case drdatype::kFloat: {
      // The display size is that of the value's text: 14 characters for a REAL, 24 for a
      // DOUBLE ("-1.7976931348623157e+308").
      AttributeRow row{std::nullopt, 8, 15, 8, l == 4 ? 14 : 24, 0};
      // For a length other than 4 or 8 the type stays empty, while the other attributes are still
      // answered.
      if (l == 4) row.type = SQL_REAL;
      if (l == 8) row.type = SQL_DOUBLE;
      return row;
    }
    // Size and digits come from different fields: length 5 gives a size of 11, while precision and
    // scale are taken from the description as they are.
    case drdatype::kDecimal: return AttributeRow{SQL_DECIMAL, 2 * l + 1, d.precision, d.scale, 2 * l + 1, 0};
    case drdatype::kNumeric: return AttributeRow{SQL_NUMERIC, l + 2, d.precision, d.scale, l + 2, 0};
    // The display sizes hold the sign too ("-2147483648", "-32768").
    case drdatype::kInteger: return AttributeRow{SQL_INTEGER, 4, 10, 4, 11, 0};
    case drdatype::kSmallint: return AttributeRow{SQL_SMALLINT, 2, 5, 5, 6, 0};
    default: return std::nullopt;
  }
}

// The row of a transfer column, worked out from its type code, length and scale.
std::optional<AttributeRow> TransferRow(const TransferColumnShape& c) {
  const SQLLEN l = c.length;
  const SQLLEN s = c.scale;
  // The type is taken from DescribeTransferColumn so that both answers name the same SQL type. It
  // may be empty, so it is dereferenced only for codes that function gives a type.
  const std::optional<SQLSMALLINT> type = DescribeTransferColumn(c).sqlType;
  switch (c.typeCode) {
    case xfercode::kBin: {
      // Any scale other than 0 gives 15, whatever the length, because such a column is described
      // as SQL_DOUBLE. With scale 0, length 2 gives 5, length 4 gives 10 and other lengths give
      // 15. Precision does not use this size but answers the length itself.
      const SQLLEN size = s != 0 ? 15 : l == 2 ? 5 : l == 4 ? 10 : 15;
      return AttributeRow{*type, size, l, s, size, 0};
    }
    // Two more than the length: 7 gives a length and display size of 9, with a precision of 7.
    case xfercode::kZoned: return AttributeRow{SQL_NUMERIC, l + 2, l, s, l + 2, 0};
    case xfercode::kPacked: return AttributeRow{SQL_DECIMAL, 2 * l + 1, 2 * l - 2, s, 2 * l + 1, 0};
    case xfercode::kDate: return Uniform(SQL_DATE, 11, 0);
    case xfercode::kTime: return Uniform(SQL_TIME, 9, 0);
    case xfercode::kTimestamp: return Uniform(SQL_TIMESTAMP, 27, 0);
    default:
      // Dereferencing type relies on DescribeTransferColumn setting one for each code that
      // IsBinary or IsText accepts; a code added to either needs a case there as well. Unlike the
      // DRDA row, the size is the bare length, without one added.
      if (xfercode::IsBinary(c.typeCode) || xfercode::IsText(c.typeCode)) return Uniform(*type, l, 1);
      return std::nullopt;
  }
}

}  // namespace

// The optional fields start empty and are filled by base code. An unknown code leaves them empty,
// but nullable is set before the switch and so holds for every code.
ColumnShape DescribeDrdaColumn(const ColumnDescription& d) {
  ColumnShape shape;
  shape.nullable = drdatype::IsNullableCode(d.sqlType) ? SQL_NULLABLE : SQL_NO_NULLS;
  // Sets the three fields together, so no case can give a type without its precision and scale.
  auto set = [&shape](SQLSMALLINT type, SQLULEN precision, SQLSMALLINT scale) {
    shape.sqlType = type;
    shape.precision = precision;
    shape.scale = scale;
  };
  const SQLULEN length = NonNegative(d.length);
  switch (drdatype::BaseCode(d.sqlType)) {
    case drdatype::kDate: set(SQL_DATE, 10, 0); break;
    case drdatype::kTime: set(SQL_TIME, 8, 0); break;
    // 26 is the length of the text form with six fraction digits, which the scale of 6 repeats.
    case drdatype::kTimestamp: set(SQL_TIMESTAMP, 26, 6); break;
    case drdatype::kVarchar: set(SQL_VARCHAR, length, 0); break;
    case drdatype::kChar: set(SQL_CHAR, length, 0); break;
    case drdatype::kLongVarchar: set(SQL_LONGVARCHAR, length, 0); break;
    case drdatype::kVargraphic:
    case drdatype::kGraphic: set(SQL_VARBINARY, length, 0); break;
    case drdatype::kLongVargraphic: set(SQL_LONGVARBINARY, length, 0); break;
    case drdatype::kFloat:
      if (d.length == 4) set(SQL_REAL, 7, 0);
      if (d.length == 8) set(SQL_DOUBLE, 15, 0);
      // Gives a scale even for a length other than 4 or 8, where neither call above ran and type
      // and precision stay empty.
      shape.scale = 0;
      break;
    // Precision and scale come from the description here; the column's length plays no part.
    case drdatype::kDecimal: set(SQL_DECIMAL, NonNegative(d.precision), d.scale); break;
    case drdatype::kNumeric: set(SQL_NUMERIC, NonNegative(d.precision), d.scale); break;
    case drdatype::kInteger: set(SQL_INTEGER, 10, 0); break;
    case drdatype::kSmallint: set(SQL_SMALLINT, 5, 0); break;
    default: break;
  }
  return shape;
}

// The transfer counterpart of DescribeDrdaColumn. Nullability comes from a flag instead of the
// type code, and the varying flag chooses between fixed and varying SQL types for hex and
// character data.
ColumnShape DescribeTransferColumn(const TransferColumnShape& c) {
  ColumnShape shape;
  shape.nullable = c.nullable ? SQL_NULLABLE : SQL_NO_NULLS;
  auto set = [&shape](SQLSMALLINT type, SQLULEN precision, SQLSMALLINT scale) {
    shape.sqlType = type;
    shape.precision = precision;
    shape.scale = scale;
  };
  const SQLULEN length = NonNegative(c.length);
  switch (c.typeCode) {
    case xfercode::kHex: set(c.varying ? SQL_VARBINARY : SQL_BINARY, length, 0); break;
    case xfercode::kBin:
      // Scale is tested before length because a scaled binary number has a fraction that an
      // integer type would lose. Length 4 with scale 2 becomes SQL_DOUBLE, with scale 0
      // SQL_INTEGER.
      if (c.scale != 0)
        set(SQL_DOUBLE, 15, 0);
      else if (c.length == 2)
        set(SQL_SMALLINT, 5, 0);
      else if (c.length == 4)
        set(SQL_INTEGER, 10, 0);
      else
        set(SQL_DOUBLE, 15, 0);
      break;
    case xfercode::kChar: set(c.varying ? SQL_VARCHAR : SQL_CHAR, length, 0); break;
    case xfercode::kZoned: set(SQL_NUMERIC, length, static_cast<SQLSMALLINT>(c.scale)); break;
    // 2LL makes the sum 64 bits wide, so a large length cannot overflow. Length 5 gives 8; length
    // 0 gives -2, which NonNegative turns into 0.
    case xfercode::kPacked: set(SQL_DECIMAL, NonNegative(2LL * c.length - 2), static_cast<SQLSMALLINT>(c.scale)); break;
    case xfercode::kDate: set(SQL_DATE, 10, 0); break;
    case xfercode::kTime: set(SQL_TIME, 8, 0); break;
    case xfercode::kTimestamp: set(SQL_TIMESTAMP, 26, 6); break;
    case xfercode::kLongHex: set(SQL_LONGVARBINARY, length, 0); break;
    default:
      // A range of codes cannot be a case label, hence the test here. The varying flag is not
      // looked at, and codes outside the range keep an empty shape.
      if (c.typeCode >= xfercode::kGraphicFirst && c.typeCode <= xfercode::kGraphicLast) set(SQL_BINARY, length, 0);
      break;
  }
  return shape;
}

// Nullability is answered ahead of the row lookup, so it is there even for a type that DrdaRow
// does not know.
std::optional<SQLLEN> DrdaColumnAttribute(const ColumnDescription& d, SQLUSMALLINT descriptor) {
  if (descriptor == SQL_COLUMN_NULLABLE) return drdatype::IsNullableCode(d.sqlType) ? SQL_NULLABLE : SQL_NO_NULLS;
  const auto row = DrdaRow(d);
  return row ? Pick(*row, descriptor) : std::nullopt;
}

// Keeps the same order as DrdaColumnAttribute: nullability from the flag first, then the row, then
// the field.
std::optional<SQLLEN> TransferColumnAttribute(const TransferColumnShape& c, SQLUSMALLINT descriptor) {
  if (descriptor == SQL_COLUMN_NULLABLE) return c.nullable ? SQL_NULLABLE : SQL_NO_NULLS;
  const auto row = TransferRow(c);
  return row ? Pick(*row, descriptor) : std::nullopt;
}

std::optional<SQLLEN> QueryColumnAttribute(std::optional<SQLSMALLINT> sqlType, SQLUSMALLINT descriptor) {
  switch (descriptor) {
    case SQL_COLUMN_UNSIGNED: {
      // The ODBC codes from SQL_NUMERIC to SQL_DOUBLE run from 2 to 8 and take in decimal,
      // integer, smallint, float and real. BIGINT and TINYINT have negative codes outside that run
      // and are named one by one. An empty type counts as not numeric.
      const bool numeric = sqlType && ((*sqlType >= SQL_NUMERIC && *sqlType <= SQL_DOUBLE) || *sqlType == SQL_BIGINT ||
                                       *sqlType == SQL_TINYINT);
      return numeric ? SQL_FALSE : SQL_TRUE;
    }
    case SQL_COLUMN_MONEY:
    case SQL_COLUMN_AUTO_INCREMENT: return SQL_FALSE;
    case SQL_COLUMN_UPDATABLE: return SQL_ATTR_READWRITE_UNKNOWN;
    case SQL_COLUMN_SEARCHABLE: return SQL_SEARCHABLE;
    default: return std::nullopt;
  }
}

}  // namespace hostvalues
