#include "driver/engine/HostEngine.h"

#include <odbcinst.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

#include "common/Names.h"
#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/HandleRegistry.h"
#include "driver/api/ODBCException.h"
#include "driver/api/Statement.h"
#include "driver/api/StringTable.h"
#include "driver/engine/DataSourceKeys.h"
#include "driver/engine/HostLibraries.h"
#include "platform/Directories.h"
#include "platform/Profile.h"
#include "ui/Dialogs.h"

namespace {

// The failure of an operation whose host library is not available: S1000 with the library's
// return code as native error and no message text.
[[noreturn]] void ThrowHostLibraryUnavailable(CStatement& statement) {
  statement.PostError(strings::kStateS1000, CHostLibraries::kNotAvailable, strings::kNoMessage);
  throw CODBCException(SQL_ERROR);
}

// atoi's reading of a text: blanks, a sign, then digits; saturated instead of overflowing.
int LeadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

int ReadDataSourceInteger(std::string_view dataSourceName, std::string_view key, int defaultValue,
                          std::string_view file) {
  if (dataSourceName.empty()) return defaultValue;
  std::string section(dataSourceName), entry(key), fileName(file);
  char buffer[100] = {};
  int n = SQLGetPrivateProfileString(section.c_str(), entry.c_str(), "", buffer, sizeof buffer, fileName.c_str());
  if (n <= 0 || buffer[0] == '\0') return defaultValue;
  buffer[sizeof buffer - 1] = '\0';
  return LeadingInteger(buffer);
}

std::int16_t AppcBufferLengthFromText(std::string_view text) {
  if (text.empty()) return 32767;
  auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(LeadingInteger(text))));
  if (value == 0) return 32767;
  if (value < 512) return 512;
  return value;
}

std::int32_t HostCodePageFor(int codePageKey, unsigned oemCodePage) {
  if (codePageKey != 0) return codePageKey;
  switch (oemCodePage) {
    case 437: return 37;
    case 861: return 871;
    default: return 280;
  }
}

// The driver's OEM code page is 850 (see platform/CodePage.h).
unsigned OemCodePage() { return 850; }

void CConnectionData::Reset() {
  appcBufferLength = 0;
  configuredAccessPath = AccessPath::Automatic;
  packageWord = 0;
  requestBufferLength = 0;
  readOnly = 1;
  drdaLinkHandle = 0;
  hostCodePage = 65535;
  rdbName.clear();
  routerKind = 1;
  luAlias.clear();
  sdk = 0;
}

bool CStatementData::GetAccessPath(AccessPath& path, std::int32_t& bufferLength) const {
  switch (configuredAccessPath) {
    case AccessPath::Automatic: path = automaticChoice; break;
    case AccessPath::Drda:
    case AccessPath::Transfer:
    case AccessPath::RemoteSql: path = configuredAccessPath; break;
    default: return false;
  }
  bufferLength = requestBufferLength;
  return true;
}

CHostEngine::CHostEngine() : waitCursor_(ui::LoadCursor(nullptr, IDC_WAIT)) {}

CHostEngine::~CHostEngine() = default;

// ---- Engine data -------------------------------------------------------------------------

CStatementData* CHostEngine::CreateStatementData(CConnection& connection, CStatement& statement) {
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
  // A statement's open DRDA section is released; the result does not matter here.
  if (data->drdaSection != 0) {
    if (const CConnectionData* cd = data->Connection().Data())
      TheApp().HostLibraries().DrdaClose(cd->drdaLinkHandle, data->drdaSection, 1);
  }
  data->drdaSection = 0;
  data->transferRequest = -1;
  FreeResultList(*data);
  delete data;
}

CConnectionData* CHostEngine::CreateConnectionData(CConnection& connection) {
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
  data->luAlias = Upper(ReadDataSourceString(dsn, names::kKeyLuAlias, 128));
  data->hostCodePage = HostCodePageFor(ReadDataSourceInteger(dsn, names::kKeyCodePage, 0, names::kOdbcIni),
                                       OemCodePage());
  return data;
}

void CHostEngine::DestroyConnectionData(CConnectionData* data) { delete data; }

CEnvironmentData* CHostEngine::CreateEnvironmentData(CEnvironment& environment) {
  return new CEnvironmentData(environment);
}

// The environment's end of the transfer library's session; the wrapper sends nothing when the
// library was never loaded.
void CHostEngine::DestroyEnvironmentData(CEnvironmentData* data) {
  if (data == nullptr) return;
  std::int32_t handle = -1;
  TheApp().HostLibraries().KtfRequest(0, "", "", "", "", xferlib::kEnd, "", 0, 0, &handle);
  delete data;
}

// ---- Identity and paths ------------------------------------------------------------------

bool CHostEngine::IsDrdaPath(const CConnection& connection) {
  const CConnectionData* data = connection.Data();
  if (data == nullptr) return false;
  switch (data->configuredAccessPath) {
    case AccessPath::Drda:
    case AccessPath::Automatic: return true;
    case AccessPath::Transfer: return data->readOnly == 0;
    default: return false;
  }
}

