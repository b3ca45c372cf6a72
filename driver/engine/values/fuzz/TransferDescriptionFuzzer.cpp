// Field descriptions and a data record as the transfer library hands them: the descriptions
// are read as the driver reads them (lengths, scales, flags, names and the running offset), and
// every field of the record is then located and converted with the layout they give. A layout
// that reaches past its record length, or a field located outside the record, stops the run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/TransferLibrary.h"
#include "driver/engine/values/TransferColumn.h"
#include "driver/engine/values/fuzz/FuzzInput.h"
#include "driver/engine/values/fuzz/TargetBuffers.h"

using namespace hostvalues;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  valuesfuzz::FuzzInput in(data, size);
  const std::size_t descriptions = in.Byte() % 6 + 1;
  std::vector<CTransferColumn> columns;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < descriptions; ++i) {
    // Most descriptions have their full size; some are cut short.
    const std::uint8_t cut = in.Byte();
    const std::size_t length = cut < 16 ? cut * 2 : xferlib::field::kSize + cut % 3;
    const std::vector<std::uint8_t> description = in.Bytes(length);
    CTransferColumn column;
    const std::size_t before = offset;
    if (ReadFieldDescription(description, columns.size() + 1, offset, column) != ValueStatus::kOk) {
      if (offset != before) std::abort();
      break;
    }
    if (column.offset != before || offset != before + column.Width() || column.length < 1 || column.scale < 0 ||
        (column.flags & 0x0F) != 0 || column.name.size() > xferlib::field::kNameSize ||
        xferlib::field::IsUndescribable(column.typeCode))
      std::abort();
    columns.push_back(column);
  }
  const std::size_t recordLength = offset + columns.size();
  if (recordLength > kMaxTransferRecordLength) std::abort();
  const SQLLEN bufferLength = in.Byte() % 48;
  std::vector<std::uint8_t> record = in.Rest();

  const TextTranslator identity = valuesfuzz::IdentityTranslation;
  for (std::size_t k = 1; k <= columns.size(); ++k) {
    const TransferFieldLayout layout = columns[k - 1].Layout();
    LocatedField field;
    if (LocateTransferField(record, recordLength, columns.size(), k, layout, field) != ValueStatus::kOk) continue;
    if (field.isNull) continue;
    if (field.bytes.data() < record.data() || field.bytes.data() + field.bytes.size() > record.data() + recordLength)
      std::abort();
    PrepareTransferField(layout.typeCode, field.bytes);
    for (SQLSMALLINT cType : valuesfuzz::kCTypes) {
      valuesfuzz::TargetBuffer buffer(cType, bufferLength, 0);
      buffer.Check(ConvertTransferField(layout, field, identity, buffer.target));
    }
  }
  return 0;
}
