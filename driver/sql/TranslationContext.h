// What the SQL translator reads from and writes to the rest of the driver. The ODBC side
// implements this for its statement: the text, the parameter bindings, the connection's
// identity and paths, the engine's data and the statement the diagnostics go to. The
// translator keeps no pointer to anything outside it beyond the call that is given one.
#pragma once

#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/TraceLibrary.h"
#include "driver/base/AccessPath.h"
#include "driver/base/Bindings.h"
#include "driver/base/DiagnosticTarget.h"

class CKeywordMap;
class CTranslationBuffer;

// The trace library's DownloadFile.
using DownloadFileFunction = decltype(&DownloadFile);

// The access paths (AccessPath) as the translator's numbers.
namespace access_path {
inline constexpr SQLSMALLINT kAutomatic = static_cast<SQLSMALLINT>(AccessPath::Automatic);
inline constexpr SQLSMALLINT kDrda = static_cast<SQLSMALLINT>(AccessPath::Drda);
inline constexpr SQLSMALLINT kTransfer = static_cast<SQLSMALLINT>(AccessPath::Transfer);
inline constexpr SQLSMALLINT kRemoteSql = static_cast<SQLSMALLINT>(AccessPath::RemoteSql);
}  // namespace access_path

class CTranslationContext {
 public:
  virtual ~CTranslationContext() = default;

  // The statement's SQL text; a length of SQL_NTS means the text ends at its NUL.
  virtual const char* GetStatementText() const = 0;
  virtual SQLINTEGER GetStatementTextLength() const = 0;

  // The statement's translation buffer, which the translator replaces at every translation.
  virtual std::unique_ptr<CTranslationBuffer>& TranslationBufferSlot() = 0;

  // StatementKind: stored as given (the translator applies its own rules before it stores).
  virtual SQLSMALLINT GetStatementKind() const = 0;
  virtual void SetStatementKind(SQLSMALLINT kind) = 0;
  virtual int GetParameterMarkerCount() const = 0;
  virtual void SetParameterMarkerCount(int count) = 0;
  // ExtensionKind, kept in the statement's engine data.
  virtual void SetExtensionKind(SQLSMALLINT kind) = 0;

  // The statement's configured access path and automatic choice (its engine data), and the
  // configured access path of its connection.
  virtual SQLSMALLINT GetConfiguredAccessPath() const = 0;
  virtual void SetConfiguredAccessPath(SQLSMALLINT path) = 0;
  virtual SQLSMALLINT GetAutomaticAccessPath() const = 0;
  virtual void SetAutomaticAccessPath(SQLSMALLINT path) = 0;
  virtual SQLSMALLINT GetConnectionAccessPath() const = 0;

  // The connection: its data-source name, user id, database text (the library list) and the
  // copy of the database text taken when it connected.
  virtual std::string_view GetDataSourceName() const = 0;
  virtual std::string_view GetUserId() const = 0;
  virtual std::string_view GetDatabaseText() const = 0;
  virtual std::string_view GetOpenedDatabaseText() const = 0;

  // The data source's OptSelectFlag key as its text ("" when it is absent); nothing when the
  // statement has no data source to ask.
  virtual std::optional<std::string> GetOptSelectFlag() const { return std::nullopt; }

  // The host section number of the connection's other query statement whose cursor name is
  // `upperCaseCursorName`; 0 when there is none or it has no section.
  virtual int GetHostSectionOfCursor(std::string_view upperCaseCursorName) const = 0;

  // The statement's parameter bindings, by 0-based position.
  virtual std::size_t GetParameterBindingCount() const = 0;
  virtual bool GetParameterBinding(std::size_t index, CParamBindingValues& binding) const = 0;
  // The engine's 14-byte DateTimeFormats block of the session, or null while it has none.
  virtual const std::uint8_t* GetDateTimeFormats() const = 0;

  // The process's keyword map (held by the handle registry).
  virtual CKeywordMap& GetKeywordMap() = 0;

  // The statement the translator's diagnostics are posted on.
  virtual CDiagnosticTarget& Diagnostics() = 0;

  // Runs the replayed text on the host (the engine's Execute for this statement).
  virtual void ExecuteOnEngine() = 0;

  // The DownloadFile entry point to call for a DOWNLOAD request. The default is the trace
  // library's function when the driver is linked with it, else null (every download fails).
  virtual DownloadFileFunction GetDownloadFileFunction() const;

  // The effective access path: the configured one when it is not Automatic, else the choice.
  SQLSMALLINT GetAccessPath() const {
    SQLSMALLINT configured = GetConfiguredAccessPath();
    return configured != access_path::kAutomatic ? configured : GetAutomaticAccessPath();
  }
};
