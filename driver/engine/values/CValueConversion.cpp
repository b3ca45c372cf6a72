// Conversions between C types.
#include "driver/engine/values/CValueConversion.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "driver/engine/values/CopyOut.h"
#include "driver/engine/values/HostNumber.h"
#include "driver/engine/values/TextHelpers.h"

namespace hostvalues {

namespace {

// The source, read out of its buffer before the target is written.
struct SourceValue {
  // Tells which of the members below holds the value. The default matters: the numeric cases of
  // ReadSource set only number and leave kind as it is.
  enum class Kind { kText, kNumber, kDate, kTime, kTimestamp } kind = Kind::kNumber;
  std::string text;
  HostNumber number;
  DATE_STRUCT date{};
  TIME_STRUCT time{};
  TIMESTAMP_STRUCT timestamp{};
};

// Copies the bytes instead of casting the pointer, so the source may lie at any alignment.
template <class T>
T Load(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof(T));
  return value;
}

// Fills the member of out that fits the C type and sets kind to match. On a status other than kOk
// the caller drops out unused.
ValueStatus ReadSource(SQLSMALLINT type, const void* source, const SQLLEN* sourceLength, SourceValue& out) {
  using Kind = SourceValue::Kind;
  // Text leaves before the null check below, so a null text pointer is left to AssignCountedText
  // to judge.
  if (type == SQL_C_CHAR || type == SQL_C_BINARY) {
    out.kind = Kind::kText;
    return AssignCountedText(out.text, static_cast<const char*>(source), sourceLength);
  }
  if (!source) return ValueStatus::kInvalidArgument;
  switch (type) {
    case SQL_C_LONG:
    // The type given to Load decides the sign: the byte 0xFF becomes -1 as SQL_C_STINYINT but 255
    // as SQL_C_UTINYINT.
    case SQL_C_SLONG: out.number = HostNumber::Integer(Load<std::int32_t>(source)); break;
    case SQL_C_ULONG: out.number = HostNumber::Integer(Load<std::uint32_t>(source)); break;
    case SQL_C_SHORT:
    case SQL_C_SSHORT: out.number = HostNumber::Integer(Load<std::int16_t>(source)); break;
    case SQL_C_USHORT: out.number = HostNumber::Integer(Load<std::uint16_t>(source)); break;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT: out.number = HostNumber::Integer(Load<std::int8_t>(source)); break;
    case SQL_C_UTINYINT:
    // A bit source is read as a plain byte and is not held to 0 or 1.
    case SQL_C_BIT: out.number = HostNumber::Integer(Load<std::uint8_t>(source)); break;
    case SQL_C_FLOAT: out.number = HostNumber::Real(Load<float>(source)); break;
    case SQL_C_DOUBLE: out.number = HostNumber::Double(Load<double>(source)); break;
    case SQL_C_DATE:
      // Without this kind the value would pass for a number, and the conversion would use the
      // number member, which was never filled.
      out.kind = Kind::kDate;
      out.date = Load<DATE_STRUCT>(source);
      break;
    case SQL_C_TIME:
      out.kind = Kind::kTime;
      out.time = Load<TIME_STRUCT>(source);
      break;
    case SQL_C_TIMESTAMP:
      out.kind = Kind::kTimestamp;
      out.timestamp = Load<TIMESTAMP_STRUCT>(source);
      break;
    default: return ValueStatus::kUnknownCType;
  }
  return ValueStatus::kOk;
}

bool IsNumericTarget(SQLSMALLINT type) {
  return type == SQL_C_FLOAT || type == SQL_C_DOUBLE || IntegerCTypeOf(type).has_value();
}

}  // namespace

// Works in two steps: ReadSource brings the value into a local SourceValue, then the target type
// picks the writer. As the value no longer depends on the source buffer, the writers may overwrite
// that buffer.
ConversionResult ConvertCValue(SQLSMALLINT sourceType, const void* source, const SQLLEN* sourceLength,
                               const CTarget& requested) {
  using Kind = SourceValue::Kind;
  SourceValue value;
  if (ValueStatus s = ReadSource(sourceType, source, sourceLength, value); s != ValueStatus::kOk) return {s, 0};
  CTarget target = requested;
  // Resolved before the branches below, which then see a concrete type: an SQL_C_SLONG source with
  // a default target is written as SQL_C_SLONG. The change is made in a copy because the caller's
  // target is const.
  if (target.cType == SQL_C_DEFAULT) target.cType = sourceType;

  if (target.cType == SQL_C_CHAR || target.cType == SQL_C_BINARY) {
    // Trimming affects only the character target: "AB  " arrives as "AB" in SQL_C_CHAR but with
    // both blanks in SQL_C_BINARY.
    if (value.kind == Kind::kText) return CopyOutToTarget(value.text, true, target);
    if (value.kind == Kind::kNumber) return WriteNumber(value.number, target);
    return {ValueStatus::kNotConvertible, 0};
  }
  if (IsNumericTarget(target.cType)) {
    if (value.kind == Kind::kText) {
      // The parsed number lands in value.number, so text joins the path of the numeric sources. A
      // parse error returns before anything is written.
      if (ValueStatus s = ParseNumberText(value.text, value.number); s != ValueStatus::kOk) return {s, 0};
      value.kind = Kind::kNumber;
    }
    // Dates, times and timestamps have no numeric form here.
    if (value.kind != Kind::kNumber) return {ValueStatus::kNotConvertible, 0};
    return WriteNumber(value.number, target);
  }
  // Only date and time targets are left. A text or number source matches none of the kinds tested
  // and ends in kNotConvertible, so text is not parsed as a date.
  switch (target.cType) {
    case SQL_C_DATE:
      if (value.kind == Kind::kDate) return WriteFixed(target, value.date);
      if (value.kind == Kind::kTimestamp)
        return WriteFixed(target, DATE_STRUCT{value.timestamp.year, value.timestamp.month, value.timestamp.day});
      return {ValueStatus::kNotConvertible, 0};
    case SQL_C_TIME:
      if (value.kind == Kind::kTime) return WriteFixed(target, value.time);
      // TIME_STRUCT has no fraction field, so a timestamp's fraction is dropped, with the same
      // result as for a plain time source.
      if (value.kind == Kind::kTimestamp)
        return WriteFixed(target, TIME_STRUCT{value.timestamp.hour, value.timestamp.minute, value.timestamp.second});
      return {ValueStatus::kNotConvertible, 0};
    case SQL_C_TIMESTAMP:
      if (value.kind == Kind::kTimestamp) return WriteFixed(target, value.timestamp);
      if (value.kind == Kind::kDate)
        return WriteFixed(target, TIMESTAMP_STRUCT{value.date.year, value.date.month, value.date.day, 0, 0, 0, 0});
      if (value.kind == Kind::kTime)
        return WriteFixed(target,
                          TIMESTAMP_STRUCT{1994, 1, 1, value.time.hour, value.time.minute, value.time.second, 0});
      return {ValueStatus::kNotConvertible, 0};
    // Reached only after the source was read, so when both types are unknown the error comes from
    // ReadSource.
    default: return {ValueStatus::kUnknownCType, 0};
  }
}

}  // namespace hostvalues
