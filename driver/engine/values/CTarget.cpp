// Integer C types and the writes of integer values into an application buffer.
#include "driver/engine/values/CTarget.h"

#include <limits>

namespace hostvalues {

namespace {

// The limits widen into the 64-bit fields of IntegerCType, so the unsigned 32-bit maximum
// 4294967295 stays positive and one signed comparison serves each type.
template <class T>
constexpr IntegerCType RangeOf() {
  return {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), sizeof(T)};
}

// The cast keeps the low bytes of value, and memcpy lets the application's buffer have any
// alignment.
template <class T>
void Store(void* buffer, std::int64_t value) {
  const T narrow = static_cast<T>(value);
  std::memcpy(buffer, &narrow, sizeof(T));
}

}  // namespace

std::optional<IntegerCType> IntegerCTypeOf(SQLSMALLINT cType) {
  switch (cType) {
    case SQL_C_LONG:
    case SQL_C_SLONG: return RangeOf<std::int32_t>();
    case SQL_C_ULONG: return RangeOf<std::uint32_t>();
    case SQL_C_SHORT:
    case SQL_C_SSHORT: return RangeOf<std::int16_t>();
    case SQL_C_USHORT: return RangeOf<std::uint16_t>();
    case SQL_C_TINYINT:
    case SQL_C_STINYINT: return RangeOf<std::int8_t>();
    case SQL_C_UTINYINT: return RangeOf<std::uint8_t>();
    // The range is narrower than the byte that holds it: 2 would fit the width but lies outside
    // the type.
    case SQL_C_BIT: return IntegerCType{0, 1, 1};
    default: return std::nullopt;
  }
}

ConversionResult WriteInteger(const CTarget& target, const IntegerCType& type, std::int64_t value) {
  if (target.buffer) {
    // Unsigned types serve the signed ones too, since the low bytes are the same: -1 at width 1 is
    // stored as 0xFF. The range is not checked here, so the caller compares value with min and max
    // first.
    switch (type.width) {
      case 1: Store<std::uint8_t>(target.buffer, value); break;
      case 2: Store<std::uint16_t>(target.buffer, value); break;
      default: Store<std::uint32_t>(target.buffer, value); break;
    }
  }
  if (target.length) *target.length = static_cast<SQLLEN>(type.width);
  return {};
}

}  // namespace hostvalues
