// Faults the library can be made to commit, for tests of its callers. A plan is written as
// rules separated by ';' (in the environment variable DVODBC_TRANSFER_FAULTS, read at every
// code-1 request; a changed text arms the plan afresh):
//
//   request=R[*N][@TEXT][#MESSAGE]  code-1 requests whose text begins with TEXT (blanks before it
//                                   and case ignored) answer R, N of them (all without *N), with
//                                   MESSAGE (or a text of the library's) as the failure's message
//   fetch2=R[*N][#MESSAGE]          in every request, its first N field fetches answer R
//   fetch3=R[*N][#MESSAGE]          the same for record fetches
//   drop=N                          every request loses its link after N records
//   malformed=KIND                  the records of every request are broken: short (the record
//                                   is one byte shorter than its fields say), prefix (its first
//                                   varying field's length is beyond the field), lengths (the
//                                   first-field and row lengths are beyond the record), wrap
//                                   (every description gives the longest length, so that the
//                                   record length wraps 16 bits), undescribable (every
//                                   description gives type code 14)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vqxfer {

inline constexpr const char* kFaultsVariable = "DVODBC_TRANSFER_FAULTS";

struct ResultFault {
  std::uint16_t result = 0;
  std::optional<std::size_t> count;  // nullopt: every time
  std::string prefix;                // request faults: the text's beginning, upper case
  std::string message;               // empty: the library's own text
};

enum class Malformation { None, Short, Prefix, Lengths, Wrap, Undescribable };

struct FaultPlan {
  std::optional<ResultFault> request;
  std::optional<ResultFault> fetchField;
  std::optional<ResultFault> fetchRecord;
  std::optional<std::size_t> dropAfter;
  Malformation malformed = Malformation::None;
};

// nullopt with *error for a text that is not a plan.
std::optional<FaultPlan> ParseFaultPlan(std::string_view text, std::string* error = nullptr);

// Whether a request fault applies to a request text.
bool FaultMatches(const ResultFault& fault, std::string_view text);

}  // namespace vqxfer
