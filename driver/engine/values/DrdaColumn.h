// Columns of a row fetched over DRDA: the block of column descriptions, locating column k in
// the row with every offset, null byte and length prefix checked against the row, and the
// conversion of the located value to the application's C type.
//
// Host integers are big-endian and signed, floats big-endian IEEE of 4 or 8 bytes, DECIMAL
// packed (length in bytes), NUMERIC zoned (length in digits); character, graphic, date and
// time data is EBCDIC text, translated to ANSI by the caller's function as it is copied out.
// Character data FOR BIT DATA (CCSID 65535) is binary and never translated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/DrdaRecords.h"
#include "driver/engine/values/CTarget.h"
#include "driver/engine/values/CopyOut.h"
#include "driver/engine/values/HostNumber.h"
#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

// One ColumnDescription per result column, zeroed whenever the block is reset, so that a slot
// the library did not fill describes nothing (type 0, empty name).
class ColumnDescriptions {
 public:
  void Reset(std::size_t columnCount) { slots_.assign(columnCount, ColumnDescription{}); }
  std::size_t Count() const { return slots_.size(); }
  // Slot of column k (1-based) for DRDA_DescribeColumn; null outside 1..Count().
  ColumnDescription* Slot(std::size_t column) {
    return column >= 1 && column <= slots_.size() ? &slots_[column - 1] : nullptr;
  }
  const ColumnDescription* Find(std::size_t column) const {
    return column >= 1 && column <= slots_.size() ? &slots_[column - 1] : nullptr;
  }

 private:
  std::vector<ColumnDescription> slots_;
};

// A description's name and label, up to their NUL or the end of their field.
std::string_view DrdaColumnName(const ColumnDescription& description);
std::string_view DrdaColumnLabel(const ColumnDescription& description);

// True for character data that is binary (FOR BIT DATA).
bool IsBitData(const ColumnDescription& description);

struct LocatedValue {
  bool isNull = false;
  std::span<const std::uint8_t> bytes;  // the value, after its null byte and length prefix
};

// Locates column k (1-based) of a fetched row. columnEnds holds the end offsets counted from
// the row's start ([0] = 0, [k] = end of column k); row holds the row's bytes (at least up to
// the last column end the caller trusts). The column spans columnEnds[k-1] to columnEnds[k];
// a nullable column starts with its null byte (0xFF: NULL); a varying column then has a
// two-byte big-endian length; the value has that length, or the description's length (its low
// 16 bits). kInvalidHostData when the column, the null byte, the prefix or the value does not
// lie inside the column and the row.
ValueStatus LocateDrdaColumn(std::span<const std::uint8_t> row, std::span<const std::uint16_t> columnEnds,
                             std::size_t column, const ColumnDescription& description, LocatedValue& out);

// The number of a numeric column (FLOAT 4 or 8 bytes, DECIMAL, NUMERIC, INTEGER, SMALLINT);
// kNotConvertible for other types, kInvalidHostData for a value shorter than its type.
ValueStatus DrdaValueToNumber(const ColumnDescription& description, std::span<const std::uint8_t> value,
                              HostNumber& number);
// The same as a double, a float, or a 32-bit integer (truncated toward zero; kOutOfRange when
// it does not fit).
ValueStatus DrdaValueToDouble(const ColumnDescription& description, std::span<const std::uint8_t> value, double& out);
ValueStatus DrdaValueToFloat(const ColumnDescription& description, std::span<const std::uint8_t> value, float& out);
ValueStatus DrdaValueToLong(const ColumnDescription& description, std::span<const std::uint8_t> value,
                            std::int32_t& out);

// A located value into the target (SQL_C_DEFAULT resolved by SqldaTypeToCType):
//   SQL_C_CHAR: text columns translated, trailing blanks removed; TIME with ':' at 2 and 5,
//     TIMESTAMP with ' ' at 10 and ':' at 13 and 16; bit data as its bytes; numbers as decimal
//     text (exact from the digits for DECIMAL and NUMERIC; FLOAT as the shortest text that reads
//     back as the same value).
//   SQL_C_BINARY: what SQL_C_CHAR gets without the NUL, except that character, graphic, date
//     and time columns give their host bytes as they are (neither translated nor trimmed).
//   numeric C types: the number, range checked; kNotConvertible for non-numeric columns.
//   SQL_C_DATE, SQL_C_TIME, SQL_C_TIMESTAMP: read from DATE, TIME, TIMESTAMP and character
//     columns (a TIME column has the date 1994-01-01, a DATE column the time 00:00:00; a
//     TIMESTAMP column gives its date or its time); DATE to SQL_C_TIME, TIME to SQL_C_DATE and
//     numbers: kNotConvertible.
// The total length of a text is that of the whole converted text; target.offset selects the
// piece. A NULL value writes SQL_NULL_DATA and nothing else.
ConversionResult ConvertDrdaColumn(const ColumnDescription& description, const LocatedValue& value,
                                   const TextTranslator& toAnsi, const CTarget& target);

}  // namespace hostvalues
