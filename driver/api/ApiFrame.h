// The one frame that every exported ODBC function runs in: take the API lock, ask the trace
// library whether to trace, check the handle, run the core, turn exceptions into the return
// code, release the lock on every path.
#pragma once

#include <sql.h>

#include "driver/api/FunctionRef.h"

class CConnection;
class CEnvironment;
class CStatement;

// Which trace predicate decides whether a call is traced.
enum class TraceScope {
  None,        // never traced
  Statement,   // IsTraceOn(id, hstmt, 2)
  Connection,  // IsTraceOn(id, hdbc, 1)
  Global,      // IsGlobalTraceOn(id)
};

// Which registry check a handle must pass before the core runs (SQL_INVALID_HANDLE otherwise).
enum class HandleCheck { None, Environment, Connection, Statement };

struct CApiCall {
  int functionId = 0;
  TraceScope scope = TraceScope::None;
  void* traceHandle = nullptr;  // the handle the predicate asks about

  HandleCheck checkKind = HandleCheck::None;
  const void* checkHandle = nullptr;
  // A check of its own, in place of checkKind: SQL_SUCCESS to go on, otherwise the code to
  // return (no diagnostic).
  FunctionRef<SQLRETURN()> check{};
  // The core: its normal result (SQL_SUCCESS, or a code such as SQL_STILL_EXECUTING);
  // failures are thrown as CODBCException after the diagnostic is posted.
  FunctionRef<SQLRETURN()> core{};

  // Traces, sent only when the call is traced.
  bool traceHandleAtEntry = true;  // the handle trace after APINameTrace (HSTMTTrace / HDBCTrace)
  bool traceAtEntry = true;        // false: nothing is traced before the core
  bool traceLockFailure = true;
  FunctionRef<void()> entryTrace{};
  FunctionRef<void()> exitTrace{};
  FunctionRef<void()> failureTrace{};      // before FunctionReturn when an exception ends the call
  FunctionRef<void()> lockFailureTrace{};  // before FunctionReturn when the lock was not taken
  // Sent after a normal end whether or not the call is traced (handle-tree notices).
  FunctionRef<void()> notices{};

  // Replace the standard ends for the connect functions, whose traces follow other rules.
  FunctionRef<void(bool traced)> onSuccess{};                    // exit traces, FunctionReturn, notices
  FunctionRef<void(bool traced, SQLRETURN code)> onFailure{};    // every other end, lock failure included
};

SQLRETURN RunApiCall(const CApiCall& call);

// Runs a core and turns what it throws into the return code: a CODBCException's code, or
// SQL_ERROR for any other exception.
SQLRETURN CatchToReturnCode(FunctionRef<SQLRETURN()> core) noexcept;

// The standard handle checks.
SQLRETURN CheckHandle(HandleCheck kind, const void* handle);

// The core of an export whose work this driver does not do: "Driver not capable".
[[noreturn]] void ThrowNotCapable(CConnection& connection);
[[noreturn]] void ThrowNotCapable(CStatement& statement);
