// The requests of the catalog functions: opened on the statement's transfer request handle
// after their debug stop, read record by record, finished; failures reported with the transfer
// library's message. And the host level of a server, kept in its key cache.
#include <algorithm>

#include "driver/base/ODBCException.h"
#include "driver/base/StatementKind.h"
#include "driver/base/StringTable.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/WaitCursor.h"
#include "driver/engine/catalog/CatalogRows.h"
#include "driver/engine/catalog/KeyCache.h"
#include "platform/AsciiText.h"

namespace {

constexpr std::string_view kStateS1000 = "S1000";

}  // namespace

// Makes the rows object on the first call, so callers get a reference without a null check;
// FinishCatalogWork later empties that same object instead of releasing it.
CCatalogRows& CatalogRowsOf(CStatementData& data) {
  if (!data.catalogRows) data.catalogRows.reset(new CCatalogRows);
  return *data.catalogRows;
}

void StoreCutArguments(CStatementData& data, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                       SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable) {
  // The qualifier is cut while its backslash escapes are still in place; unescaping and
  // upper-casing work on what the cut leaves.
  data.catalogQualifier = platform::AsciiUpperCopy(
      catalog::RemoveBackslashEscapes(catalog::QualifierCut(catalog::ArgumentText(qualifier, cbQualifier))));
  data.catalogOwner = catalog::CatalogName(owner, cbOwner);
  data.catalogName = catalog::CatalogName(table, cbTable);
}

// Defined where CCatalogRows is a complete type, because deleting through an incomplete one would
// not run its destructor.
void CCatalogRowsDeleter::operator()(CCatalogRows* rows) const { delete rows; }

std::string CHostEngine::CCatalogRecord::Text(std::size_t at, std::size_t n) const {
  // A field that starts past the record's end is empty, and one that runs over it is shortened: at
  // 15 with n 10 in a record of 20 bytes gives 5 characters. Blanks are kept.
  if (at >= bytes.size()) return {};
  n = std::min(n, bytes.size() - at);
  std::string text(reinterpret_cast<const char*>(bytes.data() + at), n);
  if (toAnsi) toAnsi(text.data(), text.data(), n);
  return text;
}

// Never returns: it posts the library's message under S1000 and throws SQL_ERROR. The message is
// fetched on the request's handle before that request is finished.
void CHostEngine::ThrowCatalogTransferError(CStatementView& statement, std::uint16_t code) {
  std::string message(strings::Load(strings::kMsgPrefixTransfer));
  char* record = nullptr;
  std::uint16_t* lengths = nullptr;
  const std::int32_t handle = statement.Data() ? statement.Data()->transferRequest : -1;
  if (libraries_.KtfFetch(handle, xferlib::kFetchMessage, &record, &lengths) == 0 && record && lengths)
    message.append(record, lengths[xferlib::kFirstFieldLength]);
  // A handle of -1 means no request is open. Both callers here store it after a failed open, so
  // only a request that failed while being read is finished.
  if (CStatementData* data = statement.Data(); data && data->transferRequest != -1)
    FinishTransferRequest(data->Connection(), data->transferRequest);
  statement.PostErrorText(kStateS1000, code, message);
  throw CODBCException(SQL_ERROR);
}

// Leaves the request open on success, with its handle in the statement's data, where
// FetchCatalogRow reads the field records one at a time.
void CHostEngine::OpenCatalogRequest(CStatementView& statement, const std::string& text, std::string_view title) {
  CStatementData& data = *statement.Data();
  std::string request = text;  // what the debug stop leaves, edited or not
  DebugCatalogRequest(request, title, statement);
  CWaitCursorScope wait(WaitCursor());
  const std::uint16_t rc = OpenTransferRequest(data.Connection(), request.c_str(), data.transferRequest);
  if (rc != 0) {
    data.transferRequest = -1;
    ThrowCatalogTransferError(statement, rc);
  }
}

