#include "driver/api/GetInfo.h"

#include <sqlext.h>

#include "driver/api/Connection.h"

SQLUSMALLINT CGetInfo::TransactionCapable(const CConnection* connection) const {
  // An opened connection of this read-only driver has no transactions.
  if (connection != nullptr && connection->IsConnected()) return SQL_TC_NONE;
  return SQL_TC_ALL;
}
