// The transfer statement path: the session options and a query sent as requests of the transfer
// library, the result described from the field descriptions that come back (or the query handed
// to the DRDA path when the transfer service will not run it), the request finished, and every
// transfer failure as the statement's diagnostic.
#include <span>
#include <string>
#include <string_view>

#include "common/Names.h"
#include "common/TransferLibrary.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StatementKind.h"
#include "driver/base/StringTable.h"
#include "driver/engine/DataSourceKeys.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/ResultAnswers.h"
#include "driver/engine/WaitCursor.h"

namespace {

constexpr std::string_view kExecuteTitle = "SQLExecute/SQLExecuteDirect";
// Conditions that make a query's result empty; the host is sent the query without them so that
// it describes the columns.
constexpr std::string_view kEmptyResultConditions[] = {"WHERE 0 = 1", "WHERE 1 = 0", "WHERE 1 = 2"};
constexpr std::size_t kConditionLength = 11;
constexpr std::size_t kCommitLevelChars = 10;

// The text of a query: the translation without its leading blanks, and without an empty-result
// condition at its end (emptyResult tells whether one was cut; the blank before it stays).
std::string QueryText(std::string_view translated, bool& emptyResult) {
  const std::size_t first = translated.find_first_not_of(' ');
  std::string_view text = first == std::string_view::npos ? std::string_view() : translated.substr(first);
  emptyResult = false;
  if (text.size() > kConditionLength) {
    const std::string_view tail = text.substr(text.size() - kConditionLength);
    for (std::string_view condition : kEmptyResultConditions) {
      if (tail == condition) {
        text.remove_suffix(kConditionLength);
        emptyResult = true;
        break;
      }
    }
  }
  return std::string(text);
}

// What the sign-on failures of the options request mean to the user.
std::string_view SignOnFailureText(std::uint16_t result) {
  switch (result) {
    case xferlib::kLuAliasNotFound: return "APPC cannot find LuAlias";
    case xferlib::kInvalidServer: return "Invalid server name";
    case xferlib::kInvalidUser: return "User ID or Password Invalid";
    default: return {};
  }
}

bool NamesFallbackId(std::string_view message) {
  for (std::string_view id : xferlib::kFallbackMessageIds)
    if (message.find(id) != std::string_view::npos) return true;
  return false;
}

}  // namespace

void CHostEngine::BuildSessionOptions(const CConnectionView& connection) {
  const std::string commitLevel =
      ReadDataSourceString(connection.DataSourceName(), names::kKeyCommitLevel, kCommitLevelChars);
  sessionOptions_ = {
      1, '1', 1, static_cast<std::uint8_t>(LeadingInteger(commitLevel) & 0xFF), 1, '1', 1, '4', 1, '1', 1, '0', 1, '0'};
}

void CHostEngine::BuildHostFormatOptions(const std::uint8_t* block, std::string& text) {
  static constexpr std::string_view kTimeFormats[] = {" TIMFMT(USA) ", " TIMFMT(ISO) ", " TIMFMT(EUR) ",
                                                      " TIMFMT(JIS) ", " TIMFMT(HMS) "};
  static constexpr std::string_view kTimeSeparators[] = {" TIMSEP('.') ", " TIMSEP(',') ", " TIMSEP(' ') ",
                                                         " TIMSEP(':') "};
  static constexpr std::string_view kDateFormats[] = {" DATFMT(USA) ", " DATFMT(ISO) ", " DATFMT(EUR) ",
                                                      " DATFMT(JIS) ", " DATFMT(MDY) ", " DATFMT(DMY) ",
                                                      " DATFMT(YMD) ", " DATFMT(JUL) "};
  static constexpr std::string_view kDateSeparators[] = {" DATSEP('.') ", " DATSEP(',') ", " DATSEP(' ') ",
                                                         " DATSEP('/') ", " DATSEP('-') "};
  text.clear();
  auto add = [&](std::uint8_t code, std::span<const std::string_view> choices) {
    if (code >= '0' && static_cast<std::size_t>(code - '0') < choices.size()) text += choices[code - '0'];
  };
  add(block[9], kTimeFormats);
  add(block[11], kTimeSeparators);
  add(block[5], kDateFormats);
  add(block[7], kDateSeparators);
  if (!text.empty()) text.insert(0, " OPTIONS ");
}

