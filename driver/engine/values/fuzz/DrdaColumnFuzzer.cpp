// The DRDA column locator and conversions on rows whose column ends, null bytes and length
// prefixes are random: every column is located with a random description and, when found,
// converted to every C type with random buffer lengths and piece offsets.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/engine/values/DrdaColumn.h"
#include "driver/engine/values/fuzz/FuzzInput.h"
#include "driver/engine/values/fuzz/TargetBuffers.h"

using namespace hostvalues;

namespace {

// The input is used up in a fixed order: column count, descriptions, ends, buffer length, piece
// offset, and whatever is left becomes the row. A column the locator refuses is skipped. For the
// others the located bytes are checked against the row first, and only then do the conversions
// read them.
const std::int16_t kTypes[] = {384, 385, 388, 389, 392, 393, 448, 449, 452, 453, 456, 457, 464, 465, 468, 469,
                               472, 473, 480, 481, 484, 485, 488, 489, 496, 497, 500, 501, 460, 476, 0,   -1};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  valuesfuzz::FuzzInput in(data, size);
  const std::size_t columns = in.Byte() % 8 + 1;
  std::vector<ColumnDescription> descriptions(columns);
  for (ColumnDescription& d : descriptions) {
    d = ColumnDescription{};
    d.sqlType = in.Pick<std::int16_t>(kTypes);
    d.length = static_cast<std::int32_t>(in.Word());
    d.precision = static_cast<std::int16_t>(in.Byte() % 40);
    // The inner cast makes the scale signed: the byte 0xFE gives -2, not 254.
    d.scale = static_cast<std::int16_t>(static_cast<std::int8_t>(in.Byte()));
    d.ccsid = in.Byte() & 1 ? static_cast<std::int16_t>(-1) : static_cast<std::int16_t>(37);
    d.nullable = in.Byte() & 1;
    d.varying = in.Byte() & 1;
  }
  // One entry more than there are columns. The values are not sorted and reach 255, so a column
  // may end before it starts or beyond the row.
  std::vector<std::uint16_t> ends(columns + 1);
  for (std::uint16_t& e : ends) e = in.Byte();
  const SQLLEN bufferLength = in.Byte() % 48;
  const std::size_t offset = in.Byte() % 8;
  const std::vector<std::uint8_t> row = in.Rest();

  const TextTranslator identity = valuesfuzz::IdentityTranslation;
  // k runs one past the valid 1-based numbers at both ends, to test the locator's own range check.
  // The modulo keeps the description index valid: with 3 columns, k = 4 uses description 1.
  for (std::size_t k = 0; k <= columns + 1; ++k) {
    const ColumnDescription& d = descriptions[k % columns];
    LocatedValue value;
    if (LocateDrdaColumn(row, ends, k, d, value) != ValueStatus::kOk) continue;
    if (!value.isNull &&
        (value.bytes.data() < row.data() || value.bytes.data() + value.bytes.size() > row.data() + row.size()))
      std::abort();
    for (SQLSMALLINT cType : valuesfuzz::kCTypes) {
      valuesfuzz::TargetBuffer buffer(cType, bufferLength, offset);
      buffer.Check(ConvertDrdaColumn(d, value, identity, buffer.target));
    }
    HostNumber number;
    double dbl;
    float flt;
    std::int32_t lng;
    (void)DrdaValueToNumber(d, value.bytes, number);
    (void)DrdaValueToDouble(d, value.bytes, dbl);
    (void)DrdaValueToFloat(d, value.bytes, flt);
    (void)DrdaValueToLong(d, value.bytes, lng);
  }
  return 0;
}
