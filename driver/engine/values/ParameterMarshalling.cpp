// Parameter entries and the parameter value buffer.
#include "driver/engine/values/ParameterMarshalling.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "driver/engine/values/CTarget.h"
#include "driver/engine/values/CValueConversion.h"
#include "driver/engine/values/DateTimeText.h"
#include "driver/engine/values/DecimalPacking.h"
#include "driver/engine/values/HostTypes.h"
#include "driver/engine/values/TextHelpers.h"

namespace hostvalues {

namespace {

// Date, time, character and binary C types must stay outside this set, because both numeric
// marshalling paths use it to decide what they refuse.
bool IsNumericCType(SQLSMALLINT cType) {
  return cType == SQL_C_FLOAT || cType == SQL_C_DOUBLE || IntegerCTypeOf(cType).has_value();
}

bool IsCharacterOrBinarySqlType(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return true;
    default: return false;
  }
}

// The C type a numeric SQL type's value is sent in, or 0.
SQLSMALLINT HostCTypeOf(SQLSMALLINT sqlType) {
  // The answer also fixes the entry length in MarshalParameterValue, so a new C type here needs
  // its own case there. Decimal and date types give 0 because BuildParameterEntries sends them to
  // their own functions.
  switch (sqlType) {
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT: return SQL_C_SHORT;
    case SQL_INTEGER: return SQL_C_LONG;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_BIGINT: return SQL_C_DOUBLE;
    default: return 0;
  }
}

// Converts the parameter's value to a fixed-size C type and appends its bytes.
template <class T>
ValueStatus AppendConverted(ValueBuffer& values, const ParameterValue& p, SQLSMALLINT hostCType) {
  // T must be the type that hostCType names, since the conversion learns only the C type and the
  // address of the variable. The value is converted into a local first, so a refused value leaves
  // the buffer as it was.
  T converted{};
  CTarget target;
  target.cType = hostCType;
  target.buffer = &converted;
  const ConversionResult r = ConvertCValue(p.cType, p.value, p.lengthOrIndicator, target);
  if (r.status != ValueStatus::kOk) return r.status;
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &converted, sizeof(T));
  values.AppendBytes(bytes);
  return ValueStatus::kOk;
}

// Converts a date, time or timestamp value to the structure the SQL type takes and formats
// it as the host's text.
template <class Struct>
ValueStatus FormatAsHostText(const ParameterValue& p, SQLSMALLINT structCType,
                             ValueStatus (*format)(const Struct&, std::string&), std::string& host) {
  // The C type the application bound may differ from the structure the SQL type needs;
  // ConvertCValue decides whether that pair converts. The formatter runs only on a structure that
  // was filled successfully.
  Struct value{};
  CTarget target;
  target.cType = structCType;
  target.buffer = &value;
  const ValueStatus status = ConvertCValue(p.cType, p.value, p.lengthOrIndicator, target).status;
  return status == ValueStatus::kOk ? format(value, host) : status;
}

}  // namespace

ValueStatus MarshalParameterValue(ValueBuffer& values, const ParameterValue& p, std::int16_t& entryLength) {
  if (IsCharacterOrBinarySqlType(p.sqlType)) {
    // There is no conversion from numbers or structures to character or binary SQL types, so text
    // is the one form accepted.
    if (p.cType != SQL_C_CHAR) return ValueStatus::kNotConvertible;
    std::string_view text;
    if (ValueStatus s = CountedText(static_cast<const char*>(p.value), p.lengthOrIndicator, text);
        s != ValueStatus::kOk)
      return s;
    // The entry length is a signed 16-bit field: 32767 bytes still fit, 32768 would turn negative
    // in the cast below.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
      return ValueStatus::kStringTooLong;
    values.AppendText(text);
    // The length counts the text alone, without the NUL that follows it in the buffer.
    entryLength = static_cast<std::int16_t>(text.size());
    return ValueStatus::kOk;
  }
  const SQLSMALLINT hostCType = HostCTypeOf(p.sqlType);
  if (hostCType == 0 || !(p.cType == SQL_C_CHAR || IsNumericCType(p.cType))) return ValueStatus::kNotConvertible;
  switch (hostCType) {
    // entryLength is set before the conversion is known to succeed, so it has meaning only when
    // kOk comes back. HostCTypeOf has four non-zero answers, which leaves SQL_C_DOUBLE for the
    // default case.
    case SQL_C_SHORT: entryLength = 2; return AppendConverted<std::int16_t>(values, p, hostCType);
    case SQL_C_LONG: entryLength = 4; return AppendConverted<std::int32_t>(values, p, hostCType);
    case SQL_C_FLOAT: entryLength = 4; return AppendConverted<float>(values, p, hostCType);
    default: entryLength = 8; return AppendConverted<double>(values, p, hostCType);
  }
}

ValueStatus MarshalDecimalParameter(ValueBuffer& values, const ParameterValue& p) {
  // The entry holds the precision in one byte, so 255 is the largest that can be described. The
  // test also comes before the cast to int, which a large SQLULEN would not survive.
  if (p.precision > 255) return ValueStatus::kOutOfRange;
  const int precision = static_cast<int>(p.precision);
  std::vector<std::uint8_t> field;
  // A C type that is neither text nor numeric matches no branch below and leaves with this status.
  ValueStatus status = ValueStatus::kNotConvertible;
  if (p.cType == SQL_C_CHAR) {
    std::string_view text;
    status = CountedText(static_cast<const char*>(p.value), p.lengthOrIndicator, text);
    if (status == ValueStatus::kOk) status = TextToPacked(text, precision, p.scale, field);
  } else if (IsNumericCType(p.cType)) {
    status = NumberToPacked(p.value, p.cType, precision, p.scale, field);
  }
  if (status == ValueStatus::kOk) values.AppendBytes(field);
  return status;
}

