// A handle that diagnostics are posted on: an environment, a connection or a statement. The
// handles of the ODBC side implement it; the translator and the engine post through it, so that
// neither needs to know the handle objects.
#pragma once

#include <sql.h>

#include <string>
#include <string_view>

class CDiagnosticTarget {
 public:
  // Posts a SQLSTATE and a message of the string table by id.
  virtual void PostError(int stateId, SQLINTEGER native, int messageId) = 0;
  // Posts texts of their own (host errors, re-worded messages).
  virtual void PostErrorText(std::string_view state, SQLINTEGER native, std::string_view message) = 0;
  virtual void ClearError() = 0;

  // What is posted now: a failure may be re-worded from it.
  virtual SQLINTEGER PostedNative() const = 0;
  virtual std::string PostedMessage() const = 0;

  // Posts the ids (native error 0) and ends the operation with CODBCException(code).
  [[noreturn]] void Fail(int stateId, int messageId, SQLRETURN code = SQL_ERROR);

 protected:
  ~CDiagnosticTarget() = default;
};
