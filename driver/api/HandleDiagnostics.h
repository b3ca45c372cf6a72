// The diagnostic of a handle behind the view that the translator and the engine post on: the
// one CErrorRecord that every environment, connection and statement keeps.
#pragma once

#include <sql.h>

#include <string>
#include <string_view>

#include "driver/api/ErrorRecord.h"
#include "driver/base/StringTable.h"

template <class View>
class CHandleDiagnostics : public View {
 public:
  CErrorRecord& Error() { return error_; }
  const CErrorRecord& Error() const { return error_; }

  void PostError(int stateId, SQLINTEGER native, int messageId) final {
    error_.SetErrorIds(stateId, native, messageId);
  }
  void PostErrorText(std::string_view state, SQLINTEGER native, std::string_view message) final {
    error_.SetError(state, native, message);
  }
  void ClearError() final { error_.Reset(); }
  SQLINTEGER PostedNative() const final { return error_.GetNative(); }
  std::string PostedMessage() const final { return error_.GetMessage(); }

  // The pending pair that every operation starts with ("S1001" "Memory Allocation Failure"),
  // cleared at its normal end.
  void PostPending() { PostError(strings::kStateS1001, 0, strings::kMsgMemoryAllocationFailure); }

 protected:
  CHandleDiagnostics() { error_.Reset(); }
  ~CHandleDiagnostics() = default;

 private:
  CErrorRecord error_;
};
