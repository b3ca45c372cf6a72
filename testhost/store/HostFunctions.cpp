// The host's scalar functions as SQLite functions. The SQL rewriter maps the host's function
// names onto these (HOST_...) and onto SQLite's own where they agree.
#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/AsciiText.h"
#include "testhost/data/HostCodePage.h"
#include "testhost/data/HostTypes.h"
#include "testhost/store/HostDatabase.h"

namespace testhost {
namespace {

// Reads an argument as UTF-8. sqlite3_value_text has to come before sqlite3_value_bytes, because
// the conversion to text can change the length. A NULL comes back as an empty string, so a caller
// that must tell the two apart tests the type first.
std::string Text(sqlite3_value* v) {
  auto p = sqlite3_value_text(v);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(v))) : "";
}

// SQLITE_TRANSIENT makes SQLite take its own copy before the call returns. The callers pass local
// strings that are gone once they return, so a static lifetime here would leave SQLite reading
// freed memory.
void ResultText(sqlite3_context* c, const std::string& s) {
  sqlite3_result_text(c, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

// A date, time or timestamp argument in its ISO form, told apart by its shape.
struct DateTimeParts {
  // Parts that the text did not hold stay 0, so midnight and a missing time look alike here; only
  // the two flags tell them apart.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micro = 0;
  bool hasDate = false, hasTime = false;
};

// Tries timestamp, then date, then time, and fills p from the normalized text rather than from s,
// so the fixed sscanf patterns fit whichever input form was accepted. Returns false when none of
// the three matches.
bool ParseDateTime(const std::string& s, DateTimeParts& p) {
  // The length test keeps a text of ten characters or fewer, such as a plain 2024-01-31, from
  // being taken as a timestamp, which would set hasTime.
  if (auto ts = NormalizeTimestamp(s); ts && s.size() > 10) {
    std::sscanf(ts->c_str(), "%4d-%2d-%2d-%2d.%2d.%2d.%6d", &p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second, &p.micro);
    p.hasDate = p.hasTime = true;
    return true;
  }
  if (auto d = NormalizeDate(s)) {
    std::sscanf(d->c_str(), "%4d-%2d-%2d", &p.year, &p.month, &p.day);
    p.hasDate = true;
    return true;
  }
  if (auto t = NormalizeTime(s)) {
    std::sscanf(t->c_str(), "%2d.%2d.%2d", &p.hour, &p.minute, &p.second);
    p.hasTime = true;
    return true;
  }
  return false;
}

// The message carries its parts as HOST:code:state:text, the same layout the other errors in these
// functions use, so keep the colons and their order. The -1 tells SQLite to read up to the
// terminator.
void DateTimeError(sqlite3_context* c) { sqlite3_result_error(c, "HOST:-180:22007:date, time or timestamp value not valid", -1); }

std::string FormatDate(int y, int m, int d) {
  char b[48];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
  return b;
}

// The civil date of a day number (0001-01-01 is day 1), by the days-from-civil inverse.
void CivilFromDays(std::int64_t n, int& y, int& m, int& d) {
  // Moves the origin to 1 March of year 0, so that a leap day is the last day of its year and
  // needs no special case. Day 1 gives z = 306, then era 0, yoe 0, doy 306 and mp 10, which comes
  // out as 0001-01-01.
  std::int64_t z = n - 719163 + 719468;  // days since 0000-03-01
  // One era is 400 years, or 146097 days. The adjustment for negative values makes the division
  // round down instead of toward zero.
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  // Takes out the leap days already passed in the era before dividing by 365, so the last day of a
  // leap year does not spill into the next year.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March = 0. Five months from March on span 153 days, which gives the month
  // without a table.
  std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the year that began the previous March, so they need one year
  // more.
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Answers 1 or 0 and never NULL: a value fits when the conversion to precision v[1] and scale v[2]
// succeeds. Text, blobs and NULL answer 0.
void FitsDecimal(sqlite3_context* c, int, sqlite3_value** v) {
  int p = sqlite3_value_int(v[1]), s = sqlite3_value_int(v[2]);
  bool ok = false;
  switch (sqlite3_value_type(v[0])) {
    case SQLITE_INTEGER: ok = DecimalFromInteger(sqlite3_value_int64(v[0]), p, s).has_value(); break;
    case SQLITE_FLOAT: ok = DecimalFromDouble(sqlite3_value_double(v[0]), p, s).has_value(); break;
    default: ok = false;
  }
  sqlite3_result_int(c, ok);
}

// Accepts a text only when it already is in normalized form: a value that NormalizeDateTime would
// rewrite answers 0, as do NULL and non-text values. Any kind other than DATE or TIME is checked
// as a timestamp.
void ValidDateTime(sqlite3_context* c, int, sqlite3_value** v) {
  std::string kind = Text(v[0]);
  HostType t = kind == "DATE" ? HostType::Date : kind == "TIME" ? HostType::Time : HostType::Timestamp;
  std::string value = Text(v[1]);
  auto n = NormalizeDateTime(t, value);
  sqlite3_result_int(c, sqlite3_value_type(v[1]) == SQLITE_TEXT && n && *n == value);
}

// The second argument picks the side by its first letter, B, L or T, with B as the default; the
// third gives the character to remove, a blank by default. Stripping x from xxaxx with T leaves
// xxa. The b < e tests let a text made up only of that character end as an empty string.
void Strip(sqlite3_context* c, int argc, sqlite3_value** v) {
  if (AnyNull(argc, v)) return sqlite3_result_null(c);
  std::string s = Text(v[0]);
  std::string how = argc > 1 ? Text(v[1]) : "B";
  std::string ch = argc > 2 ? Text(v[2]) : " ";
  char k = ch.empty() ? ' ' : ch[0];
  bool lead = how[0] == 'B' || how[0] == 'L', trail = how[0] == 'B' || how[0] == 'T';
  std::size_t b = 0, e = s.size();
  if (lead)
    while (b < e && s[b] == k) ++b;
  if (trail)
    while (e > b && s[e - 1] == k) --e;
  ResultText(c, s.substr(b, e - b));
}

// With one argument this turns ASCII letters to upper case. Otherwise each character found in the
// third argument is replaced by the one at the same position in the second, and by the pad when
// the second is shorter: xyzq with to = AB and from = xyz gives A, B, a blank and q.
void Translate(sqlite3_context* c, int argc, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  std::string s = Text(v[0]);
  if (argc == 1) {
    platform::AsciiUpperInPlace(s);
    return ResultText(c, s);
  }
  std::string to = Text(v[1]), from = argc > 2 ? Text(v[2]) : "";
  char pad = argc > 3 && sqlite3_value_bytes(v[3]) > 0 ? Text(v[3])[0] : ' ';
  for (char& ch : s) {
    // The first match counts when a character occurs twice in from. Each character is looked up
    // once, so a replacement is not translated again.
    auto pos = from.find(ch);
    if (pos != std::string::npos) ch = pos < to.size() ? to[pos] : pad;
  }
  ResultText(c, s);
}

// One body serves all the date part functions. The number stored with the function at registration
// selects the part, so these cases must stay in step with the order of the parts array in
// RegisterHostFunctions.
void DatePart(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  DateTimeParts p;
  if (!ParseDateTime(Text(v[0]), p)) return DateTimeError(c);
  auto which = reinterpret_cast<std::intptr_t>(sqlite3_user_data(c));
  std::int64_t r = 0;
  switch (which) {
    case 0: r = p.year; break;
    case 1: r = p.month; break;
    case 2: r = p.day; break;
    case 3: r = p.hour; break;
    case 4: r = p.minute; break;
    case 5: r = p.second; break;
    case 6: r = p.micro; break;
    case 7: r = p.hasDate ? DayNumber(p.year, p.month, p.day) : 0; break;
    // Day 1, 0001-01-01, is a Monday: 1 % 7 + 1 = 2, which agrees with Sunday as 1.
    case 8: r = p.hasDate ? (DayNumber(p.year, p.month, p.day) % 7) + 1 : 0; break;  // 1 = Sunday
    case 9: r = p.hasDate ? DayNumber(p.year, p.month, p.day) - DayNumber(p.year, 1, 1) + 1 : 0; break;
    // Integer division groups the months by three: March gives 5 / 3 = 1 and April 6 / 3 = 2.
    case 10: r = (p.month + 2) / 3; break;
    case 11: r = p.hasDate ? (DayNumber(p.year, p.month, p.day) - DayNumber(p.year, 1, 1)) / 7 + 1 : 0; break;
  }
  // Selectors 3 to 6 are the time parts and pass without a date; the others fail here when the
  // value is only a time, which discards the placeholder 0 computed above.
  if ((which <= 2 || which >= 7) && !p.hasDate) return DateTimeError(c);
  sqlite3_result_int64(c, r);
}

// An integer is taken as a day number, the inverse of HOST_DAYS; other values are parsed as text,
// and a timestamp loses its time part.
void DateFunction(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  if (sqlite3_value_type(v[0]) == SQLITE_INTEGER) {
    std::int64_t n = sqlite3_value_int64(v[0]);
    // 3652059 is the day number of 9999-12-31, the last date a four-digit year can hold.
    if (n < 1 || n > 3652059) return DateTimeError(c);
    int y, m, d;
    CivilFromDays(n, y, m, d);
    return ResultText(c, FormatDate(y, m, d));
  }
  DateTimeParts p;
  if (!ParseDateTime(Text(v[0]), p) || !p.hasDate) return DateTimeError(c);
  ResultText(c, FormatDate(p.year, p.month, p.day));
}

// A timestamp gives its time without the microseconds; a plain date is an error, not midnight.
void TimeFunction(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  DateTimeParts p;
  if (!ParseDateTime(Text(v[0]), p) || !p.hasTime) return DateTimeError(c);
  char b[48];
  std::snprintf(b, sizeof b, "%02d.%02d.%02d", p.hour, p.minute, p.second);
  ResultText(c, b);
}

void TimestampFunction(sqlite3_context* c, int argc, sqlite3_value** v) {
  if (AnyNull(argc, v)) return sqlite3_result_null(c);
  std::string s = Text(v[0]);
  // Joins a date and a time into one timestamp text, 2024-01-31 and 10.20.30 becoming
  // 2024-01-31-10.20.30.000000. NormalizeTimestamp then judges the whole, so a bad part in either
  // argument ends in the same error.
  if (argc == 2) s = s + "-" + Text(v[1]) + ".000000";
  auto ts = NormalizeTimestamp(s);
  if (!ts) return DateTimeError(c);
  ResultText(c, *ts);
}

void Current(sqlite3_context* c, int, sqlite3_value** v) {
  std::string kind = Text(v[0]);
  // The seconds and the microseconds both come from this one clock reading; a second reading could
  // pair the fraction with the wrong second.
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char b[40];
  if (kind == "DATE") std::strftime(b, sizeof b, "%Y-%m-%d", &tm);
  else if (kind == "TIME") std::strftime(b, sizeof b, "%H.%M.%S", &tm);
  else if (kind == "TIMEZONE") return sqlite3_result_int64(c, tm.tm_gmtoff / 3600 * 10000 + tm.tm_gmtoff % 3600 / 60 * 100);
  else {
    std::strftime(b, sizeof b, "%Y-%m-%d-%H.%M.%S", &tm);
    // The text so far is 19 characters long, so the fraction starts on its terminator.
    std::snprintf(b + 19, sizeof b - 19, ".%06lld", static_cast<long long>(micros));
  }
  ResultText(c, b);
}

// An integer gives at least ten digits with leading zeros and no sign, -42 becoming 0000000042.
// Other values keep only the digits of their text, so the sign and the decimal point drop out:
// 12.5 gives 125.
void Digits(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  std::string s;
  if (sqlite3_value_type(v[0]) == SQLITE_INTEGER) {
    char b[32];
    long long n = sqlite3_value_int64(v[0]);
    std::snprintf(b, sizeof b, "%010lld", n < 0 ? -n : n);
    s = b;
  } else {
    for (char ch : Text(v[0]))
      if (ch >= '0' && ch <= '9') s.push_back(ch);
  }
  ResultText(c, s);
}

void Hex(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  auto page = static_cast<const CHostCodePage*>(sqlite3_user_data(c));
  std::vector<std::uint8_t> bytes;
  if (sqlite3_value_type(v[0]) == SQLITE_INTEGER) {
    // Integers show as four bytes, highest first: 258 gives 00000102 and -1 gives FFFFFFFF.
    auto n = static_cast<std::uint32_t>(sqlite3_value_int64(v[0]));
    for (int sh = 24; sh >= 0; sh -= 8) bytes.push_back(static_cast<std::uint8_t>(n >> sh));
  } else if (page) {
    // Text is converted to the host's code page first, so the digits show the host's bytes and not
    // the UTF-8 ones.
    page->AppendEbcdic(Text(v[0]), bytes);
  }
  static const char* kHex = "0123456789ABCDEF";
  std::string s;
  for (auto b : bytes) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
  }
  ResultText(c, s);
}

void Mod(sqlite3_context* c, int argc, sqlite3_value** v) {
  if (AnyNull(argc, v)) return sqlite3_result_null(c);
  // Two integers stay in integer arithmetic, since a double cannot hold every 64-bit value. Both
  // paths give the remainder the sign of the dividend, so -7 and 3 give -1.
  if (sqlite3_value_type(v[0]) == SQLITE_INTEGER && sqlite3_value_type(v[1]) == SQLITE_INTEGER) {
    std::int64_t b = sqlite3_value_int64(v[1]);
    // Must come before the division, as an integer remainder by zero is undefined in C++.
    if (b == 0) return sqlite3_result_error(c, "HOST:-802:22012:division by zero", -1);
    return sqlite3_result_int64(c, sqlite3_value_int64(v[0]) % b);
  }
  double b = sqlite3_value_double(v[1]);
  if (b == 0) return sqlite3_result_error(c, "HOST:-802:22012:division by zero", -1);
  sqlite3_result_double(c, std::fmod(sqlite3_value_double(v[0]), b));
}

void Antilog(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  sqlite3_result_double(c, std::pow(10.0, sqlite3_value_double(v[0])));
}

void ToFloat(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  sqlite3_result_double(c, sqlite3_value_double(v[0]));
}

// Serves both integer sizes; the largest value allowed comes from the registration tag. The
// fraction is cut toward zero, 3.9 giving 3 and -3.9 giving -3.
void ToInteger(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  double d = sqlite3_value_type(v[0]) == SQLITE_INTEGER ? static_cast<double>(sqlite3_value_int64(v[0]))
                                                         : std::strtod(Text(v[0]).c_str(), nullptr);
  auto limit = reinterpret_cast<std::intptr_t>(sqlite3_user_data(c));
  // The test runs before truncation, hence the + 1: with a limit of 32767, 32767.9 passes and
  // becomes 32767, while 32768 is an error.
  if (std::fabs(d) >= static_cast<double>(limit) + 1)
    return sqlite3_result_error(c, "HOST:-802:22003:value out of range", -1);
  sqlite3_result_int64(c, static_cast<std::int64_t>(std::trunc(d)));
}

void ToDecimal(sqlite3_context* c, int argc, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  int p = argc > 1 ? sqlite3_value_int(v[1]) : 15, s = argc > 2 ? sqlite3_value_int(v[2]) : 0;
  if (p < 1 || p > kMaxDecimalPrecision || s < 0 || s > p) return sqlite3_result_error(c, "HOST:-171:42815:argument not valid", -1);
  // Truncates to the scale, as the host does.
  double d = sqlite3_value_double(v[0]);
  double f = std::pow(10.0, s);
  // The small nudge away from zero makes up for binary fractions: 0.29 * 100 comes out just under
  // 29 and would be cut to 0.28. A true extra digit is still cut, 1.239 at scale 2 giving 1.23.
  double t = std::trunc(d * f + (d >= 0 ? 1e-9 : -1e-9)) / f;
  if (!DecimalFromDouble(t, p, s)) return sqlite3_result_error(c, "HOST:-802:22003:value out of range", -1);
  // Whole numbers go back as integers, so they print without a decimal point. Below 9e15 a double
  // holds every whole number exactly, so the cast loses nothing.
  if (s == 0 && std::fabs(t) < 9e15) return sqlite3_result_int64(c, static_cast<std::int64_t>(t));
  sqlite3_result_double(c, t);
}

// The format matters only for a text that is a plain date or a plain time. A timestamp has both
// flags set, passes both tests and is returned unchanged, as is any other text.
void CharFunction(sqlite3_context* c, int argc, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  std::string s = Text(v[0]);
  if (argc > 1 && sqlite3_value_type(v[0]) == SQLITE_TEXT) {
    std::string fmt = Text(v[1]);
    DateTimeParts p;
    if (ParseDateTime(s, p) && p.hasDate && !p.hasTime) {
      char b[48];
      if (fmt == "USA") std::snprintf(b, sizeof b, "%02d/%02d/%04d", p.month, p.day, p.year);
      else if (fmt == "EUR") std::snprintf(b, sizeof b, "%02d.%02d.%04d", p.day, p.month, p.year);
      else std::snprintf(b, sizeof b, "%04d-%02d-%02d", p.year, p.month, p.day);
      return ResultText(c, b);
    }
    if (ParseDateTime(s, p) && p.hasTime && !p.hasDate) {
      char b[48];
      // The twelve-hour clock has no hour 0: 0 shows as 12 AM, 12 as 12 PM and 13 as 01 PM. This
      // form leaves out the seconds.
      if (fmt == "USA") std::snprintf(b, sizeof b, "%02d:%02d %s", p.hour % 12 == 0 ? 12 : p.hour % 12, p.minute, p.hour < 12 ? "AM" : "PM");
      else if (fmt == "JIS") std::snprintf(b, sizeof b, "%02d:%02d:%02d", p.hour, p.minute, p.second);
      else std::snprintf(b, sizeof b, "%02d.%02d.%02d", p.hour, p.minute, p.second);
      return ResultText(c, b);
    }
  }
  ResultText(c, s);
}

void Concat(sqlite3_context* c, int argc, sqlite3_value** v) {
  if (AnyNull(argc, v)) return sqlite3_result_null(c);
  ResultText(c, Text(v[0]) + Text(v[1]));
}

// Takes the text to look for first and the text to search second. Positions count from 1, so 0 is
// free to mean not found: b in abc gives 2.
void Locate(sqlite3_context* c, int argc, sqlite3_value** v) {
  if (AnyNull(argc, v)) return sqlite3_result_null(c);
  std::string needle = Text(v[0]), hay = Text(v[1]);
  auto pos = hay.find(needle);
  sqlite3_result_int64(c, pos == std::string::npos ? 0 : static_cast<std::int64_t>(pos + 1));
}

// SQLite keeps name and argument count together, so each count a function accepts needs its own
// call. No destructor is passed for data, so whatever it points to must outlive the registration.
void Fn(sqlite3* db, const char* name, int argc, void (*f)(sqlite3_context*, int, sqlite3_value**),
        void* data = nullptr, bool deterministic = true) {
  // The deterministic flag lets SQLite evaluate a call with constant arguments once and reuse the
  // result, so it must be off for a function whose answer changes between calls.
  int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0);
  sqlite3_create_function_v2(db, name, argc, flags, data, f, nullptr, nullptr, nullptr);
}

// Carries a small number in the user data pointer. It is cast back with sqlite3_user_data and must
// never be dereferenced.
void* Tag(std::intptr_t n) { return reinterpret_cast<void*>(n); }

}  // namespace

