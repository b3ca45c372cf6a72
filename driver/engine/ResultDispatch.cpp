// Describing a result and stepping through it: SQLDescribeCol, SQLColAttributes and SQLFetch by
// the statement's kind and, for a query, by its access path.
#include <optional>

#include "driver/base/ODBCException.h"
#include "driver/base/StatementKind.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/ResultAnswers.h"
#include "driver/engine/values/HostTypes.h"

namespace {

bool IsQuery(std::int16_t kind) { return kind == kKindQuery || kind == kKindExtensionCall; }
// A range test: it holds as long as the catalog kinds stay numbered without a break from the first
// to the last named here.
bool IsCatalogResult(std::int16_t kind) { return kind >= kKindTablesQualifiers && kind <= kKindGetTypeInfo; }

// The effective path of a query; nullopt without engine data or for a path the statement
// cannot have.
std::optional<AccessPath> PathOf(const CStatementView& statement) {
  const CStatementData* data = statement.Data();
  AccessPath path = AccessPath::Automatic;
  std::int32_t bufferLength = 0;
  if (data == nullptr || !data->GetAccessPath(path, bufferLength)) return std::nullopt;
  return path;
}

}  // namespace

// Catalog results leave by an exception, and statements that are not queries succeed with their
// outputs untouched. The same happens to a query whose path is unknown, because the missing path
// is replaced by Automatic, which has no case of its own.
SQLRETURN CHostEngine::DescribeCol(CStatementView& statement, SQLUSMALLINT icol, SQLCHAR* szColName,
                                   SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                   SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  const std::int16_t kind = statement.Kind();
  if (IsCatalogResult(kind)) ThrowHostLibraryUnavailable(statement);
  if (!IsQuery(kind)) return SQL_SUCCESS;
  switch (PathOf(statement).value_or(AccessPath::Automatic)) {
    case AccessPath::Drda:
      return DescribeColDrda(statement, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale,
                             pfNullable);
    case AccessPath::Transfer:
      return DescribeColTransfer(statement, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef,
                                 pibScale, pfNullable);
    default: return SQL_SUCCESS;
  }
}

// Attributes that do not depend on the access path are answered first; the rest go to the function
// of the path. The column number is not checked for the attributes answered here without a
// describe.
SQLRETURN CHostEngine::ColAttributes(CStatementView& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                     SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) {
  const std::int16_t kind = statement.Kind();
  if (IsCatalogResult(kind)) ThrowHostLibraryUnavailable(statement);
  if (!IsQuery(kind)) return SQL_SUCCESS;
  // The SQL type that SQLDescribeCol gives the column, if any.
  auto describedType = [&]() -> std::optional<SQLSMALLINT> {
    // DescribeCol can succeed without writing a type, so the 0 set here survives as the sign that
    // there is none. The null outputs ask for the type alone.
    SQLSMALLINT type = 0;
    DescribeCol(statement, icol, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr);
    return type != 0 ? std::optional<SQLSMALLINT>(type) : std::nullopt;
  };
  switch (fDescType) {
    case SQL_COLUMN_COUNT:
      if (pfDesc) *pfDesc = statement.ResultColumnCount();
      return SQL_SUCCESS;
    case SQL_COLUMN_UNSIGNED:
    case SQL_COLUMN_MONEY:
    case SQL_COLUMN_UPDATABLE:
    case SQL_COLUMN_AUTO_INCREMENT:
    case SQL_COLUMN_SEARCHABLE: {
      // Only the unsigned attribute depends on the column's type, so the other four are answered
      // without the describe call.
      const std::optional<SQLLEN> answer = hostvalues::QueryColumnAttribute(
          fDescType == SQL_COLUMN_UNSIGNED ? describedType() : std::nullopt, fDescType);
      if (pfDesc && answer) *pfDesc = *answer;
      return SQL_SUCCESS;
    }
    case SQL_COLUMN_TYPE_NAME:
      return CopyOutName(statement, hostvalues::GetSqlTypeName(describedType().value_or(0)), rgbDesc, cbDescMax,
                         pcbDesc);
    case SQL_COLUMN_TABLE_NAME:
    case SQL_COLUMN_OWNER_NAME: return CopyOutName(statement, "", rgbDesc, cbDescMax, pcbDesc);
    case SQL_COLUMN_QUALIFIER_NAME:
      return CopyOutName(statement, statement.Connection().Database(), rgbDesc, cbDescMax, pcbDesc);
    default: break;
  }
  switch (PathOf(statement).value_or(AccessPath::Automatic)) {
    case AccessPath::Drda: return ColAttributesDrda(statement, icol, fDescType, rgbDesc, cbDescMax, pcbDesc, pfDesc);
    case AccessPath::Transfer:
      return ColAttributesTransfer(statement, icol, fDescType, rgbDesc, cbDescMax, pcbDesc, pfDesc);
    default: return SQL_SUCCESS;
  }
}

