// The object behind an HSTMT: what the application told the statement (text, options, cursor
// name, bindings), what translation derived from the text, and the progress of its result. It
// is the statement as the engine views it (CStatementView).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/api/Connection.h"
#include "driver/api/HandleDiagnostics.h"
#include "driver/base/Bindings.h"
#include "driver/base/StatementKind.h"
#include "driver/engine/DriverEngine.h"

class CTranslationBuffer;

class CStatement final : public CHandleDiagnostics<CStatementView> {
 public:
  // States of a statement's life (0 while it is destroyed).
  enum State : std::int16_t { kDestroyed = 0, kAllocated = 1, kPrepared = 2, kNeedData = 3, kExecuted = 4 };

  static constexpr std::size_t kMaxCursorName = 31;
  static constexpr unsigned kMaxParameterNumber = 255;

  explicit CStatement(CConnection& connection);
  ~CStatement();
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;

  CConnection& Connection() const override { return *connection_; }
  CStatementData* Data() const override { return data_.get(); }
  void SetData(CEngineDataPtr<CStatementData> data) { data_ = std::move(data); }
  CDriverEngine* Engine() const { return engine_; }

  // Statement options (SQLSetStmtOption, SQLGetStmtOption).
  void SetStmtOption(SQLUSMALLINT fOption, SQLULEN vParam);
  SQLULEN GetStmtOption(SQLUSMALLINT fOption);
  void GetStmtOption(SQLUSMALLINT fOption, SQLPOINTER pvParam);
  void SetScrollOptions(SQLUSMALLINT fConcurrency, SQLLEN crowKeyset, SQLUSMALLINT crowRowset);
  void ParamOptions(SQLULEN crow, SQLULEN* pirow);
  // The largest parameter-set count: the count is a signed 16-bit number.
  static constexpr SQLULEN kMaxParamSets = 32767;

  SQLULEN AsyncEnable() const { return asyncEnable_; }
  SQLULEN BindType() const override { return bindType_; }
  SQLULEN MaxRows() const override { return maxRows_; }
  SQLULEN CursorType() const { return cursorType_; }
  SQLULEN Concurrency() const { return concurrency_; }
  SQLULEN RowsetSize() const override { return rowsetSize_; }
  SQLULEN UseBookmarks() const { return useBookmarks_; }
  SQLULEN ParamSetCount() const override { return paramSetCount_; }
  SQLULEN* ParamSetIndex() const override { return paramSetIndex_; }

  // Cursor names.
  void SetCursorName(const SQLCHAR* szCursor, SQLSMALLINT cbCursor);
  SQLRETURN GetCursorName(SQLCHAR* szCursor, SQLSMALLINT cbCursorMax, SQLSMALLINT* pcbCursor);
  const std::string& CursorName() const { return cursorName_; }
  void MakeDefaultCursorName();
  void ClearCursorName() { cursorName_.clear(); }
  // Another statement of the same connection, holding a query, whose cursor name is the given
  // name upper-cased (the name is upper-cased in place); null when there is none.
  CStatement* FindStatementByCursorName(std::string& name) const;

  // Bindings.
  void BindCol(SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue);
  void BindParameter(SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType, SQLSMALLINT fSqlType,
                     SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue);
  void UnbindColumns() { columns_.clear(); }
  void ResetParams() { params_.clear(); }
  // The binding of column icol or parameter ipar (1-based); null when not bound.
  CColumnBinding* ColumnBinding(SQLUSMALLINT icol) const override;
  CParamBinding* ParamBinding(SQLUSMALLINT ipar) const override;
  std::size_t ColumnBindingSlots() const override { return columns_.size(); }
  std::size_t ParamBindingSlots() const override { return params_.size(); }

  // Results (StatementResults.cpp): the statement side of SQLNumResultCols, SQLDescribeCol,
  // SQLColAttributes, SQLFetch (with the transfer into the bound columns), SQLGetData, and the
  // checks of SQLExtendedFetch and SQLSetPos before the engine's scrolling. Failures are posted
  // and thrown; a warning comes back as SQL_SUCCESS_WITH_INFO with its diagnostic posted.
  void NumResultCols(SQLSMALLINT* pccol);
  SQLRETURN DescribeCol(SQLUSMALLINT icol, SQLCHAR* szColName, SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName,
                        SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable);
  SQLRETURN ColAttributes(SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax,
                          SQLSMALLINT* pcbDesc, SQLLEN* pfDesc);
  SQLRETURN Fetch();
  SQLRETURN GetData(SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue);
  SQLRETURN ExtendedFetch(SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow, SQLUSMALLINT* rgfRowStatus);
  SQLRETURN SetPos(SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock);

  // Closing: the engine closes the host cursor, then the statement forgets its result.
  void CloseCursor();
  // After a transaction: the cursor behaviours that SQLGetInfo reports decide what is closed.
  void CloseAfterTransact(SQLUSMALLINT fType);
  // Closes what the statement holds on the host before it is dropped; failures do not stop the drop.
  void ReleaseHostResources() noexcept;

  // The statement's text (kept as a copy of the application's text) and its length argument.
  void SetText(const SQLCHAR* text, SQLINTEGER length);
  const std::string& Text() const override { return text_; }
  SQLINTEGER TextLength() const override { return textLength_; }

