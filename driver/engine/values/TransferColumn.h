// A column of a result on the transfer path, as its field description (fetch code 2) gives it,
// and the reading of such a description with every byte and every sum checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "driver/engine/values/ColumnAttributes.h"
#include "driver/engine/values/TransferField.h"
#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

class CTransferColumn {
 public:
  static constexpr std::uint8_t kNullable = 0x80;
  static constexpr std::uint8_t kVarying = 0x40;
  static constexpr std::uint8_t kConverted = 0x01;  // the field of the current record is prepared

  std::uint8_t typeCode = 0;
  std::int16_t length = 0;  // bytes; a varying field's maximum, without its prefix
  std::int16_t scale = 0;   // codes 1, 3 and 4
  std::uint16_t offset = 0;
  std::string name;
  std::uint8_t flags = 0;

  bool IsVarying() const { return (flags & kVarying) != 0; }
  // The bytes the field takes in a record: its length, and the prefix of a varying field.
  std::size_t Width() const { return static_cast<std::size_t>(length) + (IsVarying() ? 2u : 0u); }
  TransferFieldLayout Layout() const;
  TransferColumnShape Shape() const;
};

// The largest record length a description may add up to (the length is a 16-bit count).
inline constexpr std::size_t kMaxTransferRecordLength = 0xFFFF;

// Reads one field description into column, placed at offset; offset then stands after the
// field. Codes 1, 3 and 4 give a signed length byte and a signed scale byte, the other codes a
// 16-bit length (least significant byte first) and scale 0; the name is the 30 characters up to
// a NUL, without what stands up to a '.' after its first character, trimmed of blanks; the
// flags keep their high four bits. kInvalidHostData, with column and offset as they were, for a
// record shorter than a description, a length below 1, a negative scale, a type code that no
// conversion reads (9, 10, 14) or a field that would end beyond kMaxTransferRecordLength less
// one null indicator per field described so far (fieldsSoFar, this one included).
ValueStatus ReadFieldDescription(std::span<const std::uint8_t> record, std::size_t fieldsSoFar, std::size_t& offset,
                                 CTransferColumn& column);

}  // namespace hostvalues
