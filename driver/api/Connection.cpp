/*
 * Carries out the connection-level ODBC calls: connecting, ending transactions, options, SQL
 * translation and the statements a connection owns. A typical call starts with PostPending,
 * reports trouble through Fail, which leaves by an exception, and finishes with ClearError. A
 * connect gathers the names and stored keys, passes them to the engine and marks the connection
 * open once that has succeeded. Statements are kept in a map under their own address, which is
 * also the handle the application holds, and are entered in the environment's registry as well, so
 * the two have to change together.
 */
#include "driver/api/Connection.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/Names.h"
#include "driver/api/DriverApp.h"
#include "driver/api/Environment.h"
#include "driver/api/GetInfo.h"
#include "driver/api/HandleRegistry.h"
#include "driver/api/Statement.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/engine/DataSourceKeys.h"
#include "platform/AsciiText.h"

namespace {

// SQL_TXN_VERSIONING of ODBC 2, which the headers no longer name.
constexpr SQLULEN kTxnVersioning = 16;

// Keys are read into a 256-character buffer.
constexpr std::size_t kMaxKeyText = 255;

// SQL_NTS is itself negative (-3) and has to be let through by name: -1 is bad, while 0 and -3 are
// accepted.
bool IsBadLength(SQLINTEGER length) { return length < 0 && length != SQL_NTS; }

// The length must have passed IsBadLength, since another negative value would turn into a huge
// size. A counted text needs no terminator; one given with SQL_NTS does.
std::string TakeText(const SQLCHAR* text, SQLINTEGER length) {
  const char* chars = reinterpret_cast<const char*>(text);
  return length == SQL_NTS ? std::string(chars) : std::string(chars, static_cast<std::size_t>(length));
}

// The text an option's vParam points at, read no further than the longest text an option
// keeps; nullopt for a null pointer or a longer text.
std::optional<std::string> OptionText(SQLULEN vParam) {
  const char* text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(vParam));
  if (text == nullptr) return std::nullopt;
  // Looks one character past the limit, so a text of exactly the longest length passes and a
  // longer one is recognised without reading on to its NUL.
  std::size_t length = ::strnlen(text, CConnection::kMaxOptionText + 1);
  if (length > CConnection::kMaxOptionText) return std::nullopt;
  return std::string(text, length);
}

// Copies a text option with its NUL into the application's option buffer (256 bytes at most).
void CopyOptionText(const std::string& text, SQLPOINTER pvParam) {
  std::size_t length = std::min(text.size(), CConnection::kMaxOptionText);
  auto* out = static_cast<char*>(pvParam);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

void Write32(SQLPOINTER pvParam, SQLULEN value) {
  auto v = static_cast<SQLUINTEGER>(value);
  // Copied as bytes because the application's pointer need not be aligned for a 32-bit store.
  std::memcpy(pvParam, &v, sizeof v);
}

// An address inside the driver, whose directory is searched first for libraries.
void DriverAnchor() {}

}  // namespace

CConnection::CConnection(CEnvironment& environment) : environment_(environment) {}

CConnection::~CConnection() {
  // Statements go first: their engine data refers to the connection.
  DestroyAllStatements();
  data_.reset();
  FreeTranslationLibrary();
}

// ---- Connect, disconnect, transactions ----------------------------------------------------

void CConnection::Connect(const SQLCHAR* szDSN, SQLSMALLINT cbDSN, const SQLCHAR* szUID, SQLSMALLINT cbUID,
                          const SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
  PostPending();
  if (connected_) Fail(strings::kState08002, strings::kMsgConnectionInUse);
  // Null pointers are refused, but an empty user id is allowed and is replaced below by the last
  // user stored for the data source.
  if (szDSN == nullptr || szUID == nullptr || szAuthStr == nullptr)
    Fail(strings::kState28000, strings::kMsgInvalidAuthorization);
  if (IsBadLength(cbDSN) || IsBadLength(cbUID) || IsBadLength(cbAuthStr))
    Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
  dataSourceName_ = TakeText(szDSN, cbDSN);
  userId_ = TakeText(szUID, cbUID);
  password_ = TakeText(szAuthStr, cbAuthStr);

  // The fields filled above and inside the attempt are not rolled back when it fails;
  // RunConnectAttempt marks them as leftovers instead.
  RunConnectAttempt([&] {
    LoadConfiguredTranslationLibrary();
    // This and the other key readers look under dataSourceName_, so it has to be set before they
    // run.
    if (userId_.empty()) ReadLastUser();
    ReadDatabase();
    ReadServer();
    FindAppWindow();
    TheApp().GetEngine()->Connect(*this, dataSourceName_, userId_, password_);
  });
  CompleteConnect();
}

