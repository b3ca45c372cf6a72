// A failure that the host reports to its requester as an SQLCA: SQLCODE, SQLSTATE and the
// message tokens that fill the host's message text.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testhost {

// Carries a refused request up the call stack as an exception. The factories in sqlcodes pair each
// SQLCODE with its SQLSTATE and lay out the tokens, so code that finds a fault throws what a
// factory returns instead of spelling out numbers. The tokens travel beside the what() text, which
// holds the code and state alone, so a catcher that needs the names has to read Tokens().
class CSqlError : public std::runtime_error {
 public:
  // The base class is initialised before the members, so the text is built from sqlstate while it
  // is still intact; only then is it moved into sqlstate_.
  CSqlError(int sqlcode, std::string sqlstate, std::vector<std::string> tokens = {})
      : std::runtime_error("SQLCODE " + std::to_string(sqlcode) + " SQLSTATE " + sqlstate),
        sqlcode_(sqlcode), sqlstate_(std::move(sqlstate)), tokens_(std::move(tokens)) {}
  int SqlCode() const { return sqlcode_; }
  const std::string& SqlState() const { return sqlstate_; }
  const std::vector<std::string>& Tokens() const { return tokens_; }

 private:
  int sqlcode_;
  std::string sqlstate_;
  std::vector<std::string> tokens_;
};

// The SQLCODEs the host produces, with their SQLSTATEs.
namespace sqlcodes {
// The host's message for -204 reads "&2 in &1 type *&3 not found.": library first.
inline CSqlError NotFound(const std::string& name, const std::string& library, const std::string& type) {
  return CSqlError(-204, "42704", {library, name, type});
}
// Takes its arguments in the same order as NotFound but sends the name before the library, so the
// token lists of the two are not interchangeable.
inline CSqlError NotAuthorized(const std::string& name, const std::string& library, const std::string& type) {
  return CSqlError(-551, "42501", {name, library, type});
}
inline CSqlError PackageNotFound(const std::string& package, const std::string& collection) {
  return CSqlError(-805, "51002", {package, collection});
}
// An omitted expected still travels as an empty second token, so the token count stays at two.
inline CSqlError Syntax(const std::string& token, const std::string& expected = "") {
  return CSqlError(-104, "42601", {token, expected});
}
inline CSqlError NotAllowed() { return CSqlError(-84, "42612"); }
inline CSqlError ColumnNotFound(const std::string& column) { return CSqlError(-206, "42703", {column}); }
inline CSqlError ConsistencyToken() { return CSqlError(-818, "51003"); }
inline CSqlError StatementNotPrepared(const std::string& name) { return CSqlError(-514, "26501", {name}); }
inline CSqlError ProhibitedUpdate() { return CSqlError(-817, "25000"); }
inline CSqlError InUse(const std::string& name, const std::string& library, const std::string& type) {
  return CSqlError(-913, "57033", {name, library, type});
}
inline CSqlError Conversion(const std::string& what) { return CSqlError(-802, "22003", {what}); }
inline CSqlError ParameterCount() { return CSqlError(-313, "07001"); }
inline CSqlError NullNotAllowed(const std::string& column) { return CSqlError(-407, "23502", {column}); }
inline CSqlError DuplicateKey(const std::string& file, const std::string& library) {
  return CSqlError(-803, "23505", {file, library});
}
inline CSqlError ValueTooLong(const std::string& column) { return CSqlError(-302, "22001", {column}); }
inline CSqlError DateTimeValue(const std::string& column) { return CSqlError(-181, "22007", {column}); }
inline CSqlError TooComplex() { return CSqlError(-101, "54001"); }
inline CSqlError SystemError(const std::string& detail) { return CSqlError(-901, "58004", {detail}); }
}  // namespace sqlcodes

}  // namespace testhost
