/*
 * Holds one constant column table per catalog result shape and works out numeric attribute answers
 * from a table's entries. ColumnsOfKind turns a kind number into a span over one of the tables,
 * and CatalogColumnAttribute takes a single entry and derives its answers from the SQL type,
 * precision and nullability alone. The tables have static storage, so a span stays valid as long
 * as the program runs. Nothing here keeps state or depends on an order of calls.
 */
#include "driver/engine/catalog/CatalogShapes.h"

#include <iterator>

namespace catalog {
namespace {

// String table ids of the column names.
enum : int {
  kTableQualifier = 720,
  kTableOwner = 721,
  kTableName = 722,
  kTableType = 723,
  kTableRemarks = 724,
  kIndexQualifier = 725,
  kIndexName = 726,
  kType = 727,
  kSeqInIndex = 728,
  kColumnName = 729,
  kCollation = 730,
  kCardinality = 731,
  kPages = 732,
  kNonUnique = 733,
  kFilterCondition = 734,
  kDataType = 735,
  kTypeName = 736,
  kPrecision = 737,
  kLength = 738,
  kScale = 739,
  kRadix = 740,
  kNullable = 741,
  kRemarks = 742,
  kLiteralPrefix = 743,
  kLiteralSuffix = 744,
  kCreateParams = 745,
  kCaseSensitive = 746,
  kSearchable = 747,
  kUnsignedAttribute = 748,
  kMoney = 749,
  kAutoIncrement = 750,
  kLocalTypeName = 751,
  kMinimumScale = 752,
  kMaximumScale = 753,
  kKeySeq = 754,
  kPkName = 755,
  kScope = 756,
  kPseudoColumn = 757,
  kGrantor = 758,
  kGrantee = 759,
  kPrivilege = 760,
  kIsGrantable = 761,
  kProcedureQualifier = 762,
  kProcedureOwner = 763,
  kProcedureName = 764,
  kNumInputParams = 765,
  kNumOutputParams = 766,
  kNumResultSets = 767,
  kProcedureType = 768,
  kColumnTypeC = 769,
  // The ids jump from 769 to 829 here, so these entries cannot simply continue the count above.
  kPkTableQualifier = 829,
  kPkTableOwner = 830,
  kPkTableName = 831,
  kPkColumnName = 832,
  kFkTableQualifier = 833,
  kFkTableOwner = 834,
  kFkTableName = 835,
  kFkColumnName = 836,
  kUpdateRule = 837,
  kDeleteRule = 838,
};

// One-letter aliases keep the rows below narrow; each row reads name id, SQL type, precision,
// nullability.
constexpr SQLSMALLINT V = SQL_VARCHAR;
constexpr SQLSMALLINT C = SQL_CHAR;
constexpr SQLSMALLINT S = SQL_SMALLINT;
constexpr SQLSMALLINT I = SQL_INTEGER;
constexpr SQLSMALLINT kNo = SQL_NO_NULLS;
constexpr SQLSMALLINT kYes = SQL_NULLABLE;

// Entries stand in the column order ODBC gives SQLTables, so inserting or moving one renumbers
// those after it. The qualifier is 127 wide here but 10 in the other shapes.
constexpr CatalogColumn kTables[] = {
    {kTableQualifier, V, 127, kNo}, {kTableOwner, V, 10, kNo},   {kTableName, V, 128, kNo},
    {kTableType, V, 10, kNo},       {kTableRemarks, V, 50, kNo},
};

// For the integer types the precision is a digit count, 5 for SMALLINT (32767) and 10 for INTEGER
// (2147483647); LengthOf ignores it and answers 2 and 4 bytes.
constexpr CatalogColumn kColumns[] = {
    {kTableQualifier, V, 10, kYes}, {kTableOwner, V, 10, kYes}, {kTableName, V, 128, kNo}, {kColumnName, V, 128, kNo},
    {kDataType, S, 5, kNo},         {kTypeName, V, 20, kNo},    {kPrecision, I, 10, kYes}, {kLength, I, 10, kYes},
    {kScale, S, 5, kYes},           {kRadix, S, 5, kYes},       {kNullable, S, 5, kNo},    {kRemarks, V, 50, kYes},
};

// The filter condition has precision 0, so its length and display size both come out as 0.
// Statistics yields no rows, yet its columns can still be described from this table.
constexpr CatalogColumn kStatistics[] = {
    {kTableQualifier, V, 10, kYes}, {kTableOwner, V, 10, kYes}, {kTableName, V, 128, kNo},   {kNonUnique, S, 5, kYes},
    {kIndexQualifier, V, 10, kYes}, {kIndexName, V, 10, kYes},  {kType, S, 5, kNo},          {kSeqInIndex, S, 5, kYes},
    {kColumnName, V, 10, kYes},     {kCollation, C, 1, kYes},   {kCardinality, I, 10, kYes}, {kPages, I, 10, kYes},
    {kFilterCondition, V, 0, kYes},
};

constexpr CatalogColumn kTablePrivileges[] = {
    {kTableQualifier, V, 10, kYes}, {kTableOwner, V, 10, kYes}, {kTableName, V, 10, kNo},   {kGrantor, V, 10, kYes},
    {kGrantee, V, 10, kNo},         {kPrivilege, V, 10, kNo},   {kIsGrantable, V, 3, kYes},
};

constexpr CatalogColumn kColumnPrivileges[] = {
    {kTableQualifier, V, 10, kYes}, {kTableOwner, V, 10, kYes}, {kTableName, V, 10, kNo}, {kColumnName, V, 128, kNo},
    {kGrantor, V, 10, kYes},        {kGrantee, V, 10, kNo},     {kPrivilege, V, 10, kNo}, {kIsGrantable, V, 3, kYes},
};

constexpr CatalogColumn kSpecialColumns[] = {
    {kScope, S, 5, kYes},      {kColumnName, V, 128, kNo}, {kDataType, S, 5, kNo}, {kTypeName, V, 20, kNo},
    {kPrecision, I, 10, kYes}, {kLength, I, 10, kYes},     {kScale, S, 5, kYes},   {kPseudoColumn, S, 5, kYes},
};

constexpr CatalogColumn kPrimaryKeys[] = {
    {kTableQualifier, V, 10, kYes}, {kTableOwner, V, 10, kYes}, {kTableName, V, 128, kNo},
    {kColumnName, V, 128, kNo},     {kKeySeq, S, 5, kNo},       {kPkName, V, 10, kYes},
};

// One row names both sides of the key, so the primary and foreign columns have name ids of their
// own instead of the plain table and column ids used by kPrimaryKeys.
constexpr CatalogColumn kForeignKeys[] = {
    {kPkTableQualifier, V, 10, kYes}, {kPkTableOwner, V, 10, kYes},     {kPkTableName, V, 128, kNo},
    {kPkColumnName, V, 128, kNo},     {kFkTableQualifier, V, 10, kYes}, {kFkTableOwner, V, 10, kYes},
    {kFkTableName, V, 128, kNo},      {kFkColumnName, V, 128, kNo},     {kKeySeq, S, 5, kNo},
    {kUpdateRule, S, 5, kYes},        {kDeleteRule, S, 5, kYes},
};

constexpr CatalogColumn kProcedures[] = {
    {kProcedureQualifier, V, 10, kYes}, {kProcedureOwner, V, 10, kYes}, {kProcedureName, V, 80, kNo},
    {kNumInputParams, I, 10, kNo},      {kNumOutputParams, I, 10, kNo}, {kNumResultSets, I, 10, kNo},
    {kRemarks, V, 254, kYes},           {kProcedureType, S, 5, kYes},
};

constexpr CatalogColumn kProcedureColumns[] = {
    {kProcedureQualifier, V, 10, kYes},
    {kProcedureOwner, V, 10, kYes},
    {kProcedureName, V, 80, kNo},
    {kColumnName, V, 128, kNo},
    {kColumnTypeC, S, 5, kYes},
    {kDataType, S, 5, kYes},
    {kTypeName, V, 20, kNo},
    {kPrecision, I, 10, kYes},
    {kLength, I, 10, kYes},
    {kScale, S, 5, kYes},
    {kRadix, S, 5, kYes},
    {kNullable, S, 5, kNo},
    {kRemarks, V, 254, kYes},
};

constexpr CatalogColumn kTypeInfo[] = {
    {kTypeName, V, 20, kNo},          {kDataType, S, 5, kNo},       {kPrecision, I, 10, kYes},
    {kLiteralPrefix, V, 1, kYes},     {kLiteralSuffix, V, 1, kYes}, {kCreateParams, V, 20, kYes},
    {kNullable, S, 5, kNo},           {kCaseSensitive, S, 5, kNo},  {kSearchable, S, 5, kNo},
    {kUnsignedAttribute, S, 5, kYes}, {kMoney, S, 5, kNo},          {kAutoIncrement, S, 5, kYes},
    {kLocalTypeName, V, 20, kYes},    {kMinimumScale, S, 5, kYes},  {kMaximumScale, S, 5, kYes},
};

// Bytes a value takes when transferred in its default form. The precision matters only for
// character, binary and decimal types; the others have fixed sizes.
std::optional<SQLLEN> LengthOf(SQLSMALLINT type, SQLLEN p) {
  switch (type) {
    case SQL_BIT:
    case SQL_TINYINT: return 1;
    // ODBC transfers BIGINT as text by default: up to 19 digits and a sign, or 20 digits when
    // unsigned.
    case SQL_BIGINT: return 20;
    case SQL_LONGVARBINARY:
    case SQL_VARBINARY:
    case SQL_BINARY:
    case SQL_LONGVARCHAR:
    case SQL_CHAR:
    case SQL_VARCHAR: return p;
    case SQL_NUMERIC:
    // Two more than the digits, for the sign and the decimal point: precision 10 gives 12.
    case SQL_DECIMAL: return p + 2;
    case SQL_INTEGER: return 4;
    case SQL_SMALLINT: return 2;
    case SQL_FLOAT:
    case SQL_DOUBLE: return 8;
    case SQL_REAL: return 4;
    case SQL_DATE:
    // The size of the ODBC date and time structures, three 16-bit fields each, not the length of
    // their text.
    case SQL_TIME: return 6;
    case SQL_TIMESTAMP: return 16;
    default: return std::nullopt;
  }
}

// Characters needed to show a value as text, which differs from LengthOf for most fixed-size
// types: an INTEGER is 4 bytes long but 11 characters wide.
std::optional<SQLLEN> DisplaySizeOf(SQLSMALLINT type, SQLLEN p) {
  switch (type) {
    case SQL_BIT: return 1;
    case SQL_TINYINT: return 4;
    case SQL_BIGINT: return 20;
    case SQL_LONGVARBINARY:
    case SQL_VARBINARY:
    // Each byte is shown as two hexadecimal digits, so 8 bytes need 16 characters.
    case SQL_BINARY: return 2 * p;
    case SQL_LONGVARCHAR:
    case SQL_CHAR:
    case SQL_VARCHAR: return p;
    case SQL_NUMERIC:
    case SQL_DECIMAL: return p + 2;
    // Ten digits and a sign, as in -2147483648; the SMALLINT below needs 6 for -32768.
    case SQL_INTEGER: return 11;
    case SQL_SMALLINT: return 6;
    case SQL_FLOAT:
    // Sign, 15 digits, decimal point, the letter E, exponent sign and 3 exponent digits: 1 + 15 +
    // 1 + 1 + 1 + 3 = 22.
    case SQL_DOUBLE: return 22;
    case SQL_REAL: return 13;
    case SQL_DATE: return 10;
    case SQL_TIME: return 8;
    // 19 characters for the date and time to the second, then a point and 6 fraction digits.
    case SQL_TIMESTAMP: return 26;
    default: return std::nullopt;
  }
}

// Types without a sign, such as text, binary, dates and bits, fall to the default and are
// therefore reported as unsigned.
bool IsSigned(SQLSMALLINT type) {
  switch (type) {
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE: return true;
    default: return false;
  }
}

}  // namespace

std::span<const CatalogColumn> ColumnsOfKind(std::int16_t kind) {
  switch (kind) {
    // Four kinds share the table-list shape, so a change to kTables affects all of them.
    case 16:
    case 17:
    case 18:
    case 19: return kTables;
    case 20: return kColumns;
    case 21: return kStatistics;
    case 22: return kTablePrivileges;
    case 23: return kColumnPrivileges;
    case 24: return kSpecialColumns;
    case 25: return kPrimaryKeys;
    case 26: return kForeignKeys;
    case 27: return kProcedures;
    case 28: return kProcedureColumns;
    case 29: return kTypeInfo;
    default: return {};
  }
}

std::optional<SQLLEN> CatalogColumnAttribute(const CatalogColumn& column, SQLUSMALLINT descriptor) {
  const SQLSMALLINT type = column.sqlType;
  const auto p = static_cast<SQLLEN>(column.precision);
  switch (descriptor) {
    case SQL_COLUMN_TYPE: return type;
    // An empty result from LengthOf passes straight through, so the caller can tell no answer from
    // a length of 0.
    case SQL_COLUMN_LENGTH: return LengthOf(type, p);
    case SQL_COLUMN_PRECISION: return p;
    // A constant is enough because the tables above use only VARCHAR, CHAR, SMALLINT and INTEGER,
    // none of which has decimals.
    case SQL_COLUMN_SCALE: return 0;
    case SQL_COLUMN_DISPLAY_SIZE: return DisplaySizeOf(type, p);
    case SQL_COLUMN_NULLABLE: return column.nullable;
    // The descriptor asks the opposite question, so the answer is inverted: INTEGER gives 0,
    // VARCHAR gives 1.
    case SQL_COLUMN_UNSIGNED: return IsSigned(type) ? 0 : 1;
    case SQL_COLUMN_MONEY:
    case SQL_COLUMN_UPDATABLE:
    case SQL_COLUMN_AUTO_INCREMENT:
    case SQL_COLUMN_CASE_SENSITIVE: return 0;
    case SQL_COLUMN_SEARCHABLE:
      // LIKE applies to text only; the remaining types can be used with the other comparisons.
      return type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR ? SQL_SEARCHABLE : SQL_ALL_EXCEPT_LIKE;
    default: return std::nullopt;
  }
}

}  // namespace catalog