// Runs one connect attempt. If it throws, the translation library and its name are dropped, the
// fields are marked as leftovers and the exception goes on to the caller; connected_ is not
// touched, so the handle can be used for another attempt.
void CConnection::RunConnectAttempt(FunctionRef<void()> attempt) {
  try {
    attempt();
  } catch (...) {
    FreeTranslationLibrary();
    translateDllName_.clear();
    unconnectedAttemptFields_ = kAttemptAll;
    throw;
  }
}

void CConnection::CompleteConnect() {
  connected_ = true;
  unconnectedAttemptFields_ = 0;
  // Copied before the loop so that it is upper-cased too: a database read as "qiws" becomes "QIWS"
  // in both fields. Setting a qualifier later changes database_ and leaves this copy alone.
  openedDatabase_ = database_;
  // The engine has already connected with the texts in their given case; the upper-casing comes
  // after it and so cannot change the user id or password it was handed.
  for (std::string* field : {&userId_, &password_, &server_, &database_, &applicationName_, &openedDatabase_})
    platform::AsciiUpperInPlace(*field);
  ClearError();
}

// Accepts an open connection or a browse still pending. For the latter the engine is not called,
// and the call just resets the fields and unloads the library.
void CConnection::Disconnect() {
  PostPending();
  if (connected_) {
    // If the engine throws, the statements, the fields and connected_ are still as they were, so
    // the connection goes on counting as open.
    TheApp().GetEngine()->Disconnect(*this);
    DestroyAllStatements();
  } else if (!browsePending_) {
    Fail(strings::kState08003, strings::kMsgConnectionNotOpen);
  }
  connected_ = false;
  browsePending_ = false;
  unconnectedAttemptFields_ = 0;
  dataSourceName_.clear();
  userId_.clear();
  password_.clear();
  database_.clear();
  applicationName_.clear();
  FreeTranslationLibrary();
  translateDllName_.clear();
  translateOption_ = 0;
  ClearError();
}

void CConnection::Transact(SQLUSMALLINT fType) {
  PostPending();
  const CGetInfo* info = environment_.Registry().GetInfoStore();
  if (info == nullptr) Fail(strings::kStateS1000, strings::kMsgGenericError);
  // A connection that is not open has no transaction to end, whatever it could do when open.
  if (!connected_) Fail(strings::kState08003, strings::kMsgConnectionNotOpen);
  // Without transaction support a commit has nothing to do and succeeds, a rollback is refused
  // with S1C00, and any other code falls through to the S1012 check below.
  if (info->TransactionCapable(this) == SQL_TC_NONE) {
    if (fType == SQL_COMMIT) {
      ClearError();
      return;
    }
    if (fType == SQL_ROLLBACK) Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);
  }
  if (fType != SQL_COMMIT && fType != SQL_ROLLBACK) Fail(strings::kStateS1012, strings::kMsgInvalidTransactionCode);
  // The code was checked first, so a bad one closes nothing. The statements then react to the
  // commit or rollback before the engine ends the transaction.
  for (const auto& [handle, statement] : statements_) statement->CloseAfterTransact(fType);
  TheApp().GetEngine()->Transact(*this, fType);
  ClearError();
}

// ---- Options -----------------------------------------------------------------------------

