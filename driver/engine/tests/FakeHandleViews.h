// Handles of the engine's tests: an environment, a connection and a statement as the engine
// views them, with plain fields in place of the driver's handle objects, a record of what was
// posted on each, and services with a registry of the tests' own.
#pragma once

#include <sql.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/base/StringTable.h"
#include "driver/engine/DriverEngine.h"
#include "driver/engine/EngineServices.h"
#include "driver/engine/HandleViews.h"

namespace enginetest {

// The last diagnostic posted on a fake handle.
template <class View>
class CFakeDiagnostics : public View {
 public:
  void PostError(int stateId, SQLINTEGER native, int messageId) override {
    state = std::string(strings::Load(stateId));
    this->native = native;
    message = std::string(strings::Load(messageId));
  }
  void PostErrorText(std::string_view state, SQLINTEGER native, std::string_view message) override {
    this->state = std::string(state);
    this->native = native;
    this->message = std::string(message);
  }
  void ClearError() override {
    state.clear();
    native = 0;
    message.clear();
  }
  SQLINTEGER PostedNative() const override { return native; }
  std::string PostedMessage() const override { return message; }

  // "STATE|native|message", or "" when nothing is posted.
  std::string Diagnostic() const { return state.empty() ? "" : state + "|" + std::to_string(native) + "|" + message; }

  std::string state;
  SQLINTEGER native = 0;
  std::string message;
};

class CFakeEnvironment final : public CFakeDiagnostics<CEnvironmentView> {};

class CFakeConnection final : public CFakeDiagnostics<CConnectionView> {
 public:
  const std::string& DataSourceName() const override { return dataSourceName; }
  const std::string& UserId() const override { return userId; }
  const std::string& Password() const override { return password; }
  const std::string& Server() const override { return server; }
  const std::string& Database() const override { return database; }
  const std::string& OpenedDatabase() const override { return openedDatabase; }
  const std::string& ApplicationName() const override { return applicationName; }
  HWND ApplicationWindow() const override { return applicationWindow; }
  std::uint16_t SuppliedKeywords() const override { return suppliedKeywords; }
  void SetUserId(std::string_view v) override { userId = v; }
  void SetPassword(std::string_view v) override { password = v; }
  void SetApplicationName(std::string_view v) override { applicationName = v; }
  void SetDatabase(std::string_view v) override { database = v; }
  CConnectionData* Data() const override { return data.get(); }
  void SetData(CEngineDataPtr<CConnectionData> d) override { data = std::move(d); }

  // The engine data the engine makes for the connection's keys, as a connect makes it.
  void MakeData(CDriverEngine& engine) {
    SetData({});
    SetData(CEngineDataPtr<CConnectionData>(engine, engine.CreateConnectionData(*this)));
  }

  std::string dataSourceName = "TEST";
  std::string userId = "USER";
  std::string password = "SECRET";
  std::string server = "HOST1";
  std::string database = "QIWS";
  std::string openedDatabase = "QIWS";
  std::string applicationName;
  HWND applicationWindow = nullptr;
  std::uint16_t suppliedKeywords = 0;
  CEngineDataPtr<CConnectionData> data;
};

class CFakeStatement final : public CFakeDiagnostics<CStatementView> {
 public:
  // The statement of a connection, with the engine data the engine makes for it.
  CFakeStatement(CDriverEngine& engine, CFakeConnection& connection)
      : connection_(connection), data_(engine, engine.CreateStatementData(connection, *this)) {}

  CConnectionView& Connection() const override { return connection_; }
  CStatementData* Data() const override { return data_.get(); }
  const std::string& Text() const override { return text; }
  SQLINTEGER TextLength() const override { return SQL_NTS; }
  bool HasTranslationProgram() const override { return hasProgram; }
  std::string_view TranslatedText() const override { return translatedText; }
  std::int16_t Kind() const override { return kind; }
  std::int16_t ParameterMarkerCount() const override { return markers; }
  const CParamBinding* ParamBinding(SQLUSMALLINT ipar) const override {
    return ipar >= 1 && ipar <= params.size() ? params[ipar - 1u].get() : nullptr;
  }
  std::size_t ParamBindingSlots() const override { return std::max(boundParameters, params.size()); }
  const CColumnBinding* ColumnBinding(SQLUSMALLINT icol) const override {
    return icol >= 1 && icol <= columns.size() ? columns[icol - 1u].get() : nullptr;
  }
  std::size_t ColumnBindingSlots() const override { return columns.size(); }
  SQLULEN ParamSetCount() const override { return 1; }
  SQLULEN* ParamSetIndex() const override { return nullptr; }
  SQLULEN MaxRows() const override { return maxRows; }
  SQLULEN RowsetSize() const override { return rowsetSize; }
  SQLULEN BindType() const override { return bindType; }
  std::int16_t ResultColumnCount() const override { return resultColumnCount; }
  void SetResultColumnCount(std::int16_t count) override { resultColumnCount = count; }
  bool IsCursorOpen() const override { return cursorOpen; }
  void SetCursorOpen(bool open) override { cursorOpen = open; }
  SQLLEN RowCount() const override { return rowCount; }
  void SetRowCount(SQLLEN count) override { rowCount = count; }
  std::int16_t GetState() const override { return state_; }
  void SetState(std::int16_t s) override { state_ = s; }
  std::int32_t FetchedRows() const override { return fetchedRows; }
  void SetFetchedRows(std::int32_t rows) override { fetchedRows = rows; }
  std::int32_t CurrentRow() const override { return currentRow; }
  void SetCurrentRow(std::int32_t row) override { currentRow = row; }

  std::string text;
  bool hasProgram = false;  // the statement holds a translation program
  std::string translatedText;
  std::int16_t kind = 0;
  std::int16_t markers = 0;
  std::size_t boundParameters = 0;                       // the slots, when no bindings are given
  std::vector<std::unique_ptr<CParamBinding>> params;    // element ipar-1; gaps are null
  std::vector<std::unique_ptr<CColumnBinding>> columns;  // element icol-1; gaps are null
  SQLULEN maxRows = 0;
  SQLULEN rowsetSize = 1;
  SQLULEN bindType = SQL_BIND_BY_COLUMN;
  std::int16_t resultColumnCount = -1;
  bool cursorOpen = false;
  SQLLEN rowCount = -1;
  std::int32_t fetchedRows = 0;
  std::int32_t currentRow = 0;

 private:
  CFakeConnection& connection_;
  CEngineDataPtr<CStatementData> data_;
  std::int16_t state_ = 1;
};

// The registry of the tests: a statement belongs to its connection until the test says the
// registry no longer knows it.
class CFakeServices final : public CEngineServices {
 public:
  CConnectionView* FindConnectionOf(const CStatementView& statement) const override {
    return registryKnowsStatements ? &statement.Connection() : nullptr;
  }
  bool StartedSettingsProgram() const override { return startedSettingsProgram; }
  void SetStartedSettingsProgram(bool started) override { startedSettingsProgram = started; }

  bool registryKnowsStatements = true;
  bool startedSettingsProgram = false;
};

}  // namespace enginetest
