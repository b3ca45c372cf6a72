// The statement side of reading a result. Column numbers are checked against the result column
// count read as an unsigned 16-bit number: before a result is described it is -1, so every
// column number passes and the engine answers.
#include "common/TraceLibrary.h"
#include "driver/api/Statement.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"

namespace {

// Descriptor types of SQLColAttributes that the driver answers.
constexpr SQLUSMALLINT kLastDescriptorType = SQL_COLUMN_LABEL;

bool IsFetchType(SQLUSMALLINT type) {
  return (type >= SQL_FETCH_NEXT && type <= SQL_FETCH_RELATIVE) || type == SQL_FETCH_BOOKMARK;
}

}  // namespace

void CStatement::NumResultCols(SQLSMALLINT* pccol) {
  PostPending();
  engine_->NumResultCols(*this, pccol);
  ClearError();
}

SQLRETURN CStatement::DescribeCol(SQLUSMALLINT icol, SQLCHAR* szColName, SQLSMALLINT cbColNameMax,
                                  SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
                                  SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  PostPending();
  if (icol > static_cast<std::uint16_t>(resultColumnCount_))
    Fail(strings::kStateS1002, strings::kMsgInvalidColumnNumber);
  const SQLRETURN rc =
      engine_->DescribeCol(*this, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale, pfNullable);
  if (rc == SQL_SUCCESS) ClearError();
  return rc;
}

SQLRETURN CStatement::ColAttributes(SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc,
                                    SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) {
  PostPending();
  if (icol > static_cast<std::uint16_t>(resultColumnCount_))
    Fail(strings::kStateS1002, strings::kMsgInvalidColumnNumber);
  // Types from 1000 up (the ODBC 3 descriptor fields the driver manager passes through) are
  // refused like the others the driver does not answer, rather than answered with nothing.
  if (fDescType > kLastDescriptorType) Fail(strings::kStateS1091, strings::kMsgDescriptorTypeOutOfRange);
  const SQLRETURN rc = engine_->ColAttributes(*this, icol, fDescType, rgbDesc, cbDescMax, pcbDesc, pfDesc);
  if (rc == SQL_SUCCESS) ClearError();
  return rc;
}

// No pending pair and no clearing: a call that succeeds leaves what an earlier call posted.
SQLRETURN CStatement::Fetch() {
  SQLRETURN rc = SQL_SUCCESS;
  try {
    rc = engine_->Fetch(*this);
  } catch (const CODBCException& e) {
    if (e.GetRetCode() != SQL_NO_DATA_FOUND) throw;
    rc = SQL_NO_DATA_FOUND;
  }
  if (rc == SQL_NO_DATA_FOUND) {
    // The host cursor is closed by SQLFreeStmt(SQL_CLOSE) or the next execution.
    cursorOpen_ = 0;
    state_ = kPrepared;
    return SQL_NO_DATA_FOUND;
  }
  // A warning of the engine's fetch is passed on with its diagnostic, as a column's is.
  bool warned = rc == SQL_SUCCESS_WITH_INFO;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const CColumnBinding* binding = columns_[i].get();
    if (binding == nullptr) continue;
    const SQLRETURN column = GetData(static_cast<SQLUSMALLINT>(i + 1), binding->CType(), binding->Value(),
                                     binding->BufferLength(), binding->LengthIndicator());
    warned = warned || column == SQL_SUCCESS_WITH_INFO;
  }
  return warned ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// No pending pair and no clearing, as for SQLFetch.
SQLRETURN CStatement::GetData(SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                              SQLLEN* pcbValue) {
  const bool traced = IsTraceOn(SQL_API_SQLGETDATA, connection_, kTraceHandleConnection) != 0;
  SQLLEN sqlType = 0;
  if (traced) {
    // The column's SQL type for the trace, read straight from the engine: the statement's
    // diagnostic (a truncation of an earlier bound column) stays as it is.
    if (icol > static_cast<std::uint16_t>(resultColumnCount_))
      Fail(strings::kStateS1002, strings::kMsgInvalidColumnNumber);
    engine_->ColAttributes(*this, icol, SQL_COLUMN_TYPE, nullptr, 0, nullptr, &sqlType);
    GetDataInTrace(icol, fCType, cbValueMax);
  }
  if (icol == 0 || icol > static_cast<std::uint16_t>(resultColumnCount_))
    Fail(strings::kStateS1002, strings::kMsgInvalidColumnNumber);
  if (currentRow_ == 0) Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  const SQLRETURN rc = engine_->GetData(*this, icol, fCType, rgbValue, cbValueMax, pcbValue);
  if (traced) GetDataOutTrace(static_cast<SQLSMALLINT>(sqlType), fCType, rgbValue, pcbValue);
  return rc;
}

SQLRETURN CStatement::ExtendedFetch(SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
                                    SQLUSMALLINT* rgfRowStatus) {
  PostPending();
  if (state_ != kExecuted) Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  if (!IsFetchType(fFetchType)) Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  if (fFetchType != SQL_FETCH_NEXT && cursorType_ == SQL_CURSOR_FORWARD_ONLY)
    Fail(strings::kStateS1106, strings::kMsgFetchTypeOutOfRange);
  if (fFetchType == SQL_FETCH_ABSOLUTE && irow < 0) Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);
  if (rowsetSize_ == 0) rowsetSize_ = 1;
  SQLRETURN rc = SQL_SUCCESS;
  try {
    rc = engine_->ExtendedFetch(*this, fFetchType, irow, pcrow, rgfRowStatus);
  } catch (const CODBCException& e) {
    if (e.GetRetCode() != SQL_NO_DATA_FOUND) throw;
    rc = SQL_NO_DATA_FOUND;
  }
  // At the end of the result the statement may be executed again, as after SQLFetch's end; it
  // stays executed, so that a further call answers the end again. A warning keeps its diagnostic.
  if (rc == SQL_NO_DATA_FOUND) cursorOpen_ = 0;
  if (rc != SQL_SUCCESS_WITH_INFO) ClearError();
  return rc;
}

SQLRETURN CStatement::SetPos(SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) {
  PostPending();
  if (state_ != kExecuted) Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  if (fOption > SQL_ADD || fLock > SQL_LOCK_UNLOCK) Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  const SQLRETURN rc = engine_->SetPos(*this, static_cast<SQLUSMALLINT>(irow), fOption, fLock);
  ClearError();
  return rc;
}
