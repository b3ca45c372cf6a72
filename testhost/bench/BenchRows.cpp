/*
 * Computes the benchmark rows from the row number alone, so repeated runs give identical data.
 * CreateRows8 creates the library, then the file, then the rows, as each step needs the one
 * before. A callback fills one row at a time, using FromDays to turn day counts into calendar
 * dates.
 */
#include "testhost/bench/BenchRows.h"

#include <cstdio>

namespace testhost::bench {
namespace {

struct CivilDate {
  std::int64_t year;
  int month, day;
};

// The proleptic Gregorian date `days` days after 1970-01-01.
CivilDate FromDays(std::int64_t days) {
  // Counts from 0000-03-01 instead, so that a leap day falls at the end of a year. For 10957 this
  // gives 730425: era 4, day 146037 of the era, year 399, day 306, month index 10, hence
  // 2000-01-01.
  days += 719468;
  // Rounds down for negative counts too; 146097 is the number of days in 400 years.
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  std::int64_t doe = days - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr std::int64_t kDays2000 = 10957;  // 2000-01-01
constexpr std::int64_t kDays2001 = 11323;  // 2001-01-01

}  // namespace

void CreateRows8(CHostDatabase& db, std::size_t rows, const std::string& owner) {
  db.CreateLibrary({"BENCH", "", owner});
  HostFile f;
  f.library = "BENCH";
  f.name = "ROWS8";
  f.owner = owner;
  using T = HostColumnType;
  f.columns = {{"ID", T::Integer(), false, "", ""},
               {"SMALL", T::Smallint(), true, "", ""},
               {"AMOUNT", T::Decimal(11, 2), true, "", ""},
               {"COUNTER", T::Numeric(9, 0), true, "", ""},
               {"CODE", T::Char(10), true, "", ""},
               {"NAME", T::Varchar(40), true, "", ""},
               {"DAY", T::Date(), true, "", ""},
               {"STAMP", T::Timestamp(), true, "", ""}};
  db.CreateFile(f);
  db.InsertRows("BENCH", "ROWS8", rows, [](std::size_t r, std::vector<HostValue>& v) {
    auto i = static_cast<std::int64_t>(r) + 1;
    // Stays below 10^9, so AMOUNT has at most 7 digits before the point. Row 1 gives 79.19 and row
    // 3 gives -237.57.
    std::int64_t cents = i * 7919 % 1000000000;
    char amount[48], code[24], day[48], stamp[96];
    std::snprintf(amount, sizeof amount, "%s%lld.%02lld", i % 3 == 0 ? "-" : "", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    std::snprintf(code, sizeof code, "C%09lld", static_cast<long long>(i));
    CivilDate d = FromDays(kDays2000 + i % 10000);
    std::snprintf(day, sizeof day, "%04lld-%02d-%02d", static_cast<long long>(d.year), d.month, d.day);
    // Row 1417 gives 86437 seconds: one day and 37 seconds, so 2001-01-02-00.00.37.
    std::int64_t seconds = 61 * i;
    CivilDate s = FromDays(kDays2001 + seconds / 86400);
    std::int64_t inDay = seconds % 86400;
    std::snprintf(stamp, sizeof stamp, "%04lld-%02d-%02d-%02lld.%02lld.%02lld.%06lld", static_cast<long long>(s.year),
                  s.month, s.day, static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                  static_cast<long long>(inDay % 60), static_cast<long long>(37 * i % 1000000));
    // The values follow the order of f.columns. SMALL runs from -10000 to 10000, which fits a
    // SMALLINT.
    v = {i,
         i % 20001 - 10000,
         std::string(amount),
         i * 104729 % 1000000000,
         std::string(code),
         "Customer " + std::to_string(i) + " of the benchmark",
         std::string(day),
         std::string(stamp)};
  });
}

}  // namespace testhost::bench
