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

// Runs work that may end with a CODBCException carrying a success code (SQL_SUCCESS, or
// SQL_SUCCESS_WITH_INFO with its diagnostic posted): such an end is a normal one and its code is
// answered, so that the caller's bookkeeping after the work is done either way. Every other
// exception passes on. A work that returns normally answers SQL_SUCCESS.
template <class Work>
SQLRETURN RunToNormalEnd(Work&& work) {
  try {
    work();
    return SQL_SUCCESS;
  } catch (const CODBCException& e) {
    if (e.GetRetCode() != SQL_SUCCESS && e.GetRetCode() != SQL_SUCCESS_WITH_INFO) throw;
    return e.GetRetCode();
  }
}
