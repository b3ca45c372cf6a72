/*
 * Keeps the driver's tree of handles and answers whether a pointer is a live handle of the calling
 * process. Environments are owned here, while connections and statements are indexed by address
 * together with their owner. A check therefore climbs from statement to connection to environment
 * and compares the process id stored there. One non-recursive mutex guards the three maps, and
 * objects are built and destroyed outside it. PopError reads the posted diagnostic under that same
 * mutex and formats it afterwards.
 */
#include "driver/api/HandleRegistry.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>

#include "common/Names.h"
#include "driver/api/Connection.h"
#include "driver/api/Environment.h"
#include "driver/api/GetInfo.h"
#include "driver/base/ODBCException.h"
#include "driver/api/Statement.h"
#include "driver/base/StringTable.h"
#include "driver/sql/KeywordTable.h"
#include "platform/Process.h"
#include "platform/WindowSocket.h"

namespace {

// The longest part of a message that SQLError hands out.
constexpr std::size_t kMaxCopiedMessage = 511;

}  // namespace

CHandleRegistry::CHandleRegistry(CDriverEngine& engine) : engine_(&engine) {}

// Counts environments of every process id in the map, not just those of the caller.
bool CHandleRegistry::HasEnvironments() const {
  std::lock_guard lock(mutex_);
  return !environments_.empty();
}

CHandleRegistry::~CHandleRegistry() {
  infoStore_.reset();
  keywords_.Clear();
  // The map is swapped out under the lock and emptied after it. Destroying an environment while
  // holding the mutex would deadlock as soon as something in it called UnregisterConnection or
  // UnregisterStatement, which take the same mutex.
  std::unordered_map<const void*, EnvironmentEntry> doomed;
  {
    std::lock_guard lock(mutex_);
    doomed.swap(environments_);
  }
  doomed.clear();
}

void CHandleRegistry::AllocEnv(SQLHENV* phenv) {
  if (phenv == nullptr) throw CODBCException(SQL_INVALID_HANDLE);
  *phenv = nullptr;
  // Built before the lock is taken. If this throws, the caller's handle is already null and the
  // map is unchanged.
  auto environment = std::make_unique<CEnvironment>(*this, *engine_);
  CEnvironment* raw = environment.get();
  {
    std::lock_guard lock(mutex_);
    environments_.emplace(raw, EnvironmentEntry{std::move(environment), platform::CurrentProcessId()});
  }
  *phenv = raw;
}

void CHandleRegistry::FreeEnv(SQLHENV henv) {
  CEnvironment* environment = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = environments_.find(henv);
    if (it == environments_.end()) throw CODBCException(SQL_ERROR);
    // An unknown handle gives SQL_ERROR above, while a known one that another process allocated
    // gives SQL_INVALID_HANDLE.
    if (it->second.processId != platform::CurrentProcessId()) throw CODBCException(SQL_INVALID_HANDLE);
    environment = it->second.environment.get();
  }
  // An environment that still has connections is refused and stays registered, so the caller can
  // free the connections and try again.
  if (environment->HasConnections()) {
    environment->Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  }
  // Takes ownership out of the map, so that the entry disappears under the lock but the
  // environment's destructor runs after it is released.
  std::unique_ptr<CEnvironment> doomed;
  bool emptyNow = false;
  {
    std::lock_guard lock(mutex_);
    auto it = environments_.find(henv);
    doomed = std::move(it->second.environment);
    environments_.erase(it);
    emptyNow = environments_.empty();
  }
  doomed.reset();
  if (emptyNow && startedSettingsProgram_) {
    // The flag is cleared only when the close message was posted. After a failed post it stays
    // set, and the next call that empties the map tries again.
    if (platform::PostCloseToWindow(names::kSettingsWindowTitle)) startedSettingsProgram_ = false;
  }
}

// The lock covers the lookup alone. The returned pointer is used after it is released, so the
// caller must keep the handle from being freed meanwhile.
CEnvironment* CHandleRegistry::FindEnvironment(const void* henv) const {
  std::lock_guard lock(mutex_);
  auto it = environments_.find(henv);
  if (it == environments_.end() || it->second.processId != platform::CurrentProcessId()) return nullptr;
  return it->second.environment.get();
}

const CHandleRegistry::ConnectionEntry* CHandleRegistry::OwnConnectionEntry(const void* hdbc) const {
  auto it = connections_.find(hdbc);
  if (it == connections_.end()) return nullptr;
  // The stored owner serves only as a lookup key here and is not dereferenced, so an entry whose
  // environment is gone is rejected.
  auto env = environments_.find(it->second.owner);
  if (env == environments_.end() || env->second.processId != platform::CurrentProcessId()) return nullptr;
  return &it->second;
}

const CHandleRegistry::StatementEntry* CHandleRegistry::OwnStatementEntry(const void* hstmt) const {
  auto it = statements_.find(hstmt);
  if (it == statements_.end() || OwnConnectionEntry(it->second.owner) == nullptr) return nullptr;
  return &it->second;
}

CConnection* CHandleRegistry::FindConnection(const void* hdbc) const {
  std::lock_guard lock(mutex_);
  const ConnectionEntry* entry = OwnConnectionEntry(hdbc);
  return entry ? entry->connection : nullptr;
}

