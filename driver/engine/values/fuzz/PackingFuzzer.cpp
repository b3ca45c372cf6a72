// Packing of application values for DECIMAL parameters: random text or C values with
// precisions 0 to 255 and any scale. Whatever is accepted has the digit array and field sizes
// of its precision and decodes to a value that packs again to the same field.
#include <cstdint>
#include <cstdlib>
#include <sqlext.h>
#include <string>
#include <vector>

#include "driver/engine/values/DecimalPacking.h"
#include "driver/engine/values/HostDecimal.h"
#include "driver/engine/values/fuzz/FuzzInput.h"

using namespace hostvalues;

namespace {

const SQLSMALLINT kCTypes[] = {SQL_C_LONG,   SQL_C_SLONG,   SQL_C_ULONG,    SQL_C_SHORT,    SQL_C_SSHORT,
                               SQL_C_USHORT, SQL_C_TINYINT, SQL_C_STINYINT, SQL_C_UTINYINT, SQL_C_BIT,
                               SQL_C_FLOAT,  SQL_C_DOUBLE,  SQL_C_CHAR,     SQL_C_DATE};

void CheckField(const std::vector<std::uint8_t>& field, int precision, int scale) {
  if (field.size() != static_cast<std::size_t>(precision / 2 + 1)) std::abort();
  const HostDecimal decoded = DecodePacked(field, scale);
  if (!decoded.AllDigitsValid()) std::abort();
  std::vector<std::uint8_t> again;
  if (TextToPacked(DecimalToText(decoded), precision, scale, again) != ValueStatus::kOk) std::abort();
  // Only the sign of a zero may differ.
  if (!decoded.IsZero() && again != field) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  valuesfuzz::FuzzInput in(data, size);
  const int precision = in.Byte();
  const int scale = static_cast<std::int8_t>(in.Byte());
  const SQLSMALLINT cType = in.Pick<SQLSMALLINT>(kCTypes);
  const std::vector<std::uint8_t> rest = in.Rest();
  const std::string text(rest.begin(), rest.end());

  std::vector<std::uint8_t> digits;
  if (TextToDecimalDigits(text, precision, scale, digits) == ValueStatus::kOk) {
    if (digits.size() != static_cast<std::size_t>(precision + 1)) std::abort();
    for (std::size_t i = 0; i + 1 < digits.size(); ++i)
      if (digits[i] > 9) std::abort();
  }
  std::vector<std::uint8_t> field;
  if (TextToPacked(text, precision, scale, field) == ValueStatus::kOk) CheckField(field, precision, scale);

  // The C value: exactly the bytes its type takes, in a buffer of its own.
  std::vector<std::uint8_t> value(rest.begin(),
                                  rest.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(rest.size(), 8)));
  value.resize(8);
  if (NumberToPacked(value.data(), cType, precision, scale, field) == ValueStatus::kOk)
    CheckField(field, precision, scale);
  if (NumberToDecimalDigits(value.data(), cType, precision, scale, digits) == ValueStatus::kOk &&
      digits.size() != static_cast<std::size_t>(precision + 1))
    std::abort();
  return 0;
}
