/*
 * Creates and frees the connections of one environment and ends their transactions. The map
 * connections_ owns the CConnection objects under their own addresses, which are also the HDBC
 * values given out, and the registry keeps a parallel index that has to change with it. Failures
 * go through Fail, and the code after such a call relies on it not returning.
 */
#include "driver/api/Environment.h"

#include <sqlext.h>

#include "driver/api/Connection.h"
#include "driver/api/GetInfo.h"
#include "driver/api/HandleRegistry.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"

CEnvironment::CEnvironment(CHandleRegistry& registry, CDriverEngine& engine) : registry_(registry) {
  // registry_ and connections_ are declared before data_, so both exist by the time the engine is
  // handed this environment.
  data_ = CEngineDataPtr<CEnvironmentData>(engine, engine.CreateEnvironmentData(*this));
}

CEnvironment::~CEnvironment() {
  // The engine data goes first (it ends the use of the transfer library), then the connections.
  data_.reset();
  // Unregisters the handles while the objects still live; clear() then destroys them.
  for (const auto& [handle, connection] : connections_) registry_.UnregisterConnection(handle);
  connections_.clear();
}

void CEnvironment::AllocConnect(SQLHDBC* phdbc) {
  PostPending();
  if (phdbc == nullptr) {
    Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  }
  *phdbc = nullptr;
  auto connection = std::make_unique<CConnection>(*this);
  CConnection* raw = connection.get();
  connections_.emplace(raw, std::move(connection));
  registry_.RegisterConnection(raw, *this);
  *phdbc = raw;
  ClearError();
}

void CEnvironment::FreeConnect(SQLHDBC hdbc) {
  auto it = connections_.find(hdbc);
  // An unknown handle has no record to post to, so the bare return code is thrown.
  if (it == connections_.end()) throw CODBCException(SQL_INVALID_HANDLE);
  CConnection& connection = *it->second;
  // The refusal is posted on the connection, not on the environment.
  if (connection.IsConnected()) {
    connection.Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  }
  connection.ClearError();
  // Out of the registry's index first, so that no SQLError can reach it while it goes.
  registry_.UnregisterConnection(hdbc);
  connections_.erase(it);
}

void CEnvironment::Transact(SQLUSMALLINT fType) {
  PostPending();
  CGetInfo* info = registry_.GetInfoStore();
  if (info == nullptr) {
    Fail(strings::kStateS1000, strings::kMsgGenericError);
  }
  // Without transactions a commit succeeds with nothing to do and a rollback is refused; another
  // code, say 7, falls through to the S1012 check.
  if (info->TransactionCapable(nullptr) == SQL_TC_NONE) {
    if (fType == SQL_COMMIT) {
      ClearError();
      return;
    }
    if (fType == SQL_ROLLBACK) {
      Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);
    }
  }
  if (fType != SQL_COMMIT && fType != SQL_ROLLBACK) {
    Fail(strings::kStateS1012, strings::kMsgInvalidTransactionCode);
  }
  for (const auto& [handle, connection] : connections_) {
    if (connection->IsConnected()) connection->Transact(fType);
  }
  ClearError();
}
