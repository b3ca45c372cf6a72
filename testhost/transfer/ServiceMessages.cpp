/*
 * Composes the service's message texts, each an id, " - " and a sentence with the caller's values
 * put in. Most have a fixed id and wording. FromSqlError instead derives the id from the SQLCODE
 * and takes the sentence from SqlText, which fills the error's tokens into a pattern. Nothing is
 * stored and nothing is sent here: the callers get a string to put into a CRefusal or a reply.
 */
#include "testhost/transfer/ServiceMessages.h"

#include <cstdio>
#include <cstdlib>

namespace testhost::transfer::messages {
namespace {

// std::string has no operator+ for a string_view, so the pieces are copied into strings before
// they are joined.
std::string S(std::string_view s) { return std::string(s); }

// The host's text of an SQLCODE, its tokens put in for &1, &2, &3.
std::string SqlText(int sqlcode, const std::vector<std::string>& tokens) {
  // Stays null for a code without a pattern, which then gives only its number: -407 becomes
  // "SQLCODE -407." and its tokens are dropped.
  const char* pattern = nullptr;
  switch (sqlcode) {
    case -84: pattern = "SQL statement not allowed."; break;
    case -101: pattern = "SQL statement too long or complex."; break;
    case -104: pattern = "Token &1 was not valid. Valid tokens: &2."; break;
    case -117: pattern = "Statement contains wrong number of values."; break;
    case -120: pattern = "Use of column function not valid."; break;
    case -170: pattern = "Number of arguments for function &1 not valid."; break;
    case -181: pattern = "Value in date, time, or timestamp string not valid."; break;
    case -203: pattern = "Column &1 ambiguous."; break;
    case -204: pattern = "&2 in &1 type *&3 not found."; break;
    case -206: pattern = "Column &1 not in specified tables."; break;
    case -208: pattern = "ORDER BY column not in result table."; break;
    case -551: pattern = "Not authorized to object &1 in &2 type *&3."; break;
    case -802: pattern = "Data conversion or data mapping error."; break;
    case -901: pattern = "SQL system error."; break;
    default: break;
  }
  if (!pattern) return "SQLCODE " + std::to_string(sqlcode) + ".";
  std::string out;
  for (const char* p = pattern; *p; ++p) {
    // Only &1 to &3 are markers; any other '&' is copied. At the last character p[1] is the
    // terminating zero, so the look ahead stays inside the pattern.
    if (p[0] == '&' && p[1] >= '1' && p[1] <= '3') {
      auto i = static_cast<std::size_t>(p[1] - '1');
      // A token the error did not bring leaves its place empty. Tokens are not scanned again, so
      // an "&1" inside one stays as it is. With the tokens LIB, ORDERS and FILE, -204 reads
      // "ORDERS in LIB type *FILE not found."
      out += i < tokens.size() ? tokens[i] : "";
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

}  // namespace

std::string StatementForm(std::string_view what) {
  return "WS9826 - The transfer function does not run " + S(what) + ".";
}
std::string FieldNotTransferable(std::string_view field, std::string_view type) {
  return "WS2553 - Field " + S(field) + " of type " + S(type) + " cannot be transferred.";
}
std::string ParameterMarkers() { return "WS2565 - Parameter markers are not allowed in a transfer request."; }
std::string UntypedField(std::string_view field) {
  return "WS2560 - The type of result field " + S(field) + " cannot be determined.";
}
std::string RecordTooLong(std::size_t length, std::size_t limit) {
  return "WS2561 - A record of " + std::to_string(length) + " bytes is longer than the " + std::to_string(limit) +
         " bytes of a transfer record.";
}
std::string NotAQuery(std::string_view word) {
  return "WS2506 - The transfer function runs queries only, not " + S(word) + ".";
}

std::string FromSqlError(const CSqlError& e) {
  char id[16];
  // -204 gives SQL0204. The remainder holds the number to four digits, so the id is always seven
  // characters and fits the buffer.
  std::snprintf(id, sizeof id, "SQL%04d", std::abs(e.SqlCode()) % 10000);
  return std::string(id) + " - " + SqlText(e.SqlCode(), e.Tokens());
}
// Quotes at most the first 40 characters, so a long request does not fill the message.
std::string RequestNotRecognized(std::string_view text) {
  return "WS1001 - Request not recognized: " + S(text.substr(0, 40)) + ".";
}
std::string OptionNotValid(std::string_view option) { return "WS2001 - Option " + S(option) + " not valid."; }
std::string NameNotValid(std::string_view name) { return "WS1002 - Name " + S(name) + " not valid."; }
std::string LibraryNotFound(std::string_view library) { return "WS1010 - Library " + S(library) + " not found."; }
std::string LibraryNotAuthorized(std::string_view library) {
  return "WS1011 - Not authorized to use library " + S(library) + ".";
}
std::string FileNotFound(std::string_view library, std::string_view file) {
  return "WS1012 - File " + S(file) + " in library " + S(library) + " not found.";
}
std::string FileNotAuthorized(std::string_view library, std::string_view file) {
  return "WS1013 - Not authorized to object " + S(file) + " in " + S(library) + ".";
}
std::string UnknownLuAlias(std::string_view alias) { return "WS0002 - LU alias " + S(alias) + " not found."; }
std::string UnsupportedCcsid(unsigned ccsid) { return "WS1003 - CCSID " + std::to_string(ccsid) + " not supported."; }

}  // namespace testhost::transfer::messages
