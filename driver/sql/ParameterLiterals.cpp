// Parameter values written into the text as literals on the transfer path, where the host
// receives no values beside the text. A literal never changes the statement around it: texts
// are quoted with their quotes doubled, a text for a numeric SQL type must be a number, and a
// binding that cannot be read or written is refused rather than left out.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "driver/base/CalendarDay.h"
#include "driver/base/DefaultCType.h"
#include "driver/base/StringTable.h"
#include "driver/sql/TranslationBuffer.h"
#include "driver/sql/TranslationContext.h"

namespace {

using Refusal = CTranslationBuffer::LiteralRefusal;

// The blanks on both sides keep the word from running into the text around the marker.
constexpr std::string_view kNullLiteral = " NULL ";

// The bytes of the DateTimeFormats block that the literals read.
constexpr std::size_t kDateFormatAt = 5;
// The two separator bytes matter only for the format codes that take a separator; a byte that
// names none sends the formatter to its default form.
constexpr std::size_t kDateSeparatorAt = 7;
constexpr std::size_t kTimeFormatAt = 9;
constexpr std::size_t kTimeSeparatorAt = 11;

// Answers false so that a caller can record the reason and fail in one return statement.
bool Refuse(Refusal& refusal, int stateId, int messageId) {
  refusal = {stateId, messageId};
  return false;
}

bool IsCharacterSqlType(SQLSMALLINT t) { return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR; }
bool IsBinarySqlType(SQLSMALLINT t) { return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY; }
bool IsNumericSqlType(SQLSMALLINT t) {
  // SQL_NUMERIC to SQL_DOUBLE are consecutive codes (2 to 8) in the ODBC headers; BIT, TINYINT and
  // BIGINT are negative codes outside that range and have to be named.
  return (t >= SQL_NUMERIC && t <= SQL_DOUBLE) || t == SQL_BIT || t == SQL_TINYINT || t == SQL_BIGINT;
}
bool IsDateTimeSqlType(SQLSMALLINT t) { return t == SQL_DATE || t == SQL_TIME || t == SQL_TIMESTAMP; }

bool IsNumericCType(SQLSMALLINT c) {
  return c == SQL_C_LONG || c == SQL_C_SHORT || c == SQL_C_FLOAT || c == SQL_C_DOUBLE || c == SQL_C_BIT ||
         c == SQL_C_TINYINT;
}

// The pairs of C and SQL types that a parameter may be bound with.
bool IsAllowedPair(SQLSMALLINT cType, SQLSMALLINT sqlType) {
  // Text and bytes may go with any SQL type here, because FormatTextLiteral checks their content
  // later when the SQL type is numeric.
  if (cType == SQL_C_CHAR || cType == SQL_C_BINARY) return true;
  if (IsCharacterSqlType(sqlType)) return IsNumericCType(cType) || cType == SQL_C_DATE || cType == SQL_C_TIME ||
                                          cType == SQL_C_TIMESTAMP;
  if (IsNumericCType(cType)) return IsNumericSqlType(sqlType);
  switch (cType) {
    // A date or a time may widen to a timestamp, but neither may stand for the other.
    case SQL_C_DATE: return sqlType == SQL_DATE || sqlType == SQL_TIMESTAMP;
    case SQL_C_TIME: return sqlType == SQL_TIME || sqlType == SQL_TIMESTAMP;
    case SQL_C_TIMESTAMP: return IsDateTimeSqlType(sqlType);
    default: return false;
  }
}

// Both literal writers ask this before they look at the value pointer or at a length, since
// SQL_NULL_DATA is itself a negative indicator.
bool IsNullValue(const CParamBindingValues& b) {
  return b.lengthIndicator != nullptr && *b.lengthIndicator == SQL_NULL_DATA;
}

// A whole decimal or floating number: [sign] digits [. digits] or [sign] . digits, then an
// optional exponent E [sign] digits.
bool IsNumberText(std::string_view t) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - start;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // At least one digit is needed on either side of the point: "5." and ".5" pass, while "", "+"
  // and "." do not.
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over refuses the text: for "12 3" the scan stops at index 2 of 4.
  return i == t.size();
}

