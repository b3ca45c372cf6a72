// DRDA columns: locating a column in a row and converting its value.
#include "driver/engine/values/DrdaColumn.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "driver/engine/values/HostText.h"
#include "driver/engine/values/HostTypes.h"
#include "platform/ByteOrder.h"

namespace hostvalues {

namespace {

// Finds a column's value in a fetched DRDA row and converts it to the application's C type.
// LocateDrdaColumn checks the offsets, null byte and length prefix and returns a view into the
// row, so the row's bytes must outlive the located value. ConvertDrdaColumn then chooses by host
// type: text and date columns go to ConvertHostText, integers bound for integer targets are
// written directly, and other numbers pass through DrdaValueToNumber, which the double, float and
// long readers also use. Names and labels are searched within their field size, so they need no
// NUL.
std::string_view BoundedText(const char* field, std::size_t size) {
  const void* nul = std::memchr(field, '\0', size);
  return std::string_view(field, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : size);
}

bool IsCharacterCode(int code) {
  return code == drdatype::kVarchar || code == drdatype::kChar || code == drdatype::kLongVarchar;
}
bool IsGraphicCode(int code) {
  return code == drdatype::kVargraphic || code == drdatype::kGraphic || code == drdatype::kLongVargraphic;
}
bool IsDateTimeCode(int code) {
  return code == drdatype::kDate || code == drdatype::kTime || code == drdatype::kTimestamp;
}

// The date and time types come first, so the bit data flag matters only for the remaining codes.
HostTextForm TextFormOf(int code, bool bitData) {
  switch (code) {
    case drdatype::kDate: return HostTextForm::kDate;
    case drdatype::kTime: return HostTextForm::kTime;
    case drdatype::kTimestamp: return HostTextForm::kTimestamp;
    default: return bitData ? HostTextForm::kBinary : HostTextForm::kCharacter;
  }
}

}  // namespace

std::string_view DrdaColumnName(const ColumnDescription& d) { return BoundedText(d.name, sizeof(d.name)); }
std::string_view DrdaColumnLabel(const ColumnDescription& d) { return BoundedText(d.label, sizeof(d.label)); }

bool IsBitData(const ColumnDescription& d) {
  // The CCSID counts only for character types; a graphic column with the same CCSID is not bit
  // data.
  return IsCharacterCode(drdatype::BaseCode(d.sqlType)) && d.ccsid == drdatype::kBitDataCcsid;
}

ValueStatus LocateDrdaColumn(std::span<const std::uint8_t> row, std::span<const std::uint16_t> columnEnds,
                             std::size_t column, const ColumnDescription& description, LocatedValue& out) {
  out = {};
  // Entry 0 is the row's start, so column k needs entries k - 1 and k, and the last valid column
  // is columnEnds.size() - 1.
  if (column == 0 || column >= columnEnds.size()) return ValueStatus::kInvalidHostData;
  const std::size_t start = columnEnds[column - 1];
  const std::size_t end = columnEnds[column];
  if (start > end || end > row.size()) return ValueStatus::kInvalidHostData;
  std::size_t position = start;
  if (description.nullable) {
    if (position >= end) return ValueStatus::kInvalidHostData;
    // The position moves past the null byte even when the value is present. Only 0xFF means NULL,
    // and then neither prefix nor length is examined.
    if (row[position++] == 0xFF) {
      out.isNull = true;
      return ValueStatus::kOk;
    }
  }
  // The cast keeps the low 16 bits, so a negative length cannot widen into an enormous size.
  std::size_t length = static_cast<std::uint16_t>(description.length);
  if (description.varying) {
    if (end - position < 2) return ValueStatus::kInvalidHostData;
    length = platform::LoadBigEndian16(row.data() + position);
    position += 2;
  }
  // position never exceeds end here, so the subtraction cannot wrap. For a nullable varying column
  // from 10 to 18, the null byte is at 10, the prefix at 11 and 12, and the value may have at most
  // 5 bytes.
  if (length > end - position) return ValueStatus::kInvalidHostData;
  out.bytes = row.subspan(position, length);
  return ValueStatus::kOk;
}

ValueStatus DrdaValueToNumber(const ColumnDescription& d, std::span<const std::uint8_t> value, HostNumber& number) {
  switch (drdatype::BaseCode(d.sqlType)) {
    // The byte count alone tells a REAL from a DOUBLE; any other length is not convertible.
    case drdatype::kFloat:
      if (value.size() == 4) {
        number = HostNumber::Real(std::bit_cast<float>(platform::LoadBigEndian32(value.data())));
        return ValueStatus::kOk;
      }
      if (value.size() == 8) {
        number = HostNumber::Double(std::bit_cast<double>(platform::LoadBigEndian64(value.data())));
        return ValueStatus::kOk;
      }
      return ValueStatus::kNotConvertible;
    case drdatype::kDecimal:
      if (value.empty()) return ValueStatus::kInvalidHostData;
      DecodePackedInto(value, d.scale, number.SetDecimal());
      return ValueStatus::kOk;
    case drdatype::kNumeric:
      if (value.empty()) return ValueStatus::kInvalidHostData;
      DecodeZonedInto(value, d.scale, number.SetDecimal());
      return ValueStatus::kOk;
    case drdatype::kInteger:
      if (value.size() < 4) return ValueStatus::kInvalidHostData;
      // The cast to a signed type of the same width restores the sign before widening: FF FF FF FE
      // gives -2, not 4294967294.
      number = HostNumber::Integer(static_cast<std::int32_t>(platform::LoadBigEndian32(value.data())));
      return ValueStatus::kOk;
    case drdatype::kSmallint:
      if (value.size() < 2) return ValueStatus::kInvalidHostData;
      number = HostNumber::Integer(static_cast<std::int16_t>(platform::LoadBigEndian16(value.data())));
      return ValueStatus::kOk;
    default: return ValueStatus::kNotConvertible;
  }
}

ValueStatus DrdaValueToDouble(const ColumnDescription& d, std::span<const std::uint8_t> value, double& out) {
  HostNumber number;
  if (ValueStatus s = DrdaValueToNumber(d, value, number); s != ValueStatus::kOk) return s;
  return number.ToDouble(out);
}

ValueStatus DrdaValueToFloat(const ColumnDescription& d, std::span<const std::uint8_t> value, float& out) {
  HostNumber number;
  if (ValueStatus s = DrdaValueToNumber(d, value, number); s != ValueStatus::kOk) return s;
  return number.ToFloat(out);
}

ValueStatus DrdaValueToLong(const ColumnDescription& d, std::span<const std::uint8_t> value, std::int32_t& out) {
  HostNumber number;
  if (ValueStatus s = DrdaValueToNumber(d, value, number); s != ValueStatus::kOk) return s;
  std::int64_t wide = 0;
  // The 32-bit limits are passed along, so the number is checked before it is narrowed; out is
  // left alone on failure.
  if (ValueStatus s =
          number.ToInteger(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), wide);
      s != ValueStatus::kOk)
    return s;
  out = static_cast<std::int32_t>(wide);
  return ValueStatus::kOk;
}

