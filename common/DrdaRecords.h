// The two records that cross the boundary between the driver and the DRDA client library.
//
// ParameterEntry: one per parameter marker, in marker order, passed as an array with its count.
// The fields keep their order and sizes; the value pointer is a native pointer, so on x86-64
// the record is 16 bytes (2 + 2 + 1 + 1 + 1 + 1, then the 8-byte pointer at offset 8):
//
//   sqlType    u16  ODBC SQL type as unsigned 16 bits (1 CHAR, 3 DECIMAL, 4 INTEGER, 5 SMALLINT,
//                   6 FLOAT, 7 REAL, 8 DOUBLE, 9 DATE, 10 TIME, 11 TIMESTAMP, 12 VARCHAR,
//                   0xFFFF LONGVARCHAR, 0xFFFE BINARY, 0xFFFD VARBINARY, 0xFFFC LONGVARBINARY,
//                   0xFFFB BIGINT, 0xFFFA TINYINT, 0xFFF9 BIT)
//   length     s16  byte length of the value for the character, binary and decimal types
//   precision  u8   DECIMAL: number of digits
//   scale      u8   DECIMAL: digits after the point
//   nullFlag   u8   nonzero: the value is NULL and the value pointer is not read
//   unused     u8
//   value      ptr  the value in the caller's memory; character values are translated to
//                   EBCDIC in place, so the caller refills the buffer before it sends it again
//
// ColumnDescription: filled by DRDA_DescribeColumn; packed, 126 bytes:
//
//   0  precision s16   2 scale s16   4 length s32   8 sqlType s16   10 ccsid s16
//   12 nullable u8     13 varying u8  14 name[31]    45 label[81]
#pragma once

#include <cstddef>
#include <cstdint>

namespace drdarec {

// ParameterEntry SQL types as the library reads them.
inline constexpr std::uint16_t kSqlChar = 1;
inline constexpr std::uint16_t kSqlDecimal = 3;
inline constexpr std::uint16_t kSqlInteger = 4;
inline constexpr std::uint16_t kSqlSmallint = 5;
inline constexpr std::uint16_t kSqlFloat = 6;
inline constexpr std::uint16_t kSqlReal = 7;
inline constexpr std::uint16_t kSqlDouble = 8;
inline constexpr std::uint16_t kSqlDate = 9;
inline constexpr std::uint16_t kSqlTime = 10;
inline constexpr std::uint16_t kSqlTimestamp = 11;
inline constexpr std::uint16_t kSqlVarchar = 12;
inline constexpr std::uint16_t kSqlLongVarchar = 0xFFFF;
inline constexpr std::uint16_t kSqlBinary = 0xFFFE;
inline constexpr std::uint16_t kSqlVarBinary = 0xFFFD;
inline constexpr std::uint16_t kSqlLongVarBinary = 0xFFFC;
inline constexpr std::uint16_t kSqlBigint = 0xFFFB;
inline constexpr std::uint16_t kSqlTinyint = 0xFFFA;
inline constexpr std::uint16_t kSqlBit = 0xFFF9;

inline constexpr std::size_t kColumnNameSize = 31;   // at most 30 characters and a NUL
inline constexpr std::size_t kColumnLabelSize = 81;  // at most 80 characters and a NUL

}  // namespace drdarec

struct ParameterEntry {
  std::uint16_t sqlType;
  std::int16_t length;
  std::uint8_t precision;
  std::uint8_t scale;
  std::uint8_t nullFlag;
  std::uint8_t unused;
  char* value;
};

static_assert(offsetof(ParameterEntry, length) == 2);
static_assert(offsetof(ParameterEntry, precision) == 4);
static_assert(offsetof(ParameterEntry, nullFlag) == 6);
static_assert(offsetof(ParameterEntry, value) == 8);

#pragma pack(push, 1)
struct ColumnDescription {
  std::int16_t precision;
  std::int16_t scale;
  std::int32_t length;
  std::int16_t sqlType;
  std::int16_t ccsid;
  std::uint8_t nullable;
  std::uint8_t varying;
  char name[drdarec::kColumnNameSize];
  char label[drdarec::kColumnLabelSize];
};
#pragma pack(pop)

static_assert(sizeof(ColumnDescription) == 126);
static_assert(offsetof(ColumnDescription, sqlType) == 8);
static_assert(offsetof(ColumnDescription, nullable) == 12);
static_assert(offsetof(ColumnDescription, name) == 14);
static_assert(offsetof(ColumnDescription, label) == 45);