// Only spaces are removed. A text of nothing but blanks becomes empty, which IsNumberText then
// refuses.
std::string_view TrimBlanks(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// The text it's is written as 'it''s', with a blank on each side of the quotes.
void AppendQuoted(std::string& out, std::string_view text) {
  out += " '";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += "' ";
}

// The value's text as the application gave it: its length from the length/indicator (or up
// to its NUL), cut at a precision that is not 0, never read past a buffer length that is not
// 0, and ending at its first NUL.
bool ReadTextValue(const CParamBindingValues& b, std::string_view& text, Refusal& refusal) {
  // Stands for "no limit", so that an unset precision or buffer length drops out of the std::min
  // calls and comparisons below.
  constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
  const auto* bytes = static_cast<const char*>(b.value);
  const std::size_t cut = b.columnSize != 0 ? static_cast<std::size_t>(b.columnSize) : kNoLimit;
  const std::size_t buffer = b.bufferLength > 0 ? static_cast<std::size_t>(b.bufferLength) : kNoLimit;
  std::size_t length;
  if (b.lengthIndicator != nullptr && *b.lengthIndicator >= 0) {
    length = static_cast<std::size_t>(*b.lengthIndicator);
    // The given length is held against the buffer before the precision cuts it: length 20 in a
    // buffer of 10 is refused even when the precision is 5.
    if (length > buffer) return Refuse(refusal, strings::kStateS1090, strings::kMsgInvalidStringLength);
    if (bytes == nullptr && length > 0) return Refuse(refusal, strings::kStateS1009, strings::kMsgInvalidArgumentValue);
    length = std::min(length, cut);
  } else if (b.lengthIndicator == nullptr || *b.lengthIndicator == SQL_NTS) {
    if (bytes == nullptr) {
      // A null pointer without an explicit length reads as an empty text, not as NULL.
      length = 0;
    } else if (cut == kNoLimit && buffer == kNoLimit) {
      // With neither limit set, the NUL is the only end there is, so the value must be terminated.
      length = std::strlen(bytes);
    } else {
      // Up to the NUL, looked for no further than the cut and the buffer allow.
      const std::size_t scan = std::min(cut, buffer);
      const void* nul = std::memchr(bytes, '\0', scan);
      if (nul != nullptr) {
        length = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
      } else if (cut <= buffer) {
        // No NUL within the precision means that the text fills it: "ABCDEFG" with precision 5 and
        // buffer 10 gives "ABCDE". When the buffer is the smaller limit, a missing NUL means the
        // text has no end inside it, and the value is refused.
        length = cut;
      } else {
        return Refuse(refusal, strings::kStateS1090, strings::kMsgInvalidStringLength);
      }
    }
  } else {
    // The other negative indicators give no length that could be read here. SQL_NULL_DATA does not
    // get this far, as the caller has already handled it.
    return Refuse(refusal, strings::kStateS1090, strings::kMsgInvalidStringLength);
  }
  text = std::string_view(bytes == nullptr ? "" : bytes, length);
  // An explicit length may count bytes past a NUL; they are dropped. Without a NUL, find answers
  // npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  return true;
}

// Copies the bytes instead of casting the pointer, since an application's buffer need not be
// aligned for T. The pointer must not be null.
template <class T>
T Load(const void* value) {
  T v;
  std::memcpy(&v, value, sizeof v);
  return v;
}

// A number's text: inside quotes as it is, else padded to its width as a host literal.
void AppendNumber(std::string& out, std::string_view digits, bool quote, std::size_t width) {
  if (quote) {
    AppendQuoted(out, digits);
    return;
  }
  out += ' ';
  // The width is a minimum: with width 10, "42" gets eight blanks in front, while "-2147483648"
  // has eleven characters and goes out unpadded.
  if (digits.size() < width) out.append(width - digits.size(), ' ');
  out += digits;
  out += ' ';
}

template <class T>
bool AppendFloating(std::string& out, T value, bool quote, Refusal& refusal) {
  // NaN differs from itself. An infinity minus itself is NaN, which also compares unequal to 0, so
  // the second test catches both infinities.
  if (value != value || value - value != 0)  // NaN or an infinity: no literal means them
    return Refuse(refusal, strings::kState22003, strings::kMsgNumericOutOfRange);
  char text[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same value, with
  // a '.' in any locale. Calling it with T keeps a float 0.1 as "0.1" instead of the longer digits
  // of its double.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  if (ec != std::errc{}) return Refuse(refusal, strings::kState22003, strings::kMsgNumericOutOfRange);
  AppendNumber(out, std::string_view(text, static_cast<std::size_t>(end - text)), quote, 0);
  return true;
}

// The year bounds keep the year within the four digits that the formats print.
bool IsValidDate(const DATE_STRUCT& d) {
  return d.year >= 0 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}
// Hour 24 is accepted as well as 0 to 23. The fields are unsigned, so no lower bound is tested.
bool IsValidTime(const TIME_STRUCT& t) { return t.hour <= 24 && t.minute <= 59 && t.second <= 59; }
bool IsValidTimestamp(const TIMESTAMP_STRUCT& ts) {
  return IsValidDate({ts.year, ts.month, ts.day}) && IsValidTime({ts.hour, ts.minute, ts.second}) &&
         ts.fraction <= 999999999u;
}

std::string Formatted(const char* format, auto... values) {
  char text[48];
  const int n = std::snprintf(text, sizeof text, format, values...);
  // snprintf answers the length it wanted, which may exceed the buffer, so it is clamped to the 47
  // characters that fit. A negative answer gives an empty text.
  return n > 0 ? std::string(text, static_cast<std::size_t>(std::min<int>(n, sizeof text - 1))) : std::string();
}

// The character of a date separator code ('0' to '4'), or 0.
char DateSeparator(std::uint8_t code) {
  static constexpr char kSeparators[] = {'.', ',', ' ', '/', '-'};
  // The codes are digit characters, not small numbers. A 0 answer makes FormatDateValue fall
  // through to its ISO form.
  return code >= '0' && code <= '4' ? kSeparators[code - '0'] : '\0';
}
// The character of a time separator code ('0' to '3'), or 0, on which FormatTimeValue uses its
// default form.
char TimeSeparator(std::uint8_t code) {
  static constexpr char kSeparators[] = {'.', ',', ' ', ':'};
  return code >= '0' && code <= '3' ? kSeparators[code - '0'] : '\0';
}

// A date, time or timestamp value, in the form of the SQL type it is compared with.
bool DateTimeText(const CParamBindingValues& b, SQLSMALLINT cType, const std::uint8_t* formats, std::string& text,
                  Refusal& refusal) {
  DATE_STRUCT date{};
  TIME_STRUCT time{};
  TIMESTAMP_STRUCT ts{};
  switch (cType) {
    case SQL_C_DATE:
      date = Load<DATE_STRUCT>(b.value);
      if (!IsValidDate(date)) return Refuse(refusal, strings::kState22008, strings::kMsgDatetimeFieldOverflow);
      // A date compared with a timestamp stands for midnight of that day.
      ts = {date.year, date.month, date.day, 0, 0, 0, 0};
      break;
    case SQL_C_TIME:
      time = Load<TIME_STRUCT>(b.value);
      if (!IsValidTime(time)) return Refuse(refusal, strings::kState22008, strings::kMsgDatetimeFieldOverflow);
      // A time compared with a timestamp stands on the day the host's times are read on.
      ts = {1994, 1, 1, time.hour, time.minute, time.second, 0};
      break;
    default:
      // The only caller passes the three date and time C types, so what remains here is
      // SQL_C_TIMESTAMP. It fills all three structures, because a timestamp may be written as any
      // of the three forms.
      ts = Load<TIMESTAMP_STRUCT>(b.value);
      if (!IsValidTimestamp(ts)) return Refuse(refusal, strings::kState22008, strings::kMsgDatetimeFieldOverflow);
      date = {ts.year, ts.month, ts.day};
      time = {ts.hour, ts.minute, ts.second};
      break;
  }
  // The SQL type decides the form: a timestamp bound as SQL_DATE is written as its date alone. For
  // a character type there is no such guide, and the C type chooses.
  SQLSMALLINT form = b.sqlType;
  if (!IsDateTimeSqlType(form)) form = cType == SQL_C_DATE ? SQL_DATE : cType == SQL_C_TIME ? SQL_TIME : SQL_TIMESTAMP;
  switch (form) {
    // The connection's formats shape dates and times only; a timestamp has one fixed form.
    case SQL_DATE: text = CTranslationBuffer::FormatDateValue(date, formats); break;
    case SQL_TIME: text = CTranslationBuffer::FormatTimeValue(time, formats); break;
    default: text = CTranslationBuffer::FormatTimestampValue(ts); break;
  }
  return true;
}

}  // namespace

// Checks the binding, then hands it to one of two writers: FormatTextLiteral for character and
// binary values, FormatParameterLiteral for fixed-size ones. The literal is left empty unless the
// answer is kWritten, and the refusal is set only with kRefused.
CTranslationBuffer::LiteralResult CTranslationBuffer::SubstituteParameter(const CTranslationContext& ctx,
                                                                          std::string& literal,
                                                                          LiteralRefusal& refusal) const {
  literal.clear();
  CParamBindingValues b{};
  const std::size_t index = static_cast<std::size_t>(parameterIndex_);
  if (index >= ctx.GetParameterBindingCount() || !ctx.GetParameterBinding(index, b)) return LiteralResult::kNoBinding;
  // Must come before the checks below, which have no case for SQL_C_DEFAULT and would refuse it.
  if (b.cType == SQL_C_DEFAULT) b.cType = DefaultCTypeForSqlType(b.sqlType);
  const SQLSMALLINT sql = b.sqlType;
  if (!IsCharacterSqlType(sql) && !IsBinarySqlType(sql) && !IsNumericSqlType(sql) && !IsDateTimeSqlType(sql)) {
    Refuse(refusal, strings::kStateS1004, strings::kMsgSqlTypeOutOfRange);
    return LiteralResult::kRefused;
  }
  // Each type is checked alone before the pair, so that an unknown type gets its own state and
  // 07006 is left for two known types that do not go together.
  if (b.cType != SQL_C_CHAR && b.cType != SQL_C_BINARY && !IsNumericCType(b.cType) && b.cType != SQL_C_DATE &&
      b.cType != SQL_C_TIME && b.cType != SQL_C_TIMESTAMP) {
    Refuse(refusal, strings::kStateS1003, strings::kMsgProgramTypeOutOfRange);
    return LiteralResult::kRefused;
  }
  if (!IsAllowedPair(b.cType, sql)) {
    Refuse(refusal, strings::kState07006, strings::kMsgRestrictedDataType);
    return LiteralResult::kRefused;
  }
  // Numbers of the numeric SQL types stand unquoted in the text; BIGINT, as every other type,
  // is written as a quoted string.
  const bool quote = !IsNumericSqlType(sql) || sql == SQL_BIGINT;
  // The number check is passed apart from the quoting, because a BIGINT text needs both: the value
  // " 42 " is trimmed, checked as a number and then written as '42'.
  const bool written = b.cType == SQL_C_CHAR || b.cType == SQL_C_BINARY
                           ? FormatTextLiteral(literal, b, quote, IsNumericSqlType(sql), refusal)
                           : FormatParameterLiteral(literal, b, quote, ctx.GetDateTimeFormats(), refusal);
  if (!written) literal.clear();
  return written ? LiteralResult::kWritten : LiteralResult::kRefused;
}

bool CTranslationBuffer::FormatTextLiteral(std::string& out, const CParamBindingValues& binding, bool quote,
                                           bool number, LiteralRefusal& refusal) {
  // Has to precede ReadTextValue, which would refuse SQL_NULL_DATA as an invalid length.
  if (IsNullValue(binding)) {
    out = kNullLiteral;
    return true;
  }
  std::string_view text;
  if (!ReadTextValue(binding, text, refusal)) return false;
  if (number) {
    // Blanks are trimmed for numbers only; in a character value they are data and stay.
    text = TrimBlanks(text);
    if (!IsNumberText(text)) return Refuse(refusal, strings::kState22005, strings::kMsgErrorInAssignment);
  }
  out.clear();
  if (quote) {
    AppendQuoted(out, text);
  } else {
    // SubstituteParameter leaves the quotes off for numeric SQL types only, so a text written bare
    // here has passed IsNumberText.
    out += ' ';
    out += text;
    out += ' ';
  }
  return true;
}

bool CTranslationBuffer::FormatParameterLiteral(std::string& out, const CParamBindingValues& binding, bool quote,
                                                const std::uint8_t* formats, LiteralRefusal& refusal) {
  out.clear();
  if (IsNullValue(binding)) {
    out = kNullLiteral;
    return true;
  }
  // Tested after the NULL indicator, since a NULL value may well come without a pointer.
  if (binding.value == nullptr) return Refuse(refusal, strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  // Resolved here too, so that a binding still holding SQL_C_DEFAULT can be passed in directly.
  const SQLSMALLINT cType = binding.cType == SQL_C_DEFAULT ? DefaultCTypeForSqlType(binding.sqlType) : binding.cType;
  switch (cType) {
    case SQL_C_LONG: AppendNumber(out, std::to_string(Load<SQLINTEGER>(binding.value)), quote, 10); return true;
    case SQL_C_SHORT: AppendNumber(out, std::to_string(Load<SQLSMALLINT>(binding.value)), quote, 5); return true;
    // Read as unsigned char and, for TINYINT below, as signed char. std::to_string promotes both
    // to int and so writes a number, not a character.
    case SQL_C_BIT: AppendNumber(out, std::to_string(Load<unsigned char>(binding.value)), quote, 3); return true;
    case SQL_C_TINYINT: AppendNumber(out, std::to_string(Load<signed char>(binding.value)), quote, 3); return true;
    case SQL_C_FLOAT: return AppendFloating(out, Load<SQLREAL>(binding.value), quote, refusal);
    case SQL_C_DOUBLE: return AppendFloating(out, Load<SQLDOUBLE>(binding.value), quote, refusal);
    case SQL_C_DATE:
    case SQL_C_TIME:
    case SQL_C_TIMESTAMP: {
      std::string text;
      if (!DateTimeText(binding, cType, formats, text, refusal)) return false;
      // With the pairs that SubstituteParameter admits, date and time values come with quote set.
      if (quote) {
        AppendQuoted(out, text);
      } else {
        out = " " + text + " ";
      }
      return true;
    }
    default: return Refuse(refusal, strings::kStateS1003, strings::kMsgProgramTypeOutOfRange);
  }
}

std::string CTranslationBuffer::FormatDateValue(const DATE_STRUCT& d, const std::uint8_t* formats) {
  const int year = d.year, month = d.month, day = d.day;
  // Without a formats block the date is written in ISO form.
  const std::uint8_t code = formats ? formats[kDateFormatAt] : '1';
  const char separator = formats ? DateSeparator(formats[kDateSeparatorAt]) : '\0';
  switch (code) {
    case '0': return Formatted("%02d/%02d/%04d", month, day, year);
    case '2': return Formatted("%02d.%02d.%04d", day, month, year);
    // Codes '4' to '6' differ only in the order of the fields. With the separator '/', 5 March
    // 2024 is 03/05/24 for '4', 05/03/24 for '5' and 24/03/05 for '6'. A separator byte that names
    // none falls through to ISO.
    case '4':
      if (separator) return Formatted("%02d%c%02d%c%02d", month, separator, day, separator, year % 100);
      break;
    case '5':
      if (separator) return Formatted("%02d%c%02d%c%02d", day, separator, month, separator, year % 100);
      break;
    case '6':
      if (separator) return Formatted("%02d%c%02d%c%02d", year % 100, separator, month, separator, day);
      break;
    case '7':
      // The day within the year takes three digits: 5 March 2024 is 24/065, as 31 + 29 + 5 = 65.
      if (separator) return Formatted("%02d%c%03d", year % 100, separator, DayOfYear(day, month, year));
      break;
    default: break;  // '1' ISO, '3' JIS, and codes that name no format
  }
  return Formatted("%04d-%02d-%02d", year, month, day);
}

std::string CTranslationBuffer::FormatTimeValue(const TIME_STRUCT& t, const std::uint8_t* formats) {
  const int hour = t.hour, minute = t.minute, second = t.second;
  const std::uint8_t code = formats ? formats[kTimeFormatAt] : '1';
  switch (code) {
    case '0': {
      // The 12-hour clock: midnight and noon are both 12.
      const int clock = hour % 12 == 0 ? 12 : hour % 12;
      // Hour 0 gives 12 AM, 12 gives 12 PM, 13 gives 01 PM, and 24 counts as midnight, 12 AM. This
      // form has no seconds.
      return Formatted("%02d:%02d %s", clock, minute, hour % 24 < 12 ? "AM" : "PM");
    }
    case '3': return Formatted("%02d:%02d:%02d", hour, minute, second);
    case '4':
      // Reading formats needs no null test here: without a block the code is '1', so '4' can only
      // have come from one.
      if (const char separator = TimeSeparator(formats[kTimeSeparatorAt]))
        return Formatted("%02d%c%02d%c%02d", hour, separator, minute, separator, second);
      break;
    default: break;  // '1' ISO, '2' EUR, and codes that name no format
  }
  return Formatted("%02d.%02d.%02d", hour, minute, second);
}

std::string CTranslationBuffer::FormatTimestampValue(const TIMESTAMP_STRUCT& ts) {
  // The fraction is in billionths of a second and is cut, not rounded, to six digits: 123456789 is
  // written as 123456.
  return Formatted("%04d-%02d-%02d-%02d.%02d.%02d.%06u", static_cast<int>(ts.year), static_cast<int>(ts.month),
                   static_cast<int>(ts.day), static_cast<int>(ts.hour), static_cast<int>(ts.minute),
                   static_cast<int>(ts.second), static_cast<unsigned>(ts.fraction / 1000));
}