CStatement* CHandleRegistry::FindStatement(const void* hstmt) const {
  std::lock_guard lock(mutex_);
  const StatementEntry* entry = OwnStatementEntry(hstmt);
  return entry ? entry->statement : nullptr;
}

CEnvironment* CHandleRegistry::FindEnvironmentOfConnection(const void* hdbc) const {
  std::lock_guard lock(mutex_);
  const ConnectionEntry* entry = OwnConnectionEntry(hdbc);
  return entry ? entry->owner : nullptr;
}

CConnection* CHandleRegistry::FindConnectionOfStatement(const void* hstmt) const {
  std::lock_guard lock(mutex_);
  const StatementEntry* entry = OwnStatementEntry(hstmt);
  return entry ? entry->owner : nullptr;
}

CEnvironment* CHandleRegistry::FindProcessEnvironment() const {
  std::lock_guard lock(mutex_);
  std::uint32_t pid = platform::CurrentProcessId();
  // The map is unordered: if a process has several environments, which one is returned is
  // unspecified.
  for (const auto& [handle, entry] : environments_)
    if (entry.processId == pid) return entry.environment.get();
  return nullptr;
}

void CHandleRegistry::RegisterConnection(CConnection* connection, CEnvironment& owner) {
  std::lock_guard lock(mutex_);
  // Assignment rather than emplace: if a new connection gets the address of an earlier one, its
  // entry replaces whatever was stored there.
  connections_[connection] = ConnectionEntry{connection, &owner};
}

void CHandleRegistry::UnregisterConnection(const void* hdbc) {
  std::lock_guard lock(mutex_);
  connections_.erase(hdbc);
}

void CHandleRegistry::RegisterStatement(CStatement* statement, CConnection& owner) {
  std::lock_guard lock(mutex_);
  statements_[statement] = StatementEntry{statement, &owner};
}

void CHandleRegistry::UnregisterStatement(const void* hstmt) {
  std::lock_guard lock(mutex_);
  statements_.erase(hstmt);
}

// The previous store is destroyed here, so pointers obtained earlier from GetInfoStore must not be
// used afterwards.
void CHandleRegistry::SetInfoStore(std::unique_ptr<CGetInfo> store) { infoStore_ = std::move(store); }

SQLRETURN CHandleRegistry::PopError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState,
                                    SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                                    SQLSMALLINT* pcbErrorMsg, int* messageLength) {
  std::optional<CErrorRecord::Diagnostic> diagnostic;
  {
    // Held while the record is read, so that no other thread can free the handle meanwhile.
    std::lock_guard lock(mutex_);
    CErrorRecord* record = nullptr;
    // The most specific handle wins: a non-null statement is used even if the others are given,
    // then the connection, then the environment. An invalid one returns at once, with no output
    // written.
    if (hstmt != nullptr) {
      const StatementEntry* entry = OwnStatementEntry(hstmt);
      if (entry == nullptr) return SQL_INVALID_HANDLE;
      record = &entry->statement->Error();
    } else if (hdbc != nullptr) {
      const ConnectionEntry* entry = OwnConnectionEntry(hdbc);
      if (entry == nullptr) return SQL_INVALID_HANDLE;
      record = &entry->connection->Error();
    } else {
      auto it = environments_.find(henv);
      if (it == environments_.end() || it->second.processId != platform::CurrentProcessId()) return SQL_INVALID_HANDLE;
      record = &it->second.environment->Error();
    }
    diagnostic = record->Take();
  }

  SQLRETURN result = diagnostic ? SQL_SUCCESS : SQL_NO_DATA_FOUND;
  // At most five characters, so szSqlState needs room for six bytes with the NUL. Without a
  // diagnostic it receives an empty string.
  std::string state = diagnostic ? diagnostic->state.substr(0, 5) : std::string();
  std::string_view message = diagnostic ? std::string_view(diagnostic->message) : std::string_view();
  // A 600-character message with a 1024-byte buffer copies 511 characters and reports 600 as the
  // length, with SQL_SUCCESS_WITH_INFO. With a 10-byte buffer, 9 characters and the NUL are
  // written. A size of 0 copies nothing but does not count as truncation.
  std::size_t copied = 0;
  if (cbErrorMsgMax > 0)
    copied = std::min({message.size(), static_cast<std::size_t>(cbErrorMsgMax - 1), kMaxCopiedMessage});
  // Whatever part of the message does not reach a caller who asked for it is a truncation,
  // the 511-character cut included.
  if (diagnostic && cbErrorMsgMax != 0 && copied < message.size()) result = SQL_SUCCESS_WITH_INFO;

  if (szSqlState) {
    std::memcpy(szSqlState, state.c_str(), state.size() + 1);
  }
  if (pfNativeError) *pfNativeError = diagnostic ? diagnostic->native : 0;
  if (szErrorMsg && cbErrorMsgMax > 0) {
    if (copied > 0) std::memcpy(szErrorMsg, message.data(), copied);
    szErrorMsg[copied] = '\0';
  }
  // Reports the full length rather than the copied one, held to the largest SQLSMALLINT so that it
  // cannot turn negative. messageLength receives it without that cap.
  if (pcbErrorMsg) *pcbErrorMsg = static_cast<SQLSMALLINT>(std::min<std::size_t>(message.size(), 0x7FFF));
  if (messageLength) *messageLength = static_cast<int>(message.size());
  return result;
}