void CConnection::SetConnectOption(SQLUSMALLINT fOption, SQLULEN vParam) {
  PostPending();
  if ((fOption == SQL_TRANSLATE_DLL || fOption == SQL_TRANSLATE_OPTION) && !connected_)
    Fail(strings::kState08003, strings::kMsgConnectionNotOpen);
  auto invalid = [&] { Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue); };
  auto text = [&] {
    std::optional<std::string> t = OptionText(vParam);
    // Fail does not return, so the empty optional is never dereferenced.
    if (!t) invalid();
    return *t;
  };
  switch (fOption) {
    case SQL_ACCESS_MODE:
      // The value is unsigned, so this leaves 0 and 1.
      if (vParam > 1) invalid();
      accessMode_ = vParam;
      break;
    case SQL_AUTOCOMMIT:
      if (vParam > 1) invalid();
      autocommit_ = vParam;
      break;
    case SQL_LOGIN_TIMEOUT: loginTimeout_ = vParam; break;
    case SQL_OPT_TRACE:
      if (vParam > 1) invalid();
      optTrace_ = vParam;
      break;
    case SQL_OPT_TRACEFILE: traceFile_ = text(); break;
    case SQL_TRANSLATE_DLL: {
      std::string name = text();
      // The name is read before anything is dropped, so a null or overlong text changes nothing.
      // From here on the old library is gone, and a failed load leaves the connection with none.
      FreeTranslationLibrary();
      translateDllName_.clear();
      if (!LoadTranslationLibrary(name)) Fail(strings::kStateIM009, strings::kMsgUnableToLoadTranslationDll);
      translateDllName_ = name;
      break;
    }
    case SQL_TRANSLATE_OPTION: translateOption_ = vParam; break;
    case SQL_TXN_ISOLATION:
      // The levels are separate bits (1, 2, 4, 8 and 16), so they are compared one by one; a
      // combination such as 3 is refused.
      if (vParam != SQL_TXN_READ_UNCOMMITTED && vParam != SQL_TXN_READ_COMMITTED && vParam != SQL_TXN_REPEATABLE_READ &&
          vParam != SQL_TXN_SERIALIZABLE && vParam != kTxnVersioning)
        invalid();
      txnIsolation_ = vParam;
      break;
    case SQL_CURRENT_QUALIFIER:
    case kDriverCurrentQualifier:
      database_ = text();
      // A qualifier the application set is no leftover of an attempt.
      unconnectedAttemptFields_ &= static_cast<std::uint8_t>(~kAttemptDatabase);
      // Also stores the qualifier under the data source, where ReadDatabase looks at the next
      // connect. The result is not examined, so a failed write does not fail the option.
      WriteDatabase();
      break;
    case SQL_ODBC_CURSORS:
      if (vParam > SQL_CUR_USE_DRIVER) invalid();
      odbcCursors_ = vParam;
      break;
    case SQL_QUIET_MODE: quietMode_ = vParam; break;
    case SQL_PACKET_SIZE: packetSize_ = vParam; break;
    default:
      // ODBC leaves the numbers from 1000 up to drivers: an unknown 999 is out of range (S1092),
      // while an unknown 1000 is a feature this driver lacks (S1C00).
      if (fOption < 1000) Fail(strings::kStateS1092, strings::kMsgOptionTypeOutOfRange);
      Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);
  }
  ClearError();
}

// Every option exists from the connection's construction, so its value is answered whether
// or not the connection is open (only the translation options need an open connection).
void CConnection::GetConnectOption(SQLUSMALLINT fOption, SQLPOINTER pvParam) {
  PostPending();
  if ((fOption == SQL_TRANSLATE_DLL || fOption == SQL_TRANSLATE_OPTION) && !connected_)
    Fail(strings::kState08003, strings::kMsgConnectionNotOpen);
  // Called inside the cases rather than up front, so an unknown option gets its own diagnostic
  // even when the pointer is null.
  auto out = [&] {
    if (pvParam == nullptr) Fail(strings::kStateS1000, strings::kMsgGeneralError);
    return pvParam;
  };
  switch (fOption) {
    case SQL_ACCESS_MODE: Write32(out(), accessMode_); break;
    case SQL_AUTOCOMMIT: Write32(out(), autocommit_); break;
    case SQL_LOGIN_TIMEOUT: Write32(out(), loginTimeout_); break;
    case SQL_OPT_TRACE: Write32(out(), optTrace_); break;
    case SQL_TRANSLATE_OPTION: Write32(out(), translateOption_); break;
    case SQL_TXN_ISOLATION: Write32(out(), txnIsolation_); break;
    case SQL_ODBC_CURSORS: Write32(out(), odbcCursors_); break;
    case SQL_PACKET_SIZE: Write32(out(), packetSize_); break;
    case SQL_QUIET_MODE: {
      // A window handle: pointer-sized.
      SQLULEN value = quietMode_;
      std::memcpy(out(), &value, sizeof value);
      break;
    }
    case SQL_OPT_TRACEFILE: CopyOptionText(traceFile_, out()); break;
    case SQL_TRANSLATE_DLL:
      // Tests the loaded library, not the name, so asking without one fails instead of answering
      // an empty text.
      if (!translationLibrary_) Fail(strings::kStateS1000, strings::kMsgGeneralError);
      CopyOptionText(translateDllName_, out());
      break;
    case SQL_CURRENT_QUALIFIER:
    case kDriverCurrentQualifier: CopyOptionText(database_, out()); break;
    default:
      if (fOption < 1000) Fail(strings::kStateS1092, strings::kMsgOptionTypeOutOfRange);
      Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);
  }
  ClearError();
}

