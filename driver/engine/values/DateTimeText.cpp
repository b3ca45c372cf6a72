// Date and time texts and structures.
#include "driver/engine/values/DateTimeText.h"

#include <array>
#include <cstdint>

#include "platform/AsciiText.h"

namespace hostvalues {

namespace {

// Converts dates and times between ODBC texts or structures and the host's texts. Application text
// passes through Unquote and then NormalizeFields, which splits off one field at a time and has
// AppendField check and pad it; Finish drops the partial output when a later field fails. The
// structures are checked against the same FieldSpec ranges and then joined. The ReadHost functions
// go the other way, by fixed position, and check only that digits are present, not that they are
// in range. No state is kept between calls.
std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The text to parse: blanks around it dropped, and a quoted text taken between its quotes.
std::string_view Unquote(std::string_view value) {
  std::string_view text = TrimSpaces(value);
  const std::size_t open = text.find('\'');
  if (open == std::string_view::npos) return text;
  text.remove_prefix(open + 1);
  // Without a closing quote find gives npos, and substr then takes everything up to the end.
  return TrimSpaces(text.substr(0, text.find('\'')));
}

// Splits text at the first separator: part before it, rest after it. False when it is absent.
bool SplitAt(std::string_view& text, char separator, std::string_view& part) {
  // When the separator is absent, neither text nor part is changed. Both are views of the caller's
  // characters, so nothing is copied.
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  part = text.substr(0, at);
  text.remove_prefix(at + 1);
  return true;
}

// Division yields the lowest digit first, so the digits are collected and then written in reverse:
// 7 with width 2 gives one '0' and then '7'. Twenty places hold the largest 64-bit value, and the
// do loop gives zero its one digit. A value longer than width is written in full, not cut.
void AppendPadded(std::string& out, unsigned long value, std::size_t width) {
  std::array<char, 20> digits{};
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(digits[--n]);
}

// Three fields, each left-padded to its width, with the separator between them.
void AppendJoined(std::string& out, const std::array<unsigned long, 3>& values,
                  const std::array<std::size_t, 3>& widths, char separator) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) out.push_back(separator);
    AppendPadded(out, values[i], widths[i]);
  }
}

// One field of an application's text: 1 to width digits, in min..max, appended left-padded.
ValueStatus AppendField(std::string_view part, std::size_t width, int min, int max, std::string& out) {
  // The digit test comes before the length test, so 19x96 is invalid text rather than an overflow.
  // The length test in turn keeps the int below from overflowing, as no field is wider than four
  // digits.
  if (part.empty()) return ValueStatus::kInvalidText;
  for (char c : part)
    if (!platform::IsAsciiDigit(c)) return ValueStatus::kInvalidText;
  if (part.size() > width) return ValueStatus::kDatetimeOverflow;
  int value = 0;
  for (char c : part) value = value * 10 + (c - '0');
  if (value < min || value > max) return ValueStatus::kDatetimeOverflow;
  AppendPadded(out, static_cast<unsigned long>(value), width);
  return ValueStatus::kOk;
}

struct FieldSpec {
  std::size_t width;
  int min;
  int max;
};
// These ranges serve both the texts and the structures, so a change here affects both. Each field
// is checked on its own: the day limit is 31 whatever the month.
constexpr FieldSpec kYear{4, 0, 9999}, kMonth{2, 1, 12}, kDay{2, 1, 31}, kHour{2, 0, 24}, kMinute{2, 0, 59},
    kSecond{2, 0, 59};

// Parses text as fields separated by the given separators (one fewer than the fields), with
// the host's separators between them in the output.
template <std::size_t N>
ValueStatus NormalizeFields(std::string_view text, const std::array<FieldSpec, N>& fields,
                            const std::array<char, N - 1>& separators, const std::array<char, N - 1>& hostSeparators,
                            std::string& out) {
  for (std::size_t i = 0; i < N; ++i) {
    std::string_view part = text;
    // The last field is not split and takes all the remaining text. A surplus separator therefore
    // ends up inside it and fails the digit test: in 1996-07-04-05 the day part is 04-05.
    if (i + 1 < N && !SplitAt(text, separators[i], part)) return ValueStatus::kInvalidText;
    if (ValueStatus s = AppendField(part, fields[i].width, fields[i].min, fields[i].max, out); s != ValueStatus::kOk)
      return s;
    if (i + 1 < N) out.push_back(hostSeparators[i]);
  }
  return ValueStatus::kOk;
}

