// SQLDriverConnect and SQLBrowseConnect: connecting from a connection string.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver/api/Connection.h"
#include "common/ConnectionString.h"
#include "driver/api/DriverApp.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"

namespace {

// A value taken from a connection string keeps at most this many characters.
constexpr std::size_t kMaxValue = 256;

bool IsBadLength(SQLSMALLINT length) { return length < 0 && length != SQL_NTS; }

std::string_view InputText(const SQLCHAR* text, SQLSMALLINT length) {
  if (text == nullptr) return {};
  const char* chars = reinterpret_cast<const char*>(text);
  return length == SQL_NTS ? std::string_view(chars) : std::string_view(chars, static_cast<std::size_t>(length));
}

// A keyword of the string table without its '=' ("DSN=" → "DSN").
std::string_view Keyword(int id) {
  std::string_view text = strings::Load(id);
  if (!text.empty() && text.back() == '=') text.remove_suffix(1);
  return text;
}

SQLSMALLINT OutputLength(std::size_t length) { return static_cast<SQLSMALLINT>(std::min<std::size_t>(length, 32767)); }

// Copies text into the application's buffer of cbMax bytes: at most cbMax - 1 characters and
// a NUL; nothing when the buffer holds no byte. True when it fitted whole.
bool CopyOut(std::string_view text, SQLCHAR* out, SQLSMALLINT cbMax) {
  if (out == nullptr || cbMax <= 0) return false;
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(cbMax) - 1);
  if (n > 0) std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return n == text.size();
}

}  // namespace

bool CConnection::GetConnectAttribute(std::string_view connectionString, std::string_view keyword,
                                      std::string& destination, std::size_t maximum) {
  std::optional<std::string> value = connstr::Find(connstr::Parse(connectionString), keyword, maximum);
  if (!value) return false;
  destination = std::move(*value);
  return true;
}

void CConnection::ForgetUnconnectedAttempt() {
  const std::pair<AttemptField, std::string*> fields[] = {{kAttemptDsn, &dataSourceName_},
                                                          {kAttemptUid, &userId_},
                                                          {kAttemptPwd, &password_},
                                                          {kAttemptDatabase, &database_},
                                                          {kAttemptApplicationName, &applicationName_}};
  for (auto [bit, field] : fields)
    if (unconnectedAttemptFields_ & bit) field->clear();
  unconnectedAttemptFields_ = 0;
}

void CConnection::LoadConfiguredTranslationLibrary() {
  // A library left from an earlier attempt is not loaded twice.
  FreeTranslationLibrary();
  if (ReadTranslationDll() && !LoadTranslationLibrary(translateDllName_)) {
    translateDllName_.clear();
    Fail(strings::kStateIM009, strings::kMsgUnableToLoadTranslationDll);
  }
}

// ---- SQLDriverConnect --------------------------------------------------------------------

SQLRETURN CConnection::DriverConnect(HWND hwnd, const SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                     SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                     SQLUSMALLINT fDriverCompletion) {
  PostPending();
  if (connected_) Fail(strings::kState08002, strings::kMsgConnectionInUse);
  if (szConnStrIn == nullptr) Fail(strings::kState28000, strings::kMsgInvalidAuthorization);
  if (IsBadLength(cbConnStrIn) || cbConnStrOutMax < 0) Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
  if (fDriverCompletion > SQL_DRIVER_COMPLETE_REQUIRED)
    Fail(strings::kStateS1110, strings::kMsgInvalidDriverCompletion);
  // Nothing that an earlier attempt left (a user id, a password) goes to this string's data
  // source; what the application set before the call (a qualifier) counts.
  ForgetUnconnectedAttempt();
  suppliedKeywords_ = 0;
  return CompleteDriverConnect(hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut,
                               fDriverCompletion);
}

SQLRETURN CConnection::CompleteDriverConnect(HWND hwnd, const SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                             SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
                                             SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion) {
  const std::string_view text = InputText(szConnStrIn, cbConnStrIn);
  auto take = [&](int keywordId, std::string& field) {
    GetConnectAttribute(text, Keyword(keywordId), field, kMaxValue);
  };
  RunConnectAttempt([&] {
    // An attribute the string lacks keeps its value: one an earlier browse request gave it, or
    // one the application set.
    take(strings::kKeywordDsn, dataSourceName_);
    if (!dataSourceName_.empty()) suppliedKeywords_ = kSuppliedDsn;
    take(strings::kKeywordUid, userId_);
    if (!userId_.empty())
      suppliedKeywords_ |= kSuppliedUid;
    else
      ReadLastUser();
    take(strings::kKeywordPwd, password_);
    if (!password_.empty()) suppliedKeywords_ |= kSuppliedPwd;
    take(strings::kKeywordDsq, database_);
    if (database_.empty()) take(strings::kKeywordDatabase, database_);
    if (!database_.empty())
      suppliedKeywords_ |= kSuppliedDatabase;
    else
      ReadDatabase();

    LoadConfiguredTranslationLibrary();
    FindAppWindow();
    ReadServer();
    TheApp().GetEngine()->DriverConnect(*this, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax,
                                        pcbConnStrOut, fDriverCompletion);
  });
  CompleteConnect();
  WriteLastUser();
  WriteDatabase();
  WriteServer();

  // The completed string, with the password: the application connects again with it.
  std::string completed;
  connstr::Append(completed, Keyword(strings::kKeywordDsn), dataSourceName_);
  connstr::Append(completed, Keyword(strings::kKeywordUid), userId_);
  connstr::Append(completed, Keyword(strings::kKeywordPwd), password_);
  connstr::Append(completed, Keyword(strings::kKeywordDatabase), database_);
  if (pcbConnStrOut != nullptr) *pcbConnStrOut = OutputLength(completed.size());
  if (szConnStrOut != nullptr && !CopyOut(completed, szConnStrOut, cbConnStrOutMax)) {
    PostError(strings::kStateS1004, 0, strings::kMsgDataTruncated);
    return SQL_SUCCESS_WITH_INFO;
  }
  ClearError();
  return SQL_SUCCESS;
}