// The order of the checks matters: a pending end of rows is answered first, then the row limit,
// then the kind of the statement, and the host is asked last. The row counters move just before
// the host is asked.
SQLRETURN CHostEngine::Fetch(CStatementView& statement) {
  CStatementData* data = statement.Data();
  // The end of a result: nothing is current and nothing is posted.
  auto noData = [&] {
    if (data != nullptr) data->drdaRow = nullptr;
    statement.ClearError();
    return SQL_NO_DATA_FOUND;
  };
  if (data != nullptr && data->noMoreRows != 0) {
    // The flag is used up by this one answer, so a further call goes on to the checks below.
    data->noMoreRows = 0;
    return noData();
  }
  RefreshSession(statement);
  const std::int16_t kind = statement.Kind();
  const std::int32_t fetched = statement.FetchedRows();
  if (kind != kKindGetTypeInfo) {
    // SQL_MAX_ROWS ends the result without asking the host.
    const SQLULEN maxRows = statement.MaxRows();
    // -1 marks a result that has already ended and is tested before the cast, which would make it
    // a huge number. With a limit of 3, the counts 0, 1 and 2 let a fetch through, while 3 stores
    // -1 and ends the result. A limit of 0 means no limit.
    if (fetched == -1 || (maxRows != 0 && static_cast<std::uint32_t>(fetched) >= maxRows)) {
      statement.SetFetchedRows(-1);
      return noData();
    }
  }
  if (IsCatalogResult(kind)) ThrowHostLibraryUnavailable(statement);
  if (!IsQuery(kind)) return noData();
  // Both numbers are raised before the row is read, so the path functions already see the new
  // row's number, and a fetch that throws does not take the raise back here.
  statement.SetFetchedRows(fetched + 1);
  statement.SetCurrentRow(fetched + 1);
  try {
    switch (PathOf(statement).value_or(AccessPath::Automatic)) {
      case AccessPath::Drda: FetchDrda(statement); break;
      case AccessPath::Transfer: FetchTransferRecord(statement); break;
      default: return noData();
    }
  } catch (const CODBCException& e) {
    // The end of the rows and a row with a warning are answers, not failures.
    if (e.GetRetCode() == SQL_NO_DATA_FOUND) return SQL_NO_DATA_FOUND;
    // Both codes return without going through noData, so the diagnostics that came with the
    // exception are not cleared here and a warning stays readable.
    if (e.GetRetCode() == SQL_SUCCESS_WITH_INFO) return SQL_SUCCESS_WITH_INFO;
    throw;
  }
  return SQL_SUCCESS;
}

SQLSMALLINT CHostEngine::TransferTypeToSqlType(int recordForm, std::string_view typeName, int length) {
  // Record form 4 selects one of the two type mappings, and every other form selects the second.
  return hostvalues::TransferTypeToSqlType(recordForm == 4, typeName, length);
}