ValueStatus Finish(ValueStatus status, std::string& out) {
  if (status != ValueStatus::kOk) out.clear();
  return status;
}

// A long holds both the signed year and the unsigned fields, so a negative year compares as
// negative and is refused.
bool InRange(long value, const FieldSpec& spec) { return value >= spec.min && value <= spec.max; }

// The decimal number of up to width digits at position; false when there is no digit there.
bool ReadNumber(std::string_view text, std::size_t position, std::size_t width, int& value) {
  value = 0;
  std::size_t n = 0;
  // Stops at the first character that is not a digit, so a field may be shorter than its width. A
  // position past the end of the text reads nothing and gives false.
  while (n < width && position + n < text.size() && platform::IsAsciiDigit(text[position + n]))
    value = value * 10 + (text[position + n++] - '0');
  return n > 0;
}

}  // namespace

ValueStatus NormalizeDateText(std::string_view value, std::string& out) {
  out.clear();
  return Finish(NormalizeFields<3>(Unquote(value), {kYear, kMonth, kDay}, {'-', '-'}, {'-', '-'}, out), out);
}

ValueStatus NormalizeTimeText(std::string_view value, std::string& out) {
  out.clear();
  return Finish(NormalizeFields<3>(Unquote(value), {kHour, kMinute, kSecond}, {':', ':'}, {'.', '.'}, out), out);
}

ValueStatus NormalizeTimestampText(std::string_view value, std::string& out) {
  out.clear();
  std::string_view text = Unquote(value);
  std::string_view fraction;
  const bool hasFraction = [&] {
    // The fraction follows the first '.' after the time's separators.
    const std::size_t time = text.find(' ');
    // Without a blank there is no time part, so no fraction is looked for; NormalizeFields then
    // refuses the text because its blank separator is missing.
    const std::size_t dot = time == std::string_view::npos ? std::string_view::npos : text.find('.', time);
    if (dot == std::string_view::npos) return false;
    // The fraction is taken before text is shortened, and it must be cut off so that the seconds
    // field holds digits alone.
    fraction = text.substr(dot + 1);
    text = text.substr(0, dot);
    return true;
  }();
  ValueStatus status = NormalizeFields<6>(text, {kYear, kMonth, kDay, kHour, kMinute, kSecond},
                                          {'-', '-', ' ', ':', ':'}, {'-', '-', '-', '.', '.'}, out);
  if (status != ValueStatus::kOk) return Finish(status, out);
  if (hasFraction) {
    // A point with nothing after it is an error, while a text with no point at all is accepted and
    // gets six zeros.
    if (fraction.empty()) return Finish(ValueStatus::kInvalidText, out);
    for (char c : fraction)
      if (!platform::IsAsciiDigit(c)) return Finish(ValueStatus::kInvalidText, out);
    if (fraction.size() > 6) return Finish(ValueStatus::kDatetimeOverflow, out);
  }
  // The length test above keeps 6 - fraction.size() from wrapping around. A fraction of 5 becomes
  // 500000, and an absent one becomes 000000.
  out.push_back('.');
  out.append(fraction);
  out.append(6 - fraction.size(), '0');
  return ValueStatus::kOk;
}

ValueStatus FormatDateStruct(const DATE_STRUCT& date, std::string& out) {
  out.clear();
  if (!InRange(date.year, kYear) || !InRange(date.month, kMonth) || !InRange(date.day, kDay))
    return ValueStatus::kDatetimeOverflow;
  // The year is known to be non-negative here, so the cast cannot turn it into a huge number.
  AppendJoined(out, {static_cast<unsigned long>(date.year), date.month, date.day}, {4, 2, 2}, '-');
  return ValueStatus::kOk;
}

