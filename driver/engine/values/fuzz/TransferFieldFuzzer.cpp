// Transfer records with random layouts: every field is located with offsets, lengths and
// prefixes taken from the input, prepared once and converted to every C type with random
// buffer lengths and piece offsets.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/engine/values/TransferField.h"
#include "driver/engine/values/fuzz/FuzzInput.h"
#include "driver/engine/values/fuzz/TargetBuffers.h"

using namespace hostvalues;

// Takes up to eight field layouts from the front of the input and uses the bytes left over as the
// record they are applied to, so layouts and record need not agree. A field that is located and
// not null must lie within recordLength, or the run aborts. It is then prepared in place and read
// through a checked target buffer for each listed C type, and last through the five numeric
// readers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  valuesfuzz::FuzzInput in(data, size);
  const std::size_t fields = in.Byte() % 8 + 1;
  std::vector<TransferFieldLayout> layouts(fields);
  for (TransferFieldLayout& l : layouts) {
    l.typeCode = in.Byte() % 17;
    // The cast turns bytes 128 to 255 into negative numbers, so 0xFF asks for a length of -1.
    l.length = static_cast<std::int8_t>(in.Byte());
    l.scale = static_cast<std::int8_t>(in.Byte());
    l.offset = in.Byte();
    l.varying = in.Byte() & 1;
  }
  const std::size_t recordLength = in.Word() % 512;
  const SQLLEN bufferLength = in.Byte() % 48;
  const std::size_t offset = in.Byte() % 8;
  std::vector<std::uint8_t> record = in.Rest();

  const TextTranslator identity = valuesfuzz::IdentityTranslation;
  // Field numbers start at 1, so k runs one past both ends: three fields give 0 to 4, and the
  // modulo keeps the layout index valid.
  for (std::size_t k = 0; k <= fields + 1; ++k) {
    const TransferFieldLayout& layout = layouts[k % fields];
    LocatedField field;
    if (LocateTransferField(record, recordLength, fields, k, layout, field) != ValueStatus::kOk) continue;
    if (field.isNull) continue;
    if (field.bytes.data() < record.data() || field.bytes.data() + field.bytes.size() > record.data() + recordLength)
      std::abort();
    PrepareTransferField(layout.typeCode, field.bytes);
    for (SQLSMALLINT cType : valuesfuzz::kCTypes) {
      valuesfuzz::TargetBuffer buffer(cType, bufferLength, offset);
      buffer.Check(ConvertTransferField(layout, field, identity, buffer.target));
    }
    double d;
    float f;
    std::int32_t l;
    std::int16_t s;
    std::int8_t b;
    (void)HostToDouble(field.bytes, layout.scale, layout.typeCode, d);
    (void)HostToFloat(field.bytes, layout.scale, layout.typeCode, f);
    (void)HostToLong(field.bytes, layout.scale, layout.typeCode, l);
    (void)HostToShort(field.bytes, layout.scale, layout.typeCode, s);
    (void)HostToByte(field.bytes, layout.scale, layout.typeCode, b);
  }
  return 0;
}
