// The store of the driver's SQLGetInfo answers.
#pragma once

#include <sql.h>

class CConnection;

class CGetInfo {
 public:
  // SQL_TXN_CAPABLE for a connection, or without one.
  SQLUSMALLINT TransactionCapable(const CConnection* connection) const;
};
