// Date and time texts: random application texts normalised for the host (an accepted text has
// exactly the host's form and reads back), random host texts read into the ODBC structures,
// and random structures formatted.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/engine/values/DateTimeText.h"
#include "driver/engine/values/fuzz/FuzzInput.h"

using namespace hostvalues;

namespace {

// True when text has the digits and separators of pattern ('9' a digit, others themselves).
bool Matches(const std::string& text, const char* pattern) {
  if (text.size() != std::strlen(pattern)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '9' ? (text[i] < '0' || text[i] > '9') : text[i] != pattern[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  valuesfuzz::FuzzInput in(data, size);
  const std::vector<std::uint8_t> structBytes = in.Bytes(sizeof(TIMESTAMP_STRUCT));
  const std::vector<std::uint8_t> rest = in.Rest();
  const std::string text(rest.begin(), rest.end());

  std::string out;
  DATE_STRUCT date{};
  TIME_STRUCT time{};
  TIMESTAMP_STRUCT ts{};
  if (NormalizeDateText(text, out) == ValueStatus::kOk) {
    if (!Matches(out, "9999-99-99") || ReadHostDate(out, date) != ValueStatus::kOk) std::abort();
  } else if (!out.empty()) {
    std::abort();
  }
  if (NormalizeTimeText(text, out) == ValueStatus::kOk) {
    if (!Matches(out, "99.99.99") || ReadHostTime(out, 0, time) != ValueStatus::kOk) std::abort();
  } else if (!out.empty()) {
    std::abort();
  }
  if (NormalizeTimestampText(text, out) == ValueStatus::kOk) {
    if (!Matches(out, "9999-99-99-99.99.99.999999") || ReadHostTimestamp(out, ts) != ValueStatus::kOk) std::abort();
  } else if (!out.empty()) {
    std::abort();
  }

  (void)ReadHostDate(text, date);
  (void)ReadHostTime(text, structBytes.empty() ? 0 : structBytes[0] % 32, time);
  (void)ReadHostTimestamp(text, ts);

  TIMESTAMP_STRUCT raw{};
  if (!structBytes.empty()) std::memcpy(&raw, structBytes.data(), structBytes.size());
  if (FormatTimestampStruct(raw, out) == ValueStatus::kOk && !Matches(out, "9999-99-99-99.99.99.999999")) std::abort();
  if (FormatDateStruct(DATE_STRUCT{raw.year, raw.month, raw.day}, out) == ValueStatus::kOk &&
      !Matches(out, "9999-99-99"))
    std::abort();
  if (FormatTimeStruct(TIME_STRUCT{raw.hour, raw.minute, raw.second}, out) == ValueStatus::kOk &&
      !Matches(out, "99.99.99"))
    std::abort();
  (void)DayOfYear(static_cast<std::int16_t>(raw.day), static_cast<std::int16_t>(raw.month), raw.year);
  return 0;
}
