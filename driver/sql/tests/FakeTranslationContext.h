// A statement for the translator's tests, fuzz targets and benchmarks: the text, the
// connection's identity and paths, a cursor table, and a record of what the translator posted
// and executed.
#pragma once

#include <sql.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/base/StringTable.h"
#include "driver/sql/KeywordMap.h"
#include "driver/sql/TranslationBuffer.h"
#include "driver/sql/TranslationContext.h"

// Stands in for the driver's statement with plain public members: a test sets the inputs, calls
// TranslateStatement and reads the results from the same object. The translator stores its buffer
// through the slot, and Output reads the replayed text from there. Diagnostics collect in a list
// as texts, and executing only appends the current output to another list. Setters store what they
// are given, so the members show exactly what the translator decided.
struct PostedError {
  std::string state;
  SQLINTEGER native = 0;
  std::string message;
};

// The statement's diagnostics, each post kept in order.
class CPostedErrors final : public CDiagnosticTarget {
 public:
  void PostError(int stateId, SQLINTEGER native, int messageId) override {
    // The ids are turned into their texts at once, so both ways of posting leave the same kind of
    // record and tests can compare with "S1009".
    errors.push_back({std::string(strings::Load(stateId)), native, std::string(strings::Load(messageId))});
  }
  void PostErrorText(std::string_view state, SQLINTEGER native, std::string_view message) override {
    errors.push_back({std::string(state), native, std::string(message)});
  }
  // Drops the whole record, so the list holds only what was posted since the last clear.
  void ClearError() override { errors.clear(); }
  SQLINTEGER PostedNative() const override { return errors.empty() ? 0 : errors.back().native; }
  std::string PostedMessage() const override { return errors.empty() ? std::string() : errors.back().message; }

  std::vector<PostedError> errors;
};

class CFakeTranslationContext : public CTranslationContext {
 public:
  CFakeTranslationContext() = default;

  // Inputs.
  std::string text;
  // With SQL_NTS the text ends at its first NUL; a test with NUL bytes in the text sets the size
  // here.
  SQLINTEGER textLength = SQL_NTS;
  std::string dataSourceName = "SAMPLE";
  std::string userId = "USER1";
  std::string database = "SALES";
  std::string openedDatabase = "SALES";
  SQLSMALLINT connectionPath = access_path::kAutomatic;
  std::map<std::string, int> cursorSections;  // upper-case cursor name -> host section
  DownloadFileFunction download = nullptr;
  // Wins over download when set.
  bool useDefaultDownload = false;
  // The parameter bindings by 0-based position (an empty element: not bound) and the
  // engine's DateTimeFormats block (null: none).
  std::vector<std::optional<CParamBindingValues>> bindings;
  // Not owned: the block must outlive the context's use, as must the values the bindings point to.
  const std::uint8_t* formats = nullptr;

  // Statement state.
  SQLSMALLINT kind = 0;
  int markers = 0;
  SQLSMALLINT extensionKind = 0;
  SQLSMALLINT configuredPath = access_path::kAutomatic;
  SQLSMALLINT automaticPath = access_path::kAutomatic;
  // Null until a translation has stored one, and replaced by the next, so a reference from
  // Buffer() must not be kept across translations.
  std::unique_ptr<CTranslationBuffer> buffer;

  // Records.
  CPostedErrors posted;
  // An alias, so clearing it empties the record itself. It must stay declared after posted,
  // because members are initialised in that order.
  std::vector<PostedError>& errors = posted.errors;
  std::vector<std::string> executed;

  CTranslationBuffer& Buffer() { return *buffer; }
  // Built from pointer and length, so NUL bytes in the output are kept; empty while there is no
  // buffer.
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
  // The lookup is exact, so the keys must be upper case like the name passed in.
  int GetHostSectionOfCursor(std::string_view name) const override {
    auto it = cursorSections.find(std::string(name));
    return it == cursorSections.end() ? 0 : it->second;
  }
  std::size_t GetParameterBindingCount() const override { return bindings.size(); }
  // False for a position past the end and for one not bound; binding is then left untouched.
  bool GetParameterBinding(std::size_t index, CParamBindingValues& binding) const override {
    if (index >= bindings.size() || !bindings[index]) return false;
    binding = *bindings[index];
    return true;
  }
  const std::uint8_t* GetDateTimeFormats() const override { return formats; }
  CKeywordMap& GetKeywordMap() override { return keywords_; }
  CDiagnosticTarget& Diagnostics() override { return posted; }
  // Takes a copy, so a later replay does not change what was recorded.
  void ExecuteOnEngine() override { executed.push_back(Output()); }
  DownloadFileFunction GetDownloadFileFunction() const override {
    return useDefaultDownload ? CTranslationContext::GetDownloadFileFunction() : download;
  }

 private:
  // One map for each context rather than one for the process, so tests share no keyword state.
  CKeywordMap keywords_;
};
