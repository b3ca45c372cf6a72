// The request log, for tests of the library's callers: when the environment variable
// DVODBC_TRANSFER_LOG names a file, every KTF_Request call appends one line to it,
//
//   code|provider kind|server|user|result|text
//
// (line breaks and backslashes in the text written as \n, \r and \\). The password is never
// written. The file is created for its owner alone and appended to by one write per line, so
// that the lines of several processes do not mix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vqxfer {

inline constexpr const char* kRequestLogVariable = "DVODBC_TRANSFER_LOG";

struct LoggedRequest {
  std::uint16_t code = 0;
  std::uint16_t providerKind = 0;
  std::string_view server;
  std::string_view user;
  std::uint16_t result = 0;
  std::string_view text;
};

std::string RequestLogLine(const LoggedRequest& request);
// Appends the line to the file the variable names; nothing when it is unset or the file
// cannot be written.
void LogRequest(const LoggedRequest& request);

}  // namespace vqxfer