ValueStatus MarshalDateTimeParameter(ValueBuffer& values, const ParameterValue& p) {
  std::string host;
  ValueStatus status = ValueStatus::kNotConvertible;
  if (p.cType == SQL_C_CHAR) {
    std::string_view text;
    status = CountedText(static_cast<const char*>(p.value), p.lengthOrIndicator, text);
    // Leaving here keeps a bad length or null pointer from being overwritten by the status of the
    // normalising call.
    if (status != ValueStatus::kOk) return status;
    switch (p.sqlType) {
      case SQL_DATE: status = NormalizeDateText(text, host); break;
      case SQL_TIME: status = NormalizeTimeText(text, host); break;
      case SQL_TIMESTAMP: status = NormalizeTimestampText(text, host); break;
      default: return ValueStatus::kNotConvertible;
    }
  } else if (p.cType == SQL_C_DATE || p.cType == SQL_C_TIME || p.cType == SQL_C_TIMESTAMP) {
    // The SQL type, not the bound C type, picks the structure and its formatter, so the host text
    // has the form the column expects.
    switch (p.sqlType) {
      case SQL_DATE: status = FormatAsHostText<DATE_STRUCT>(p, SQL_C_DATE, FormatDateStruct, host); break;
      case SQL_TIME: status = FormatAsHostText<TIME_STRUCT>(p, SQL_C_TIME, FormatTimeStruct, host); break;
      case SQL_TIMESTAMP:
        status = FormatAsHostText<TIMESTAMP_STRUCT>(p, SQL_C_TIMESTAMP, FormatTimestampStruct, host);
        break;
      default: return ValueStatus::kNotConvertible;
    }
  }
  if (status == ValueStatus::kOk) values.AppendText(host);
  return status;
}

ValueStatus BuildParameterEntries(std::span<const ParameterValue* const> parameters, std::size_t markerCount,
                                  ParameterBlock& block, std::size_t* failedMarker) {
  // 0 is the valid offset of the first value, so a marker without a value needs a mark that no
  // offset can equal.
  constexpr std::size_t kNoValue = std::numeric_limits<std::size_t>::max();
  block.entries.assign(markerCount, ParameterEntry{});
  block.values.Clear();
  // Appending can reallocate the buffer and leave earlier pointers dangling, so positions are kept
  // as offsets until the last value is in.
  std::vector<std::size_t> offsets(markerCount, kNoValue);
  for (std::size_t i = 0; i < markerCount; ++i) {
    ParameterEntry& entry = block.entries[i];
    // Parameters beyond markerCount are never looked at; markers beyond the span count as unbound.
    const ParameterValue* bound = i < parameters.size() ? parameters[i] : nullptr;
    if (!bound) {
      entry.nullFlag = 1;
      continue;
    }
    // A copy, because the default C type is filled in below and the caller's binding must keep
    // SQL_C_DEFAULT for later builds.
    ParameterValue p = *bound;
    if (p.cType == SQL_C_DEFAULT) p.cType = DefaultCTypeForSqlType(p.sqlType);
    entry.sqlType = static_cast<std::uint16_t>(p.sqlType == SQL_NUMERIC ? SQL_DECIMAL : p.sqlType);
    // This must come before marshalling: SQL_NULL_DATA is negative, and CountedText would refuse
    // it as kInvalidLength.
    if (p.lengthOrIndicator && *p.lengthOrIndicator == SQL_NULL_DATA) {
      entry.nullFlag = 1;
      continue;
    }
    const std::size_t offset = block.values.Size();
    ValueStatus status = ValueStatus::kOk;
    switch (p.sqlType) {
      case SQL_NUMERIC:
      case SQL_DECIMAL:
        status = MarshalDecimalParameter(block.values, p);
        // Packed digits take half a byte each and the sign another half: precision 5 gives 5 / 2 +
        // 1 = 3 bytes, and precision 4 also gives 3, with one half byte to spare. A refused
        // precision may be cut by these casts, but the entries are then cleared below.
        entry.length = static_cast<std::int16_t>(p.precision / 2 + 1);
        entry.precision = static_cast<std::uint8_t>(p.precision);
        entry.scale = static_cast<std::uint8_t>(p.scale);
        break;
      case SQL_DATE:
      case SQL_TIME:
      case SQL_TIMESTAMP:
        status = MarshalDateTimeParameter(block.values, p);
        // These are the host text lengths without the NUL; a date such as 1994-01-01 has 10
        // characters.
        entry.length = p.sqlType == SQL_DATE ? 10 : p.sqlType == SQL_TIME ? 8 : 26;
        break;
      default: status = MarshalParameterValue(block.values, p, entry.length); break;
    }
    // Entries built before the failure still lack their value pointers, so the whole block is
    // emptied rather than left partly usable.
    if (status != ValueStatus::kOk) {
      block.entries.clear();
      block.values.Clear();
      if (failedMarker) *failedMarker = i;
      return status;
    }
    offsets[i] = offset;
  }
  // The buffer no longer moves: offsets become pointers.
  for (std::size_t i = 0; i < markerCount; ++i)
    if (offsets[i] != kNoValue) block.entries[i].value = reinterpret_cast<char*>(block.values.Data() + offsets[i]);
  return ValueStatus::kOk;
}

}  // namespace hostvalues
