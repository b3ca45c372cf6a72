/*
 * Reads a request's answer through a fetch function and checks it in layers. CheckFetched compares
 * a record with its lengths and probes its memory, ParseFieldDescription and Describe turn the
 * descriptions into a layout, and ReadDataRecord cuts a data record by that layout. The bytes
 * handed on are views into the library's memory, not copies, so they must be used before that
 * memory changes.
 */
#include "outside/vqxfer32/fuzz/ContractReader.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"

namespace xfercheck {

Fetched CheckFetched(char* record, std::uint16_t* lengths) {
  if (!record || !lengths) throw CContractViolation("a record fetch answered 0 without a record or lengths");
  Fetched f;
  std::copy(lengths, lengths + xferlib::kLengthCount, f.lengths.begin());
  std::uint16_t n = f.lengths[xferlib::kRecordLength];
  if (f.lengths[xferlib::kFirstFieldLength] > n || f.lengths[xferlib::kRowLength] > n)
    throw CContractViolation("a length is beyond the record");
  if (record[n] != '\0') throw CContractViolation("the record is not followed by a NUL");
  // The promised memory is there and writable.
  std::size_t size = std::max<std::size_t>(xferlib::kMinRecordMemory, n + 1u);
  // The record is saved first because the memset covers it too. The size is computed wider than 16
  // bits: for n = 65535 it is at least 65536, the record and its NUL.
  std::vector<char> keep(record, record + size);
  std::memset(record, 0x5A, size);
  std::memcpy(record, keep.data(), size);
  f.bytes = {reinterpret_cast<std::uint8_t*>(record), n};
  return f;
}

FieldLayout ParseFieldDescription(std::span<const std::uint8_t> r) {
  using namespace xferlib::field;
  if (r.size() != kSize) throw CRecordRefused("a field description of " + std::to_string(r.size()) + " bytes");
  FieldLayout f;
  f.type = r[kTypeAt];
  if (IsUndescribable(f.type)) throw CRecordRefused("type code " + std::to_string(f.type) + " is never described");
  if (HasScale(f.type)) {
    // With a scale the length is one signed byte. X'80' is -128, which the cast below would turn
    // into 65408, so negative values are refused first.
    auto length = static_cast<std::int8_t>(r[kLengthAt]);
    if (length < 0) throw CRecordRefused("a negative field length");
    f.length = static_cast<std::uint16_t>(length);
    f.scale = static_cast<std::int8_t>(r[kScaleAt]);
  } else {
    // The low byte comes first: X'04' X'01' gives 4 + 256 = 260.
    f.length = static_cast<std::uint16_t>(r[kLengthAt] | r[kLengthAt + 1] << 8);
  }
  f.nullable = (r[kFlagsAt] & kNullable) != 0;
  f.varying = (r[kFlagsAt] & kVarying) != 0;
  auto name = r.subspan(kNameAt, kNameSize);
  std::string text(name.begin(), std::find(name.begin(), name.end(), 0));
  std::size_t b = text.find_first_not_of(' ');
  f.name = b == std::string::npos ? "" : text.substr(b, text.find_last_not_of(' ') - b + 1);
  return f;
}

Description Describe(std::vector<FieldLayout> fields) {
  Description d;
  std::size_t offset = 0;
  for (FieldLayout& f : fields) {
    f.offset = offset;
    // A varying field also takes the two bytes of its length prefix.
    offset += f.length + (f.varying ? 2u : 0u);
  }
  // One indicator byte per field follows the field bytes. Two fields 32768 bytes wide give 65536 +
  // 2 = 65538, which 16 bits would show as 2.
  d.recordLength = offset + fields.size();
  if (d.recordLength > 0xFFFF)
    throw CRecordRefused("the record length " + std::to_string(d.recordLength) + " wraps 16 bits");
  d.fields = std::move(fields);
  return d;
}

std::vector<FieldValue> ReadDataRecord(const Description& d, std::span<const std::uint8_t> record) {
  // This equality keeps every offset and indicator position below inside the record, so it must
  // come first.
  if (record.size() != d.recordLength)
    throw CRecordRefused("a record of " + std::to_string(record.size()) + " bytes where its description gives " +
                         std::to_string(d.recordLength));
  std::vector<FieldValue> values;
  const std::size_t indicators = d.recordLength - d.fields.size();
  for (std::size_t k = 0; k < d.fields.size(); ++k) {
    const FieldLayout& f = d.fields[k];
    FieldValue v;
    std::uint8_t indicator = record[indicators + k];
    if (indicator != xferlib::kNullIndicator && indicator != xferlib::kValueIndicator)
      throw CRecordRefused("a null indicator that is neither X'F0' nor X'F1'");
    std::size_t at = f.offset;
    std::size_t length = f.length;
    if (f.varying) {
      // The prefix is big-endian, unlike the length in the description. It is checked for a null
      // field as well.
      length = platform::LoadBigEndian16(record.data() + at);
      at += 2;
      if (length > f.length) throw CRecordRefused("a varying length beyond its field");
    }
    v.isNull = indicator == xferlib::kNullIndicator;
    v.bytes = record.subspan(at, length);
    values.push_back(v);
  }
  return values;
}

std::uint16_t CContractReader::ReadDescription(Description& out) {
  std::vector<FieldLayout> fields;
  // Each field needs an indicator byte, so at most 65535 fit a 16-bit record length; the one
  // further pass is for the closing answer.
  for (std::size_t i = 0; i <= 0xFFFF; ++i) {
    char* record = nullptr;
    std::uint16_t* lengths = nullptr;
    std::uint16_t rc = fetch_(handle_, xferlib::kFetchField, &record, &lengths);
    if (rc != 0) {
      if (rc == xferlib::kNoMoreRecords) out = Describe(std::move(fields));
      return rc;
    }
    Fetched f = CheckFetched(record, lengths);
    fields.push_back(ParseFieldDescription(f.bytes));
  }
  throw CRecordRefused("more field descriptions than a record can hold");
}

std::uint16_t CContractReader::Next(Fetched& out) {
  // Counts calls, failed ones included, so a fetch that fails forever still comes to an end.
  if (records_++ >= kMaxRecords) return xferlib::kNoMoreRecords;
  char* record = nullptr;
  std::uint16_t* lengths = nullptr;
  std::uint16_t rc = fetch_(handle_, xferlib::kFetchRecord, &record, &lengths);
  if (rc == 0) out = CheckFetched(record, lengths);
  return rc;
}

std::string CContractReader::Message() {
  char* record = nullptr;
  std::uint16_t* lengths = nullptr;
  if (fetch_(handle_, xferlib::kFetchMessage, &record, &lengths) != 0) return {};
  Fetched f = CheckFetched(record, lengths);
  return std::string(f.bytes.begin(), f.bytes.end());
}

}  // namespace xfercheck
