// The records of an open transfer request, read through the transfer library's wrappers: each
// handed over as the bytes its first length gives, with the lengths the library wrote, and valid
// until the next record is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/engine/HostLibraries.h"

class CTransferRecordReader {
 public:
  // No reading reads more records than this from one request.
  static constexpr int kMaxRecords = 1 << 20;

  CTransferRecordReader(CHostLibraries& libraries, std::int32_t handle) : libraries_(libraries), handle_(handle) {}

  // The next record (fetch code 3); false at the end, on a failure, or without a record or lengths.
  bool Next();
  std::size_t Length() const { return lengths_[0]; }
  std::uint16_t LengthAt(std::size_t i) const { return lengths_[i]; }
  // The bytes the record holds (common/TransferLibrary.h): no field length may pass it.
  std::size_t RecordLength() const { return lengths_[xferlib::kRecordLength]; }
  // Bytes [at, at + n) of the record translated to ANSI; the record itself stays as it is.
  std::string Text(std::size_t at, std::size_t n) const;
  const char* Bytes() const { return record_; }

 private:
  CHostLibraries& libraries_;
  std::int32_t handle_;
  char* record_ = nullptr;
  std::uint16_t* lengths_ = nullptr;
  int count_ = 0;
};
