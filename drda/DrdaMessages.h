// The library's texts loaded by number: request values, error texts, the API texts of the
// return codes, and the SQL message templates chosen by SQLCODE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace drda {

namespace textid {
inline constexpr int kServerClass = 1;     // "Windows3.X"
inline constexpr int kProductId = 3;       // "QEL01011"
inline constexpr int kExternalName = 4;    // "VQODBC400"
inline constexpr int kCallOk = 5;
inline constexpr int kCannotAllocateLuAlias = 6;
inline constexpr int kCannotFindLuAlias = 7;
inline constexpr int kPoolError = 8;
inline constexpr int kCannotAllocateConversation = 9;
inline constexpr int kConnectionError = 10;
inline constexpr int kUserOrPasswordInvalid = 11;
inline constexpr int kCheckRdbName = 12;
inline constexpr int kCannotDeallocate = 13;
inline constexpr int kPrepareError = 14;
inline constexpr int kExecDirectError = 15;
inline constexpr int kCallOkWithInfo = 16;
inline constexpr int kInvalidCursor = 17;
inline constexpr int kCursorClosed = 18;
inline constexpr int kLibraryNotFound = 36;
inline constexpr int kInvalidServerName = 37;
}  // namespace textid

// The text of an id; empty for an id without text.
std::string_view LoadText(int id);

// The template id of an SQLCODE (200..478), 0 when the table has none.
int SqlcodeTemplateId(std::int32_t sqlcode);

// The API text appended for a return code, empty when it has none.
std::string_view ApiErrorText(std::uint16_t returnCode);

// The SQL message of an SQLCA: its tokens substituted into the template of its SQLCODE (or of
// its SQLSTATE for SQLCODE 0), followed by "\r\n SQLCODE=n SQLSTATE=s".
std::string FormatSqlMessage(std::int32_t sqlcode, std::string_view sqlstate, std::string_view tokens);

}  // namespace drda
