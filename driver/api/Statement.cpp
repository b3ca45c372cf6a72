/*
 * Holds what an application sets on a statement around its execution: options, cursor name, column
 * and parameter bindings, and SQL text. The option, cursor name and binding calls first post a
 * pending memory failure, which a refusal replaces and a normal end clears, so an unexpected
 * exception still leaves a diagnostic behind. Fail does not return, which is why checks come
 * before any change of state. Text goes from SetText through Translate to TranslatedText. Cursor
 * names are compared across all statements of the same connection.
 */
#include "driver/api/Statement.h"

#include <algorithm>
#include <cstring>

#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/GetInfo.h"
#include "driver/api/HandleRegistry.h"
#include "driver/api/StatementTranslation.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/engine/values/HostTypes.h"
#include "driver/sql/SqlTranslator.h"
#include "driver/sql/TranslationBuffer.h"
#include "platform/AsciiText.h"

namespace {

constexpr std::string_view kDefaultCursorPrefix = "SQL_CUR";
// Numbers in default cursor names are read up to this value, so that "largest + 1" cannot overflow.
constexpr unsigned long long kMaxCursorNumber = 999'999'999'999'999'999ULL;

// The number after "SQL_CUR", read as atoi reads it (leading blanks, a sign, digits); text
// that is no number, and negative numbers, count as 0.
unsigned long long CursorNumber(std::string_view rest) {
  // For "SQL_CUR12" the rest is "12" and gives 12; " +7x" gives 7, because reading stops at the
  // first character that is not a digit.
  std::size_t i = 0;
  while (i < rest.size() && platform::IsWhiteSpace(rest[i])) ++i;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
    if (rest[i] == '-') return 0;
    ++i;
  }
  unsigned long long value = 0;
  for (; i < rest.size() && platform::IsAsciiDigit(rest[i]); ++i)
    value = std::min(kMaxCursorNumber, value * 10 + static_cast<unsigned>(rest[i] - '0'));
  return value;
}

bool IsAllowedCType(SQLSMALLINT cType) {
  // The explicitly signed and unsigned C types, such as SQL_C_SLONG, are not in this list, so
  // BindParameter refuses them.
  switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_LONG:
    case SQL_C_SHORT:
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE:
    case SQL_C_DATE:
    case SQL_C_TIME:
    case SQL_C_TIMESTAMP:
    case SQL_C_DEFAULT:
    case SQL_C_BIT:
    case SQL_C_TINYINT:
    case SQL_C_BINARY: return true;
    default: return false;
  }
}

bool IsAllowedSqlType(SQLSMALLINT sqlType) {
  // Takes in SQL_CHAR (1) to SQL_VARCHAR (12) and SQL_BIT (-7) to SQL_LONGVARCHAR (-1). Zero, and
  // anything below -7 such as SQL_WCHAR (-8), is refused.
  return (sqlType >= 1 && sqlType <= 12) || (sqlType >= -7 && sqlType <= -1);
}

// Which C types may be bound to which SQL types.
bool IsAllowedConversion(SQLSMALLINT cType, SQLSMALLINT sqlType) {
  // SQL types are first reduced to six groups, and the C type is then checked against the group.
  // The default group is numeric, so IsAllowedSqlType has to run first; otherwise an unknown type
  // would pass as a number.
  enum { kText, kNumber, kDate, kTime, kTimestamp, kBinary } column;
  switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR: column = kText; break;
    case SQL_DATE: column = kDate; break;
    case SQL_TIME: column = kTime; break;
    case SQL_TIMESTAMP: column = kTimestamp; break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: column = kBinary; break;
    default: column = kNumber; break;  // numeric, decimal, integer, smallint, float, real, double, bit, tinyint, bigint
  }
  switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_DEFAULT:
    case SQL_C_BINARY: return true;
    case SQL_C_LONG:
    case SQL_C_SHORT:
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE:
    case SQL_C_BIT:
    case SQL_C_TINYINT: return column == kText || column == kNumber;
    // A date may go into a timestamp but not into a time, and a time not into a date. A timestamp
    // may go into any of the three.
    case SQL_C_DATE: return column == kText || column == kDate || column == kTimestamp;
    case SQL_C_TIME: return column == kText || column == kTime || column == kTimestamp;
    case SQL_C_TIMESTAMP: return column == kText || column == kDate || column == kTime || column == kTimestamp;
    default: return false;
  }
}

}  // namespace

CStatement::CStatement(CConnection& connection) : engine_(TheApp().GetEngine()), connection_(&connection) {}

