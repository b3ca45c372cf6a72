/*
 * Builds the benchmark file from values computed out of the row number alone, so a second run
 * yields the same data. CreateBenchRows holds the database mutex and one savepoint while it makes
 * the library if needed, replaces the file and lets InsertRows call BenchRow for each row.
 */
#include "testhost/store/BenchLibrary.h"

#include <chrono>
#include <cstdio>

namespace testhost {

namespace {

// Gives the ISO form with zero padding, such as 2001-03-09.
std::string DateText(std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return text;
}

}  // namespace

std::vector<HostValue> BenchRow(std::size_t row) {
  using namespace std::chrono;
  const auto i = static_cast<std::int64_t>(row);
  // Row 3 gives 3 * 7919 = 23757 cents and, as 3 divides 3, the text "-237.57". The sign is
  // written on its own because a whole part of 0 could not carry it.
  const std::int64_t cents = i * 7919 % 1000000000;
  char amount[32];
  std::snprintf(amount, sizeof amount, "%s%lld.%02lld", i % 3 == 0 ? "-" : "", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  char code[16];
  std::snprintf(code, sizeof code, "C%09lld", static_cast<long long>(i));
  // The remainder keeps the dates between 2000-01-01 and 2027-05-18, however many rows there are.
  const sys_days day = sys_days(year{2000} / January / 1) + days(i % 10000);
  // Row 1 lands 61 seconds into 2001 with 37 microseconds: "2001-01-01-00.01.01.000037". Splitting
  // off the day first leaves a time of day below 24 hours for hh_mm_ss.
  const sys_seconds stamp = sys_days(year{2001} / January / 1) + seconds(61 * i);
  const sys_days stampDay = floor<days>(stamp);
  const hh_mm_ss<seconds> time(stamp - stampDay);
  char stampText[40];
  std::snprintf(stampText, sizeof stampText, "%s-%02lld.%02lld.%02lld.%06lld", DateText(stampDay).c_str(),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()), static_cast<long long>(37 * i % 1000000));
  // The order must match the column list in CreateBenchRows, since values are bound by position.
  // SMALL runs from -10000 to 10000: row 1 gives -9999 and row 20001 gives -10000.
  return {i,
          static_cast<std::int64_t>(i % 20001 - 10000),
          std::string(amount),
          static_cast<std::int64_t>(i * 104729 % 1000000000),
          std::string(code),
          "Customer " + std::to_string(i) + " of the benchmark",
          DateText(day),
          std::string(stampText)};
}

void CreateBenchRows(CHostDatabase& db, const std::string& owner, std::size_t rows) {
  // Taken before the savepoint opens, so that no other holder of the mutex can run statements
  // inside it.
  std::lock_guard lock(db.Mutex());
  db.Exec("SAVEPOINT bench");
  try {
    if (!db.FindLibrary(kBenchLibrary)) {
      db.CreateLibrary({kBenchLibrary, "Benchmark library", owner});
      // Everybody may use the library's objects and bind packages in it.
      db.SetAuthority({ObjectType::Library, kBenchLibrary, kBenchLibrary, kPublicUser, {true, true, false, false, false}});
    }
    // DropFile also deletes the authorities of the file, which is why public read access is
    // granted again after CreateFile.
    if (db.FindFile(kBenchLibrary, kBenchFile)) db.DropFile(kBenchLibrary, kBenchFile);
    HostFile file;
    file.library = kBenchLibrary;
    file.name = kBenchFile;
    file.text = "Rows of the ODBC read benchmark";
    file.owner = owner;
    file.columns = {{"ID", HostColumnType::Integer(), false, "Id", "Row number"},
                    {"SMALL", HostColumnType::Smallint(), true, "Small", "SMALLINT"},
                    {"AMOUNT", HostColumnType::Decimal(11, 2), true, "Amount", "DECIMAL(11,2)"},
                    {"COUNTER", HostColumnType::Numeric(9, 0), true, "Counter", "NUMERIC(9,0)"},
                    {"CODE", HostColumnType::Char(10), true, "Code", "CHAR(10)"},
                    {"NAME", HostColumnType::Varchar(40), true, "Name", "VARCHAR(40)"},
                    {"DAY", HostColumnType::Date(), true, "Day", "DATE"},
                    {"STAMP", HostColumnType::Timestamp(), true, "Stamp", "TIMESTAMP"}};
    file.key = {{"ID", false}};
    file.uniqueKey = true;
    db.CreateFile(file);
    db.SetAuthority({ObjectType::File, kBenchLibrary, kBenchFile, kPublicUser, Authority::ReadOnly()});
    // InsertRows counts from 0 and BenchRow from 1.
    db.InsertRows(kBenchLibrary, kBenchFile, rows, [](std::size_t i, std::vector<HostValue>& v) { v = BenchRow(i + 1); });
    db.Exec("RELEASE bench");
  } catch (...) {
    db.Exec("ROLLBACK TO bench");
    db.Exec("RELEASE bench");
    throw;
  }
}

}  // namespace testhost
