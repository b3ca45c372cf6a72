// Shared pieces of the exported functions.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "driver/api/ApiFrame.h"
#include "driver/api/Connection.h"
#include "driver/api/Environment.h"
#include "driver/api/Statement.h"

// The exported functions are the library's only visible symbols (with the version script).
#define DVODBC_EXPORT extern "C" __attribute__((visibility("default")))

// A handle as its object, once the frame has checked it.
inline CEnvironment& Env(SQLHENV h) { return *static_cast<CEnvironment*>(h); }
inline CConnection& Dbc(SQLHDBC h) { return *static_cast<CConnection*>(h); }
inline CStatement& Stmt(SQLHSTMT h) { return *static_cast<CStatement*>(h); }

// A call on a statement (traced by IsTraceOn on it, checked as a statement) or on a connection.
SQLRETURN RunOnStatement(int functionId, SQLHSTMT hstmt, CApiCall call);
SQLRETURN RunOnConnection(int functionId, SQLHDBC hdbc, TraceScope scope, CApiCall call);

// The core of an export whose work is not part of this driver yet.
struct NotCapable {
  void* handle;
  bool onStatement;
  SQLRETURN operator()() const {
    if (onStatement) ThrowNotCapable(Stmt(handle));
    ThrowNotCapable(Dbc(handle));
  }
};
inline NotCapable NotCapableOnStatement(SQLHSTMT h) { return {h, true}; }
inline NotCapable NotCapableOnConnection(SQLHDBC h) { return {h, false}; }

// The SQLFreeStmt export's work, also run by SQLCancel (never through the exported symbol,
// which the driver manager defines too).
SQLRETURN FreeStmtCall(SQLHSTMT hstmt, SQLUSMALLINT fOption);