CStatement::~CStatement() {
  // The slot of an asynchronous call must not name a statement that is gone.
  TheApp().ForgetStatement(this);
  cursorName_.clear();
  ResetParams();
  UnbindColumns();
  // The state is set before the engine is called, so the engine sees a statement that is being
  // destroyed.
  state_ = kDestroyed;
  // Must come before engine_ is cleared, since it does nothing without an engine. data_ is
  // released later, so it still exists while the engine closes the cursor.
  ReleaseHostResources();
  data_.reset();
  engine_ = nullptr;
}

// ---- Options -----------------------------------------------------------------------------

void CStatement::SetStmtOption(SQLUSMALLINT fOption, SQLULEN vParam) {
  PostPending();
  // The storing is a separate method so that SetScrollOptions can set several options under a
  // single pending diagnostic.
  StoreStmtOption(fOption, vParam);
  ClearError();
}

// Options the driver cannot honour are changed silently; refusals leave the options as they were.
void CStatement::StoreStmtOption(SQLUSMALLINT fOption, SQLULEN vParam) {
  // Fail throws, so the assignment that follows a call to this in each case does not run for a
  // refused value.
  auto invalid = [&] { Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue); };
  switch (fOption) {
    // Any timeout is accepted but 0 is stored, and GetStmtOption then reports that 0.
    // SQL_MAX_LENGTH and SQL_KEYSET_SIZE work the same way.
    case SQL_QUERY_TIMEOUT: queryTimeout_ = 0; break;
    case SQL_MAX_ROWS: maxRows_ = vParam; break;
    case SQL_NOSCAN:
      // Both defined values are accepted, yet SQL_NOSCAN_OFF is what gets stored.
      // SQL_RETRIEVE_DATA likewise always ends as SQL_RD_ON.
      if (vParam > 1) invalid();
      noScan_ = SQL_NOSCAN_OFF;
      break;
    case SQL_MAX_LENGTH: maxLength_ = 0; break;
    case SQL_ASYNC_ENABLE:
      if (vParam > 1) invalid();
      asyncEnable_ = vParam;
      break;
    case SQL_BIND_TYPE: bindType_ = vParam; break;
    case SQL_CURSOR_TYPE:
      if (vParam > SQL_CURSOR_STATIC) invalid();
      // Keyset-driven and dynamic cursors become static ones, so only two cursor types are ever
      // stored here.
      cursorType_ = vParam == SQL_CURSOR_FORWARD_ONLY ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_STATIC;
      break;
    case SQL_CONCURRENCY:
      // Locking and row-version concurrency are replaced by comparison of values; other values are
      // stored as given.
      concurrency_ = (vParam == SQL_CONCUR_LOCK || vParam == SQL_CONCUR_ROWVER) ? SQL_CONCUR_VALUES : vParam;
      break;
    case SQL_KEYSET_SIZE: keysetSize_ = 0; break;
    case SQL_ROWSET_SIZE:
      if (vParam == 0) invalid();
      rowsetSize_ = vParam;
      break;
    case SQL_SIMULATE_CURSOR:
      if (vParam > SQL_SC_UNIQUE) invalid();
      simulateCursor_ = SQL_SC_NON_UNIQUE;
      break;
    case SQL_RETRIEVE_DATA:
      if (vParam > 1) invalid();
      retrieveData_ = SQL_RD_ON;
      break;
    case SQL_USE_BOOKMARKS:
      if (vParam > 1) invalid();
      useBookmarks_ = vParam;
      break;
    default:
      // ODBC leaves option numbers from 1000 upwards to drivers. A lower unknown number is out of
      // range, while a higher one is an option this driver does not support.
      if (fOption < 1000) Fail(strings::kStateS1092, strings::kMsgOptionTypeOutOfRange);
      Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);
  }
}

SQLULEN CStatement::GetStmtOption(SQLUSMALLINT fOption) {
  switch (fOption) {
    case SQL_QUERY_TIMEOUT: return queryTimeout_;
    case SQL_MAX_ROWS: return maxRows_;
    case SQL_NOSCAN: return noScan_;
    case SQL_MAX_LENGTH: return maxLength_;
    case SQL_ASYNC_ENABLE: return asyncEnable_;
    case SQL_BIND_TYPE: return bindType_;
    case SQL_CURSOR_TYPE: return cursorType_;
    case SQL_CONCURRENCY: return concurrency_;
    case SQL_KEYSET_SIZE: return keysetSize_;
    case SQL_ROWSET_SIZE: return rowsetSize_;
    case SQL_SIMULATE_CURSOR: return simulateCursor_;
    case SQL_RETRIEVE_DATA: return retrieveData_;
    case SQL_USE_BOOKMARKS: return useBookmarks_;
    default:
      if (fOption < 1000) Fail(strings::kStateS1092, strings::kMsgOptionTypeOutOfRange);
      Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);
  }
}