// Keeps the address of page for HOST_HEX, so page must live as long as the connection can run that
// function.
void RegisterHostFunctions(sqlite3* db, const CHostCodePage& page) {
  Fn(db, "HOST_FITS_DECIMAL", 3, FitsDecimal);
  Fn(db, "HOST_VALID_DATETIME", 2, ValidDateTime);
  for (int n = 1; n <= 3; ++n) Fn(db, "HOST_STRIP", n, Strip);
  for (int n = 1; n <= 4; ++n) Fn(db, "HOST_TRANSLATE", n, Translate);
  // The index in this array is the selector that DatePart switches on; a new name needs a matching
  // case there and a higher loop bound below.
  const char* parts[] = {"HOST_YEAR", "HOST_MONTH", "HOST_DAY", "HOST_HOUR", "HOST_MINUTE", "HOST_SECOND",
                         "HOST_MICROSECOND", "HOST_DAYS", "HOST_DAYOFWEEK", "HOST_DAYOFYEAR", "HOST_QUARTER", "HOST_WEEK"};
  for (std::intptr_t i = 0; i < 12; ++i) Fn(db, parts[i], 1, DatePart, Tag(i));
  Fn(db, "HOST_DATE", 1, DateFunction);
  Fn(db, "HOST_TIME", 1, TimeFunction);
  Fn(db, "HOST_TIMESTAMP", 1, TimestampFunction);
  Fn(db, "HOST_TIMESTAMP", 2, TimestampFunction);
  // Not deterministic, since it reads the clock; otherwise SQLite could reuse an old time.
  Fn(db, "HOST_CURRENT", 1, Current, nullptr, false);
  Fn(db, "HOST_DIGITS", 1, Digits);
  Fn(db, "HOST_HEX", 1, Hex, const_cast<CHostCodePage*>(&page));
  Fn(db, "HOST_MOD", 2, Mod);
  Fn(db, "HOST_ANTILOG", 1, Antilog);
  Fn(db, "HOST_FLOAT", 1, ToFloat);
  Fn(db, "HOST_INTEGER", 1, ToInteger, Tag(2147483647));
  Fn(db, "HOST_SMALLINT", 1, ToInteger, Tag(32767));
  for (int n = 1; n <= 3; ++n) Fn(db, "HOST_DECIMAL", n, ToDecimal);
  Fn(db, "HOST_CHAR", 1, CharFunction);
  Fn(db, "HOST_CHAR", 2, CharFunction);
  Fn(db, "HOST_CONCAT", 2, Concat);
  Fn(db, "HOST_LOCATE", 2, Locate);
}

}  // namespace testhost
