/*
 * Builds the texts that report the library's own failures, each a fixed id of "WS" and four
 * digits, then a sentence with the caller's server, user, code or reason put in as given. The
 * functions keep no state and do not depend on one another, so they can be called in any order,
 * and each answers a new string that the caller owns. The client's tests compare ids and some
 * whole sentences, so a change of wording here must be made there too.
 */
#include "outside/vqxfer32/TransferMessages.h"

namespace vqxfer::messages {
namespace {

// A string and a string_view cannot be joined with + in C++20, so each view is copied into a
// string first.
std::string S(std::string_view s) { return std::string(s); }

}  // namespace

std::string UnknownServer(std::string_view server) { return "WS0003 - System " + S(server) + " is not known."; }
// The reason goes between a colon and the closing period, so it is passed without a period of its
// own.
std::string UnreachableServer(std::string_view server, std::string_view why) {
  return "WS0004 - System " + S(server) + " cannot be reached: " + S(why) + ".";
}
std::string InvalidUser(std::string_view user) {
  return "WS0005 - User ID " + S(user) + " or its password is not valid.";
}
std::string ServiceNotAvailable(std::string_view server) {
  return "WS0006 - The transfer service is not available on system " + S(server) + ".";
}
std::string LinkLost(std::string_view server) {
  return "WS0010 - The connection to system " + S(server) + " was lost.";
}
std::string NoAnswer(std::string_view server) { return "WS0011 - System " + S(server) + " did not answer in time."; }
std::string BrokenAnswer(std::string_view server) {
  return "WS0012 - System " + S(server) + " sent an answer that is not valid.";
}
std::string InvalidHandle(std::int32_t handle) {
  return "WS0020 - Request handle " + std::to_string(handle) + " is not valid.";
}
std::string NoHandleOutput() { return "WS0021 - No place for the request handle was given."; }
std::string UnknownRequestCode(std::uint16_t code) {
  return "WS0022 - Request code " + std::to_string(code) + " is not known.";
}
std::string UnknownFetchCode(std::uint16_t code) {
  return "WS0025 - Fetch code " + std::to_string(code) + " is not known.";
}
std::string NoOutput() { return "WS0026 - No place for the record or its lengths was given."; }
std::string InternalError(std::string_view what) { return "WS0030 - The transfer library failed: " + S(what) + "."; }
std::string UnsupportedCodePage(std::uint16_t codePage) {
  return "WS0023 - CCSID " + std::to_string(codePage) + " is not supported.";
}
std::string NoRequestText() { return "WS0024 - The request has no text."; }
// Only the number after "Failure" varies; the id stays WS0099 for whatever result is injected.
std::string InjectedFailure(std::uint16_t result) {
  return "WS0099 - Failure " + std::to_string(result) + " injected by the test.";
}

}  // namespace vqxfer::messages
