// The library's own messages (fetch code 8) for the failures it finds itself: ANSI texts that
// begin with a message id, as the host's messages do. None carries a fallback id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vqxfer::messages {

std::string UnknownServer(std::string_view server);
std::string UnreachableServer(std::string_view server, std::string_view why);
std::string InvalidUser(std::string_view user);
std::string ServiceNotAvailable(std::string_view server);
std::string LinkLost(std::string_view server);
std::string NoAnswer(std::string_view server);
std::string BrokenAnswer(std::string_view server);
std::string InvalidHandle(std::int32_t handle);
std::string NoHandleOutput();
std::string UnknownRequestCode(std::uint16_t code);
std::string UnknownFetchCode(std::uint16_t code);
std::string NoOutput();
std::string InternalError(std::string_view what);
std::string UnsupportedCodePage(std::uint16_t codePage);
std::string NoRequestText();
std::string InjectedFailure(std::uint16_t result);

}  // namespace vqxfer::messages
