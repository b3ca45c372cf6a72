#include "driver/api/ApiFrame.h"

#include <new>

#include "common/TraceLibrary.h"
#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/ODBCException.h"
#include "driver/api/Statement.h"
#include "driver/api/StringTable.h"

namespace {

bool IsTraced(const CApiCall& call) {
  switch (call.scope) {
    case TraceScope::None: return false;
    case TraceScope::Statement: return IsTraceOn(call.functionId, call.traceHandle, kTraceHandleStatement) != 0;
    case TraceScope::Connection: return IsTraceOn(call.functionId, call.traceHandle, kTraceHandleConnection) != 0;
    case TraceScope::Global: return IsGlobalTraceOn(call.functionId) != 0;
  }
  return false;
}

void TraceFailure(const CApiCall& call, bool traced, SQLRETURN code, const FunctionRef<void()>& trace) {
  if (call.onFailure) {
    call.onFailure(traced, code);
    return;
  }
  if (!traced) return;
  if (trace) trace();
  FunctionReturn(code);
}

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

SQLRETURN RunApiCall(const CApiCall& call) {
  CDriverApp& app = TheApp();
  if (!app.IsReady()) return SQL_ERROR;

  if (app.LockApi() != 0) {
    // No diagnostic: the handle keeps what it held.
    if (call.traceLockFailure) TraceFailure(call, IsTraced(call), SQL_ERROR, call.lockFailureTrace);
    return SQL_ERROR;
  }
  CApiLockGuard unlock(app);

  bool traced = IsTraced(call);
  if (traced && call.traceAtEntry) {
    APINameTrace(call.functionId);
    if (call.traceHandleAtEntry) {
      if (call.scope == TraceScope::Statement) HSTMTTrace(call.traceHandle);
      if (call.scope == TraceScope::Connection) HDBCTrace(call.traceHandle);
    }
    if (call.entryTrace) call.entryTrace();
  }

  if (SQLRETURN rc = call.check ? call.check() : CheckHandle(call.checkKind, call.checkHandle); rc != SQL_SUCCESS) {
    TraceFailure(call, traced, rc, {});
    return rc;
  }

  bool threw = true;
  SQLRETURN rc = CatchToReturnCode([&] {
    SQLRETURN r = call.core();
    threw = false;
    return r;
  });
  if (threw) {
    TraceFailure(call, traced, rc, call.failureTrace);
    return rc;
  }
  if (call.onSuccess) {
    call.onSuccess(traced);
  } else {
    if (traced) {
      if (call.exitTrace) call.exitTrace();
      FunctionReturn(rc);
    }
    if (call.notices) call.notices();
  }
  return rc;
}

SQLRETURN CheckHandle(HandleCheck kind, const void* handle) {
  const CHandleRegistry& registry = *TheApp().GetRegistry();
  bool valid = true;
  switch (kind) {
    case HandleCheck::None: break;
    case HandleCheck::Environment: valid = registry.IsValidEnvironment(handle); break;
    case HandleCheck::Connection: valid = registry.IsValidConnection(handle); break;
    case HandleCheck::Statement: valid = registry.IsValidStatement(handle); break;
  }
  return valid ? SQL_SUCCESS : SQL_INVALID_HANDLE;
}

void ThrowNotCapable(CConnection& connection) {
  connection.PostError(strings::kStateS1C00, 0, strings::kMsgDriverNotCapable);
  throw CODBCException(SQL_ERROR);
}

void ThrowNotCapable(CStatement& statement) {
  statement.PostError(strings::kStateS1C00, 0, strings::kMsgDriverNotCapable);
  throw CODBCException(SQL_ERROR);
}

