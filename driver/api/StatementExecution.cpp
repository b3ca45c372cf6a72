// Statement execution: SQLPrepare, SQLExecute and SQLExecDirect with their checks and the loop
// over parameter sets, the two halves of an asynchronous execution, data at execution
// (SQLParamData, SQLPutData) and the queries on a prepared statement (SQLNumParams,
// SQLDescribeParam, SQLRowCount).
//
// A text whose preparation or direct execution failed leaves no program behind: the statement
// goes back to state 1, so that nothing of a text the application was told had failed can be
// executed. A path's end with a success code of its own (CODBCException with SQL_SUCCESS or
// SQL_SUCCESS_WITH_INFO) is a normal end: the statement's bookkeeping is done and the code
// answered, a warning with its diagnostic.
#include <algorithm>

#include "driver/api/Statement.h"
#include "driver/api/StatementTranslation.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/sql/TranslationBuffer.h"

namespace {

// The code of two normal ends in a row: a warning stays a warning.
SQLRETURN Together(SQLRETURN first, SQLRETURN second) {
  if (second == SQL_NEED_DATA) return second;
  return first == SQL_SUCCESS_WITH_INFO || second == SQL_SUCCESS_WITH_INFO ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

bool IsBadTextLength(SQLINTEGER length) { return length < 0 && length != SQL_NTS; }

// A value the application bound (not one sent at execution) that cannot be read.
bool IsUnusableValue(const CParamBindingValues& v) {
  const SQLLEN* indicator = v.lengthIndicator;
  if (indicator == nullptr) return false;
  if (v.value == nullptr && *indicator != 0 && *indicator != SQL_NULL_DATA) return true;
  return *indicator < 0 && *indicator != SQL_NTS && *indicator != SQL_NULL_DATA;
}

}  // namespace

// ---- Preparing and executing -------------------------------------------------------------

void CStatement::CheckTextArguments(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  if (szSqlStr == nullptr) Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  if (IsBadTextLength(cbSqlStr)) Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
}

void CStatement::StoreText(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  SetText(szSqlStr, cbSqlStr);
  parameterMarkerCount_ = 0;
}

void CStatement::ForgetFailedText() {
  translation_.reset();
  state_ = kAllocated;
}

SQLRETURN CStatement::Prepare(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  PostPending();
  CheckTextArguments(szSqlStr, cbSqlStr);
  StoreText(szSqlStr, cbSqlStr);
  directExecution_ = false;
  SQLRETURN rc = SQL_SUCCESS;
  try {
    engine_->OnStatementText(*this);
    Translate();
    rc = RunToNormalEnd([&] { engine_->Prepare(*this); });
  } catch (...) {
    ForgetFailedText();
    throw;
  }
  state_ = kPrepared;
  if (rc == SQL_SUCCESS) ClearError();
  MakeDefaultCursorName();
  return rc;
}

SQLRETURN CStatement::ExecDirect(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  PostPending();
  CheckTextArguments(szSqlStr, cbSqlStr);
  StoreText(szSqlStr, cbSqlStr);
  return TranslateForDirectExecution();
}

// The stored text translated and executed at once.
SQLRETURN CStatement::TranslateForDirectExecution() {
  directExecution_ = true;
  SQLRETURN rc = SQL_SUCCESS;
  try {
    engine_->OnStatementText(*this);
    Translate();
    rc = RunToNormalEnd([&] { engine_->OnDirectText(*this); });
    state_ = kPrepared;
    MakeDefaultCursorName();
    CheckBeforeExecution();
    rc = Together(rc, CheckParametersAndRun());
  } catch (...) {
    ForgetFailedText();
    throw;
  }
  if (rc == SQL_SUCCESS) ClearError();
  return rc;
}

SQLRETURN CStatement::Execute() {
  PostPending();
  CheckBeforeExecution();
  SQLRETURN rc = CheckParametersAndRun();
  if (rc == SQL_SUCCESS) ClearError();
  return rc;
}

void CStatement::CheckExecute() {
  PostPending();
  CheckBeforeExecution();
}

SQLRETURN CStatement::RunExecute() {
  PostPending();
  SQLRETURN rc = CheckParametersAndRun();
  if (rc == SQL_SUCCESS) ClearError();
  return rc;
}

// The new text is checked when it is translated, at completion; only the cursor state is a
// reason to refuse it now.
void CStatement::CheckExecDirect(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  PostPending();
  CheckTextArguments(szSqlStr, cbSqlStr);
  if (IsCursorOpen()) Fail(strings::kState24000, strings::kMsgInvalidCursorState);
  StoreText(szSqlStr, cbSqlStr);
}

SQLRETURN CStatement::RunExecDirect() {
  PostPending();
  return TranslateForDirectExecution();
}

// The checks of an execution before its parameters: enough parameters bound for the markers, a
// statement that was prepared, no open cursor.
void CStatement::CheckBeforeExecution() {
  if (params_.size() < static_cast<std::size_t>(std::max<std::int16_t>(parameterMarkerCount_, 0)))
    Fail(strings::kState07001, strings::kMsgWrongNumberOfParameters);
  if (state_ == kAllocated) Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  if (IsCursorOpen()) Fail(strings::kState24000, strings::kMsgInvalidCursorState);
}

// Every binding up to the highest one: a parameter that asks for its data at execution starts a
// new data-at-execution sequence (what an earlier execution received is forgotten); otherwise
// the parameter sets run.
SQLRETURN CStatement::CheckParametersAndRun() {
  for (const auto& p : params_) {
    if (!p) Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
    if (p->NeedsDataAtExec()) {
      for (const auto& each : params_)
        if (each) each->BeginDataAtExec();
      state_ = kNeedData;
      currentDataAtExecParameter_ = -1;
      ClearError();
      return SQL_NEED_DATA;
    }
    if (IsUnusableValue(p->BoundValues())) Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
  }
  return RunParameterSets();
}

// The final check of a data-at-execution sequence: every parameter that asked for data received
// a value, every other one is usable.
void CStatement::CheckParameters() {
  for (const auto& p : params_) {
    if (!p) Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
    if (p->NeedsDataAtExec()) {
      if (!p->ReceivedDataAtExec()) Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
    } else if (IsUnusableValue(p->BoundValues())) {
      Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
    }
  }
}

// One replay and engine execution per parameter set; each set reads the values now in the
// bound buffers. A set that fails ends the loop; the sets before it have run.
SQLRETURN CStatement::RunParameterSets() {
  if (paramSetCount_ == 0 || paramSetCount_ > kMaxParamSets)
    Fail(strings::kStateS1107, strings::kMsgRowValueOutOfRange);
  SQLRETURN rc = SQL_SUCCESS;
  for (SQLULEN set = 0; set < paramSetCount_; ++set) {
    if (paramSetIndex_ != nullptr) *paramSetIndex_ = set;
    if (translation_) {
      CStatementTranslationContext context(*this);
      rc = Together(rc, RunToNormalEnd([&] {
                      translation_->SetParameterIndex(context, 0);
                      translation_->Run(context);
                    }));
    }
    state_ = kExecuted;
    SetCursorOpen(kind_ == kKindQuery || kind_ == kKindExtensionCall);
    fetchedRows_ = 0;
    currentRow_ = 0;
  }
  return rc;
}

// ---- Data at execution -------------------------------------------------------------------

SQLRETURN CStatement::ParamData(SQLPOINTER* prgbValue) {
  PostPending();
  if (prgbValue == nullptr) Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  if (state_ != kNeedData) Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  bool pending = false;
  for (const auto& p : params_) {
    if (!p) break;
    if (p->NeedsDataAtExec()) {
      pending = true;
      break;
    }
  }
  if (!pending) Fail(strings::kStateS1DE0, strings::kMsgNoDataAtExecPending);

  // The next parameter that asks for data; the application knows it by its own value pointer.
  const std::size_t first = static_cast<std::size_t>(currentDataAtExecParameter_ + 1);
  for (std::size_t i = first; i < params_.size(); ++i) {
    if (params_[i] && params_[i]->NeedsDataAtExec()) {
      currentDataAtExecParameter_ = static_cast<std::int32_t>(i);
      *prgbValue = params_[i]->BoundValues().value;
      ClearError();
      return SQL_NEED_DATA;
    }
  }

  // Every parameter had its turn: the statement runs with the values sent.
  SQLRETURN rc = SQL_SUCCESS;
  try {
    CheckParameters();
    currentDataAtExecParameter_ = -1;
    rc = RunParameterSets();
  } catch (...) {
    if (directExecution_) ForgetFailedText();
    throw;
  }
  if (rc == SQL_SUCCESS) ClearError();
  return rc;
}

void CStatement::PutData(SQLPOINTER rgbValue, SQLLEN cbValue) {
  PostPending();
  if (state_ != kNeedData) Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  if (currentDataAtExecParameter_ < 0 || static_cast<std::size_t>(currentDataAtExecParameter_) >= params_.size() ||
      !params_[static_cast<std::size_t>(currentDataAtExecParameter_)])
    Fail(strings::kStateS1DE0, strings::kMsgNoDataAtExecPending);
  if (rgbValue != nullptr && cbValue < 0 && cbValue != SQL_NTS && cbValue != SQL_NULL_DATA)
    Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
  CParamBinding& binding = *params_[static_cast<std::size_t>(currentDataAtExecParameter_)];
  if (CParamBinding::FixedSize(binding.BoundValues().cType) > 0)
    binding.PutFixedData(*this, rgbValue, cbValue);
  else
    binding.AppendData(*this, rgbValue, cbValue);
  ClearError();
}

// ---- Queries on the prepared statement ---------------------------------------------------

void CStatement::NumParams(SQLSMALLINT* pcpar) {
  PostPending();
  if (pcpar != nullptr) *pcpar = parameterMarkerCount_;
  ClearError();
}

// Only bound parameters can be described; the text's markers are not looked at.
void CStatement::DescribeParam(SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                               SQLSMALLINT* pfNullable) {
  PostPending();
  const CParamBinding* binding = ParamBinding(ipar);
  if (binding == nullptr) Fail(strings::kStateS1093, strings::kMsgInvalidParameterNumber);
  const CParamBindingValues& v = binding->BoundValues();
  if (pfSqlType != nullptr) *pfSqlType = v.sqlType;
  if (pcbColDef != nullptr) *pcbColDef = v.columnSize;
  if (pibScale != nullptr) *pibScale = v.scale;
  if (pfNullable != nullptr) *pfNullable = SQL_NO_NULLS;
  ClearError();
}

void CStatement::RowCount(SQLLEN* pcrow) {
  PostPending();
  if (pcrow != nullptr) *pcrow = rowCount_;
  ClearError();
}
