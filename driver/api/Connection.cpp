#include "driver/api/Connection.h"

#include "driver/api/Environment.h"
#include "driver/api/HandleRegistry.h"
#include "driver/api/ODBCException.h"
#include "driver/api/Statement.h"
#include "driver/api/StringTable.h"

CConnection::CConnection(CEnvironment& environment) : environment_(environment) {}

CConnection::~CConnection() {
  // Statements go first: their engine data refers to the connection.
  CHandleRegistry& registry = environment_.Registry();
  for (const auto& [handle, statement] : statements_) registry.UnregisterStatement(handle);
  statements_.clear();
}

void CConnection::Transact(SQLUSMALLINT) {
  PostError(strings::kStateS1C00, 0, strings::kMsgDriverNotCapable);
  throw CODBCException(SQL_ERROR);
}