void CStatement::GetStmtOption(SQLUSMALLINT fOption, SQLPOINTER pvParam) {
  PostPending();
  SQLULEN value = GetStmtOption(fOption);
  if (pvParam == nullptr) Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  // Writes a whole SQLULEN whatever the option, so pvParam must have room for eight bytes in a
  // 64-bit build.
  std::memcpy(pvParam, &value, sizeof value);
  ClearError();
}

void CStatement::SetScrollOptions(SQLUSMALLINT fConcurrency, SQLLEN crowKeyset, SQLUSMALLINT crowRowset) {
  PostPending();
  StoreStmtOption(SQL_CONCURRENCY, fConcurrency);
  // The named cursor kinds are zero or negative, and positive values are keyset sizes.
  // Keyset-driven and dynamic go through StoreStmtOption and so end up as static. A positive size
  // is not stored.
  switch (crowKeyset) {
    case SQL_SCROLL_FORWARD_ONLY: StoreStmtOption(SQL_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY); break;
    case SQL_SCROLL_KEYSET_DRIVEN: StoreStmtOption(SQL_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN); break;
    case SQL_SCROLL_DYNAMIC: StoreStmtOption(SQL_CURSOR_TYPE, SQL_CURSOR_DYNAMIC); break;
    case SQL_SCROLL_STATIC: StoreStmtOption(SQL_CURSOR_TYPE, SQL_CURSOR_STATIC); break;
    default:
      // A positive keyset size leaves the cursor type alone; other negative values name no cursor.
      if (crowKeyset < 0) Fail(strings::kStateS1107, strings::kMsgRowValueOutOfRange);
      break;
  }
  StoreStmtOption(SQL_ROWSET_SIZE, crowRowset);
  ClearError();
}

void CStatement::ParamOptions(SQLULEN crow, SQLULEN* pirow) {
  PostPending();
  // Counts are signed 16-bit numbers: one that reads as none or as negative would run no set.
  if (crow == 0 || crow > kMaxParamSets) Fail(strings::kStateS1107, strings::kMsgRowValueOutOfRange);
  paramSetCount_ = crow;
  // Only the pointer is kept and nothing is written through it here, so the caller's variable must
  // stay alive as long as the statement may use it.
  paramSetIndex_ = pirow;
  ClearError();
}

// ---- Cursor names ------------------------------------------------------------------------

void CStatement::SetCursorName(const SQLCHAR* szCursor, SQLSMALLINT cbCursor) {
  PostPending();
  if (szCursor == nullptr) Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  if (cbCursor < 0 && cbCursor != SQL_NTS) Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
  const char* text = reinterpret_cast<const char*>(szCursor);
  // An explicit length of 0 gives an empty name, which is refused below with state 34000 rather
  // than as a bad length.
  std::string_view name = cbCursor == SQL_NTS ? std::string_view(text) : std::string_view(text, cbCursor);
  if (IsCursorOpen()) Fail(strings::kState24000, strings::kMsgInvalidCursorState);
  // An empty name is no name; it would otherwise match every unnamed statement.
  if (name.empty()) Fail(strings::kState34000, strings::kMsgInvalidCursorName);
  if (name == cursorName_) Fail(strings::kState3C000, strings::kMsgDuplicateCursorName);
  if (!connection_->IsCursorNameFree(name)) Fail(strings::kState3C000, strings::kMsgDuplicateCursorName);
  if (name.size() > kMaxCursorName) Fail(strings::kState34000, strings::kMsgInvalidCursorName);
  // Stored in upper case so that FindStatementByCursorName, which raises its argument to upper
  // case too, can use a plain comparison.
  cursorName_ = platform::AsciiUpperCopy(name);
  ClearError();
}

