// Statement dispatch and transactions: what the engine does with a statement's text before and
// after translation, at SQLPrepare and at each execution, which statements it refuses (every one
// that would change the host), the result column count of each kind, and SQLTransact, which
// sends nothing.
#include "driver/engine/StatementDispatch.h"

#include "driver/base/ODBCException.h"
#include "driver/base/StatementKind.h"
#include "driver/base/StringTable.h"
#include "driver/engine/HostEngine.h"
#include "platform/AsciiText.h"

namespace {

constexpr std::string_view kMSysConf = "MSysConf";
constexpr std::string_view kParseHeader = "String To Parse";
constexpr std::string_view kPrepareTitle = "SQLPrepare";
constexpr std::string_view kExecuteTitle = "SQLExecute/SQLExecuteDirect";

bool IsNameCharacter(char c) {
  return platform::IsAsciiAlpha(c) || platform::IsAsciiDigit(c) || c == '_' || c == '$' || c == '#' || c == '@' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsMSysConf(std::string_view name) { return platform::EqualIgnoringCase(name, kMSysConf); }

// The engine data of a translated statement whose text may go to the host; null when there is
// nothing to do: no translation program, or a text over MSysConf, which answers an empty result
// (and leaves an earlier cursor of the statement open).
CStatementData* DataOfTextToSend(CStatementView& statement) {
  if (!statement.HasTranslationProgram()) return nullptr;
  CStatementData* data = statement.Data();
  if (data == nullptr) return nullptr;
  std::string_view text = statement.TranslatedText();
  if (!text.empty() && NamesMSysConf(text)) {
    data->noMoreRows = 1;
    return nullptr;
  }
  return data;
}

[[noreturn]] void RefuseReadOnly(CStatementView& statement) {
  statement.Fail(strings::kStateS1000, strings::kMsgReadOnlyDriver);
}

// A kind the parser did not set has nothing the host could run: the application learns that its
// text was not executed.
[[noreturn]] void RefuseUnclassified(CStatementView& statement) {
  statement.Fail(strings::kState37000, strings::kMsgSyntaxError);
}

// The access path a statement is sent by: refused kinds are refused, and catalog kinds have
// nothing to send (false). A query's result is no longer known to be empty.
bool QueryPath(CStatementView& statement, CStatementData& data, AccessPath& path) {
  switch (DispatchOfKind(statement.Kind())) {
    case KindDispatch::Query: break;
    case KindDispatch::Refused: RefuseReadOnly(statement);
    case KindDispatch::Unclassified: RefuseUnclassified(statement);
    case KindDispatch::Catalog: return false;
  }
  data.noMoreRows = 0;
  std::int32_t bufferLength;
  return data.GetAccessPath(path, bufferLength);
}

}  // namespace

bool NamesMSysConf(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'') {
      // A string literal; a doubled quote inside it closes and reopens it, which reads the same.
      std::size_t end = text.find('\'', i + 1);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (c == '"') {
      std::size_t end = text.find('"', i + 1);
      if (end == std::string_view::npos) return false;
      if (IsMSysConf(text.substr(i + 1, end - i - 1))) return true;
      i = end + 1;
    } else if (IsNameCharacter(c)) {
      std::size_t end = i;
      while (end < text.size() && IsNameCharacter(text[end])) ++end;
      if (IsMSysConf(text.substr(i, end - i))) return true;
      i = end;
    } else {
      ++i;
    }
  }
  return false;
}

KindDispatch DispatchOfKind(std::int16_t kind) {
  if (kind == kKindQuery) return KindDispatch::Query;
  if ((kind >= kKindInsert && kind <= kKindExtensionCall) || (kind >= kKindAlterTable && kind <= kKindCall))
    return KindDispatch::Refused;
  if (kind >= kKindTablesQualifiers && kind <= kKindGetTypeInfo) return KindDispatch::Catalog;
  return KindDispatch::Unclassified;
}