ValueStatus FormatTimeStruct(const TIME_STRUCT& time, std::string& out) {
  out.clear();
  if (!InRange(time.hour, kHour) || !InRange(time.minute, kMinute) || !InRange(time.second, kSecond))
    return ValueStatus::kDatetimeOverflow;
  AppendJoined(out, {time.hour, time.minute, time.second}, {2, 2, 2}, '.');
  return ValueStatus::kOk;
}

ValueStatus FormatTimestampStruct(const TIMESTAMP_STRUCT& ts, std::string& out) {
  out.clear();
  if (ts.fraction > 999999999u) return ValueStatus::kDatetimeOverflow;
  std::string date;
  std::string time;
  // Both parts are built in local strings, so out stays empty if either of them fails.
  if (FormatDateStruct(DATE_STRUCT{ts.year, ts.month, ts.day}, date) != ValueStatus::kOk ||
      FormatTimeStruct(TIME_STRUCT{ts.hour, ts.minute, ts.second}, time) != ValueStatus::kOk)
    return ValueStatus::kDatetimeOverflow;
  out = date + "-" + time + ".";
  // Integer division cuts nanoseconds to microseconds: 123456789 gives 123456, and 5000 gives 5,
  // padded to 000005. The limit checked at the top keeps the result within six digits.
  AppendPadded(out, ts.fraction / 1000, 6);
  return ValueStatus::kOk;
}

ValueStatus ReadHostDate(std::string_view text, DATE_STRUCT& date) {
  int year = 0, month = 0, day = 0;
  // The offsets step over the separators of yyyy-mm-dd. The structure is assigned only once all
  // three fields have been read, so a failure leaves it as it was.
  if (!ReadNumber(text, 0, 4, year) || !ReadNumber(text, 5, 2, month) || !ReadNumber(text, 8, 2, day))
    return ValueStatus::kInvalidText;
  date = DATE_STRUCT{static_cast<SQLSMALLINT>(year), static_cast<SQLUSMALLINT>(month), static_cast<SQLUSMALLINT>(day)};
  return ValueStatus::kOk;
}

ValueStatus ReadHostTime(std::string_view text, std::size_t start, TIME_STRUCT& time) {
  int hour = 0, minute = 0, second = 0;
  if (!ReadNumber(text, start, 2, hour) || !ReadNumber(text, start + 3, 2, minute) ||
      !ReadNumber(text, start + 6, 2, second))
    return ValueStatus::kInvalidText;
  time = TIME_STRUCT{static_cast<SQLUSMALLINT>(hour), static_cast<SQLUSMALLINT>(minute),
                     static_cast<SQLUSMALLINT>(second)};
  return ValueStatus::kOk;
}

ValueStatus ReadHostTimestamp(std::string_view text, TIMESTAMP_STRUCT& ts) {
  DATE_STRUCT date{};
  TIME_STRUCT time{};
  if (ValueStatus s = ReadHostDate(text, date); s != ValueStatus::kOk) return s;
  // The time starts at 11 because index 10 holds the separator after the date.
  if (ValueStatus s = ReadHostTime(text, 11, time); s != ValueStatus::kOk) return s;
  std::uint32_t fraction = 0;
  std::size_t digits = 0;
  // Index 19 holds the point, so the digits begin at 20. Nine digits are at most 999999999, which
  // fits in 32 bits; further digits are ignored.
  for (std::size_t i = 20; i < text.size() && digits < 9 && platform::IsAsciiDigit(text[i]); ++i, ++digits)
    fraction = fraction * 10 + static_cast<std::uint32_t>(text[i] - '0');
  // Scales the digits read to nanoseconds: the host's 500000 is six digits, so three more steps
  // give 500000000. With no digits the fraction stays 0.
  for (; digits < 9; ++digits) fraction *= 10;
  ts = TIMESTAMP_STRUCT{date.year, date.month, date.day, time.hour, time.minute, time.second, fraction};
  return ValueStatus::kOk;
}

}  // namespace hostvalues
