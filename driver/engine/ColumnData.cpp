// A column of the current row in the application's C type: SQLGetData and the bound columns of
// SQLFetch, by the statement's kind and, for a query, by its access path.
#include "driver/base/StatementKind.h"
#include "driver/engine/HostEngine.h"

SQLRETURN CHostEngine::GetData(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                               SQLLEN cbValueMax, SQLLEN* pcbValue) {
  const std::int16_t kind = statement.Kind();
  if (kind == kKindQuery || kind == kKindExtensionCall)
    return GetColumnData(statement, icol, fCType, rgbValue, cbValueMax, pcbValue);
  if (kind >= kKindTablesQualifiers && kind <= kKindGetTypeInfo) ThrowHostLibraryUnavailable(statement);
  // Statements without a result have no values: nothing is written.
  return SQL_SUCCESS;
}

SQLRETURN CHostEngine::GetColumnData(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType,
                                     SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) {
  const CStatementData* data = statement.Data();
  AccessPath path = AccessPath::Automatic;
  std::int32_t bufferLength = 0;
  if (data == nullptr || !data->GetAccessPath(path, bufferLength)) return SQL_SUCCESS;
  switch (path) {
    case AccessPath::Drda: return GetDataDrda(statement, icol, fCType, rgbValue, cbValueMax, pcbValue);
    case AccessPath::Transfer: return GetDataTransfer(statement, icol, fCType, rgbValue, cbValueMax, pcbValue);
    default: return SQL_SUCCESS;
  }
}
