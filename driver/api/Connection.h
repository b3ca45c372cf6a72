// The object behind an HDBC.
#pragma once

#include <sql.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "driver/api/ErrorRecord.h"
#include "driver/engine/HostEngine.h"

class CEnvironment;
class CStatement;

class CConnection {
 public:
  explicit CConnection(CEnvironment& environment);
  ~CConnection();
  CConnection(const CConnection&) = delete;
  CConnection& operator=(const CConnection&) = delete;

  CEnvironment& Environment() const { return environment_; }
  bool IsConnected() const { return connected_; }
  const std::string& DataSourceName() const { return dataSourceName_; }

  // SQLTransact core for one connection.
  void Transact(SQLUSMALLINT fType);

  CErrorRecord& Error() { return error_; }
  void PostError(int stateId, SQLINTEGER native, int messageId) { error_.SetErrorIds(stateId, native, messageId); }
  void PostErrorText(std::string_view state, SQLINTEGER native, std::string_view message) {
    error_.SetError(state, native, message);
  }
  void ClearError() { error_.Reset(); }

  // The connection's statements (owned), keyed by handle.
  const std::unordered_map<const void*, std::unique_ptr<CStatement>>& Statements() const { return statements_; }

 private:
  CEnvironment& environment_;
  std::unordered_map<const void*, std::unique_ptr<CStatement>> statements_;
  CErrorRecord error_;
  std::string dataSourceName_;
  bool connected_ = false;
  CEngineDataPtr<CConnectionData> data_;
};