ConversionResult ConvertDrdaColumn(const ColumnDescription& d, const LocatedValue& value, const TextTranslator& toAnsi,
                                   const CTarget& requested) {
  // NULL is handled before the types are looked at, so it is written even where a value would not
  // be convertible.
  if (value.isNull) return WriteNull(requested);
  const int code = drdatype::BaseCode(d.sqlType);
  if (requested.cType == SQL_C_DEFAULT) {
    // The copy keeps the caller's other target settings, such as the offset, and changes only the
    // type. The resolved type must not be SQL_C_DEFAULT itself, or the call would recurse again.
    CTarget target = requested;
    target.cType = SqldaTypeToCType(code, d.length, d.precision, d.scale);
    if (target.cType == 0) return {ValueStatus::kNotConvertible, 0};
    return ConvertDrdaColumn(d, value, toAnsi, target);
  }
  const CTarget& target = requested;
  if (IsCharacterCode(code) || IsGraphicCode(code) || IsDateTimeCode(code))
    return ConvertHostText(TextFormOf(code, IsBitData(d)), true, value.bytes, toAnsi, target);
  // A host integer into an integer C type, the commonest numeric read, goes straight there.
  if (code == drdatype::kInteger || code == drdatype::kSmallint) {
    // Other targets, such as text or floating point, fall through to the general path below.
    if (const std::optional<IntegerCType> type = IntegerCTypeOf(target.cType)) {
      const std::size_t width = code == drdatype::kInteger ? 4 : 2;
      if (value.bytes.size() < width) return {ValueStatus::kInvalidHostData, 0};
      const std::int64_t v = width == 4 ? static_cast<std::int32_t>(platform::LoadBigEndian32(value.bytes.data()))
                                        : static_cast<std::int16_t>(platform::LoadBigEndian16(value.bytes.data()));
      // The check precedes the write, so a host value of 40000 for a type whose maximum is 32767
      // returns kOutOfRange and writes nothing.
      if (v < type->min || v > type->max) return {ValueStatus::kOutOfRange, 0};
      return WriteInteger(target, *type, v);
    }
  }
  // Handles floats, decimals, zoned numbers and integers bound for other targets. An unknown host
  // type also arrives here and is refused by DrdaValueToNumber.
  HostNumber number;
  if (ValueStatus s = DrdaValueToNumber(d, value.bytes, number); s != ValueStatus::kOk) return {s, 0};
  return WriteNumber(number, target);
}

}  // namespace hostvalues
