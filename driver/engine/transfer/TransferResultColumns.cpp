// The result of a query on the transfer path: what SQLDescribeCol and SQLColAttributes answer
// for its columns, its record fetch and the columns of its current record.
//
// The transfer path opens no request for a query yet, so a statement has no transfer columns
// and no current record: the describe answers write nothing, and a fetch or a read of a column
// is out of sequence.
#include "driver/base/StringTable.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/ResultAnswers.h"

bool CHostEngine::FindTransferColumn(const CStatementData&, SQLUSMALLINT, hostvalues::TransferColumnShape&,
                                     std::string_view&) const {
  return false;
}

void CHostEngine::FetchTransferRecord(CStatementView& statement) {
  statement.Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
}

SQLRETURN CHostEngine::GetDataTransfer(CStatementView& statement, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN,
                                       SQLLEN*) {
  statement.Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
}

SQLRETURN CHostEngine::DescribeColTransfer(CStatementView& statement, SQLUSMALLINT icol, SQLCHAR* szColName,
                                           SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                           SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  const CStatementData* data = statement.Data();
  hostvalues::TransferColumnShape column;
  std::string_view name;
  if (data == nullptr || !FindTransferColumn(*data, icol, column, name)) return SQL_SUCCESS;
  const hostvalues::ColumnShape shape = hostvalues::DescribeTransferColumn(column);
  WriteColumnShape(shape, pfSqlType, pcbColDef, pibScale, pfNullable);
  return CopyOutName(statement, name, szColName, cbColNameMax, pcbColName);
}

SQLRETURN CHostEngine::ColAttributesTransfer(CStatementView& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                             SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
                                             SQLLEN* pfDesc) {
  const CStatementData* data = statement.Data();
  hostvalues::TransferColumnShape column;
  std::string_view name;
  if (data == nullptr || !FindTransferColumn(*data, icol, column, name)) return SQL_SUCCESS;
  if (fDescType == SQL_COLUMN_NAME || fDescType == SQL_COLUMN_LABEL)
    return CopyOutName(statement, name, rgbDesc, cbDescMax, pcbDesc);
  const std::optional<SQLLEN> answer = hostvalues::TransferColumnAttribute(column, fDescType);
  WriteNumericAttribute(answer, fDescType, pcbDesc, pfDesc);
  return SQL_SUCCESS;
}
