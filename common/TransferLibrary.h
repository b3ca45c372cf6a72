// The entry points of the file-transfer library (libvqxfer32.so, "VQXFER32.DLL") that the
// driver and the settings program bind by name (common/HostLibraryBindings.h). Every entry
// point returns an unsigned 16-bit result; codes are unsigned 16-bit.
//
//   KTF_Request(provider kind, LU alias, server, user id, password, request code, text, code
//               page, buffer length, request handle out)
//       code 1 opens a request for a SELECT, EXTRACT or OPTIONS text and writes its handle (a
//       failed one leaves the handle as it was); 4 then 7 (empty text, buffer length 0) finish
//       a request; 5 ends a listing or the session, and with an empty server and user every
//       request of the process. The options of an OPTIONS text stay with the session of the
//       server and user after its request is finished. Results: 0 success; 2, 3, 4 sign-on
//       failures (LU alias not found, invalid server name, invalid user id or password); 5
//       failure with a host message (fetch 8); any other value failure.
//   KTF_Fetch(request handle, fetch code, record out, lengths out)
//       code 2 the next field description, 3 the next data record, 8 the last failure's
//       message text (for any handle). lengths out receives a pointer to an array of three
//       16-bit lengths that the request owns:
//         [0] the length of the record's first field: the name field of a record of an EXTRACT
//             TABLES reply (10 bytes of a library, 21 of a "LIBRARY/FILE"), else the whole record;
//         [1] the record's length: the bytes the record holds (a whole record is converted over
//             this length);
//         [2] the length of the record's row: the whole record.
//       None is longer than [1]. The record is writable, followed by a NUL and at least 4096
//       bytes long, and stays valid with its lengths until the next call on the request.
//       Results: 0 a record, 9 no more records, other values failure.
//   KTF_EbcdicToAnsi(request handle, destination, source, length)
//       translates length bytes from the host's code page to ANSI; destination may be source.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

std::uint16_t KTF_Request(std::uint16_t providerKind, const char* luAlias, const char* server, const char* userId,
                          const char* password, std::uint16_t requestCode, const char* text, std::uint16_t codePage,
                          std::uint16_t bufferLength, std::int32_t* handle);
std::uint16_t KTF_Fetch(std::int32_t handle, std::uint16_t fetchCode, char** record, std::uint16_t** lengths);
std::uint16_t KTF_EbcdicToAnsi(std::int32_t handle, char* destination, const char* source, std::uint16_t length);

}  // extern "C"