  // Translation of the text into the host's SQL: kind and marker count are set while it
  // parses, and the program is replayed once. Its failures are posted on the statement and
  // thrown.
  void Translate();
  bool HasTranslationProgram() const override { return translation_ != nullptr; }
  // The output of the program's latest replay; empty once it was freed.
  std::string_view TranslatedText() const override;
  // The translation program of the statement's current text, replaced at every translation.
  std::unique_ptr<CTranslationBuffer>& TranslationBufferSlot() { return translation_; }
  // The kind is set only while it is 0: the first setter wins. Translation resets it to 0.
  void SetKindOnce(std::int16_t kind) {
    if (kind_ == kKindNone) kind_ = kind;
  }
  void SetKind(std::int16_t kind) { kind_ = kind; }
  void ResetKind() { kind_ = kKindNone; }
  std::int16_t Kind() const override { return kind_; }
  std::int16_t ParameterMarkerCount() const override { return parameterMarkerCount_; }
  void SetParameterMarkerCount(std::int16_t count) { parameterMarkerCount_ = count; }

  // Execution (StatementExecution.cpp). Each posts its failures and throws; a normal end answers
  // its code (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NEED_DATA).
  SQLRETURN Prepare(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr);
  SQLRETURN ExecDirect(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr);
  SQLRETURN Execute();
  // The two halves of an asynchronous execution: the checks when it starts, the work when it
  // completes.
  void CheckExecute();
  SQLRETURN RunExecute();
  void CheckExecDirect(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr);
  SQLRETURN RunExecDirect();
  // Data at execution.
  SQLRETURN ParamData(SQLPOINTER* prgbValue);
  void PutData(SQLPOINTER rgbValue, SQLLEN cbValue);
  // Queries on the prepared statement.
  void NumParams(SQLSMALLINT* pcpar);
  void DescribeParam(SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                     SQLSMALLINT* pfNullable);
  void RowCount(SQLLEN* pcrow);

  // Progress of the result.
  std::int16_t GetState() const override { return state_; }
  void SetState(std::int16_t state) override { state_ = state; }
  std::int16_t ResultColumnCount() const override { return resultColumnCount_; }
  void SetResultColumnCount(std::int16_t count) override { resultColumnCount_ = count; }
  bool IsCursorOpen() const override { return cursorOpen_ != 0; }
  void SetCursorOpen(bool open) override { cursorOpen_ = open ? 1 : 0; }
  SQLLEN RowCount() const override { return rowCount_; }
  void SetRowCount(SQLLEN count) override { rowCount_ = count; }
  std::int32_t FetchedRows() const override { return fetchedRows_; }
  void SetFetchedRows(std::int32_t rows) override { fetchedRows_ = rows; }
  std::int32_t CurrentRow() const override { return currentRow_; }
  void SetCurrentRow(std::int32_t row) override { currentRow_ = row; }
  std::int32_t CurrentDataAtExecParameter() const { return currentDataAtExecParameter_; }
  void SetCurrentDataAtExecParameter(std::int32_t index) { currentDataAtExecParameter_ = index; }
  std::int32_t RowsetFirstRow() const { return rowsetFirstRow_; }
  std::int32_t RowsetLastRow() const { return rowsetLastRow_; }
  void SetRowset(std::int32_t first, std::int32_t last) {
    rowsetFirstRow_ = first;
    rowsetLastRow_ = last;
  }
  std::int16_t ScrollPosition() const { return scrollPosition_; }
  void SetScrollPosition(std::int16_t marker) { scrollPosition_ = marker; }

 private:
  void StoreStmtOption(SQLUSMALLINT fOption, SQLULEN vParam);

  // Execution steps (StatementExecution.cpp).
  void CheckTextArguments(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr);
  void StoreText(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr);
  SQLRETURN TranslateForDirectExecution();
  void CheckBeforeExecution();
  SQLRETURN CheckParametersAndRun();
  void CheckParameters();
  SQLRETURN RunParameterSets();
  void ForgetFailedText();

  std::int16_t kind_ = kKindNone;
  SQLLEN rowCount_ = -1;
  std::int16_t resultColumnCount_ = -1;
  std::int32_t cursorOpen_ = 0;
  std::int32_t fetchedRows_ = 0;
  std::int32_t currentDataAtExecParameter_ = -1;
  std::vector<std::unique_ptr<CParamBinding>> params_;  // element ipar-1; gaps are null
  std::unique_ptr<CTranslationBuffer> translation_;
  bool directExecution_ = false;  // the text came with SQLExecDirect
  CEngineDataPtr<CStatementData> data_;
  std::int32_t currentRow_ = 0;
  std::string text_;
  SQLINTEGER textLength_ = 0;
  std::int32_t rowsetFirstRow_ = -1;
  std::int32_t rowsetLastRow_ = -1;
  std::int16_t scrollPosition_ = -1;
  std::vector<std::unique_ptr<CColumnBinding>> columns_;  // element icol-1; gaps are null
  CDriverEngine* engine_;
  std::string cursorName_;
  CConnection* connection_;
  std::int16_t parameterMarkerCount_ = 0;
  SQLULEN asyncEnable_ = SQL_ASYNC_ENABLE_OFF;
  SQLULEN bindType_ = SQL_BIND_BY_COLUMN;
  SQLULEN maxLength_ = 0;
  SQLULEN noScan_ = SQL_NOSCAN_OFF;
  SQLULEN queryTimeout_ = 0;
  SQLULEN maxRows_ = 0;
  SQLULEN cursorType_ = SQL_CURSOR_FORWARD_ONLY;
  SQLULEN concurrency_ = SQL_CONCUR_READ_ONLY;
  SQLULEN keysetSize_ = 0;
  SQLULEN rowsetSize_ = 1;
  SQLULEN simulateCursor_ = SQL_SC_NON_UNIQUE;
  SQLULEN retrieveData_ = SQL_RD_ON;
  SQLULEN useBookmarks_ = SQL_UB_OFF;
  SQLULEN paramSetCount_ = 1;
  SQLULEN* paramSetIndex_ = nullptr;
  std::int16_t state_ = kAllocated;
};
