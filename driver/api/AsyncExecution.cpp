/*
 * Claims the application's asynchronous slot for a statement, then runs the whole execution, its
 * checks or its work as the slot decides.
 */
#include "driver/api/AsyncExecution.h"

#include "driver/api/DriverApp.h"
#include "driver/api/Statement.h"
#include "driver/base/StringTable.h"

SQLRETURN RunExecution(CDriverApp& app, CStatement& statement, int functionId, const CExecutionHalves& halves) {
  if (!app.BeginAsyncCall(statement, functionId).accepted)
    statement.Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  const CDriverApp::AsyncDecision decision = app.GetAsyncState();
  if (decision == CDriverApp::AsyncDecision::RunNow) return halves.whole();
  try {
    if (decision == CDriverApp::AsyncDecision::CompleteNow) return halves.work();
    halves.checks();
  } catch (...) {
    // A call that runs at once returned before the try, so this path frees the slot for starting
    // and completing calls.
    app.CancelAsyncCall(&statement, functionId);
    throw;
  }
  statement.ClearError();
  return SQL_STILL_EXECUTING;
}
