#include "driver/engine/TransferRecords.h"

bool CTransferRecordReader::Next() {
  if (count_++ >= kMaxRecords) return false;
  record_ = nullptr;
  lengths_ = nullptr;
  return libraries_.KtfFetch(handle_, xferlib::kFetchRecord, &record_, &lengths_) == 0 && record_ && lengths_;
}

std::string CTransferRecordReader::Text(std::size_t at, std::size_t n) const {
  std::string text(record_ + at, n);
  libraries_.KtfEbcdicToAnsi(handle_, text.data(), text.data(), static_cast<std::uint16_t>(n));
  return text;
}
