/*
 * Reads the text of a fault plan and tests request texts against its request fault. ParseFaultPlan
 * cuts the text at each ';' and each rule at its '=', then lets the rule's name decide how the
 * value is read. One bad rule rejects the whole text, so a caller never gets half a plan. A later
 * rule of the same kind replaces an earlier one.
 */
#include "outside/vqxfer32/TransferFaults.h"

#include <charconv>

#include "platform/AsciiText.h"

namespace vqxfer {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = platform::AsciiLower(c);
  return out;
}

// The whole text must be one number that fits T: "3x", " 3", "-1" and, for 16 bits, "70000" all
// fail.
template <class T>
bool Number(std::string_view text, T& out) {
  if (text.empty()) return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

// R[*N][@TEXT][#MESSAGE]
bool ParseResultFault(std::string_view v, bool withText, ResultFault& out) {
  // The parts are cut off from the back, so a message may contain '@' and '*', and a text may
  // contain '*'. From 5*2@SELECT *#a@b come message "a@b", prefix "SELECT *", count 2 and result
  // 5.
  if (std::size_t hash = v.find('#'); hash != std::string_view::npos) {
    out.message = std::string(v.substr(hash + 1));
    v = v.substr(0, hash);
  }
  if (std::size_t at = v.find('@'); at != std::string_view::npos) {
    if (!withText) return false;
    out.prefix = platform::AsciiUpperCopy(platform::Trim(v.substr(at + 1)));
    v = v.substr(0, at);
  }
  if (std::size_t star = v.find('*'); star != std::string_view::npos) {
    std::size_t n = 0;
    if (!Number(v.substr(star + 1), n)) return false;
    out.count = n;
    v = v.substr(0, star);
  }
  return Number(platform::Trim(v), out.result);
}

}  // namespace

std::optional<FaultPlan> ParseFaultPlan(std::string_view text, std::string* error) {
  FaultPlan plan;
  auto fail = [&](std::string why) -> std::optional<FaultPlan> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  while (!text.empty()) {
    std::size_t end = text.find(';');
    std::string_view rule = platform::Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Allows a trailing ';' and doubled ones.
    if (rule.empty()) continue;
    // Splits at the first '=', so the value may contain more of them.
    std::size_t eq = rule.find('=');
    if (eq == std::string_view::npos) return fail("rule without '=': " + std::string(rule));
    std::string name = Lower(platform::Trim(rule.substr(0, eq)));
    std::string_view value = platform::Trim(rule.substr(eq + 1));
    ResultFault f;
    // A known name with a bad value fails its condition and falls through to the last branch,
    // which reports the whole rule.
    if (name == "request" && ParseResultFault(value, true, f)) {
      plan.request = f;
    } else if (name == "fetch2" && ParseResultFault(value, false, f)) {
      plan.fetchField = f;
    } else if (name == "fetch3" && ParseResultFault(value, false, f)) {
      plan.fetchRecord = f;
    } else if (std::size_t n = 0; name == "drop" && Number(value, n)) {
      plan.dropAfter = n;
    } else if (name == "malformed") {
      std::string kind = Lower(value);
      if (kind == "short")
        plan.malformed = Malformation::Short;
      else if (kind == "prefix")
        plan.malformed = Malformation::Prefix;
      else if (kind == "lengths")
        plan.malformed = Malformation::Lengths;
      else if (kind == "wrap")
        plan.malformed = Malformation::Wrap;
      else if (kind == "undescribable")
        plan.malformed = Malformation::Undescribable;
      else
        return fail("unknown malformation: " + kind);
    } else {
      return fail("rule not understood: " + std::string(rule));
    }
  }
  return plan;
}

bool FaultMatches(const ResultFault& fault, std::string_view text) {
  // An empty prefix, as from a rule without '@', matches every text.
  return platform::StartsWithIgnoringCase(platform::TrimLeft(text), fault.prefix);
}

}  // namespace vqxfer
