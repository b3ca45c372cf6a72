#include "driver/base/Bindings.h"

void CParamBinding::Rebind(const CParamBindingValues& values) {
  values_ = values;
  buffer_.reset();
  bufferLength_ = 0;
  dataAtExecFlag_ = false;
}

bool CParamBinding::NeedsDataAtExec() const {
  return (values_.lengthIndicator != nullptr && *values_.lengthIndicator == SQL_DATA_AT_EXEC) || dataAtExecFlag_;
}

void CParamBinding::SetDataAtExecBuffer(std::unique_ptr<char[]> buffer, std::size_t length, bool flag) {
  buffer_ = std::move(buffer);
  bufferLength_ = length;
  values_.value = buffer_.get();
  dataAtExecFlag_ = flag;
}
