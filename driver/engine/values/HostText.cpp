// Host texts into C types.
#include "driver/engine/values/HostText.h"

#include <sqlext.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "driver/engine/values/DateTimeText.h"

namespace hostvalues {

namespace {

// Host text translated to ANSI, in place up to a size that dates, times and short texts keep
// to, so that reading a value allocates nothing.
class CTranslatedText {
 public:
  CTranslatedText(std::span<const std::uint8_t> bytes, const TextTranslator& toAnsi) : size_(bytes.size()) {
    if (size_ > sizeof local_) {
      heap_ = TranslateHostText(bytes, toAnsi);
      return;
    }
    if (size_ > 0) toAnsi(local_, reinterpret_cast<const char*>(bytes.data()), size_);
  }
  char* Data() { return size_ > sizeof local_ ? heap_.data() : local_; }
  std::string_view View() { return {Data(), size_}; }

 private:
  std::size_t size_;
  char local_[64];
  std::string heap_;
};

// The ODBC separators of a host timestamp (' ' at 10, ':' at 13 and 16) or, when timeColons is
// set, of a host time (':' at 2 and 5), written into the text where it is long enough.
void PutOdbcSeparators(HostTextForm form, bool timeColons, char* text, std::size_t size) {
  auto put = [&](std::size_t at, char c) {
    if (at < size) text[at] = c;
  };
  if (form == HostTextForm::kTimestamp) {
    put(10, ' ');
    put(13, ':');
    put(16, ':');
  } else if (form == HostTextForm::kTime && timeColons) {
    put(2, ':');
    put(5, ':');
  }
}

ValueStatus ReadTimestampOf(HostTextForm form, std::string_view text, TIMESTAMP_STRUCT& ts) {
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

// The first read of a text that fits the buffer whole: translated straight into it, then given
// its separators and cut after its last non-blank (the text copy's rules).
ConversionResult CopyTextIntoBuffer(HostTextForm form, bool timeColons, std::span<const std::uint8_t> bytes,
                                    const TextTranslator& toAnsi, const CTarget& target) {
  char* out = static_cast<char*>(target.buffer);
  for (std::size_t done = 0; done < bytes.size(); done += 32767)
    toAnsi(out + done, reinterpret_cast<const char*>(bytes.data()) + done, std::min<std::size_t>(32767, bytes.size() - done));
  PutOdbcSeparators(form, timeColons, out, bytes.size());
  const std::size_t n = TextForCopyOut(std::string_view(out, bytes.size())).size();
  out[n] = '\0';
  if (target.length) *target.length = static_cast<SQLLEN>(n);
  return {ValueStatus::kOk, n};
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
      if (target.offset == 0 && target.buffer && target.bufferLength > 0 &&
          bytes.size() < static_cast<std::size_t>(target.bufferLength))
        return CopyTextIntoBuffer(form, timeColons, bytes, toAnsi, target);
      CTranslatedText text(bytes, toAnsi);
      PutOdbcSeparators(form, timeColons, text.Data(), text.View().size());
      return CopyOutToTarget(text.View(), true, target);
    }
    case SQL_C_DATE: {
      if (binary || form == HostTextForm::kTime) return {ValueStatus::kNotConvertible, 0};
      DATE_STRUCT date{};
      if (ValueStatus s = ReadHostDate(CTranslatedText(bytes, toAnsi).View(), date); s != ValueStatus::kOk)
        return {s, 0};
      return WriteFixed(target, date);
    }
    case SQL_C_TIME: {
      if (binary || form == HostTextForm::kDate) return {ValueStatus::kNotConvertible, 0};
      TIME_STRUCT time{};
      const std::size_t start = form == HostTextForm::kTimestamp ? 11 : 0;
      if (ValueStatus s = ReadHostTime(CTranslatedText(bytes, toAnsi).View(), start, time); s != ValueStatus::kOk)
        return {s, 0};
      return WriteFixed(target, time);
    }
    case SQL_C_TIMESTAMP: {
      if (binary) return {ValueStatus::kNotConvertible, 0};
      TIMESTAMP_STRUCT ts{};
      if (ValueStatus s = ReadTimestampOf(form, CTranslatedText(bytes, toAnsi).View(), ts); s != ValueStatus::kOk)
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
