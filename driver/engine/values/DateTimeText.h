// Dates and times between the application's forms and the host's texts: ODBC date, time and
// timestamp texts normalised to the host's forms (yyyy-mm-dd, hh.mm.ss,
// yyyy-mm-dd-hh.mm.ss.ffffff), the ODBC structures formatted in those forms, the host's texts
// read into the ODBC structures, and the day of the year.
//
// Timestamp fractions are nanoseconds in TIMESTAMP_STRUCT and microseconds (six digits) in the
// host's text.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "driver/base/CalendarDay.h"
#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

// yyyy-mm-dd from [y]yyy-[m]m-[d]d (1996-7-4 gives 1996-07-04). Blanks around the text are
// ignored; a text with a single quote is taken between its first quote and the next one (so
// {d '1996-07-04'} works). A part that is missing, empty or not digits: kInvalidText; a part
// with more digits than its field, a month outside 1-12 or a day outside 1-31:
// kDatetimeOverflow. out is empty unless the result is kOk.
ValueStatus NormalizeDateText(std::string_view value, std::string& out);

// hh.mm.ss from [h]h:[m]m:[s]s (9:5:3 gives 09.05.03); hour 0-24, minute and second 0-59.
ValueStatus NormalizeTimeText(std::string_view value, std::string& out);

// yyyy-mm-dd-hh.mm.ss.ffffff from yyyy-mm-dd hh:mm:ss[.f] with up to six fraction digits,
// right-padded with '0' (1996-07-04 10:00:00.5 gives 1996-07-04-10.00.00.500000). More than
// six fraction digits: kDatetimeOverflow.
ValueStatus NormalizeTimestampText(std::string_view value, std::string& out);

// The structures in the host's forms. A field outside its range (year 0-9999, month 1-12, day
// 1-31, hour 0-24, minute and second 0-59, fraction 0-999999999 nanoseconds):
// kDatetimeOverflow and an empty text. The fraction is cut (not rounded) to microseconds.
ValueStatus FormatDateStruct(const DATE_STRUCT& date, std::string& out);
ValueStatus FormatTimeStruct(const TIME_STRUCT& time, std::string& out);
ValueStatus FormatTimestampStruct(const TIMESTAMP_STRUCT& timestamp, std::string& out);

// The day of the year (driver/base/CalendarDay.h).
using ::DayOfYear;

// The host's texts read by position: each field is the decimal number of up to its width in
// digits at its position (the separators between them are not examined). A field without a
// digit at its position: kInvalidText.
//   date: year at 0, month at 5, day at 8;
//   time: hour at start, minute at start + 3, second at start + 6;
//   timestamp: the date, the time from 11, and the fraction digits from 20 (up to nine, as a
//   decimal fraction of a second; none when the text ends at 19).
ValueStatus ReadHostDate(std::string_view text, DATE_STRUCT& date);
ValueStatus ReadHostTime(std::string_view text, std::size_t start, TIME_STRUCT& time);
ValueStatus ReadHostTimestamp(std::string_view text, TIMESTAMP_STRUCT& timestamp);

}  // namespace hostvalues
