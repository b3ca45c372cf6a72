#include "driver/engine/HostEngine.h"

#include <string>

#include "common/Names.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StatementKind.h"
#include "driver/base/StringTable.h"
#include "driver/engine/DataSourceKeys.h"
#include "platform/AsciiText.h"
#include "platform/CodePage.h"
#include "platform/Directories.h"
#include "platform/Profile.h"
#include "ui/Dialogs.h"

CHostEngine::CHostEngine(CEngineServices& services)
    : services_(services), waitCursor_(ui::LoadCursor(nullptr, IDC_WAIT)) {}

CHostEngine::~CHostEngine() = default;

void CHostEngine::FreeHostLibraries() { libraries_.FreeAll(); }

void CHostEngine::ThrowHostLibraryUnavailable(CStatementView& statement) {
  statement.PostError(strings::kStateS1000, CHostLibraries::kNotAvailable, strings::kNoMessage);
  throw CODBCException(SQL_ERROR);
}

// ---- Engine data -------------------------------------------------------------------------

CStatementData* CHostEngine::CreateStatementData(CConnectionView& connection, CStatementView& statement) {
  auto* data = new CStatementData(connection, statement);
  if (const CConnectionData* cd = connection.Data()) {
    data->configuredAccessPath = cd->configuredAccessPath;
    data->requestBufferLength = cd->requestBufferLength;
  }
  data->automaticChoice = AccessPath::Transfer;
  return data;
}

void CHostEngine::DestroyStatementData(CStatementData* data) {
  if (data == nullptr) return;
  ReleaseDrdaSection(*data);
  data->transferRequest = -1;
  FreeResultList(*data);
  delete data;
}

CConnectionData* CHostEngine::CreateConnectionData(CConnectionView& connection) {
  auto* data = new CConnectionData(connection);
  const std::string& dsn = connection.DataSourceName();
  data->dataSourceName = dsn;
  data->configuredAccessPath = AccessPath::Automatic;
  data->routerKind = 1;
  // Without a Windows directory the VQ400.INI key keeps its reset value; the ODBC.INI keys
  // are read all the same.
  try {
    std::string vq400 = (platform::WindowsDirectory() / std::string(names::kVq400Ini)).string();
    char buffer[100] = {};
    std::string key(names::kKeyAppcBufferLen);
    platform::GetPrivateProfileString(dsn.c_str(), key.c_str(), "", buffer, sizeof buffer, vq400.c_str());
    data->appcBufferLength = AppcBufferLengthFromText(buffer);
  } catch (const std::exception&) {
    data->appcBufferLength = 0;
  }
  data->packageWord = 0;
  data->requestBufferLength = 0;
  data->readOnly = 1;
  data->sdk = ReadDataSourceInteger(dsn, names::kKeySdk, 1, names::kOdbcIni);
  data->rdbName = ReadDataSourceString(dsn, names::kKeyRdbName, 30);
  data->luAlias = platform::AsciiUpperCopy(ReadDataSourceString(dsn, names::kKeyLuAlias, 128));
  data->hostCodePage = HostCodePageFor(ReadDataSourceInteger(dsn, names::kKeyCodePage, 0, names::kOdbcIni),
                                       platform::kOemCodePageNumber);
  return data;
}

void CHostEngine::DestroyConnectionData(CConnectionData* data) { delete data; }

CEnvironmentData* CHostEngine::CreateEnvironmentData(CEnvironmentView& environment) {
  return new CEnvironmentData(environment);
}

void CHostEngine::DestroyEnvironmentData(CEnvironmentData* data) {
  if (data == nullptr) return;
  EndTransferSession();
  delete data;
}

// ---- Identity ------------------------------------------------------------------------------

void CHostEngine::RefreshSession(const CStatementView& statement) {
  // The identity the engine holds most often is the statement's own: nothing to look up then.
  if (identity_.dataSourceName == statement.Connection().DataSourceName()) return;
  // While the driver unloads, the registry no longer knows the statement.
  CConnectionView* connection = services_.FindConnectionOf(statement);
  if (connection == nullptr) return;
  if (identity_.dataSourceName == connection->DataSourceName()) return;
  TakeIdentity(*connection);
}

void CHostEngine::TakeIdentity(const CConnectionView& connection) {
  identity_.dataSourceName = connection.DataSourceName();
  identity_.userId = connection.UserId();
  identity_.password = connection.Password();
  identity_.server = connection.Server();
  identity_.applicationWindow = connection.ApplicationWindow();
  if (const CConnectionData* data = connection.Data()) identity_.readOnly = data->readOnly;
}

// ---- Results ---------------------------------------------------------------------------------

// A query on the DRDA path closes its cursor and keeps its prepared section; closing a transfer
// request needs the transfer path's close. A statement that holds nothing has nothing to close.
void CHostEngine::CloseCursor(CStatementView& statement) {
  RefreshSession(statement);
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  AccessPath path = AccessPath::Automatic;
  std::int32_t bufferLength = 0;
  if (data->drdaSection != 0 && statement.Kind() == kKindQuery && data->GetAccessPath(path, bufferLength) &&
      path == AccessPath::Drda)
    CloseCursorDrda(statement, 0);
  if (data->transferRequest != -1) ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::RestoreRowBuffer(CStatementView& statement) { ThrowHostLibraryUnavailable(statement); }

void CHostEngine::LoadCachedRow(CStatementView& statement, SQLLEN) { ThrowHostLibraryUnavailable(statement); }

SQLRETURN CHostEngine::GetRowData(CStatementView& statement, SQLLEN, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN,
                                  SQLLEN*) {
  ThrowHostLibraryUnavailable(statement);
}

SQLRETURN CHostEngine::GetRowsetData(CStatementView& statement, SQLULEN, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN,
                                     SQLLEN*) {
  ThrowHostLibraryUnavailable(statement);
}

// Positioning inside a rowset needs the row cache, which the engine does not keep.
SQLRETURN CHostEngine::SetPos(CStatementView& statement, SQLUSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  statement.Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);
}

// The debug switches are read when a statement is checked for a debug stop.
void CHostEngine::ReloadDebugVariables() {}