// ---- SQLBrowseConnect --------------------------------------------------------------------

SQLRETURN CConnection::BrowseConnect(const SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                                     SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut) {
  // The request, echoed: what the output holds when the call fails. Only a valid input is
  // read, and only as far as the output can hold it.
  if (szConnStrOut != nullptr && cbConnStrOutMax > 0 && !IsBadLength(cbConnStrIn)) {
    std::string_view echo = InputText(szConnStrIn, cbConnStrIn);
    if (cbConnStrIn != SQL_NTS) echo = echo.substr(0, static_cast<std::size_t>(cbConnStrOutMax));
    CopyOut(echo, szConnStrOut, cbConnStrOutMax);
    if (pcbConnStrOut != nullptr)
      *pcbConnStrOut = OutputLength(std::min(echo.size(), static_cast<std::size_t>(cbConnStrOutMax) - 1));
  }

  PostPending();
  if (connected_) Fail(strings::kState08002, strings::kMsgConnectionInUse);
  if (szConnStrIn == nullptr) Fail(strings::kState28000, strings::kMsgInvalidAuthorization);
  if (IsBadLength(cbConnStrIn) || cbConnStrOutMax < 0) Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);

  // A request that does not continue a pending browse begins a new one: what an earlier
  // attempt left in the connection is no attribute of it.
  if (!browsePending_) {
    ForgetUnconnectedAttempt();
    suppliedKeywords_ = 0;
  }
  try {
    return BrowseRequest(szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut);
  } catch (...) {
    // What the browse took belongs to it: an attempt that does not continue it forgets it.
    unconnectedAttemptFields_ = kAttemptAll;
    throw;
  }
}

SQLRETURN CConnection::BrowseRequest(const SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                                     SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut) {
  if (!dataSourceName_.empty()) LoadConfiguredTranslationLibrary();

  const std::string_view text = InputText(szConnStrIn, cbConnStrIn);
  auto value = [&](int keywordId) {
    std::string v;
    GetConnectAttribute(text, Keyword(keywordId), v, kMaxValue);
    return v;
  };
  auto repeated = [&] {
    PostError(strings::kState01S00, 0, strings::kMsgInvalidConnectionAttribute);
    throw CODBCException(SQL_NEED_DATA);
  };
  std::string answer;
  bool given = false;
  // One attribute of the dialogue: taken when new, refused when known already, asked for
  // when neither given nor known.
  auto attribute = [&](std::string v, std::string& field, int askId) {
    if (!v.empty()) {
      given = true;
      if (!field.empty()) repeated();
      field = std::move(v);
      return true;
    }
    if (field.empty() && askId != 0) answer.append(strings::Load(askId)).append(strings::Load(strings::kBrowseAsk));
    return false;
  };

  if (attribute(value(strings::kKeywordDsn), dataSourceName_, strings::kBrowseDsn)) {
    userId_.clear();
    password_.clear();
    database_.clear();
  }
  attribute(value(strings::kKeywordUid), userId_, strings::kBrowseUid);
  attribute(value(strings::kKeywordPwd), password_, strings::kBrowsePwd);
  std::string database = value(strings::kKeywordDsq);
  if (database.empty()) database = value(strings::kKeywordDatabase);
  if (!attribute(std::move(database), database_, 0) && database_.empty()) {
    // The host's libraries, from a connection to this same data source only: the user id and
    // password just given never go to the host of another data source.
    if (data_ && data_->dataSourceName == dataSourceName_ && !dataSourceName_.empty()) {
      ReadServer();
      std::string list;
      TheApp().GetEngine()->ListDatabases(*this, strings::Load(strings::kKeywordDatabase), list);
      answer += list;
    }
  }
  if (!given) {
    PostError(strings::kState01S00, 0, strings::kMsgInvalidConnectionAttribute);
    throw CODBCException(SQL_NEED_DATA);
  }

  if (!answer.empty()) {
    browsePending_ = true;
    if (answer.size() < static_cast<std::size_t>(cbConnStrOutMax)) {
      CopyOut(answer, szConnStrOut, cbConnStrOutMax);
      if (pcbConnStrOut != nullptr) *pcbConnStrOut = szConnStrOut ? OutputLength(answer.size()) : 0;
      ClearError();
    } else {
      // The answer does not fit: as much of it as fits, its whole length, and the browse
      // goes on.
      CopyOut(answer, szConnStrOut, cbConnStrOutMax);
      if (pcbConnStrOut != nullptr) *pcbConnStrOut = OutputLength(answer.size());
      PostError(strings::kStateS1004, 0, strings::kMsgDataTruncated);
    }
    throw CODBCException(SQL_NEED_DATA);
  }

  browsePending_ = false;
  return CompleteDriverConnect(nullptr, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut,
                               SQL_DRIVER_NOPROMPT);
}
