/*
 * Reads the OPTIONS request into a SessionFormats and writes dates and times the way it says.
 * ApplyOptions takes the text apart into keyword(value) pairs and changes the formats only when
 * all of them are good. FormatDate and FormatTime then pick the numbers out of an ISO text by
 * position, so they rely on getting that shape. DateLength has to agree with the widths FormatDate
 * produces.
 */
#include "testhost/transfer/SessionFormats.h"

#include <cstdio>

#include "platform/AsciiText.h"

namespace testhost::transfer {
namespace {

// Stops at anything but a letter or '*', which leaves `at` on the '(' after a keyword.
std::string_view Word(std::string_view text, std::size_t& at) {
  while (at < text.size() && platform::IsBlank(text[at])) ++at;
  std::size_t start = at;
  while (at < text.size() && (platform::IsAsciiAlpha(text[at]) || text[at] == '*')) ++at;
  return text.substr(start, at - start);
}

// The index of the name found becomes the enum value, so a name list must follow the order of its
// enumerators. One leading '*' is ignored: "*ISO" is ISO. `out` is untouched when nothing matches.
template <class T, std::size_t N>
bool Lookup(std::string_view value, const char* const (&names)[N], T& out) {
  if (!value.empty() && value.front() == '*') value.remove_prefix(1);
  for (std::size_t i = 0; i < N; ++i)
    if (platform::EqualIgnoringCase(value, names[i])) {
      out = static_cast<T>(i);
      return true;
    }
  return false;
}

// The value must be one allowed character in single quotes. The quotes also keep a blank separator
// from being trimmed away.
bool Separator(std::string_view value, std::string_view allowed, char& out) {
  if (value.size() != 3 || value[0] != '\'' || value[2] != '\'' || allowed.find(value[1]) == std::string_view::npos)
    return false;
  out = value[1];
  return true;
}

// Stops at the end of the text, so missing digits are left out of the number instead of being read
// past the end.
int Digits(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n && i < s.size(); ++i) v = v * 10 + (s[i] - '0');
  return v;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// 1 March 2000 is 59 + 1 + 1 = 61, the last 1 for the leap day.
int DayOfYear(int y, int m, int d) {
  static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return kBefore[(m - 1) % 12] + d + (m > 2 && LeapYear(y) ? 1 : 0);
}

}  // namespace

bool IsOptionsText(std::string_view text) {
  std::size_t at = 0;
  return platform::EqualIgnoringCase(Word(text, at), "OPTIONS");
}

void ApplyOptions(std::string_view text, SessionFormats& formats) {
  static const char* const kDates[] = {"USA", "ISO", "EUR", "JIS", "MDY", "DMY", "YMD", "JUL"};
  static const char* const kTimes[] = {"USA", "ISO", "EUR", "JIS", "HMS"};
  std::size_t at = 0;
  if (!platform::EqualIgnoringCase(Word(text, at), "OPTIONS")) throw COptionError(std::string(text.substr(0, 20)));
  // The work is done on a copy, so an error in a later option leaves the caller's formats as they
  // were.
  SessionFormats f = formats;
  for (;;) {
    std::string_view keyword = Word(text, at);
    // No word means the end or a character that cannot start one; only blanks may remain.
    if (keyword.empty()) {
      if (!platform::IsAllBlank(text.substr(at))) throw COptionError(std::string(text.substr(at, 20)));
      break;
    }
    // The parenthesis must follow directly: "DATFMT (ISO)" is refused.
    if (at >= text.size() || text[at] != '(') throw COptionError(std::string(keyword));
    std::size_t close = text.find(')', at + 1);
    if (close == std::string_view::npos) throw COptionError(std::string(keyword));
    std::string_view value = platform::Trim(text.substr(at + 1, close - at - 1));
    std::string option = std::string(keyword) + "(" + std::string(value) + ")";
    at = close + 1;
    // Stays false for an unknown keyword too, so that ends in the same error as a bad value. A
    // repeated option overrides the earlier one.
    bool ok = false;
    if (platform::EqualIgnoringCase(keyword, "DATFMT"))
      ok = Lookup(value, kDates, f.date);
    else if (platform::EqualIgnoringCase(keyword, "TIMFMT"))
      ok = Lookup(value, kTimes, f.time);
    else if (platform::EqualIgnoringCase(keyword, "DATSEP"))
      ok = Separator(value, "., /-", f.dateSeparator);
    else if (platform::EqualIgnoringCase(keyword, "TIMSEP"))
      ok = Separator(value, "., :", f.timeSeparator);
    if (!ok) throw COptionError(option);
  }
  formats = f;
}

std::size_t DateLength(const SessionFormats& f) {
  switch (f.date) {
    case DateFormat::Mdy:
    case DateFormat::Dmy:
    case DateFormat::Ymd: return 8;
    case DateFormat::Jul: return 6;
    default: return 10;
  }
}

std::string FormatDate(std::string_view iso, const SessionFormats& f) {
  int y = Digits(iso, 0, 4), m = Digits(iso, 5, 2), d = Digits(iso, 8, 2);
  char s = f.dateSeparator;
  char buf[32];
  bool twoDigits =
      f.date == DateFormat::Mdy || f.date == DateFormat::Dmy || f.date == DateFormat::Ymd || f.date == DateFormat::Jul;
  // Two year digits can only stand for 1940 to 2039. Any other year fills the field with '+' at
  // its full width, so 2040 in MDY is "++++++++".
  if (twoDigits && (y < 1940 || y > 2039)) return std::string(DateLength(f), '+');
  int yy = y % 100;
  switch (f.date) {
    case DateFormat::Usa: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y); break;
    case DateFormat::Eur: std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y); break;
    case DateFormat::Iso:
    case DateFormat::Jis: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d); break;
    case DateFormat::Mdy: std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", m, s, d, s, yy); break;
    case DateFormat::Dmy: std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", d, s, m, s, yy); break;
    case DateFormat::Ymd: std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", yy, s, m, s, d); break;
    // Year and day of the year: 2001-02-03 with '/' is "01/034".
    case DateFormat::Jul: std::snprintf(buf, sizeof buf, "%02d%c%03d", yy, s, DayOfYear(y, m, d)); break;
  }
  return buf;
}

std::string FormatTime(std::string_view iso, const SessionFormats& f) {
  int h = Digits(iso, 0, 2), mi = Digits(iso, 3, 2), s = Digits(iso, 6, 2);
  char buf[32];
  switch (f.time) {
    case TimeFormat::Usa: {
      // Hours 0 and 12 both show as 12, told apart by AM and PM: 00.30.00 is "12:30 AM". Hour 24
      // counts as midnight, "12:00 AM". The seconds are dropped.
      int h12 = h % 12 == 0 ? 12 : h % 12;
      std::snprintf(buf, sizeof buf, "%02d:%02d %s", h12, mi, h % 24 < 12 ? "AM" : "PM");
      break;
    }
    case TimeFormat::Iso:
    case TimeFormat::Eur: std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", h, mi, s); break;
    case TimeFormat::Jis: std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s); break;
    case TimeFormat::Hms:
      std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", h, f.timeSeparator, mi, f.timeSeparator, s);
      break;
  }
  return buf;
}

}  // namespace testhost::transfer