void CHostEngine::RefreshSession(const CStatement& statement) {
  // While the driver unloads, the registry is already gone.
  CHandleRegistry* registry = TheApp().GetRegistry();
  CConnection* connection = registry ? registry->FindConnectionOfStatement(&statement) : nullptr;
  if (connection == nullptr) return;
  if (identity_.dataSourceName == connection->DataSourceName()) return;
  identity_.dataSourceName = connection->DataSourceName();
  identity_.userId = connection->UserId();
  identity_.password = connection->Password();
  identity_.server = connection->Server();
  identity_.applicationWindow = connection->ApplicationWindow();
  if (const CConnectionData* data = connection->Data()) identity_.readOnly = data->readOnly;
}

void CHostEngine::TakeIdentity(const CConnection& connection) {
  identity_.dataSourceName = connection.DataSourceName();
  identity_.userId = connection.UserId();
  identity_.password = connection.Password();
  identity_.server = connection.Server();
  identity_.applicationWindow = connection.ApplicationWindow();
  if (const CConnectionData* data = connection.Data()) identity_.readOnly = data->readOnly;
}

// ---- Connections -------------------------------------------------------------------------
// Connecting and the connect dialog are in Connecting.cpp and ConnectDialog.cpp, the host
// lists in HostLists.cpp.

// Transactions send nothing to the host in this read-only driver.
void CHostEngine::Transact(CConnection&, SQLUSMALLINT) {}

// ---- Statements --------------------------------------------------------------------------

void CHostEngine::NumResultCols(CStatement& statement, SQLSMALLINT*) { ThrowHostLibraryUnavailable(statement); }

SQLRETURN CHostEngine::DescribeCol(CStatement& statement, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                   SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*) {
  ThrowHostLibraryUnavailable(statement);
}

SQLRETURN CHostEngine::ColAttributes(CStatement& statement, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT,
                                     SQLSMALLINT*, SQLLEN*) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::OnStatementText(CStatement& statement) {
  RefreshSession(statement);
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::Prepare(CStatement& statement) {
  RefreshSession(statement);
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::OnDirectText(CStatement& statement) { ThrowHostLibraryUnavailable(statement); }

void CHostEngine::Execute(CStatement& statement) {
  RefreshSession(statement);
  ThrowHostLibraryUnavailable(statement);
}

// Closing needs the host only when the statement holds an open transfer request or DRDA
// section; a statement without either has nothing to close.
void CHostEngine::CloseCursor(CStatement& statement) {
  RefreshSession(statement);
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  if (data->transferRequest == -1 && data->drdaSection == 0) return;
  ThrowHostLibraryUnavailable(statement);
}

SQLRETURN CHostEngine::Fetch(CStatement& statement) {
  RefreshSession(statement);
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::RestoreRowBuffer(CStatement& statement) { ThrowHostLibraryUnavailable(statement); }

void CHostEngine::LoadCachedRow(CStatement& statement, SQLLEN) { ThrowHostLibraryUnavailable(statement); }

SQLRETURN CHostEngine::ExtendedFetch(CStatement& statement, SQLUSMALLINT, SQLLEN, SQLULEN*, SQLUSMALLINT*) {
  ThrowHostLibraryUnavailable(statement);
}

SQLRETURN CHostEngine::GetRowData(CStatement& statement, SQLLEN, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN,
                                  SQLLEN*) {
  ThrowHostLibraryUnavailable(statement);
}

SQLRETURN CHostEngine::GetData(CStatement& statement, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) {
  ThrowHostLibraryUnavailable(statement);
}

SQLRETURN CHostEngine::GetRowsetData(CStatement& statement, SQLULEN, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN,
                                     SQLLEN*) {
  ThrowHostLibraryUnavailable(statement);
}

SQLRETURN CHostEngine::GetColumnData(CStatement& statement, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) {
  ThrowHostLibraryUnavailable(statement);
}

SQLRETURN CHostEngine::SetPos(CStatement& statement, SQLUSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

// ---- Catalog -----------------------------------------------------------------------------

void CHostEngine::Tables(CStatement& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                         const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::Columns(CStatement& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                          const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::Statistics(CStatement& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                             const SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::TablePrivileges(CStatement& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                                  const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::ColumnPrivileges(CStatement& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                                   const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::SpecialColumns(CStatement& statement, SQLUSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*,
                                 SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::PrimaryKeys(CStatement& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                              const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::ForeignKeys(CStatement& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                              const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                              const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::Procedures(CStatement& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                             const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::ProcedureColumns(CStatement& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                                   const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::GetTypeInfo(CStatement& statement, SQLSMALLINT) { ThrowHostLibraryUnavailable(statement); }

// The debug switches are read when a statement is checked for a debug stop.
void CHostEngine::ReloadDebugVariables() {}
