/*
 * Forwards the SQL translator's questions and settings to one statement, its connection, the
 * handle registry or the engine, keeping no copy of any answer. Access paths, the extension kind
 * and host sections sit in data records that may be absent. In that case a getter answers a fixed
 * default and a setter drops its value, so a value set need not read back.
 */
#include "driver/api/StatementTranslation.h"

#include "common/Names.h"
#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/Environment.h"
#include "driver/api/HandleRegistry.h"
#include "driver/api/Statement.h"
#include "driver/engine/DataSourceKeys.h"
#include "driver/sql/TranslationBuffer.h"

const char* CStatementTranslationContext::GetStatementText() const { return statement_.Text().c_str(); }

// The statement keeps its own copy of the text, so its length is the copy's.
SQLINTEGER CStatementTranslationContext::GetStatementTextLength() const {
  // The terminating NUL is not counted, but a NUL inside the text is, although a reader of
  // GetStatementText as a C string stops there.
  return static_cast<SQLINTEGER>(statement_.Text().size());
}

std::unique_ptr<CTranslationBuffer>& CStatementTranslationContext::TranslationBufferSlot() {
  return statement_.TranslationBufferSlot();
}

SQLSMALLINT CStatementTranslationContext::GetStatementKind() const { return statement_.Kind(); }
void CStatementTranslationContext::SetStatementKind(SQLSMALLINT kind) { statement_.SetKind(kind); }
int CStatementTranslationContext::GetParameterMarkerCount() const { return statement_.ParameterMarkerCount(); }
void CStatementTranslationContext::SetParameterMarkerCount(int count) {
  // The count is kept as a signed 16-bit number, so values up to 32767 read back unchanged.
  statement_.SetParameterMarkerCount(static_cast<std::int16_t>(count));
}

void CStatementTranslationContext::SetExtensionKind(SQLSMALLINT kind) {
  if (CStatementData* data = statement_.Data()) data->extensionKind = kind;
}

SQLSMALLINT CStatementTranslationContext::GetConfiguredAccessPath() const {
  const CStatementData* data = statement_.Data();
  // With no data the statement counts as having no path of its own: kAutomatic, the same fallback
  // as the connection's.
  return data ? static_cast<SQLSMALLINT>(data->configuredAccessPath) : access_path::kAutomatic;
}

void CStatementTranslationContext::SetConfiguredAccessPath(SQLSMALLINT path) {
  // The cast checks nothing, so the caller must pass a number that AccessPath defines.
  if (CStatementData* data = statement_.Data()) data->configuredAccessPath = static_cast<AccessPath>(path);
}

SQLSMALLINT CStatementTranslationContext::GetAutomaticAccessPath() const {
  const CStatementData* data = statement_.Data();
  // The fallback here is a concrete path, kTransfer, unlike the kAutomatic of the two
  // configured-path getters.
  return data ? static_cast<SQLSMALLINT>(data->automaticChoice) : access_path::kTransfer;
}

void CStatementTranslationContext::SetAutomaticAccessPath(SQLSMALLINT path) {
  if (CStatementData* data = statement_.Data()) data->automaticChoice = static_cast<AccessPath>(path);
}

SQLSMALLINT CStatementTranslationContext::GetConnectionAccessPath() const {
  const CConnectionData* data = statement_.Connection().Data();
  return data ? static_cast<SQLSMALLINT>(data->configuredAccessPath) : access_path::kAutomatic;
}

std::string_view CStatementTranslationContext::GetDataSourceName() const {
  return statement_.Connection().DataSourceName();
}
std::string_view CStatementTranslationContext::GetUserId() const { return statement_.Connection().UserId(); }
std::string_view CStatementTranslationContext::GetDatabaseText() const { return statement_.Connection().Database(); }
std::string_view CStatementTranslationContext::GetOpenedDatabaseText() const {
  return statement_.Connection().OpenedDatabase();
}

// The key of the statement's data source in ODBC.INI, at most 100 characters.
std::optional<std::string> CStatementTranslationContext::GetOptSelectFlag() const {
  const std::string& dsn = statement_.Connection().DataSourceName();
  // Without a data source name there is no section to look in, so the configuration is not read.
  if (dsn.empty()) return std::nullopt;
  return ReadDataSourceString(dsn, names::kKeyOptSelectFlag, 100);
}

int CStatementTranslationContext::GetHostSectionOfCursor(std::string_view upperCaseCursorName) const {
  // The name is looked up as given; folding it to upper case is the caller's part.
  std::string name(upperCaseCursorName);
  const CStatement* other = statement_.FindStatementByCursorName(name);
  // An unknown cursor and a statement without data both answer 0.
  return other && other->Data() ? other->Data()->drdaSection : 0;
}

std::size_t CStatementTranslationContext::GetParameterBindingCount() const { return statement_.ParamBindingSlots(); }

bool CStatementTranslationContext::GetParameterBinding(std::size_t index, CParamBindingValues& binding) const {
  // Indexes count from 0 and parameter numbers from 1, so index 0 reads parameter 1.
  const CParamBinding* bound = statement_.ParamBinding(static_cast<SQLUSMALLINT>(index + 1));
  if (bound == nullptr) return false;
  binding = bound->GetBinding();
  return true;
}

// The formats of the session options that the transfer path sends before each statement.
const std::uint8_t* CStatementTranslationContext::GetDateTimeFormats() const {
  return statement_.Engine() ? statement_.Engine()->SessionFormats() : nullptr;
}

CKeywordMap& CStatementTranslationContext::GetKeywordMap() {
  // The map belongs to the registry, so a change to it reaches beyond this statement.
  return statement_.Connection().Environment().Registry().Keywords();
}

CDiagnosticTarget& CStatementTranslationContext::Diagnostics() { return statement_; }

// The engine is taken from the application, because statement_.Engine() can be null, as
// GetDateTimeFormats allows for. Exceptions pass through to the translator.
void CStatementTranslationContext::ExecuteOnEngine() { TheApp().GetEngine()->Execute(statement_); }