std::int16_t CatalogColumnCount(std::int16_t kind) {
  switch (kind) {
    case kKindTablesQualifiers:
    case kKindTablesOwners:
    case kKindTablesTables:
    case kKindTablesTypes: return 5;
    case kKindColumns: return 12;
    case kKindStatistics:
    case kKindProcedureColumns: return 13;
    case kKindTablePrivileges: return 7;
    case kKindColumnPrivileges:
    case kKindSpecialColumns:
    case kKindProcedures: return 8;
    case kKindPrimaryKeys: return 6;
    case kKindForeignKeys: return 11;
    case kKindGetTypeInfo: return 15;
    default: return -1;
  }
}

void CHostEngine::OnStatementText(CStatementView& statement) {
  const std::string& text = statement.Text();
  if (text.empty()) return;
  if (NamesMSysConf(text)) return;
  RefreshSession(statement);
  DebugStatement(text, kParseHeader, statement, 0);
}

void CHostEngine::OnDirectText(CStatementView& statement) {
  if (DataOfTextToSend(statement) == nullptr) return;
  FinishPendingWork(statement);
}

void CHostEngine::FinishPendingWork(CStatementView& statement) {
  RefreshSession(statement);
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  // Both are closed when both are open, so that nothing of an earlier statement stays on the host.
  if (data->transferRequest != -1) CloseTransferRequest(statement);
  if (data->drdaSection != 0) CloseCursorDrda(statement, 1);
  data->preparedAtPrepare = 0;
  data->transferDescribedAtPrepare = 0;
}

void CHostEngine::Prepare(CStatementView& statement) {
  CStatementData* data = DataOfTextToSend(statement);
  if (data == nullptr) return;
  FinishPendingWork(statement);
  AccessPath path;
  if (!QueryPath(statement, *data, path)) return;
  switch (path) {
    case AccessPath::Drda:
      DebugQuery(statement.TranslatedText(), kPrepareTitle, statement);
      PrepareSelectDrda(statement);
      break;
    case AccessPath::Transfer:
      // Only a statement without markers is sent now: the values of its markers are those of
      // each execution, which have not been given yet.
      if (statement.ParameterMarkerCount() == 0) {
        DebugQuery(statement.TranslatedText(), kPrepareTitle, statement);
        DescribeTransferQuery(statement, 0);
        data->transferDescribedAtPrepare = 1;
      }
      break;
    default: break;
  }
}

void CHostEngine::Execute(CStatementView& statement) {
  CStatementData* data = DataOfTextToSend(statement);
  if (data == nullptr) return;
  RefreshSession(statement);
  AccessPath path;
  if (!QueryPath(statement, *data, path)) return;
  switch (path) {
    case AccessPath::Drda:
      if (data->preparedAtPrepare == 0) DebugQuery(statement.TranslatedText(), kExecuteTitle, statement);
      OpenCursorDrda(statement);
      break;
    case AccessPath::Transfer:
      if (data->transferDescribedAtPrepare == 0) {
        DebugQuery(statement.TranslatedText(), kExecuteTitle, statement);
        DescribeTransferQuery(statement, 1);
      } else {
        // The request that Prepare opened serves this execution.
        data->transferDescribedAtPrepare = 0;
      }
      break;
    default: break;
  }
}

void CHostEngine::NumResultCols(CStatementView& statement, SQLSMALLINT* count) {
  const std::int16_t kind = statement.Kind();
  std::int16_t columns = 0;
  if (kind == kKindQuery || kind == kKindExtensionCall) {
    columns = statement.ResultColumnCount();
  } else if (std::int16_t catalog = CatalogColumnCount(kind); catalog >= 0) {
    columns = catalog;
    statement.SetResultColumnCount(catalog);
  }
  if (count != nullptr) *count = columns;
}

// The driver is read-only: there is nothing to commit or roll back, and nothing is sent.
void CHostEngine::Transact(CConnectionView&, SQLUSMALLINT) {}
