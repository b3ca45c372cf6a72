// Blank trimming, quote doubling, backslash escapes and counted texts.
#include "driver/engine/values/TextHelpers.h"

#include <sqlext.h>

#include <cstring>

namespace hostvalues {

void TrimTrailingBlanks(std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  // For "AB  " the last non-blank is at 1 and the erase starts at 2; a text of blanks alone has
  // none and is erased from 0.
  text.erase(last == std::string::npos ? 0 : last + 1);
}

void TrimBlanks(std::string& text) {
  TrimTrailingBlanks(text);
  text.erase(0, text.find_first_not_of(' '));  // all blanks: already empty
}

void DoubleSingleQuotes(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back(c);
  }
  text = std::move(out);
}

void RemoveBackslashEscapes(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Stepping onto the next character before it is copied means it is not tested itself, so an
      // escaped backslash survives.
      if (++i == text.size()) break;
    }
    out.push_back(text[i]);
  }
  text = std::move(out);
}

ValueStatus CountedText(const char* text, const SQLLEN* length, std::string_view& out) {
  // Emptied first, so a failing call leaves no stale view; AssignCountedText relies on this when
  // it copies without looking at the status.
  out = {};
  if (!length || *length == SQL_NTS) {
    if (!text) return ValueStatus::kInvalidArgument;
    out = std::string_view(text, std::strlen(text));
    return ValueStatus::kOk;
  }
  if (*length < 0) return ValueStatus::kInvalidLength;
  // Length 0 is settled before the pointer is tested, so a null pointer with length 0 is a valid
  // empty text.
  if (*length == 0) return ValueStatus::kOk;
  if (!text) return ValueStatus::kInvalidArgument;
  out = std::string_view(text, static_cast<std::size_t>(*length));
  return ValueStatus::kOk;
}

ValueStatus AssignCountedText(std::string& out, const char* text, const SQLLEN* length) {
  std::string_view view;
  const ValueStatus status = CountedText(text, length, view);
  out.assign(view);
  return status;
}

}  // namespace hostvalues