void CHostEngine::DescribeTransferQuery(CStatementView& statement, int openFlag) {
  CStatementData* data = statement.Data();
  CConnectionView& connection = statement.Connection();
  if (data == nullptr || connection.Data() == nullptr) ThrowHostLibraryUnavailable(statement);
  CWaitCursorScope wait(WaitCursor());
  // A request still open would be lost to the statement.
  if (data->transferRequest != -1) CloseTransferRequest(statement);
  data->transferRecord = nullptr;
  data->transferReturnedLength = 0;
  data->transferFetchedRecord = nullptr;

  BuildSessionOptions(connection);
  std::string options;
  BuildHostFormatOptions(sessionOptions_.data(), options);
  if (options.empty()) return;
  std::int32_t optionsHandle = -1;
  const std::uint16_t optionsResult = OpenTransferRequest(connection, options.c_str(), optionsHandle);
  FinishTransferRequest(connection, optionsHandle);
  if (const std::string_view signOn = SignOnFailureText(optionsResult); !signOn.empty()) {
    statement.PostErrorText(strings::Load(strings::kStateS1000), optionsResult,
                            std::string(strings::Load(strings::kMsgPrefixTransfer)) + std::string(signOn));
    throw CODBCException(SQL_ERROR);
  }
  // Without its options the host would send dates and times in other forms than those read.
  if (optionsResult != xferlib::kOk) ThrowTransferError(1, optionsResult, statement);

  bool emptyResult = false;
  const std::string text = QueryText(statement.TranslatedText(), emptyResult);
  std::int32_t handle = -1;
  const std::uint16_t result = OpenTransferRequest(connection, text.c_str(), handle);
  if (result != xferlib::kOk) {
    // A failed request holds nothing on the host.
    data->transferRequest = -1;
    char* message = nullptr;
    std::uint16_t* lengths = nullptr;
    bool fallback = false;
    if (result == xferlib::kFailedWithMessage && data->configuredAccessPath == AccessPath::Automatic &&
        libraries_.KtfFetch(handle, xferlib::kFetchMessage, &message, &lengths) == xferlib::kOk && message && lengths) {
      const std::size_t length = std::min(lengths[xferlib::kFirstFieldLength], lengths[xferlib::kRecordLength]);
      fallback = NamesFallbackId(std::string_view(message, length));
    }
    if (!fallback) ThrowTransferError(1, result, statement);
    FallBackToDrda(statement, openFlag);
    return;
  }
  data->transferRequest = handle;
  data->transferEmptyResult = emptyResult;
  DescribeTransferFields(statement, openFlag);
}

void CHostEngine::FallBackToDrda(CStatementView& statement, int openFlag) {
  CStatementData& data = *statement.Data();
  data.automaticChoice = AccessPath::Drda;
  statement.ReplayTranslation();
  DebugQuery(statement.TranslatedText(), kExecuteTitle, statement);
  if (openFlag != 0)
    OpenCursorDrda(statement);
  else
    PrepareSelectDrda(statement);
}

