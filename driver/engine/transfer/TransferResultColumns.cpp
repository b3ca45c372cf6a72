// The result of a query on the transfer path: what SQLDescribeCol and SQLColAttributes answer
// for its columns, its record fetch and the columns of its current record.
#include <algorithm>
#include <span>

#include "common/TransferLibrary.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/engine/ColumnReads.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/ResultAnswers.h"

namespace {

constexpr int kFetchTries = 100;

const hostvalues::CTransferColumn* ColumnOf(const CStatementData& data, SQLUSMALLINT icol) {
  return icol >= 1 && icol <= data.transferColumnCount ? &data.transferColumns[icol - 1u] : nullptr;
}

}  // namespace

bool CHostEngine::FindTransferColumn(const CStatementData& data, SQLUSMALLINT icol,
                                     hostvalues::TransferColumnShape& shape, std::string_view& name) const {
  const hostvalues::CTransferColumn* column = ColumnOf(data, icol);
  if (column == nullptr) return false;
  shape = column->Shape();
  name = column->name;
  return true;
}

void CHostEngine::FetchTransferRecord(CStatementView& statement) {
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  auto end = [&] {
    statement.SetFetchedRows(-1);
    statement.ClearError();
    throw CODBCException(SQL_NO_DATA_FOUND);
  };
  // A query whose empty-result condition was not sent has no rows for the application.
  if (data->transferEmptyResult || data->transferRequest == -1) end();
  data->transferRecord = nullptr;
  data->transferReturnedLength = 0;
  data->transferFetchedRecord = nullptr;
  data->ResetReadPositions();
  std::uint16_t result = 0;
  for (int attempt = 0; attempt < kFetchTries; ++attempt) {
    char* record = nullptr;
    std::uint16_t* lengths = nullptr;
    result = libraries_.KtfFetch(data->transferRequest, xferlib::kFetchRecord, &record, &lengths);
    if (result == xferlib::kNoMoreRecords) end();
    if (result != xferlib::kOk) continue;
    if (record == nullptr || lengths == nullptr || lengths[xferlib::kRecordLength] < data->transferRecordLength)
      AnswerValueStatus(statement, hostvalues::ValueStatus::kInvalidHostData);
    for (std::size_t k = 0; k < data->transferColumnCount; ++k)
      data->transferColumns[k].flags &= static_cast<std::uint8_t>(~hostvalues::CTransferColumn::kConverted);
    data->transferRecord = reinterpret_cast<std::uint8_t*>(record);
    data->transferReturnedLength = lengths[xferlib::kRecordLength];
    data->transferFetchedRecord = data->transferRecord;
    return;
  }
  ThrowTransferError(3, result, statement);
}

CRecordRef CHostEngine::TransferCurrentRecord(const CStatementView& statement) const {
  const CStatementData* data = statement.Data();
  if (data == nullptr || data->transferRecord == nullptr) return {};
  return {data->transferRecord, data->transferReturnedLength};
}

// The fields of a record are prepared in place, once: a cached copy starts unprepared, and the
// fetched record gets back the state it had when another took its place.
void CHostEngine::SetTransferCurrentRecord(CStatementView& statement, CRecordRef record) {
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  const std::size_t count = std::min(data->transferColumnCount, data->transferColumns.size());
  constexpr auto kConverted = hostvalues::CTransferColumn::kConverted;
  if (data->transferRecord != nullptr && data->transferRecord == data->transferFetchedRecord) {
    data->transferFetchedFlags.resize(count);
    for (std::size_t k = 0; k < count; ++k) data->transferFetchedFlags[k] = data->transferColumns[k].flags & kConverted;
  }
  const bool fetched = record.bytes != nullptr && record.bytes == data->transferFetchedRecord;
  for (std::size_t k = 0; k < count; ++k) {
    std::uint8_t& flags = data->transferColumns[k].flags;
    flags &= static_cast<std::uint8_t>(~kConverted);
    if (fetched && k < data->transferFetchedFlags.size()) flags |= data->transferFetchedFlags[k];
  }
  data->transferRecord = record.bytes;
  data->transferReturnedLength = record.bytes ? record.length : 0;
}

SQLRETURN CHostEngine::GetDataTransfer(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType,
                                       SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) {
  CStatementData* data = statement.Data();
  if (data == nullptr || data->transferRecord == nullptr)
    statement.Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  hostvalues::CTransferColumn* column =
      icol >= 1 && icol <= data->transferColumnCount ? &data->transferColumns[icol - 1u] : nullptr;
  if (column == nullptr) return AnswerValueStatus(statement, hostvalues::ValueStatus::kInvalidHostData);
  const hostvalues::TransferFieldLayout layout = column->Layout();
  hostvalues::LocatedField value;
  const std::span<std::uint8_t> record(data->transferRecord, data->transferReturnedLength);
  if (auto status = hostvalues::LocateTransferField(record, data->transferRecordLength, data->transferColumnCount, icol,
                                                    layout, value);
      status != hostvalues::ValueStatus::kOk)
    return AnswerValueStatus(statement, status);
  // The field's numbers are put into the PC's order once per record.
  if ((column->flags & hostvalues::CTransferColumn::kConverted) == 0) {
    if (!value.isNull) hostvalues::PrepareTransferField(layout.typeCode, value.bytes);
    column->flags |= hostvalues::CTransferColumn::kConverted;
  }

  CConnectionData* connection = statement.Connection().Data();
  if (connection == nullptr) ThrowHostLibraryUnavailable(statement);
  const hostvalues::TextTranslator& toAnsi = TableTranslation(
      connection->transferTextTable, connection->transferToAnsi,
      [&](char* ansi, const char* bytes) { libraries_.KtfEbcdicToAnsi(data->transferRequest, ansi, bytes, 256); });
  return ReadColumnPiece(statement, *data, icol, fCType, rgbValue, cbValueMax, pcbValue,
                         [&](const hostvalues::CTarget& target) {
                           return hostvalues::ConvertTransferField(layout, value, toAnsi, target);
                         });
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
