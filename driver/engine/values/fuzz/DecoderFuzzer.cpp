// Every decoder of host numbers on random bytes and scales: packed and zoned to each C number
// and to text, the sign normalisers, zoned identifiers, REAL widening and decimal text of
// doubles. Checks that normalising twice equals normalising once and that exact decimals
// survive a round trip through parameter packing.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/engine/values/DecimalPacking.h"
#include "driver/engine/values/DecimalText.h"
#include "driver/engine/values/HostDecimal.h"
#include "driver/engine/values/fuzz/FuzzInput.h"

using namespace hostvalues;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  valuesfuzz::FuzzInput in(data, size);
  const int scale = static_cast<std::int8_t>(in.Byte());
  const int digits = in.Byte();
  std::vector<std::uint8_t> bytes = in.Rest();

  (void)ZonedToByte(bytes, scale);
  (void)ZonedToShort(bytes, scale);
  (void)ZonedToLong(bytes, scale);
  (void)ZonedToFloat(bytes, scale);
  (void)ZonedToDouble(bytes, scale);
  (void)PackedToByte(bytes, scale);
  (void)PackedToShort(bytes, scale);
  (void)PackedToLong(bytes, scale);
  (void)PackedToFloat(bytes, scale);
  (void)PackedToDouble(bytes, scale);
  (void)ZonedToText(bytes);

  for (const HostDecimal& value : {DecodePacked(bytes, scale), DecodeZoned(bytes, scale)}) {
    (void)IntegerPart(value);
    if (!value.AllDigitsValid()) continue;
    const std::string text = DecimalToText(value);
    // An exact decimal packs back to the same value when its digits fit a parameter.
    const int precision = static_cast<int>(value.digits.size());
    if (precision >= 1 && precision <= 255 && scale >= 0 && scale <= precision) {
      std::vector<std::uint8_t> field;
      if (TextToPacked(text, precision, scale, field) != ValueStatus::kOk) std::abort();
      if (DecimalToText(DecodePacked(field, scale)) != text) std::abort();
    }
  }

  std::vector<std::uint8_t> zoned = bytes;
  FixZonedSign(zoned);
  std::vector<std::uint8_t> again = zoned;
  FixZonedSign(again);
  if (again != zoned) std::abort();
  std::vector<std::uint8_t> packed = bytes;
  FixPackedSign(packed);
  again = packed;
  FixPackedSign(again);
  if (again != packed) std::abort();
  if (bytes.size() >= 4) {
    SwapLongBytes(std::span<std::uint8_t, 4>(bytes.data(), 4));
    SwapShortBytes(std::span<std::uint8_t, 2>(bytes.data(), 2));
  }

  if (bytes.size() >= 8) {
    double d;
    std::memcpy(&d, bytes.data(), 8);
    std::string text;
    if (DoubleToDecimalText(d, digits, text) == ValueStatus::kOk && std::isfinite(d) && text.empty()) std::abort();
    float f;
    std::memcpy(&f, bytes.data(), 4);
    const double rounded = RoundRealToPrecision(f);
    if (std::isfinite(f)) {
      if (static_cast<float>(rounded) != f) std::abort();
      if (RoundRealToPrecision(-f) != -rounded) std::abort();
    }
  }
  return 0;
}