// ---- SQLNativeSql ------------------------------------------------------------------------

SQLRETURN CConnection::NativeSql(const SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR* szSqlStr,
                                 SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
  if (szSqlStrIn == nullptr) Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  if (IsBadLength(cbSqlStrIn) || cbSqlStrMax < 0) Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);

  SQLHSTMT hstmt = nullptr;
  // A temporary statement does the translation. AllocStatement also posts the pending diagnostic
  // for this call and refuses a connection that is not open.
  AllocStatement(&hstmt);
  auto* statement = static_cast<CStatement*>(hstmt);
  std::string translated;
  try {
    statement->SetText(szSqlStrIn, cbSqlStrIn);
    statement->Translate();
    translated = std::string(statement->TranslatedText());
  } catch (const CODBCException& e) {
    // The translation's diagnostic belongs to the caller's handle, the connection; the
    // temporary statement goes at once.
    std::string state = statement->Error().GetState();
    SQLINTEGER native = statement->Error().GetNative();
    std::string message = statement->Error().GetMessage();
    // State, native code and message were copied out first, because the statement's diagnostic
    // goes with it.
    DestroyStatement(hstmt);
    PostErrorText(state, native, message);
    throw;
  } catch (...) {
    DestroyStatement(hstmt);
    throw;
  }
  DestroyStatement(hstmt);

  auto length = translated.size();
  bool truncated = false;
  if (szSqlStr != nullptr && cbSqlStrMax > 0) {
    // One byte is kept for the NUL: with a buffer of 10, a text of 9 fits, while a text of 12 has
    // 9 characters copied and counts as truncated.
    std::size_t copied = std::min(length, static_cast<std::size_t>(cbSqlStrMax) - 1);
    std::memcpy(szSqlStr, translated.data(), copied);
    szSqlStr[copied] = '\0';
    truncated = copied < length;
  } else if (szSqlStr != nullptr) {
    // A buffer of size 0 cannot take even the NUL, so nothing is written and any non-empty text
    // counts as truncated.
    truncated = length > 0;
  }
  // Reports the full length rather than the copied one, so the application can tell how large a
  // buffer it needs; the cap keeps it within SQLINTEGER.
  if (pcbSqlStr != nullptr) *pcbSqlStr = static_cast<SQLINTEGER>(std::min<std::size_t>(length, 0x7FFFFFFF));
  if (truncated) {
    // Returns without ClearError, which would wipe the warning the application is meant to read.
    PostError(strings::kStateS1004, 0, strings::kMsgDataTruncated);
    return SQL_SUCCESS_WITH_INFO;
  }
  ClearError();
  return SQL_SUCCESS;
}

// ---- Statements --------------------------------------------------------------------------

CStatement& CConnection::NewStatement() {
  auto statement = std::make_unique<CStatement>(*this);
  // Taken before the move; the pointer stays good because the map then owns the same object, and
  // it serves as both key and handle.
  CStatement* raw = statement.get();
  statements_.emplace(raw, std::move(statement));
  environment_.Registry().RegisterStatement(raw, *this);
  CDriverEngine& engine = *TheApp().GetEngine();
  // Comes last because the engine is handed the statement itself, by now owned and registered.
  raw->SetData(CEngineDataPtr<CStatementData>(engine, engine.CreateStatementData(*this, *raw)));
  return *raw;
}

void CConnection::AllocStatement(SQLHSTMT* phstmt) {
  PostPending();
  if (!connected_) Fail(strings::kState08003, strings::kMsgConnectionNotOpen);
  if (phstmt == nullptr) Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  *phstmt = nullptr;
  *phstmt = &NewStatement();
  ClearError();
}

