// The columns of a DRDA result: a column located in the current row, its value in the
// application's C type (in pieces for SQLGetData), and what SQLDescribeCol and SQLColAttributes
// answer for it.
#include <span>

#include "driver/base/StringTable.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/ResultAnswers.h"

namespace {

// The connection's translation, its table read from the library on first use.
const hostvalues::TextTranslator& TranslatorOf(CHostLibraries& libraries, CConnectionData& connection) {
  if (!connection.drdaToAnsi) {
    char bytes[256];
    char ansi[256];
    for (int i = 0; i < 256; ++i) bytes[i] = ansi[i] = static_cast<char>(i);
    libraries.DrdaEbcdicToAnsi(connection.drdaLinkHandle, ansi, bytes, 256);
    for (int i = 0; i < 256; ++i) connection.drdaTextTable[i] = static_cast<std::uint8_t>(ansi[i]);
    connection.drdaToAnsi = hostvalues::TableTranslator(connection.drdaTextTable);
  }
  return connection.drdaToAnsi;
}

}  // namespace

hostvalues::ValueStatus CHostEngine::LocateDrdaColumn(const CStatementData& data, SQLUSMALLINT icol,
                                                      const ColumnDescription*& description,
                                                      hostvalues::LocatedValue& value) const {
  description = data.columnDescriptions.Find(icol);
  if (description == nullptr || data.drdaRow == nullptr || data.drdaColumnEnds == nullptr)
    return hostvalues::ValueStatus::kInvalidHostData;
  // The library hands one end per column after the row's start ([0] = 0); the row ends where
  // its last column does, and every other end is checked against that.
  const std::size_t count = data.columnDescriptions.Count();
  const std::span<const std::uint16_t> ends(data.drdaColumnEnds, count + 1);
  const std::span<const std::uint8_t> row(data.drdaRow, ends[count]);
  return hostvalues::LocateDrdaColumn(row, ends, icol, *description, value);
}

SQLRETURN CHostEngine::GetDataDrda(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType,
                                   SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) {
  CStatementData* data = statement.Data();
  if (data == nullptr || data->drdaRow == nullptr)
    statement.Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  const ColumnDescription* description = nullptr;
  hostvalues::LocatedValue value;
  if (auto status = LocateDrdaColumn(*data, icol, description, value); status != hostvalues::ValueStatus::kOk)
    return AnswerValueStatus(statement, status);

  hostvalues::CTarget target{fCType, rgbValue, cbValueMax, pcbValue, 0};
  // A further read of the column goes on where the last one ended, unless it asks for another
  // C type.
  CStatementData::ColumnReadPosition* position =
      icol <= data->readPositions.size() ? &data->readPositions[icol - 1u] : nullptr;
  if (position != nullptr) {
    if (position->cType != fCType) *position = {0, fCType};
    target.offset = position->offset;
  }
  CConnectionData* connection = statement.Connection().Data();
  if (connection == nullptr) ThrowHostLibraryUnavailable(statement);
  const hostvalues::ConversionResult result = hostvalues::ConvertDrdaColumn(
      *description, value, TranslatorOf(libraries_, *connection), target);
  if (position != nullptr && hostvalues::Delivered(result.status)) position->offset += result.delivered;
  return AnswerValueStatus(statement, result.status);
}

SQLRETURN CHostEngine::DescribeColDrda(CStatementView& statement, SQLUSMALLINT icol, SQLCHAR* szColName,
                                       SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                       SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  const CStatementData* data = statement.Data();
  const ColumnDescription* description = data ? data->columnDescriptions.Find(icol) : nullptr;
  if (description == nullptr) return SQL_SUCCESS;
  // Every output is written, also when the name is cut.
  const hostvalues::ColumnShape shape = hostvalues::DescribeDrdaColumn(*description);
  WriteColumnShape(shape, pfSqlType, pcbColDef, pibScale, pfNullable);
  return CopyOutName(statement, hostvalues::DrdaColumnName(*description), szColName, cbColNameMax, pcbColName);
}

SQLRETURN CHostEngine::ColAttributesDrda(CStatementView& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                         SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
                                         SQLLEN* pfDesc) {
  const CStatementData* data = statement.Data();
  const ColumnDescription* description = data ? data->columnDescriptions.Find(icol) : nullptr;
  if (description == nullptr) return SQL_SUCCESS;
  switch (fDescType) {
    case SQL_COLUMN_NAME:
      return CopyOutName(statement, hostvalues::DrdaColumnName(*description), rgbDesc, cbDescMax, pcbDesc);
    case SQL_COLUMN_LABEL:
      return CopyOutName(statement, hostvalues::DrdaColumnLabel(*description), rgbDesc, cbDescMax, pcbDesc);
    default: break;
  }
  const std::optional<SQLLEN> answer = hostvalues::DrdaColumnAttribute(*description, fDescType);
  WriteNumericAttribute(answer, fDescType, pcbDesc, pfDesc);
  return SQL_SUCCESS;
}
