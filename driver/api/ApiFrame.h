// The one frame that every exported ODBC function runs in: take the API lock, ask the trace
// library whether to trace, check the handle and hand its object to the core, run the core, turn
// what it throws into the return code, release the lock on every path. The order of every trace
// call and notice lives in RunApiCall; an export only names its traces.
#pragma once

#include <sql.h>

#include "driver/api/FunctionRef.h"

class CConnection;
class CDiagnosticTarget;
class CEnvironment;
class CStatement;

// Which trace predicate decides whether a call is traced.
enum class TraceScope {
  None,        // never traced
  Statement,   // IsTraceOn(id, hstmt, 2)
  Connection,  // IsTraceOn(id, hdbc, 1)
  Global,      // IsGlobalTraceOn(id)
};

// When a call's traces are sent.
enum class TraceTiming {
  // Before the handle check APINameTrace, the scope's handle trace (HSTMTTrace, HDBCTrace) and
  // the entry trace; after a normal end the exit trace and FunctionReturn, then the notices.
  AtEntry,
  // The same without the handle trace.
  AtEntryWithoutHandle,
  // Nothing before the core; after a normal end the exit trace and FunctionReturn, then the
  // notices.
  AtExit,
  // The connect functions: after a normal end the notices first, then, when IsTraceOn(id, hdbc,
  // 1) holds, the entry trace, the exit trace and FunctionReturn. Every other end is traced
  // under the call's scope as the entry trace and FunctionReturn.
  AfterConnect,
};

// The traces of one export. An end by a failure (lock, handle check, exception) is traced, when
// the call is traced, as the failure's own trace and FunctionReturn with its code.
struct CApiCall {
  int functionId = 0;
  TraceScope scope = TraceScope::None;
  TraceTiming timing = TraceTiming::AtEntry;
  bool traceLockFailure = true;    // false: a lock failure is not traced
  bool traceInvalidHandle = true;  // false: an end with SQL_INVALID_HANDLE is not traced
  FunctionRef<void()> entryTrace{};
  FunctionRef<void()> exitTrace{};
  FunctionRef<void()> failureTrace{};      // before FunctionReturn when an exception ends the call
  FunctionRef<void()> lockFailureTrace{};  // before FunctionReturn when the lock was not taken
  // Sent after a normal end whether or not the call is traced (handle-tree notices).
  FunctionRef<void()> notices{};
};

// The frame. handle is the application's handle of the call, which the trace predicate of the
// scope (and the connect functions' success trace) asks about. check answers SQL_SUCCESS to go
// on, otherwise the code to return without a diagnostic. The core gives its normal result
// (SQL_SUCCESS, or a code such as SQL_STILL_EXECUTING) and throws CODBCException after posting
// its failures. Any other exception ends the call with SQL_ERROR and a diagnostic on
// diagnosticTarget(), asked for after the core so that a handle the core freed is not used:
// S1001 "Memory Allocation Failure" for an allocation failure, S1000 with the failure's text for
// any other.
SQLRETURN RunApiCall(const CApiCall& call, void* handle, FunctionRef<SQLRETURN()> check, FunctionRef<SQLRETURN()> core,
                     FunctionRef<CDiagnosticTarget*()> diagnosticTarget);

// The frame with the standard handle checks of the registry: the object behind the handle, of
// the calling process, goes to the core; SQL_INVALID_HANDLE when there is none.
SQLRETURN RunOnEnvironment(const CApiCall& call, SQLHENV henv, FunctionRef<SQLRETURN(CEnvironment&)> core);
SQLRETURN RunOnConnection(const CApiCall& call, SQLHDBC hdbc, FunctionRef<SQLRETURN(CConnection&)> core);
SQLRETURN RunOnStatement(const CApiCall& call, SQLHSTMT hstmt, FunctionRef<SQLRETURN(CStatement&)> core);

// Runs a core and turns what it throws into the return code: a CODBCException's code, or
// SQL_ERROR for any other exception (SQLError, which has no frame and posts nothing).
SQLRETURN CatchToReturnCode(FunctionRef<SQLRETURN()> core) noexcept;
