// Host texts into C types.
#include "driver/engine/values/HostText.h"

#include <sqlext.h>

#include <string>
#include <string_view>

#include "driver/engine/values/DateTimeText.h"

namespace hostvalues {

namespace {

void SetAt(std::string& text, std::size_t at, char c) {
  if (at < text.size()) text[at] = c;
}

ValueStatus ReadTimestampOf(HostTextForm form, const std::string& text, TIMESTAMP_STRUCT& ts) {
  if (form == HostTextForm::kDate) {
    DATE_STRUCT date{};
    if (ValueStatus s = ReadHostDate(text, date); s != ValueStatus::kOk) return s;
    ts = TIMESTAMP_STRUCT{date.year, date.month, date.day, 0, 0, 0, 0};
    return ValueStatus::kOk;
  }
  if (form == HostTextForm::kTime) {
    TIME_STRUCT time{};
    if (ValueStatus s = ReadHostTime(text, 0, time); s != ValueStatus::kOk) return s;
    ts = TIMESTAMP_STRUCT{1994, 1, 1, time.hour, time.minute, time.second, 0};
    return ValueStatus::kOk;
  }
  return ReadHostTimestamp(text, ts);
}

}  // namespace

ConversionResult ConvertHostText(HostTextForm form, bool timeColons, std::span<const std::uint8_t> bytes,
                                 const TextTranslator& toAnsi, const CTarget& target) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const bool binary = form == HostTextForm::kBinary;
  switch (target.cType) {
    case SQL_C_BINARY: return CopyOutToTarget(raw, false, target);
    case SQL_C_CHAR: {
      if (binary) return CopyOutToTarget(raw, false, target);
      std::string text = TranslateHostText(bytes, toAnsi);
      if (form == HostTextForm::kTimestamp) {
        SetAt(text, 10, ' ');
        SetAt(text, 13, ':');
        SetAt(text, 16, ':');
      } else if (form == HostTextForm::kTime && timeColons) {
        SetAt(text, 2, ':');
        SetAt(text, 5, ':');
      }
      return CopyOutToTarget(text, true, target);
    }
    case SQL_C_DATE: {
      if (binary || form == HostTextForm::kTime) return {ValueStatus::kNotConvertible, 0};
      DATE_STRUCT date{};
      if (ValueStatus s = ReadHostDate(TranslateHostText(bytes, toAnsi), date); s != ValueStatus::kOk) return {s, 0};
      return WriteFixed(target, date);
    }
    case SQL_C_TIME: {
      if (binary || form == HostTextForm::kDate) return {ValueStatus::kNotConvertible, 0};
      TIME_STRUCT time{};
      const std::size_t start = form == HostTextForm::kTimestamp ? 11 : 0;
      if (ValueStatus s = ReadHostTime(TranslateHostText(bytes, toAnsi), start, time); s != ValueStatus::kOk)
        return {s, 0};
      return WriteFixed(target, time);
    }
    case SQL_C_TIMESTAMP: {
      if (binary) return {ValueStatus::kNotConvertible, 0};
      TIMESTAMP_STRUCT ts{};
      if (ValueStatus s = ReadTimestampOf(form, TranslateHostText(bytes, toAnsi), ts); s != ValueStatus::kOk)
        return {s, 0};
      return WriteFixed(target, ts);
    }
    default: {
      const bool numeric = IntegerCTypeOf(target.cType) || target.cType == SQL_C_FLOAT || target.cType == SQL_C_DOUBLE;
      return {numeric ? ValueStatus::kNotConvertible : ValueStatus::kUnknownCType, 0};
    }
  }
}

}  // namespace hostvalues
