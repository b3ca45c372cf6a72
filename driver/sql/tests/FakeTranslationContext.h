// A statement for the translator's tests, fuzz targets and benchmarks: the text, the
// connection's identity and paths, a cursor table, and a record of what the translator posted
// and executed.
#pragma once

#include <sql.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/api/StringTable.h"
#include "driver/sql/KeywordMap.h"
#include "driver/sql/TranslationBuffer.h"
#include "driver/sql/TranslationContext.h"

struct PostedError {
  std::string state;
  SQLINTEGER native = 0;
  std::string message;
};

class CFakeTranslationContext : public CTranslationContext {
 public:
  CFakeTranslationContext() = default;

  // Inputs.
  std::string text;
  SQLINTEGER textLength = SQL_NTS;
  std::string dataSourceName = "SAMPLE";
  std::string userId = "USER1";
  std::string database = "SALES";
  std::string openedDatabase = "SALES";
  SQLSMALLINT connectionPath = access_path::kAutomatic;
  std::map<std::string, int> cursorSections;  // upper-case cursor name -> host section
  DownloadFileFunction download = nullptr;
  bool useDefaultDownload = false;

  // Statement state.
  SQLSMALLINT kind = 0;
  int markers = 0;
  SQLSMALLINT extensionKind = 0;
  SQLSMALLINT configuredPath = access_path::kAutomatic;
  SQLSMALLINT automaticPath = access_path::kAutomatic;
  std::unique_ptr<CTranslationBuffer> buffer;

  // Records.
  std::vector<PostedError> errors;
  std::vector<std::string> executed;

  CTranslationBuffer& Buffer() { return *buffer; }
  std::string Output() const {
    return buffer ? std::string(buffer->GetOutputText(), buffer->GetOutputLength()) : std::string();
  }

  const char* GetStatementText() const override { return text.c_str(); }
  SQLINTEGER GetStatementTextLength() const override { return textLength; }
  std::unique_ptr<CTranslationBuffer>& TranslationBufferSlot() override { return buffer; }
  SQLSMALLINT GetStatementKind() const override { return kind; }
  void SetStatementKind(SQLSMALLINT value) override { kind = value; }
  int GetParameterMarkerCount() const override { return markers; }
  void SetParameterMarkerCount(int count) override { markers = count; }
  void SetExtensionKind(SQLSMALLINT value) override { extensionKind = value; }
  SQLSMALLINT GetConfiguredAccessPath() const override { return configuredPath; }
  void SetConfiguredAccessPath(SQLSMALLINT path) override { configuredPath = path; }
  SQLSMALLINT GetAutomaticAccessPath() const override { return automaticPath; }
  void SetAutomaticAccessPath(SQLSMALLINT path) override { automaticPath = path; }
  SQLSMALLINT GetConnectionAccessPath() const override { return connectionPath; }
  std::string_view GetDataSourceName() const override { return dataSourceName; }
  std::string_view GetUserId() const override { return userId; }
  std::string_view GetDatabaseText() const override { return database; }
  std::string_view GetOpenedDatabaseText() const override { return openedDatabase; }
  int GetHostSectionOfCursor(std::string_view name) const override {
    auto it = cursorSections.find(std::string(name));
    return it == cursorSections.end() ? 0 : it->second;
  }
  std::size_t GetParameterBindingCount() const override { return 0; }
  bool GetParameterBinding(std::size_t, TranslationParameter&) const override { return false; }
  const std::uint8_t* GetDateTimeFormats() const override { return nullptr; }
  CKeywordMap& GetKeywordMap() override { return keywords_; }
  void PostError(int stateId, SQLINTEGER nativeError, int messageId) override {
    errors.push_back(
        {std::string(strings::Load(stateId)), nativeError, std::string(strings::Load(messageId))});
  }
  void PostErrorText(int stateId, SQLINTEGER nativeError, std::string_view message) override {
    errors.push_back({std::string(strings::Load(stateId)), nativeError, std::string(message)});
  }
  void ExecuteOnEngine() override { executed.push_back(Output()); }
  DownloadFileFunction GetDownloadFileFunction() const override {
    return useDefaultDownload ? CTranslationContext::GetDownloadFileFunction() : download;
  }

 private:
  CKeywordMap keywords_;
};