SQLRETURN CStatement::GetCursorName(SQLCHAR* szCursor, SQLSMALLINT cbCursorMax, SQLSMALLINT* pcbCursor) {
  PostPending();
  if (cursorName_.empty()) Fail(strings::kStateS1015, strings::kMsgNoCursorName);
  if (cbCursorMax < 0) Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
  bool truncated = false;
  // With a null buffer only the length is reported, and that is not a truncation.
  if (szCursor != nullptr) {
    // The text and its NUL stay inside cbCursorMax bytes.
    std::size_t room = cbCursorMax > 0 ? static_cast<std::size_t>(cbCursorMax) - 1 : 0;
    // For "SQL_CUR1" and a buffer of 5 bytes, room is 4: "SQL_" and a NUL are written, the
    // reported length is 8, and the result is SQL_SUCCESS_WITH_INFO. A buffer of 0 bytes receives
    // nothing and also counts as truncated.
    std::size_t copied = std::min(cursorName_.size(), room);
    if (cbCursorMax > 0) {
      std::memcpy(szCursor, cursorName_.data(), copied);
      szCursor[copied] = '\0';
    }
    truncated = copied < cursorName_.size();
  }
  if (pcbCursor != nullptr) *pcbCursor = static_cast<SQLSMALLINT>(cursorName_.size());
  if (truncated) {
    // Returns without ClearError, so that the truncation diagnostic is still there for SQLError.
    PostError(strings::kStateS1004, 0, strings::kMsgDataTruncated);
    return SQL_SUCCESS_WITH_INFO;
  }
  ClearError();
  return SQL_SUCCESS;
}

void CStatement::MakeDefaultCursorName() {
  // A name that is already set, by the application or by an earlier call, is kept.
  if (!cursorName_.empty()) return;
  unsigned long long largest = 0;
  for (const auto& [handle, other] : connection_->Statements()) {
    if (other.get() == this) continue;
    std::string_view name = other->cursorName_;
    if (name.substr(0, kDefaultCursorPrefix.size()) != kDefaultCursorPrefix) continue;
    // Takes the largest number in use, so gaps are not filled: with SQL_CUR1 and SQL_CUR4 on the
    // connection, the new name is SQL_CUR5. An application name such as SQL_CURSOR also has the
    // prefix, but its rest "SOR" counts as 0.
    largest = std::max(largest, CursorNumber(name.substr(kDefaultCursorPrefix.size())));
  }
  cursorName_ = platform::AsciiUpperCopy(std::string(kDefaultCursorPrefix) + std::to_string(largest + 1));
}

CStatement* CStatement::FindStatementByCursorName(std::string& name) const {
  // Changes the caller's string as well, which holds the upper-case name afterwards.
  name = platform::AsciiUpperCopy(name);
  for (const auto& [handle, other] : connection_->Statements()) {
    // The statement itself is skipped, and so is a statement with the right name whose text is not
    // a query.
    if (other.get() != this && other->cursorName_ == name && other->kind_ == kKindQuery) return other.get();
  }
  return nullptr;
}

// ---- Bindings ----------------------------------------------------------------------------

void CStatement::BindCol(SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                         SQLLEN* pcbValue) {
  PostPending();
  // The count is read unsigned: before a result is described it is -1, so every column passes.
  if (icol == 0 || icol > static_cast<std::uint16_t>(resultColumnCount_))
    Fail(strings::kStateS1002, strings::kMsgInvalidColumnNumber);
  std::size_t index = icol - 1u;
  // A null buffer unbinds the column. The vector keeps its size, and unbinding a column that was
  // never bound does nothing.
  if (rgbValue == nullptr) {
    if (index < columns_.size()) columns_[index].reset();
  } else {
    // Binding column 3 first makes three slots, of which the first two stay null, meaning unbound.
    if (columns_.size() <= index) columns_.resize(index + 1);
    // Binding again creates a new object, so a pointer obtained earlier from ColumnBinding is no
    // longer valid.
    columns_[index] = std::make_unique<CColumnBinding>(fCType, rgbValue, cbValueMax, pcbValue);
  }
  ClearError();
}

void CStatement::BindParameter(SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType, SQLSMALLINT fSqlType,
                               SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                               SQLLEN* pcbValue) {
  PostPending();
  // All checks come before params_ is touched, so a refused call leaves an earlier binding of the
  // same parameter in place.
  if (!IsAllowedCType(fCType)) Fail(strings::kStateS1003, strings::kMsgProgramTypeOutOfRange);
  if (!IsAllowedSqlType(fSqlType)) Fail(strings::kStateS1004, strings::kMsgSqlTypeOutOfRange);
  if (!IsAllowedConversion(fCType, fSqlType)) Fail(strings::kState07006, strings::kMsgRestrictedDataType);
  // One of the two pointers is enough: a null value buffer is accepted as long as there is a
  // length indicator.
  if (rgbValue == nullptr && pcbValue == nullptr) Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  if (ipar == 0 || ipar > kMaxParameterNumber) Fail(strings::kStateS1093, strings::kMsgInvalidParameterNumber);
  if (ibScale < 0) Fail(strings::kStateS1094, strings::kMsgInvalidScale);
  // Resolved only after the conversion check, which accepts SQL_C_DEFAULT for every SQL type. The
  // binding then stores the type returned here.
  if (fCType == SQL_C_DEFAULT) fCType = hostvalues::DefaultCTypeForSqlType(fSqlType);
  CParamBindingValues values{fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue};
  std::size_t index = ipar - 1u;
  if (params_.size() <= index) params_.resize(index + 1);
  // Unlike BindCol, this reuses an existing object, so pointers from ParamBinding survive a new
  // binding. Growing the vector moves only the owning pointers.
  if (params_[index])
    params_[index]->Rebind(values);
  else
    params_[index] = std::make_unique<CParamBinding>(values);
  ClearError();
}

