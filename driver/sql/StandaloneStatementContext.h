// A text translated beside a statement, as a statement of its own.
#pragma once

#include <memory>
#include <string_view>

#include "driver/sql/TranslationBuffer.h"
#include "driver/sql/TranslationContext.h"

// A text seen as a statement of its own (the statement that DownloadFile returned, a text the
// user edited at a debug stop): it reads the connection and the paths of the real statement,
// and keeps its kind and marker count to itself until the translator has checked them.
class CStandaloneStatementContext final : public CTranslationContext {
 public:
  CStandaloneStatementContext(CTranslationContext& statement, std::string_view text)
      : statement_(statement), text_(text) {}

  SQLSMALLINT Kind() const { return kind_; }
  int MarkerCount() const { return markers_; }

  const char* GetStatementText() const override { return text_.data(); }
  SQLINTEGER GetStatementTextLength() const override { return static_cast<SQLINTEGER>(text_.size()); }
  std::unique_ptr<CTranslationBuffer>& TranslationBufferSlot() override { return slot_; }
  SQLSMALLINT GetStatementKind() const override { return kind_; }
  void SetStatementKind(SQLSMALLINT kind) override { kind_ = kind; }
  int GetParameterMarkerCount() const override { return markers_; }
  void SetParameterMarkerCount(int count) override { markers_ = count; }
  void SetExtensionKind(SQLSMALLINT) override {}
  SQLSMALLINT GetConfiguredAccessPath() const override { return statement_.GetConfiguredAccessPath(); }
  void SetConfiguredAccessPath(SQLSMALLINT) override {}
  SQLSMALLINT GetAutomaticAccessPath() const override { return access_path::kTransfer; }
  void SetAutomaticAccessPath(SQLSMALLINT) override {}
  SQLSMALLINT GetConnectionAccessPath() const override { return statement_.GetConnectionAccessPath(); }
  std::string_view GetDataSourceName() const override { return statement_.GetDataSourceName(); }
  std::string_view GetUserId() const override { return statement_.GetUserId(); }
  std::string_view GetDatabaseText() const override { return statement_.GetDatabaseText(); }
  std::string_view GetOpenedDatabaseText() const override { return statement_.GetOpenedDatabaseText(); }
  int GetHostSectionOfCursor(std::string_view name) const override { return statement_.GetHostSectionOfCursor(name); }
  std::size_t GetParameterBindingCount() const override { return 0; }
  bool GetParameterBinding(std::size_t, CParamBindingValues&) const override { return false; }
  const std::uint8_t* GetDateTimeFormats() const override { return statement_.GetDateTimeFormats(); }
  CKeywordMap& GetKeywordMap() override { return statement_.GetKeywordMap(); }
  CDiagnosticTarget& Diagnostics() override { return statement_.Diagnostics(); }
  void ExecuteOnEngine() override {}
  DownloadFileFunction GetDownloadFileFunction() const override { return nullptr; }

 private:
  CTranslationContext& statement_;
  std::string_view text_;
  std::unique_ptr<CTranslationBuffer> slot_;
  SQLSMALLINT kind_ = 0;
  int markers_ = 0;
};
