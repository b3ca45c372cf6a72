// The reading side of the transfer library's contract (common/TransferLibrary.h), as the driver
// reads: every record a fetch hands out is checked against its returned lengths before a byte
// of it is read, and nothing is read beyond them. Two kinds of trouble are told apart:
//
//   CContractViolation  the library broke its side: a null record or lengths, a length beyond
//                       the record, no NUL after it, less memory than promised
//   CRecordRefused      the record is whole but a reader must not use it: a description of
//                       another size, a type code that is never described (9, 10, 14), a
//                       record length that does not fit 16 bits, a data record of another
//                       length than its description gives, a varying length beyond its
//                       field, a null indicator that is neither X'F0' nor X'F1'
//
// Used by the stand-in's tests and its fuzz target.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TransferLibrary.h"

namespace xfercheck {

class CContractViolation : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};
class CRecordRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One fetched record, checked: its bytes (lengths[1] of them) and its three lengths.
struct Fetched {
  std::span<std::uint8_t> bytes;
  std::array<std::uint16_t, xferlib::kLengthCount> lengths{};
};

// Checks what a fetch that answered 0 handed out; throws CContractViolation. The memory is
// written over (and restored) to its promised size, so that a sanitizer sees a short one.
Fetched CheckFetched(char* record, std::uint16_t* lengths);

struct FieldLayout {
  std::uint8_t type = 0;
  std::uint16_t length = 0;  // bytes; of a varying field its maximum
  std::int8_t scale = 0;
  std::size_t offset = 0;
  bool nullable = false;
  bool varying = false;
  std::string name;  // the 30 characters, up to a NUL, blanks trimmed
};

struct Description {
  std::vector<FieldLayout> fields;
  std::size_t recordLength = 0;  // fields + widths, counted without wrapping
};

// The layout of one field description; CRecordRefused when it is not 35 bytes or names a type
// that is never described.
FieldLayout ParseFieldDescription(std::span<const std::uint8_t> record);
// Offsets and the record length; CRecordRefused when the record length exceeds 16 bits.
Description Describe(std::vector<FieldLayout> fields);

struct FieldValue {
  bool isNull = false;
  std::span<const std::uint8_t> bytes;  // the value (after a varying field's prefix)
};
// The fields of a data record; CRecordRefused when it does not match its description.
std::vector<FieldValue> ReadDataRecord(const Description& description, std::span<const std::uint8_t> record);

// Drives KTF_Fetch for one request.
class CContractReader {
 public:
  using Fetch = std::function<std::uint16_t(std::int32_t, std::uint16_t, char**, std::uint16_t**)>;
  // No reading takes more records than this from one request.
  static constexpr std::size_t kMaxRecords = 1 << 16;

  CContractReader(Fetch fetch, std::int32_t handle) : fetch_(std::move(fetch)), handle_(handle) {}

  // Reads descriptions until the fetch answers anything but 0 (9 at their end); answers that
  // result. The description is complete only after 9.
  std::uint16_t ReadDescription(Description& out);
  // The next record (fetch code 3): its result, and when 0 the checked record.
  std::uint16_t Next(Fetched& out);
  // The message of fetch code 8; empty when none.
  std::string Message();

 private:
  Fetch fetch_;
  std::int32_t handle_;
  std::size_t records_ = 0;
};

}  // namespace xfercheck
