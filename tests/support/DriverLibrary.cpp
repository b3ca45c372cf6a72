/*
 * Loads the built driver from the distribution directory and condenses a handle's first error into
 * one line of text for tests to compare.
 */
#include "tests/support/DriverLibrary.h"

#include "tests/support/TestEnvironment.h"

namespace testsupport {

CDriverLibrary::CDriverLibrary()
    : library_(platform::CLibrary::Load((DistDirectory() / "libdvodbc32.so").string(), nullptr)) {
  if (!library_) throw std::runtime_error("cannot load libdvodbc32.so");
}

std::string CDriverLibrary::Diagnostic(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt) const {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLError(henv, hdbc, hstmt, state, &native, message, sizeof message, &length);
  // A message too long for the buffer yields SQL_SUCCESS_WITH_INFO and is still returned, cut
  // short; other results give "".
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return "";
  return std::string(reinterpret_cast<char*>(state)) + "|" + std::to_string(native) + "|" +
         reinterpret_cast<char*>(message);
}

}  // namespace testsupport
