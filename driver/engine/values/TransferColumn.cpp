/*
 * Turns one raw field description into a column and hands out the compact views of it that
 * locating and describing a field need. A caller reads the descriptions in record order and passes
 * the same offset along, since each successful read moves it past the field just placed. The
 * checks all come before the first write, so a refused description changes neither column nor
 * offset.
 */
#include "driver/engine/values/TransferColumn.h"

#include <string_view>

#include "common/TransferLibrary.h"

namespace hostvalues {

TransferFieldLayout CTransferColumn::Layout() const { return {typeCode, length, scale, offset, IsVarying()}; }

TransferColumnShape CTransferColumn::Shape() const {
  return {typeCode, length, scale, (flags & kNullable) != 0, IsVarying()};
}

ValueStatus ReadFieldDescription(std::span<const std::uint8_t> record, std::size_t fieldsSoFar, std::size_t& offset,
                                 CTransferColumn& column) {
  namespace field = xferlib::field;
  if (record.size() < field::kSize) return ValueStatus::kInvalidHostData;
  const std::uint8_t code = record[field::kTypeAt];
  if (field::IsUndescribable(code)) return ValueStatus::kInvalidHostData;
  int length = 0;
  int scale = 0;
  if (field::HasScale(code)) {
    // Read as signed, a byte of 200 becomes -56 and fails the range test below.
    length = static_cast<std::int8_t>(record[field::kLengthAt]);
    scale = static_cast<std::int8_t>(record[field::kScaleAt]);
  } else {
    length = record[field::kLengthAt] | (record[field::kLengthAt + 1] << 8);
  }
  if (length < 1 || length > 0x7FFF || scale < 0) return ValueStatus::kInvalidHostData;
  // The low four bits are dropped because kConverted, a state of the current record, lives there.
  const std::uint8_t flags = record[field::kFlagsAt] & 0xF0;
  const std::size_t width = static_cast<std::size_t>(length) + ((flags & field::kVarying) != 0 ? 2u : 0u);
  // The indicators follow the fields, one byte each: with 10 fields the last may end at 65525.
  // Testing fieldsSoFar first keeps the subtraction from wrapping.
  if (fieldsSoFar > kMaxTransferRecordLength || offset + width > kMaxTransferRecordLength - fieldsSoFar)
    return ValueStatus::kInvalidHostData;

  std::string_view name(reinterpret_cast<const char*>(record.data() + field::kNameAt), field::kNameSize);
  name = name.substr(0, name.find('\0'));
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos && dot > 0) name.remove_prefix(dot + 1);
  const std::size_t first = name.find_first_not_of(' ');
  name =
      first == std::string_view::npos ? std::string_view() : name.substr(first, name.find_last_not_of(' ') - first + 1);

  column.typeCode = code;
  column.length = static_cast<std::int16_t>(length);
  column.scale = static_cast<std::int16_t>(scale);
  column.offset = static_cast<std::uint16_t>(offset);
  column.name.assign(name);
  column.flags = flags;
  offset += width;
  return ValueStatus::kOk;
}

}  // namespace hostvalues
