// The exception that carries a failure out of the setup library's work: an installer error code
// (ODBC_ERROR_...) and a message. ConfigDSN posts it with SQLPostInstallerError and answers FALSE.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/WinTypes.h"

namespace setup {

class CSetupException : public std::runtime_error {
 public:
  CSetupException(DWORD installerCode, const std::string& message)
      : std::runtime_error(message), code_(installerCode) {}
  DWORD Code() const noexcept { return code_; }

 private:
  DWORD code_;
};

}  // namespace setup
