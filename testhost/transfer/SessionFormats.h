// The date and time formats of a transfer session, as OPTIONS texts set them:
//
//   OPTIONS  TIMFMT(ISO)  TIMSEP('.')  DATFMT(ISO)  DATSEP('-')
//
// DATFMT USA ISO EUR JIS MDY DMY YMD JUL, DATSEP '.' ',' ' ' '/' '-' (for MDY, DMY, YMD and
// JUL), TIMFMT USA ISO EUR JIS HMS, TIMSEP '.' ',' ' ' ':' (for HMS). Each keyword sets its own
// value and leaves the others as they were. A new session has the host's job defaults: MDY
// with '/' and HMS with ':'. Timestamps are always yyyy-mm-dd-hh.mm.ss.ffffff.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testhost::transfer {

enum class DateFormat { Usa, Iso, Eur, Jis, Mdy, Dmy, Ymd, Jul };
enum class TimeFormat { Usa, Iso, Eur, Jis, Hms };

struct SessionFormats {
  DateFormat date = DateFormat::Mdy;
  char dateSeparator = '/';
  TimeFormat time = TimeFormat::Hms;
  char timeSeparator = ':';
  bool operator==(const SessionFormats&) const = default;
};

// An OPTIONS text the host does not take; what() names the option.
class COptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether the text is an OPTIONS request (its first word, after blanks).
bool IsOptionsText(std::string_view text);
// Applies every option of the text; throws COptionError, leaving the formats as they were.
void ApplyOptions(std::string_view text, SessionFormats& formats);

// The length of a date or time field in the session's formats.
std::size_t DateLength(const SessionFormats& formats);
inline constexpr std::size_t kTimeLength = 8;
inline constexpr std::size_t kTimestampLength = 26;

// A stored ISO value (yyyy-mm-dd, hh.mm.ss) in the session's format; a date that the format
// cannot show (a two-digit year outside 1940-2039) is all '+'.
std::string FormatDate(std::string_view isoDate, const SessionFormats& formats);
std::string FormatTime(std::string_view isoTime, const SessionFormats& formats);

}  // namespace testhost::transfer