// Unlike OpenCatalogRequest, this reads every record before it returns and leaves no request open;
// each record goes to onRecord in the order of arrival.
void CHostEngine::RunCatalogListing(CStatementView& statement, const std::string& text, std::string_view title,
                                    const CatalogRecordHandler& onRecord, const std::function<void()>& onFailure) {
  CStatementData& data = *statement.Data();
  const CConnectionView& connection = data.Connection();
  std::string request = text;  // what the debug stop leaves, edited or not
  DebugCatalogRequest(request, title, statement);
  CWaitCursorScope wait(WaitCursor());
  std::uint16_t rc = OpenTransferRequest(connection, request.c_str(), data.transferRequest);
  if (rc == 0) {
    const std::int32_t handle = data.transferRequest;
    const hostvalues::TextTranslator toAnsi = [this, handle](char* d, const char* s, std::size_t n) {
      libraries_.KtfEbcdicToAnsi(handle, d, s, static_cast<std::uint16_t>(n));
    };
    for (;;) {
      char* bytes = nullptr;
      std::uint16_t* lengths = nullptr;
      rc = libraries_.KtfFetch(handle, xferlib::kFetchRecord, &bytes, &lengths);
      // The end of the records is the normal way out, so its code becomes 0 and the failure branch
      // below is not taken.
      if (rc == xferlib::kNoMoreRecords) {
        rc = 0;
        break;
      }
      if (rc != 0) break;
      if (bytes == nullptr || lengths == nullptr) continue;
      const std::uint16_t size = lengths[xferlib::kRecordLength];
      // The span views the library's bytes without copying them; a handler takes its own copy of a
      // field through Text.
      const CCatalogRecord record{
          .bytes = std::span(reinterpret_cast<const std::uint8_t*>(bytes), size),
          .firstFieldLength = lengths[xferlib::kFirstFieldLength],
          .rowLength = lengths[xferlib::kRowLength],
          .toAnsi = toAnsi,
      };
      onRecord(record);
    }
  } else {
    data.transferRequest = -1;
  }
  if (rc != 0) {
    // Has to run before the throw below, which does not come back here.
    if (onFailure) onFailure();
    ThrowCatalogTransferError(statement, rc);
  }
  FinishTransferRequest(connection, data.transferRequest);
}

void CHostEngine::FinishCatalogWork(CStatementView& statement) {
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  // A catalog request still open from the statement's last catalog result.
  const std::int16_t kind = statement.Kind();
  // The range test relies on the catalog kinds being numbered without a gap between these two; a
  // request of another kind is left to FinishPendingWork.
  if (data->transferRequest != -1 && kind >= kKindTablesQualifiers && kind <= kKindGetTypeInfo)
    FinishTransferRequest(data->Connection(), data->transferRequest);
  FinishPendingWork(statement);
  if (data->catalogRows) *data->catalogRows = CCatalogRows{};
}

catalog::CKeyCache* CHostEngine::KeyCacheOf(CStatementView& statement) {
  CEnvironmentData* environment = services_.ProcessEnvironmentData();
  if (environment == nullptr) return nullptr;
  if (!environment->keyCaches) environment->keyCaches.reset(new CKeyCaches);
  const CConnectionView& connection = statement.Connection();
  // The line break keeps server and user apart, so "AB" with "C" and "A" with "BC" get different
  // caches. The first use of a pair creates its empty cache.
  return &environment->keyCaches->byIdentity[connection.Server() + '\n' + connection.UserId()];
}

std::int16_t CHostEngine::GetHostVersion(CStatementView& statement) {
  catalog::CKeyCache* cache = KeyCacheOf(statement);
  if (cache == nullptr) return 0;
  // Level 0 stands for not known yet. A failed query leaves it at 0, so the next call asks the
  // server again, while a level once found is not asked for again.
  if (cache->hostLevel == 0) {
    std::int16_t level = 0;
    if (libraries_.DrdaOSVersion(statement.Connection().Server().c_str(), &level) == 0) cache->hostLevel = level;
  }
  return cache->hostLevel;
}
