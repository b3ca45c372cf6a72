// The statement as the SQL translator sees it: what the translator reads from the statement,
// its connection and the engine, and what it sets on them.
#pragma once

#include "driver/sql/TranslationContext.h"

// A forward declaration is enough here, since the class holds only a reference; the member bodies
// need the full type.
class CStatement;

// Lets the translator work through CTranslationContext alone, without knowing CStatement or the
// connection.
class CStatementTranslationContext final : public CTranslationContext {
 public:
  explicit CStatementTranslationContext(CStatement& statement) : statement_(statement) {}

  const char* GetStatementText() const override;
  SQLINTEGER GetStatementTextLength() const override;
  // Handing out the slot itself lets the translator fill or replace the buffer, while the
  // statement goes on owning it after this context is gone.
  std::unique_ptr<CTranslationBuffer>& TranslationBufferSlot() override;
  SQLSMALLINT GetStatementKind() const override;
  void SetStatementKind(SQLSMALLINT kind) override;
  int GetParameterMarkerCount() const override;
  void SetParameterMarkerCount(int count) override;
  void SetExtensionKind(SQLSMALLINT kind) override;
  SQLSMALLINT GetConfiguredAccessPath() const override;
  void SetConfiguredAccessPath(SQLSMALLINT path) override;
  SQLSMALLINT GetAutomaticAccessPath() const override;
  void SetAutomaticAccessPath(SQLSMALLINT path) override;
  SQLSMALLINT GetConnectionAccessPath() const override;
  // This view and the three after it borrow the connection's text, so copy what must outlast it.
  std::string_view GetDataSourceName() const override;
  std::string_view GetUserId() const override;
  std::string_view GetDatabaseText() const override;
  std::string_view GetOpenedDatabaseText() const override;
  std::optional<std::string> GetOptSelectFlag() const override;
  int GetHostSectionOfCursor(std::string_view upperCaseCursorName) const override;
  std::size_t GetParameterBindingCount() const override;
  // Returns false for a parameter without a binding and leaves the output argument untouched.
  bool GetParameterBinding(std::size_t index, CParamBindingValues& binding) const override;
  const std::uint8_t* GetDateTimeFormats() const override;
  CKeywordMap& GetKeywordMap() override;
  CDiagnosticTarget& Diagnostics() override;
  void ExecuteOnEngine() override;

 private:
  // Not owned: the statement must outlive this context.
  CStatement& statement_;
};
