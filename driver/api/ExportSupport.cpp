/*
 * Completes a call descriptor for a statement or connection handle and passes it to RunApiCall;
 * the values set here replace those already in the descriptor received.
 */
#include "driver/api/ExportSupport.h"

SQLRETURN RunOnStatement(int functionId, SQLHSTMT hstmt, CApiCall call) {
  call.functionId = functionId;
  call.scope = TraceScope::Statement;
  call.traceHandle = hstmt;
  call.checkKind = HandleCheck::Statement;
  call.checkHandle = hstmt;
  return RunApiCall(call);
}

SQLRETURN RunOnConnection(int functionId, SQLHDBC hdbc, TraceScope scope, CApiCall call) {
  call.functionId = functionId;
  call.scope = scope;
  // With another scope, such as TraceScope::Global, the call carries no trace handle, though hdbc
  // is still checked.
  call.traceHandle = scope == TraceScope::Connection ? hdbc : nullptr;
  call.checkKind = HandleCheck::Connection;
  call.checkHandle = hdbc;
  return RunApiCall(call);
}
