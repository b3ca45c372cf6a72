// The outcome of every conversion of the engine's value routines. They never throw and never
// post diagnostics: the engine turns each status into its diagnostic and return code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hostvalues {

enum class ValueStatus : std::uint8_t {
  kOk,
  kTruncated,         // text or bytes cut to the buffer; the length output holds what was available
  kNoMoreData,        // a further piece of a value was asked after the whole value was returned
  kOutOfRange,        // a number does not fit the target (type, precision or scale)
  kInvalidText,       // a text that is no number, date or time of the form needed
  kNotConvertible,    // the source cannot be converted to the target type
  kDatetimeOverflow,  // a date, time or timestamp field out of its range
  kStringTooLong,     // a parameter text longer than the host field can carry
  kInvalidLength,     // a negative length other than SQL_NTS or SQL_NULL_DATA
  kInvalidArgument,   // a value pointer missing where a value is needed
  kInvalidHostData,   // the host's bytes for a value are inconsistent (outside their row or record)
  kUnknownCType,      // a C type these routines do not convert; nothing was written
};

// True for the outcomes that delivered a value (possibly cut).
constexpr bool Delivered(ValueStatus status) { return status == ValueStatus::kOk || status == ValueStatus::kTruncated; }

// The outcome of a conversion into an application buffer. delivered counts the bytes of the
// value that this call returned to a text or binary target: the caller adds it to the offset
// it passes with its next read of the same value (SQLGetData in pieces).
struct ConversionResult {
  ValueStatus status = ValueStatus::kOk;
  std::size_t delivered = 0;
};

}  // namespace hostvalues
