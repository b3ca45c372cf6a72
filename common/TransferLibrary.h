// The entry points of the file-transfer library (libvqxfer32.so, "VQXFER32.DLL") that the
// driver and the settings program bind by name (common/HostLibraryBindings.h). Every entry
// point returns an unsigned 16-bit result; codes are unsigned 16-bit.
//
//   KTF_Request(provider kind, LU alias, server, user id, password, request code, text, code
//               page, buffer length, request handle out)
//       code 1 opens a request for a SELECT, EXTRACT or OPTIONS text and writes its handle;
//       4 then 7 (empty text, buffer length 0) finish a request; 5 ends a listing or the
//       session. Results: 0 success; 2, 3, 4 sign-on failures (LU alias not found, invalid
//       server name, invalid user id or password); 5 failure with a host message (fetch 8);
//       any other value failure.
//   KTF_Fetch(request handle, fetch code, record out, lengths out)
//       code 2 the next field description, 3 the next data record, 8 the last failure's
//       message text. lengths out receives a pointer to an array of at least three 16-bit
//       lengths that the request owns: [0] the record's length, or for a record of an EXTRACT
//       reply one length per field; none longer than the record. Record and lengths stay valid
//       until the next call on the request. Results: 0 a record, 9 no more records, other
//       values failure.
//   KTF_EbcdicToAnsi(request handle, destination, source, length)
//       translates length bytes from the host's code page to ANSI; destination may be source.
#pragma once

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

}  // namespace xferlib
