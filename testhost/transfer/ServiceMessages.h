// The messages of the transfer service: a message id and its text. The six ids WS9826, WS2553,
// WS2565, WS2560, WS2561 and WS2506 say that the transfer function will not run a statement
// that the database path may run; no other message carries them.
//
//   WS9826  a statement form the transfer function does not run (joins, set operators,
//           common table expressions, subqueries, VALUES)
//   WS2553  a result field of a type that cannot be transferred (FLOAT, REAL)
//   WS2565  parameter markers
//   WS2560  a result field whose type cannot be told
//   WS2561  a record longer than the transfer function carries
//   WS2506  a statement that is no query
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "testhost/store/SqlError.h"

namespace testhost::transfer {

// A request the service refuses: the result (5 unless said) and its message.
struct CRefusal {
  std::uint16_t result = 5;
  std::string message;
};

namespace messages {
std::string StatementForm(std::string_view what);
std::string FieldNotTransferable(std::string_view field, std::string_view type);
std::string ParameterMarkers();
std::string UntypedField(std::string_view field);
std::string RecordTooLong(std::size_t length, std::size_t limit);
std::string NotAQuery(std::string_view word);

std::string FromSqlError(const CSqlError& error);
std::string RequestNotRecognized(std::string_view text);
std::string OptionNotValid(std::string_view option);
std::string NameNotValid(std::string_view name);
std::string LibraryNotFound(std::string_view library);
std::string LibraryNotAuthorized(std::string_view library);
std::string FileNotFound(std::string_view library, std::string_view file);
std::string FileNotAuthorized(std::string_view library, std::string_view file);
std::string UnknownLuAlias(std::string_view alias);
std::string UnsupportedCcsid(unsigned ccsid);
}  // namespace messages

}  // namespace testhost::transfer
