// The object behind an HSTMT.
#pragma once

#include <sql.h>

#include <string_view>

#include "driver/api/ErrorRecord.h"
#include "driver/engine/HostEngine.h"

class CConnection;

class CStatement {
 public:
  explicit CStatement(CConnection& connection);
  ~CStatement();
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;

  CConnection& Connection() const { return connection_; }
  CStatementData* Data() const { return data_.get(); }

  CErrorRecord& Error() { return error_; }
  void PostError(int stateId, SQLINTEGER native, int messageId) { error_.SetErrorIds(stateId, native, messageId); }
  void PostErrorText(std::string_view state, SQLINTEGER native, std::string_view message) {
    error_.SetError(state, native, message);
  }
  void ClearError() { error_.Reset(); }

 private:
  CConnection& connection_;
  CErrorRecord error_;
  CEngineDataPtr<CStatementData> data_;
};
