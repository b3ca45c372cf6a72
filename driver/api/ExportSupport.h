// Shared pieces of the exported functions.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "driver/api/ApiFrame.h"
#include "driver/api/Connection.h"
#include "driver/api/Environment.h"
#include "driver/api/Statement.h"
#include "driver/base/DiagnosticTarget.h"
#include "driver/base/StringTable.h"
#include "platform/Export.h"

// The core of an export whose work is not part of this driver yet: "Driver not capable".
inline constexpr auto kNotCapable = [](CDiagnosticTarget& handle) -> SQLRETURN {
  handle.Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);
};

// The SQLFreeStmt export's work, also run by SQLCancel (never through the exported symbol,
// which the driver manager defines too).
SQLRETURN FreeStmtCall(SQLHSTMT hstmt, SQLUSMALLINT fOption);