namespace xferlib {

using RequestProc = decltype(&KTF_Request);
using FetchProc = decltype(&KTF_Fetch);
using EbcdicToAnsiProc = decltype(&KTF_EbcdicToAnsi);

inline constexpr const char* kNameRequest = "KTF_Request";
inline constexpr const char* kNameFetch = "KTF_Fetch";
inline constexpr const char* kNameEbcdicToAnsi = "KTF_EbcdicToAnsi";

// Request codes.
inline constexpr std::uint16_t kOpen = 1;
inline constexpr std::uint16_t kFinish = 4;
inline constexpr std::uint16_t kEnd = 5;
inline constexpr std::uint16_t kRelease = 7;

// Fetch codes and results.
inline constexpr std::uint16_t kFetchField = 2;
inline constexpr std::uint16_t kFetchRecord = 3;
inline constexpr std::uint16_t kFetchMessage = 8;
inline constexpr std::uint16_t kNoMoreRecords = 9;

// Results of a request.
inline constexpr std::uint16_t kOk = 0;
inline constexpr std::uint16_t kLuAliasNotFound = 2;
inline constexpr std::uint16_t kInvalidServer = 3;
inline constexpr std::uint16_t kInvalidUser = 4;
inline constexpr std::uint16_t kFailedWithMessage = 5;
inline constexpr std::uint16_t kInvalidHandle = 256;

// The lengths a fetch hands out: [0] first field, [1] record, [2] row.
inline constexpr std::size_t kLengthCount = 3;
inline constexpr std::size_t kFirstFieldLength = 0;
inline constexpr std::size_t kRecordLength = 1;
inline constexpr std::size_t kRowLength = 2;
// A fetched record's memory holds at least this many bytes.
inline constexpr std::size_t kMinRecordMemory = 4096;

// Messages (fetch code 8) that name one of these host message ids mean that the transfer
// service will not run the statement and that the database path may.
inline constexpr const char* kFallbackMessageIds[] = {"WS9826", "WS2553", "WS2565", "WS2560", "WS2561", "WS2506"};

// Field description (fetch code 2), 35 bytes.
namespace field {
inline constexpr std::size_t kSize = 35;
inline constexpr std::size_t kTypeAt = 0;
// Codes 1, 3 and 4: byte 1 the length, byte 2 the scale (signed bytes). Other codes: bytes 1-2
// the length, least significant byte first; scale 0.
inline constexpr std::size_t kLengthAt = 1;
inline constexpr std::size_t kScaleAt = 2;
inline constexpr std::size_t kNameAt = 3;  // blank padded, ANSI, an optional "LIB." before it
inline constexpr std::size_t kNameSize = 30;
inline constexpr std::size_t kFlagsAt = 34;
inline constexpr std::uint8_t kNullable = 0x80;
inline constexpr std::uint8_t kVarying = 0x40;

// Type codes. 9, 10 and 14 are never described: a statement with such a field is refused with
// a fallback message.
inline constexpr std::uint8_t kHex = 0;
inline constexpr std::uint8_t kBin = 1;     // big-endian signed integer of 2 or 4 bytes
inline constexpr std::uint8_t kChar = 2;    // EBCDIC; varying with kVarying
inline constexpr std::uint8_t kZoned = 3;   // length = digits
inline constexpr std::uint8_t kPacked = 4;  // length = digits / 2 + 1
inline constexpr std::uint8_t kDate = 11;
inline constexpr std::uint8_t kTime = 12;
inline constexpr std::uint8_t kTimestamp = 13;
inline constexpr std::uint8_t kLongHex = 15;
constexpr bool IsUndescribable(std::uint8_t code) { return code == 9 || code == 10 || code == 14; }
// Codes whose length is one byte followed by the scale.
constexpr bool HasScale(std::uint8_t code) { return code == kBin || code == kZoned || code == kPacked; }
}  // namespace field

// Data record (fetch code 3 of a SELECT): the fields in column order at running offsets (a
// varying field is a 2-byte big-endian length and then its maximum length of bytes; the bytes
// after the value are X'00'), then one null indicator per field. Length = fields + widths.
inline constexpr std::uint8_t kNullIndicator = 0xF1;
inline constexpr std::uint8_t kValueIndicator = 0xF0;

// Records of the EXTRACT replies (code 3), EBCDIC text and big-endian numbers, no indicators.
namespace extract {
// EXTRACT TABLES with no argument: one library each, its name and a blank and its text.
inline constexpr std::size_t kLibraryNameSize = 10;
inline constexpr std::size_t kLibraryTextAt = 11;
inline constexpr std::size_t kLibraryRecordSize = 61;
// EXTRACT TABLES LIB/, LIB/FILE, LIB/PREFIX*, FILE: one file each.
inline constexpr std::size_t kTableNameSize = 21;  // "LIBRARY/FILE", blank padded
inline constexpr std::size_t kTableTextAt = 25;
inline constexpr std::size_t kTextSize = 50;
inline constexpr std::size_t kTableRecordSize = 76;
// EXTRACT TABLES(AUT): the table record, then 'Y' or 'N' for each authority of the user.
inline constexpr std::size_t kGrantAt = 76;
inline constexpr std::size_t kReadAt = 78;
inline constexpr std::size_t kAddAt = 79;
inline constexpr std::size_t kUpdateAt = 80;
inline constexpr std::size_t kDeleteAt = 81;
inline constexpr std::size_t kAuthorityRecordSize = 82;
// EXTRACT COLUMNS: one field each.
inline constexpr std::size_t kFieldNameSize = 10;
inline constexpr std::size_t kFieldTypeAt = 10;  // CHAR, VCHAR, BIN, PACK, ZONED, FLOAT, DATE, TIME, TSTMP
inline constexpr std::size_t kFieldTypeSize = 5;
inline constexpr std::size_t kFieldLengthAt = 15;
inline constexpr std::size_t kFieldDigitsAt = 17;
inline constexpr std::size_t kFieldDecimalsAt = 19;
inline constexpr std::size_t kFieldTextAt = 21;
inline constexpr std::size_t kFieldNullableAt = 71;  // "YES" or "NO "
inline constexpr std::size_t kFieldRecordSize = 74;
}  // namespace extract

}  // namespace xferlib