CColumnBinding* CStatement::ColumnBinding(SQLUSMALLINT icol) const {
  // Null stands both for a column beyond the vector and for an empty slot inside it, so callers
  // need a single test.
  if (icol == 0 || icol > columns_.size()) return nullptr;
  return columns_[icol - 1u].get();
}

CParamBinding* CStatement::ParamBinding(SQLUSMALLINT ipar) const {
  if (ipar == 0 || ipar > params_.size()) return nullptr;
  return params_[ipar - 1u].get();
}

// ---- Closing -----------------------------------------------------------------------------

void CStatement::CloseCursor() {
  // The engine goes first: if it throws, the fields below keep describing an open cursor.
  if (engine_ != nullptr) engine_->CloseCursor(*this);
  cursorOpen_ = 0;
  // Back to prepared, with text, bindings, options and cursor name untouched. The values of -1
  // below say that there is no rowset or scroll position.
  state_ = kPrepared;
  currentRow_ = 0;
  rowsetFirstRow_ = -1;
  rowsetLastRow_ = -1;
  scrollPosition_ = -1;
}

void CStatement::ReleaseHostResources() noexcept {
  if (engine_ == nullptr) return;
  // The destructor calls this, and an exception leaving a noexcept function would end the process.
  try {
    engine_->CloseCursor(*this);
  } catch (...) {
    // A statement that goes cannot report the host's answer; its handle is freed all the same.
  }
  cursorOpen_ = 0;
}

void CStatement::CloseAfterTransact(SQLUSMALLINT fType) {
  const CHandleRegistry* registry = TheApp().GetRegistry();
  const CGetInfo* info = registry ? registry->GetInfoStore() : nullptr;
  if (info == nullptr) Fail(strings::kStateS1000, strings::kMsgGenericError);
  if (fType == SQL_COMMIT || fType == SQL_ROLLBACK) {
    // The driver's own stored answer decides, so what SQLGetInfo's store says and what happens
    // here agree. ShortAnswer gives 0 for a type without an answer, which is the value of
    // SQL_CB_DELETE.
    SQLUSMALLINT behaviour =
        info->ShortAnswer(fType == SQL_COMMIT ? SQL_CURSOR_COMMIT_BEHAVIOR : SQL_CURSOR_ROLLBACK_BEHAVIOR);
    if (behaviour == SQL_CB_DELETE) {
      CloseCursor();
      ClearCursorName();
    } else if (behaviour == SQL_CB_CLOSE) {
      ClearCursorName();
    }
  }
  ClearError();
}

// ---- Text and translation ----------------------------------------------------------------

void CStatement::SetText(const SQLCHAR* text, SQLINTEGER length) {
  // Keeps the length exactly as the caller passed it, SQL_NTS included; the real length is that of
  // text_.
  textLength_ = length;
  if (text == nullptr) {
    text_.clear();
    return;
  }
  const char* chars = reinterpret_cast<const char*>(text);
  // The text is copied, so the caller's buffer is not needed afterwards. A negative length other
  // than SQL_NTS gives an empty text.
  text_ =
      length == SQL_NTS ? std::string(chars) : std::string(chars, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The translator parses the text into the statement's translation program (kind, markers and
// automatic path are set while it parses) and replays it once; the replayed text is the
// statement's translated text.
void CStatement::Translate() {
  // The count belongs to one parse, so nothing may carry over from a text translated before.
  parameterMarkerCount_ = 0;
  CStatementTranslationContext context(*this);
  TranslateStatement(context);
}

std::string_view CStatement::TranslatedText() const {
  // Empty until there is a translation. After that the view points into the translation's own
  // buffer and must not outlive it.
  if (!translation_) return {};
  return {translation_->GetOutputText(), translation_->GetOutputLength()};
}
