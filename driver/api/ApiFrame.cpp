/*
 * Runs the body of an exported call under the API lock and folds its outcome, a returned code or
 * an exception, into one SQLRETURN. RunOnEnvironment, RunOnConnection and RunOnStatement hand a
 * registry finder to RunOnObject, which builds the check, core and diagnostic callbacks for
 * RunApiCall. The check has to run before the core, because it stores the object that the core
 * dereferences. Once the lock is held, the trace decision is taken before the check and kept to
 * the end, except that a connect's normal end asks again.
 */
#include "driver/api/ApiFrame.h"

#include <exception>
#include <new>
#include <string>

#include "common/TraceLibrary.h"
#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/Environment.h"
#include "driver/api/Statement.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"

namespace {

bool IsTraced(const CApiCall& call, void* handle) {
  switch (call.scope) {
    case TraceScope::None: return false;
    case TraceScope::Statement: return IsTraceOn(call.functionId, handle, kTraceHandleStatement) != 0;
    case TraceScope::Connection: return IsTraceOn(call.functionId, handle, kTraceHandleConnection) != 0;
    case TraceScope::Global: return IsGlobalTraceOn(call.functionId) != 0;
  }
  return false;
}

// Every end but a normal one.
void TraceFailure(const CApiCall& call, bool traced, SQLRETURN code, const FunctionRef<void()>& trace) {
  if (!traced || (code == SQL_INVALID_HANDLE && !call.traceInvalidHandle)) return;
  // A connect sends nothing at entry, so its failure brings the entry trace along here; the other
  // timings send the failure's own trace, which may be empty and then leaves FunctionReturn alone.
  const FunctionRef<void()>& own = call.timing == TraceTiming::AfterConnect ? call.entryTrace : trace;
  if (own) own();
  FunctionReturn(code);
}

// The diagnostic of a failure that is no CODBCException, inside its catch handler.
void PostUnexpectedFailure(CDiagnosticTarget* target) noexcept {
  // The target is null when the core freed the handle before throwing; the caller then gets
  // SQL_ERROR without a diagnostic.
  if (target == nullptr) return;
  try {
    try {
      // A bare throw raises the exception being handled again so that the handlers below can sort
      // it by type; with none being handled it would end the process.
      throw;
    } catch (const std::bad_alloc&) {
      target->PostError(strings::kStateS1001, 0, strings::kMsgMemoryAllocationFailure);
    } catch (const std::exception& e) {
      target->PostErrorText(strings::Load(strings::kStateS1000), 0,
                            std::string(strings::Load(strings::kMsgGeneralError)) + ": " + e.what());
    } catch (...) {
      target->PostErrorText(strings::Load(strings::kStateS1000), 0,
                            std::string(strings::Load(strings::kMsgGeneralError)) + ": an unknown failure");
    }
  } catch (...) {
    // No room even for the text: the pending pair the core posted stays.
  }
}

CHandleRegistry& Registry() { return *TheApp().GetRegistry(); }

}  // namespace

SQLRETURN CatchToReturnCode(FunctionRef<SQLRETURN()> core) noexcept {
  try {
    return core();
  } catch (const CODBCException& e) {
    return e.GetRetCode();
  } catch (...) {
    return SQL_ERROR;
  }
}

SQLRETURN RunApiCall(const CApiCall& call, void* handle, FunctionRef<SQLRETURN()> check, FunctionRef<SQLRETURN()> core,
                     FunctionRef<CDiagnosticTarget*()> diagnosticTarget) {
  CDriverApp& app = TheApp();
  if (!app.IsReady()) return SQL_ERROR;

  if (app.LockApi() != 0) {
    // No diagnostic: the handle keeps what it held.
    if (call.traceLockFailure) TraceFailure(call, IsTraced(call, handle), SQL_ERROR, call.lockFailureTrace);
    return SQL_ERROR;
  }
  // Built after the lock is taken, so the return above does not release a lock this call never
  // got.
  CApiLockGuard unlock(app);

  const bool traced = IsTraced(call, handle);
  if (traced && (call.timing == TraceTiming::AtEntry || call.timing == TraceTiming::AtEntryWithoutHandle)) {
    APINameTrace(call.functionId);
    if (call.timing == TraceTiming::AtEntry) {
      if (call.scope == TraceScope::Statement) HSTMTTrace(handle);
      if (call.scope == TraceScope::Connection) HDBCTrace(handle);
    }
    if (call.entryTrace) call.entryTrace();
  }

  if (SQLRETURN rc = check(); rc != SQL_SUCCESS) {
    TraceFailure(call, traced, rc, {});
    return rc;
  }

  SQLRETURN rc = SQL_ERROR;
  // Kept apart from rc because a core may return an error code normally; an exception is what
  // skips the exit trace and the notices.
  bool normalEnd = false;
  try {
    rc = core();
    normalEnd = true;
  } catch (const CODBCException& e) {
    rc = e.GetRetCode();
  } catch (...) {
    PostUnexpectedFailure(diagnosticTarget());
  }
  if (!normalEnd) {
    TraceFailure(call, traced, rc, call.failureTrace);
    return rc;
  }

  if (call.timing == TraceTiming::AfterConnect) {
    if (call.notices) call.notices();
    // The earlier answer is not reused: the question is put again after the core and the notices,
    // with the connection handle whatever the scope is.
    if (IsTraceOn(call.functionId, handle, kTraceHandleConnection)) {
      if (call.entryTrace) call.entryTrace();
      if (call.exitTrace) call.exitTrace();
      FunctionReturn(rc);
    }
    return rc;
  }
  if (traced) {
    if (call.exitTrace) call.exitTrace();
    FunctionReturn(rc);
  }
  if (call.notices) call.notices();
  return rc;
}

namespace {

// The frame with a registry lookup as the handle check, the object found going to the core.
template <class Object>
SQLRETURN RunOnObject(const CApiCall& call, void* handle, Object* (CHandleRegistry::*find)(const void*) const,
                      FunctionRef<SQLRETURN(Object&)> core) {
  // Set by the check and read by the core. The diagnostic callback looks the handle up again,
  // since this pointer would dangle once the core freed the object.
  Object* object = nullptr;
  return RunApiCall(
      call, handle,
      [&] {
        object = (Registry().*find)(handle);
        return object ? SQL_SUCCESS : SQL_INVALID_HANDLE;
      },
      [&] { return core(*object); }, [&]() -> CDiagnosticTarget* { return (Registry().*find)(handle); });
}

}  // namespace

SQLRETURN RunOnEnvironment(const CApiCall& call, SQLHENV henv, FunctionRef<SQLRETURN(CEnvironment&)> core) {
  return RunOnObject(call, henv, &CHandleRegistry::FindEnvironment, core);
}

SQLRETURN RunOnConnection(const CApiCall& call, SQLHDBC hdbc, FunctionRef<SQLRETURN(CConnection&)> core) {
  return RunOnObject(call, hdbc, &CHandleRegistry::FindConnection, core);
}

SQLRETURN RunOnStatement(const CApiCall& call, SQLHSTMT hstmt, FunctionRef<SQLRETURN(CStatement&)> core) {
  return RunOnObject(call, hstmt, &CHandleRegistry::FindStatement, core);
}
