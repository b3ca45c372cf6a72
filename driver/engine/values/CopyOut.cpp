// Copy-out into application buffers and host text translation.
#include "driver/engine/values/CopyOut.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace hostvalues {

// The lambda holds a reference to table, not a copy. The cast to an unsigned byte matters where
// char is signed: 0xC1 would otherwise become a negative index.
TextTranslator TableTranslator(const platform::ByteTable& table) {
  return [&table](char* destination, const char* source, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
      destination[i] = static_cast<char>(table[static_cast<std::uint8_t>(source[i])]);
  };
}

// The copy is translated in place, so toAnsi must cope with equal source and destination and
// cannot change the length. 70000 bytes go out in calls of 32767, 32767 and 4466.
std::string TranslateHostText(std::span<const std::uint8_t> hostText, const TextTranslator& toAnsi) {
  std::string text(reinterpret_cast<const char*>(hostText.data()), hostText.size());
  constexpr std::size_t kChunk = 32767;
  for (std::size_t done = 0; done < text.size(); done += kChunk) {
    const std::size_t n = std::min(kChunk, text.size() - done);
    toAnsi(text.data() + done, text.data() + done, n);
  }
  return text;
}

std::string_view TextForCopyOut(std::string_view text) {
  if (text.empty() || text.front() == '\0') return {};
  const std::size_t last = text.find_last_not_of(' ');
  // "AB  " has its last non-blank at 1 and keeps 2 characters; npos means all blanks, of which one
  // stays.
  return text.substr(0, last == std::string_view::npos ? 1 : last + 1);
}

// Example: "HELLO" as text into 4 bytes gives "HEL" and a NUL, length 5, kTruncated and a count of
// 3. The next read at offset 3 gives "LO", length 2 and kOk; at offset 5 it gives kNoMoreData.
ConversionResult CopyOutValue(std::string_view value, bool nulTerminated, void* buffer, SQLLEN bufferLength,
                              SQLLEN* length, std::size_t offset) {
  // The test for a positive offset lets the first read of an empty value succeed with length 0.
  if (offset > 0 && offset >= value.size()) return {ValueStatus::kNoMoreData, 0};
  const std::string_view rest = value.substr(std::min(offset, value.size()));
  const std::size_t room = bufferLength <= 0 ? 0 : static_cast<std::size_t>(bufferLength);
  // Room 0 is handled apart because room - 1 would wrap around to a huge unsigned count.
  const std::size_t fits = nulTerminated ? (room == 0 ? 0 : room - 1) : room;
  // With a null buffer nothing is copied, yet the length is still reported and the status is
  // kTruncated if any bytes are left.
  const std::size_t n = buffer ? std::min(fits, rest.size()) : 0;
  if (buffer) {
    // An empty view may hold a null pointer, which memcpy must not get even for 0 bytes.
    if (n > 0) std::memcpy(buffer, rest.data(), n);
    if (nulTerminated && room > 0) static_cast<char*>(buffer)[n] = '\0';
  }
  if (length) *length = static_cast<SQLLEN>(rest.size());
  return {n < rest.size() ? ValueStatus::kTruncated : ValueStatus::kOk, n};
}

// Trimming comes before the offset is applied, so offsets count within the trimmed text and stay
// valid from one read to the next.
ConversionResult CopyOutTextLong(std::string_view text, char* buffer, SQLLEN bufferLength, SQLLEN* length,
                                 std::size_t offset) {
  return CopyOutValue(TextForCopyOut(text), true, buffer, bufferLength, length, offset);
}

ValueStatus CopyOutText(std::string_view text, char* buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length) {
  SQLLEN total = 0;
  const ConversionResult r = CopyOutTextLong(text, buffer, bufferLength, &total, 0);
  // Capped instead of cast directly: a length of 40000 is reported as 32767, not as a negative
  // number.
  if (length) *length = static_cast<SQLSMALLINT>(std::min<SQLLEN>(total, std::numeric_limits<SQLSMALLINT>::max()));
  return r.status;
}

// Each piecewise read translates the whole value again, and the temporary string lives until the
// copy is done.
ConversionResult CopyOutDrdaText(std::span<const std::uint8_t> hostText, const TextTranslator& toAnsi, char* buffer,
                                 SQLLEN bufferLength, SQLLEN* length, std::size_t offset) {
  return CopyOutTextLong(TranslateHostText(hostText, toAnsi), buffer, bufferLength, length, offset);
}

ConversionResult CopyOutToTarget(std::string_view text, bool trim, const CTarget& target) {
  // The binary branch ignores trim, since blanks are part of the bytes.
  if (target.cType == SQL_C_BINARY)
    return CopyOutValue(text, false, target.buffer, target.bufferLength, target.length, target.offset);
  return CopyOutValue(trim ? TextForCopyOut(text) : text, true, target.buffer, target.bufferLength, target.length,
                      target.offset);
}

}  // namespace hostvalues
