/*
 * Adds the lengths of the earlier months to the day: 1 March 2000 gives 1 + 31 + 29 = 61, February
 * counting its leap day.
 */
#include "driver/base/CalendarDay.h"

#include <array>
#include <cstddef>

int DayOfYear(int day, int month, int year) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0) return -1;
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int result = day;
  for (int m = 1; m < month; ++m) result += kDays[static_cast<std::size_t>(m - 1)] + (m == 2 && leap ? 1 : 0);
  return result;
}
