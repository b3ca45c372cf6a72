// Small text helpers of the engine: blank trimming, quote doubling, backslash escapes, and the
// text of a C value given with its length/indicator.
#pragma once

#include <sql.h>

#include <string>
#include <string_view>

#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

// Remove trailing ' ' characters (all of them); TrimBlanks also the leading ones.
void TrimTrailingBlanks(std::string& text);
void TrimBlanks(std::string& text);

// Doubles every single quote.
void DoubleSingleQuotes(std::string& text);

// Drops every '\' and keeps the character after it as it stands ("\\" leaves one backslash; a
// backslash at the end disappears).
void RemoveBackslashEscapes(std::string& text);

// The text of a C value: the whole NUL-terminated text when length is null or holds SQL_NTS,
// else exactly *length bytes. Any other negative length: kInvalidLength; a null text with a
// length above 0, or without a length: kInvalidArgument. The view points into the caller's
// memory.
ValueStatus CountedText(const char* text, const SQLLEN* length, std::string_view& out);

// The same, copied.
ValueStatus AssignCountedText(std::string& out, const char* text, const SQLLEN* length);

}  // namespace hostvalues
