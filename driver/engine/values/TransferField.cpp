// Transfer record fields: locating, preparing and converting.
#include "driver/engine/values/TransferField.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "driver/engine/values/HostText.h"
#include "driver/engine/values/HostDecimal.h"
#include "driver/engine/values/HostTypes.h"
#include "platform/ByteOrder.h"

namespace hostvalues {

namespace {

// The EBCDIC character '1'; a field whose indicator holds another byte is taken as present.
constexpr std::uint8_t kNullIndicator = 0xF1;

// The bytes lie at any offset in a record, so they are copied rather than read through a cast
// pointer. The caller must have matched the size to T, and PrepareTransferField must already have
// reversed big-endian bytes.
template <class T>
T LoadNative(std::span<const std::uint8_t> value) {
  T v;
  std::memcpy(&v, value.data(), sizeof(T));
  return v;
}

// A binary integer with decimal places as a decimal.
HostNumber ScaledInteger(std::int64_t value, int scale) {
  if (scale == 0) return HostNumber::Integer(value);
  HostDecimal decimal;
  decimal.negative = value < 0;
  // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude has
  // no signed counterpart.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // The digits come out last one first and are reversed afterwards: -1234 with scale 2 gives 1, 2,
  // 3, 4 and the sign, that is -12.34. The loop tests at its end so that 0 still yields one digit.
  do {
    decimal.digits.push_back(static_cast<std::uint8_t>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  std::reverse(decimal.digits.begin(), decimal.digits.end());
  decimal.scale = scale;
  return HostNumber::Decimal(std::move(decimal));
}

bool IsDateTimeCode(std::uint8_t code) {
  return code == xfercode::kDate || code == xfercode::kTime || code == xfercode::kTimestamp;
}

// T is deduced from the output argument and its limits become the accepted range, so the three
// integer functions differ only in their signatures. The output is written only on success.
template <class T>
ValueStatus HostToInteger(std::span<const std::uint8_t> value, int scale, std::uint8_t typeCode, T& out) {
  HostNumber number;
  if (ValueStatus s = TransferValueToNumber(typeCode, value, scale, number); s != ValueStatus::kOk) return s;
  std::int64_t wide = 0;
  if (ValueStatus s = number.ToInteger(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), wide);
      s != ValueStatus::kOk)
    return s;
  out = static_cast<T>(wide);
  return ValueStatus::kOk;
}

HostTextForm TextFormOf(std::uint8_t code) {
  switch (code) {
    case xfercode::kDate: return HostTextForm::kDate;
    case xfercode::kTime: return HostTextForm::kTime;
    case xfercode::kTimestamp: return HostTextForm::kTimestamp;
    // Numeric codes would land on kCharacter too; ConvertTransferField therefore calls this only
    // after it has picked out binary, text and date codes.
    default: return xfercode::IsBinary(code) ? HostTextForm::kBinary : HostTextForm::kCharacter;
  }
}

}  // namespace

ValueStatus LocateTransferField(std::span<std::uint8_t> record, std::size_t recordLength, std::size_t fieldCount,
                                std::size_t field, const TransferFieldLayout& layout, LocatedField& out) {
  // A record holds the fields first and then one null indicator per field. With recordLength 100
  // and 3 fields, the fields end at 97 and field 2 has its indicator at 98. Field numbers start at
  // 1, so 0 is refused.
  out = {};
  if (field == 0 || field > fieldCount || recordLength < fieldCount || recordLength > record.size() ||
      layout.length < 0)
    return ValueStatus::kInvalidHostData;
  const std::size_t fieldsEnd = recordLength - fieldCount;
  const std::size_t maximum = static_cast<std::size_t>(layout.length);
  const std::size_t width = maximum + (layout.varying ? 2 : 0);
  // The width is compared with the room left instead of being added to the offset, and the first
  // test ensures that the subtraction cannot wrap.
  if (layout.offset > fieldsEnd || width > fieldsEnd - layout.offset) return ValueStatus::kInvalidHostData;
  std::size_t position = layout.offset;
  std::size_t length = maximum;
  if (layout.varying) {
    // The prefix holds the current length, most significant byte first. It stays outside the
    // returned bytes, and a length above the described maximum is refused even when the field is
    // NULL.
    length = platform::LoadBigEndian16(record.data() + position);
    position += 2;
    if (length > maximum) return ValueStatus::kInvalidHostData;
  }
  if (record[fieldsEnd + field - 1] == kNullIndicator) {
    out.isNull = true;
    return ValueStatus::kOk;
  }
  out.bytes = record.subspan(position, length);
  return ValueStatus::kOk;
}

// Changes the record in place and must run once per field and record: a second run would reverse
// an integer back to the host's order.
void PrepareTransferField(std::uint8_t typeCode, std::span<std::uint8_t> value) {
  switch (typeCode) {
    case xfercode::kBin:
      // Other sizes are left alone, as TransferValueToNumber refuses them.
      if (value.size() == 2 || value.size() == 4 || value.size() == 8) std::reverse(value.begin(), value.end());
      break;
    case xfercode::kZoned: FixZonedSign(value); break;
    case xfercode::kPacked: FixPackedSign(value); break;
    default: break;
  }
}

ValueStatus TransferValueToNumber(std::uint8_t typeCode, std::span<const std::uint8_t> value, int scale,
                                  HostNumber& number) {
  // The scale is checked before the type code, so a scale out of range gives kInvalidHostData even
  // for a code that is not numeric.
  if (scale < -kMaxHostScale || scale > kMaxHostScale) return ValueStatus::kInvalidHostData;
  switch (typeCode) {
    case xfercode::kBin:
      switch (value.size()) {
        case 2: number = ScaledInteger(LoadNative<std::int16_t>(value), scale); return ValueStatus::kOk;
        case 4: number = ScaledInteger(LoadNative<std::int32_t>(value), scale); return ValueStatus::kOk;
        case 8: number = ScaledInteger(LoadNative<std::int64_t>(value), scale); return ValueStatus::kOk;
        default: return ValueStatus::kNotConvertible;
      }
    case xfercode::kZoned:
      // A varying field whose prefix says 0 is located with no bytes, and a decimal needs at least
      // one.
      if (value.empty()) return ValueStatus::kInvalidHostData;
      number = HostNumber::Decimal(DecodeZoned(value, scale));
      return ValueStatus::kOk;
    case xfercode::kPacked:
      if (value.empty()) return ValueStatus::kInvalidHostData;
      number = HostNumber::Decimal(DecodePacked(value, scale));
      return ValueStatus::kOk;
    default: return ValueStatus::kNotConvertible;
  }
}

ValueStatus HostToDouble(std::span<const std::uint8_t> value, int scale, std::uint8_t typeCode, double& out) {
  HostNumber number;
  // The scale is applied within the number, so a packed field with decimal places needs no
  // division here.
  if (ValueStatus s = TransferValueToNumber(typeCode, value, scale, number); s != ValueStatus::kOk) return s;
  return number.ToDouble(out);
}

ValueStatus HostToFloat(std::span<const std::uint8_t> value, int scale, std::uint8_t typeCode, float& out) {
  HostNumber number;
  if (ValueStatus s = TransferValueToNumber(typeCode, value, scale, number); s != ValueStatus::kOk) return s;
  return number.ToFloat(out);
}

ValueStatus HostToLong(std::span<const std::uint8_t> value, int scale, std::uint8_t typeCode, std::int32_t& out) {
  return HostToInteger(value, scale, typeCode, out);
}
ValueStatus HostToShort(std::span<const std::uint8_t> value, int scale, std::uint8_t typeCode, std::int16_t& out) {
  return HostToInteger(value, scale, typeCode, out);
}
ValueStatus HostToByte(std::span<const std::uint8_t> value, int scale, std::uint8_t typeCode, std::int8_t& out) {
  // The limits passed on are those of a signed byte, -128 to 127.
  return HostToInteger(value, scale, typeCode, out);
}

ConversionResult ConvertTransferField(const TransferFieldLayout& layout, const LocatedField& value,
                                      const TextTranslator& toAnsi, const CTarget& requested) {
  // NULL is handled before the C type is resolved, so a NULL field does not fail for lack of a
  // default type.
  if (value.isNull) return WriteNull(requested);
  const std::uint8_t code = layout.typeCode;
  // The default type is filled into a copy; the requested target stays constant.
  CTarget target = requested;
  if (target.cType == SQL_C_DEFAULT) {
    target.cType = TransferCodeToCType(code, layout.length, layout.scale);
    if (target.cType == 0) return {ValueStatus::kNotConvertible, 0};
  }
  // What remains is BIN, zoned and packed, which go through HostNumber even when the target is
  // text. A code of no known kind also passes this test and is refused by TransferValueToNumber.
  if (xfercode::IsBinary(code) || xfercode::IsText(code) || IsDateTimeCode(code))
    return ConvertHostText(TextFormOf(code), value.bytes, toAnsi, target);
  HostNumber number;
  if (ValueStatus s = TransferValueToNumber(code, value.bytes, layout.scale, number); s != ValueStatus::kOk)
    return {s, 0};
  return WriteNumber(number, target);
}

}  // namespace hostvalues
