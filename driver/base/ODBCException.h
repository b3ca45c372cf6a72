// The exception that carries an ODBC return code out of a driver core. The diagnostic is
// posted on the handle before it is thrown; the exported function returns the code.
#pragma once

#include <sql.h>

#include <exception>

class CODBCException : public std::exception {
 public:
  explicit CODBCException(SQLRETURN code) noexcept : code_(code) {}
  SQLRETURN GetRetCode() const noexcept { return code_; }
  const char* what() const noexcept override { return "ODBC return code"; }

 private:
  SQLRETURN code_;
};
