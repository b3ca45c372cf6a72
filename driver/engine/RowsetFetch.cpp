// SQLExtendedFetch moving forward: the next rowset read as its rows come from the result, each
// row's bound columns going to that row's place in the application's arrays (column-wise
// binding: one buffer length and one length element further per row; row-wise: the size of one
// bound row further). The driver manager maps SQLFetch of an ODBC 2 driver to this call. A
// rowset read forward needs no row cache; scrolling does, and the engine keeps none.
#include <algorithm>

#include "driver/base/StringTable.h"
#include "driver/engine/HostEngine.h"

SQLRETURN CHostEngine::ExtendedFetch(CStatementView& statement, SQLUSMALLINT fFetchType, SQLLEN, SQLULEN* pcrow,
                                     SQLUSMALLINT* rgfRowStatus) {
  if (fFetchType != SQL_FETCH_NEXT) statement.Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);
  const SQLULEN rowset = std::max<SQLULEN>(statement.RowsetSize(), 1);
  const SQLULEN bindType = statement.BindType();
  bool warned = false;
  SQLULEN rows = 0;
  for (; rows < rowset; ++rows) {
    const SQLRETURN fetched = Fetch(statement);
    if (fetched == SQL_NO_DATA_FOUND) break;
    warned = warned || fetched == SQL_SUCCESS_WITH_INFO;
    for (std::size_t i = 0; i < statement.ColumnBindingSlots(); ++i) {
      const CColumnBinding* binding = statement.ColumnBinding(static_cast<SQLUSMALLINT>(i + 1));
      if (binding == nullptr) continue;
      char* value = static_cast<char*>(binding->Value());
      SQLLEN* length = binding->LengthIndicator();
      if (bindType == SQL_BIND_BY_COLUMN) {
        if (value) value += rows * static_cast<SQLULEN>(std::max<SQLLEN>(binding->BufferLength(), 0));
        if (length) length += rows;
      } else {
        if (value) value += rows * bindType;
        if (length) length = reinterpret_cast<SQLLEN*>(reinterpret_cast<char*>(length) + rows * bindType);
      }
      const SQLRETURN column = GetData(statement, static_cast<SQLUSMALLINT>(i + 1), binding->CType(), value,
                                       binding->BufferLength(), length);
      warned = warned || column == SQL_SUCCESS_WITH_INFO;
    }
    if (rgfRowStatus) rgfRowStatus[rows] = SQL_ROW_SUCCESS;
  }
  if (rgfRowStatus)
    for (SQLULEN i = rows; i < rowset; ++i) rgfRowStatus[i] = SQL_ROW_NOROW;
  if (pcrow) *pcrow = rows;
  if (rows == 0) return SQL_NO_DATA_FOUND;
  return warned ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}