SQLRETURN CConnection::FreeStatement(SQLHSTMT hstmt, SQLUSMALLINT fOption) {
  // Searches this connection's own statements, so a handle belonging to another connection gives
  // SQL_INVALID_HANDLE. Later failures are posted on the statement, not on the connection.
  auto it = statements_.find(hstmt);
  if (it == statements_.end()) return SQL_INVALID_HANDLE;
  CStatement& statement = *it->second;
  statement.PostPending();
  switch (fOption) {
    case SQL_CLOSE: statement.CloseCursor(); break;
    case SQL_DROP:
      // Nothing of the statement is touched once it is gone.
      statement.ClearError();
      DestroyStatement(hstmt);
      return SQL_SUCCESS;
    case SQL_UNBIND: statement.UnbindColumns(); break;
    case SQL_RESET_PARAMS: statement.ResetParams(); break;
    default:
      statement.Fail(strings::kStateS1C00, strings::kMsgOptionTypeOutOfRange);
  }
  statement.ClearError();
  return SQL_SUCCESS;
}

// Taking the entry out of the map leaves the node owning the statement, which stays alive while
// its host resources are released and its handle is unregistered, and dies on return. A handle not
// in the map is ignored.
void CConnection::DestroyStatement(const void* hstmt) {
  auto node = statements_.extract(hstmt);
  if (node.empty()) return;
  node.mapped()->ReleaseHostResources();
  environment_.Registry().UnregisterStatement(hstmt);
}

void CConnection::DestroyAllStatements() {
  CHandleRegistry& registry = environment_.Registry();
  // Works in passes: host resources are released while all the statements still exist, then the
  // handles leave the registry, and the objects are destroyed last, so the registry never points
  // at a dead one.
  for (const auto& [handle, statement] : statements_) statement->ReleaseHostResources();
  for (const auto& [handle, statement] : statements_) registry.UnregisterStatement(handle);
  statements_.clear();
}

// Compares exactly, case included, and counts the asking statement too: a name it already bears is
// not free. Without statements any name is free.
bool CConnection::IsCursorNameFree(std::string_view name) const {
  return std::none_of(statements_.begin(), statements_.end(),
                      [&](const auto& entry) { return entry.second->CursorName() == name; });
}

// ---- Data-source keys and libraries ------------------------------------------------------

bool CConnection::ReadTranslationDll() {
  // The field is overwritten either way; false means the text came out empty and there is nothing
  // to load.
  translateDllName_ = ReadDataSourceString(dataSourceName_, names::kKeyTranslationDll, kMaxKeyText);
  return !translateDllName_.empty();
}

void CConnection::ReadLastUser() { userId_ = ReadDataSourceString(dataSourceName_, names::kKeyLastUser, kMaxKeyText); }

void CConnection::ReadDatabase() {
  database_ = ReadDataSourceString(dataSourceName_, names::kKeyDatabase, kMaxKeyText);
}

void CConnection::ReadServer() { server_ = ReadDataSourceString(dataSourceName_, names::kKeyServer, kMaxKeyText); }

bool CConnection::WriteDatabase() { return WriteDataSourceString(dataSourceName_, names::kKeyDatabase, database_); }

// Stores what ReadLastUser gives to a later connect without a user id. After CompleteConnect the
// id is in upper case.
bool CConnection::WriteLastUser() { return WriteDataSourceString(dataSourceName_, names::kKeyLastUser, userId_); }

bool CConnection::WriteServer() { return WriteDataSourceString(dataSourceName_, names::kKeyServer, server_); }

// The driver runs inside applications that have no top-level window it could find: the
// application window and name keep their values.
void CConnection::FindAppWindow() {}

bool CConnection::LoadTranslationLibrary(const std::string& name) {
  // Only the name's library is opened; none of its entry points is called.
  translationLibrary_ = platform::CLibrary::Load(name, reinterpret_cast<const void*>(&DriverAnchor));
  // SetConnectOption keeps the library's name only when this is true.
  return static_cast<bool>(translationLibrary_);
}

// Callers do not ask first whether a library is loaded: the destructor, Disconnect and a failed
// attempt all come here regardless.
void CConnection::FreeTranslationLibrary() { translationLibrary_.Free(); }
