// SQLExecute and SQLExecDirect through the asynchronous-call slot. There is no work in the
// background: a statement with SQL_ASYNC_ENABLE on is only checked at the call that starts its
// execution, which answers SQL_STILL_EXECUTING, and the work is done by the application's next
// call of the same function on it (which holds the API lock as every call does).
#pragma once

#include <sql.h>

#include "driver/api/FunctionRef.h"

class CDriverApp;
class CStatement;

// The parts of one execution function: the whole of it (a call that runs at once), its checks
// (the call that starts it) and its work without the checks (the call that completes it).
struct CExecutionHalves {
  FunctionRef<SQLRETURN()> whole;
  FunctionRef<void()> checks;
  FunctionRef<SQLRETURN()> work;
};

// Runs functionId (SQL_API_SQLEXECDIRECT or SQL_API_SQLEXECUTE) on the statement as the slot
// decides. A call the slot refuses (another execution is pending) posts S1010 and fails without
// running anything. A failure of a starting or completing call frees the slot before it is
// thrown on; SQL_STILL_EXECUTING is answered, never thrown.
SQLRETURN RunExecution(CDriverApp& app, CStatement& statement, int functionId, const CExecutionHalves& halves);