void CHostEngine::DescribeTransferFields(CStatementView& statement, int openFlag) {
  CStatementData& data = *statement.Data();
  std::size_t count = 0;
  std::size_t offset = 0;
  hostvalues::ValueStatus status = hostvalues::ValueStatus::kOk;
  std::uint16_t result = xferlib::kOk;
  bool undescribable = false;
  // The library ends the descriptions with 9; a statement has no more fields than a record can
  // hold null indicators for.
  while (count < hostvalues::kMaxTransferRecordLength) {
    char* record = nullptr;
    std::uint16_t* lengths = nullptr;
    result = libraries_.KtfFetch(data.transferRequest, xferlib::kFetchField, &record, &lengths);
    if (result != xferlib::kOk) break;
    if (record == nullptr || lengths == nullptr) {
      status = hostvalues::ValueStatus::kInvalidHostData;
      break;
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(record),
                                              lengths[xferlib::kRecordLength]);
    if (data.transferColumns.size() <= count) data.transferColumns.emplace_back();
    status = hostvalues::ReadFieldDescription(bytes, count + 1, offset, data.transferColumns[count]);
    if (status != hostvalues::ValueStatus::kOk) {
      undescribable =
          bytes.size() > xferlib::field::kTypeAt && xferlib::field::IsUndescribable(bytes[xferlib::field::kTypeAt]);
      break;
    }
    ++count;
  }
  if (result == xferlib::kOk && status == hostvalues::ValueStatus::kOk)
    status = hostvalues::ValueStatus::kInvalidHostData;
  if (result != xferlib::kNoMoreRecords || status != hostvalues::ValueStatus::kOk) {
    CloseTransferRequest(statement);
    data.transferColumnCount = 0;
    data.transferRecordLength = 0;
    statement.SetResultColumnCount(0);
    // A field that no conversion reads goes the DRDA way when the statement may take it.
    if (undescribable && data.configuredAccessPath == AccessPath::Automatic) return FallBackToDrda(statement, openFlag);
    if (status != hostvalues::ValueStatus::kOk) AnswerValueStatus(statement, status);
    ThrowTransferError(1, result, statement);
  }
  data.transferColumnCount = count;
  data.transferRecordLength = static_cast<std::uint16_t>(offset + count);
  data.readPositions.assign(count, {});
  statement.SetResultColumnCount(static_cast<std::int16_t>(count));
}

// A query closes its DRDA cursor (the section stays prepared) or its transfer request, unless
// it is only prepared: the request opened at SQLPrepare serves the first execution. An
// SQLColumns listing finishes its request.
void CHostEngine::CloseCursor(CStatementView& statement) {
  RefreshSession(statement);
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  // The scrollable cursor's rows go with the cursor, whatever its path.
  ReleaseRowsetRow(statement);
  data->rowCache.Forget();
  data->rowCache.inUse = false;
  const std::int16_t kind = statement.Kind();
  // A catalog result's open request (the field list of SQLColumns or SQLColumnPrivileges).
  if (kind >= kKindTablesQualifiers && kind <= kKindGetTypeInfo) {
    if (data->transferRequest != -1) CloseTransferRequest(statement);
    return;
  }
  if (kind != kKindQuery) return;
  AccessPath path = AccessPath::Automatic;
  std::int32_t bufferLength = 0;
  if (!data->GetAccessPath(path, bufferLength)) return;
  if (path == AccessPath::Drda && data->drdaSection != 0) CloseCursorDrda(statement, 0);
  if (path == AccessPath::Transfer && data->transferRequest != -1 &&
      statement.GetState() != CStatementView::kStatePrepared)
    CloseTransferRequest(statement);
}

void CHostEngine::CloseTransferRequest(CStatementView& statement) {
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  if (statement.Connection().Data() != nullptr) FinishTransferRequest(statement.Connection(), data->transferRequest);
  data->transferRequest = -1;
  data->transferRecord = nullptr;
  data->transferReturnedLength = 0;
  data->transferFetchedRecord = nullptr;
}

void CHostEngine::ThrowTransferError(int step, std::uint16_t result, CStatementView& statement) {
  if (step != 1 && step != 3) return;
  if (step == 3 && result == xferlib::kNoMoreRecords) return;
  std::string message(strings::Load(strings::kMsgPrefixTransfer));
  const CStatementData* data = statement.Data();
  char* text = nullptr;
  std::uint16_t* lengths = nullptr;
  if (libraries_.KtfFetch(data ? data->transferRequest : -1, xferlib::kFetchMessage, &text, &lengths) == xferlib::kOk &&
      text != nullptr && lengths != nullptr)
    message.append(text, std::min(lengths[xferlib::kFirstFieldLength], lengths[xferlib::kRecordLength]));
  statement.PostErrorText(strings::Load(strings::kStateS1000), result, message);
  throw CODBCException(SQL_ERROR);
}
