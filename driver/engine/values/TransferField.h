// Fields of a record fetched on the transfer path: locating field k in the record with every
// offset, length prefix and null indicator checked against the record, the in-place
// preparation of a field's numbers (once per record: the caller keeps the converted bit), and
// the conversion of a prepared field to the application's C type.
//
// Record layout for n fields: the fields at their offsets (a varying field is a two-byte
// big-endian length followed by its maximum length of bytes), then n null indicators, 0xF1
// meaning NULL. Text is EBCDIC and is translated by the caller's function as it is copied
// out; binary fields (codes 0 and 15) are never translated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "driver/engine/values/CTarget.h"
#include "driver/engine/values/CopyOut.h"
#include "driver/engine/values/HostNumber.h"
#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

// What the conversions read of a transfer column's description.
struct TransferFieldLayout {
  std::uint8_t typeCode = 0;
  std::int32_t length = 0;   // bytes; for a varying field the maximum, without the prefix
  std::int32_t scale = 0;    // codes 1, 3 and 4
  std::uint32_t offset = 0;  // where the field starts in the record
  bool varying = false;
};

struct LocatedField {
  bool isNull = false;
  std::span<std::uint8_t> bytes;  // the value, after a varying field's prefix
};

// Locates field k (1-based) of n in a record whose description gives recordLength bytes (n +
// the fields' widths); record holds the bytes fetched. kInvalidHostData when the record is
// shorter than recordLength, or the field, its prefix (at most the field's length) or its null
// indicator lies outside the record's field or indicator area.
ValueStatus LocateTransferField(std::span<std::uint8_t> record, std::size_t recordLength, std::size_t fieldCount,
                                std::size_t field, const TransferFieldLayout& layout, LocatedField& out);

// Prepares a field's value in place: a BIN value of 2, 4 or 8 bytes to the PC's byte order,
// the sign of a zoned (FixZonedSign) or packed (FixPackedSign) value normalised. Text is left
// as it is. Call it once per fetched record.
void PrepareTransferField(std::uint8_t typeCode, std::span<std::uint8_t> value);

// The number of a prepared numeric field: code 1 (BIN of 2, 4 or 8 bytes, the scale giving its
// decimal places), 3 (zoned), 4 (packed); kNotConvertible for other codes and BIN lengths,
// kInvalidHostData for a scale beyond kMaxHostScale.
ValueStatus TransferValueToNumber(std::uint8_t typeCode, std::span<const std::uint8_t> value, int scale,
                                  HostNumber& number);

// The same as a C number (integers truncated toward zero, kOutOfRange when they do not fit).
ValueStatus HostToDouble(std::span<const std::uint8_t> value, int scale, std::uint8_t typeCode, double& out);
ValueStatus HostToFloat(std::span<const std::uint8_t> value, int scale, std::uint8_t typeCode, float& out);
ValueStatus HostToLong(std::span<const std::uint8_t> value, int scale, std::uint8_t typeCode, std::int32_t& out);
ValueStatus HostToShort(std::span<const std::uint8_t> value, int scale, std::uint8_t typeCode, std::int16_t& out);
ValueStatus HostToByte(std::span<const std::uint8_t> value, int scale, std::uint8_t typeCode, std::int8_t& out);

// A prepared field into the target (SQL_C_DEFAULT resolved by TransferCodeToCType):
//   SQL_C_CHAR: text codes (2, 5-8) translated, trailing blanks removed; binary codes (0, 15)
//     as their bytes; numbers as decimal text (exact from the digits); DATE and TIME as the
//     host gives them (ISO: yyyy-mm-dd, hh.mm.ss); TIMESTAMP as yyyy-mm-dd hh:mm:ss.ffffff.
//   SQL_C_BINARY: what SQL_C_CHAR gets without the NUL, except that text, date and time fields
//     give their host bytes as they are.
//   numeric C types: codes 1, 3, 4, range checked; kNotConvertible for the others.
//   SQL_C_DATE, SQL_C_TIME, SQL_C_TIMESTAMP: from codes 11, 12, 13 and text fields, as on the
//     DRDA path (a TIME has the date 1994-01-01); DATE to SQL_C_TIME, TIME to SQL_C_DATE,
//     numbers and binary fields: kNotConvertible.
// Codes 9, 10, 14 and unknown codes: kNotConvertible. target.offset selects the piece of a text.
ConversionResult ConvertTransferField(const TransferFieldLayout& layout, const LocatedField& value,
                                      const TextTranslator& toAnsi, const CTarget& target);

}  // namespace hostvalues
