/*
 * Posts before throwing, so the diagnostic is in place when the exception is caught.
 */
#include "driver/base/DiagnosticTarget.h"

#include "driver/base/ODBCException.h"

void CDiagnosticTarget::Fail(int stateId, int messageId, SQLRETURN code) {
  PostError(stateId, 0, messageId);
  throw CODBCException(code);
}
