// Copying a value into an application buffer, in one read or in pieces, and the translation
// of host text to ANSI through the caller's function (DRDA_EbcdicToAnsi, KTF_EbcdicToAnsi or a
// table).
//
// Piecewise reads: the caller passes the offset where its earlier reads of the value ended
// (0 for the first) and adds the delivered count to it. The length output is what was
// available before the call (the value's length from the offset on), as ODBC asks; a read
// that finds nothing left answers kNoMoreData and writes nothing.
//
// The whole value whose length is reported, by source:
//   character and graphic data: the translated text without its trailing blanks (a text of
//     blanks keeps one);
//   date, time and timestamp data as SQL_C_CHAR: the translated text with the ODBC separators
//     the conversion puts in (10, 8 and 26 characters for the host's forms);
//   binary data (FOR BIT DATA, transfer codes 0 and 15), and every text, date or time read as
//     SQL_C_BINARY: the host bytes;
//   numbers: their decimal text.
#pragma once

#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "driver/engine/values/CTarget.h"
#include "platform/CodePage.h"

namespace hostvalues {

// Translates length bytes of host text from source into destination (which may be source).
using TextTranslator = std::function<void(char* destination, const char* source, std::size_t length)>;

// A translator that looks every byte up in table; the table must outlive the translator.
TextTranslator TableTranslator(const platform::ByteTable& table);

// The host text translated to ANSI. The translator is called with at most 32767 bytes at a
// time, so a 16-bit entry point can serve it.
std::string TranslateHostText(std::span<const std::uint8_t> hostText, const TextTranslator& toAnsi);

// The text as the text copy delivers it: trailing blanks removed, the first character never (a
// text of blanks becomes one blank); a text whose first character is NUL is empty.
std::string_view TextForCopyOut(std::string_view text);

// The piece of value from offset on into buffer: at most bufferLength - 1 bytes and a NUL when
// nulTerminated (text), at most bufferLength bytes otherwise (binary). kTruncated when the rest
// of the value does not fit (a one-byte text buffer gets only the NUL).
ConversionResult CopyOutValue(std::string_view value, bool nulTerminated, void* buffer, SQLLEN bufferLength,
                              SQLLEN* length, std::size_t offset);

// The text copy of the engine: TextForCopyOut of text, then CopyOutValue as text.
ConversionResult CopyOutTextLong(std::string_view text, char* buffer, SQLLEN bufferLength, SQLLEN* length,
                                 std::size_t offset = 0);
// The same for names and labels, with a 16-bit length output and in one read.
ValueStatus CopyOutText(std::string_view text, char* buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length);

// Host text translated to ANSI, then the text copy.
ConversionResult CopyOutDrdaText(std::span<const std::uint8_t> hostText, const TextTranslator& toAnsi, char* buffer,
                                 SQLLEN bufferLength, SQLLEN* length, std::size_t offset = 0);

// A value into a text or binary target by the target's C type: SQL_C_CHAR gets the text copy
// of text (trimmed when trim is set, always NUL-terminated); SQL_C_BINARY the bytes as they
// are, without NUL.
ConversionResult CopyOutToTarget(std::string_view text, bool trim, const CTarget& target);

}  // namespace hostvalues
