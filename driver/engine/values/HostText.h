// Character, binary, date and time values of either path (DRDA columns, transfer fields) into
// the application's C types. The host bytes are EBCDIC text, translated as they are copied
// out, except binary data, which is never translated.
#pragma once

#include <cstdint>
#include <span>

#include "driver/engine/values/CTarget.h"
#include "driver/engine/values/CopyOut.h"
#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

enum class HostTextForm : std::uint8_t { kCharacter, kBinary, kDate, kTime, kTimestamp };

// SQL_C_CHAR: the translated text without its trailing blanks (binary: the bytes as they are,
// untrimmed); a timestamp gets ' ' at 10 and ':' at 13 and 16, a time ':' at 2 and 5. SQL_C_BINARY: the host bytes as
// they are. SQL_C_DATE, SQL_C_TIME and SQL_C_TIMESTAMP: the host text read by position (character data as a date, a
// time or a timestamp; a time on 1994-01-01; a date at 00:00:00); a date as SQL_C_TIME, a time as SQL_C_DATE and binary
// data: kNotConvertible. Numeric C types: kNotConvertible.
ConversionResult ConvertHostText(HostTextForm form, std::span<const std::uint8_t> bytes, const TextTranslator& toAnsi,
                                 const CTarget& target);

}  // namespace hostvalues
