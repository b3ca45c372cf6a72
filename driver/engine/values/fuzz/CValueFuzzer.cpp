// The C-type conversion on random sources (texts with or without a length, numbers, dates and
// times) into every target type, with the source in a buffer of exactly its size and the
// target in a buffer of exactly its room.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/engine/values/CValueConversion.h"
#include "driver/engine/values/fuzz/FuzzInput.h"
#include "driver/engine/values/fuzz/TargetBuffers.h"

using namespace hostvalues;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  valuesfuzz::FuzzInput in(data, size);
  const SQLSMALLINT sourceType = in.Pick<SQLSMALLINT>(valuesfuzz::kCTypes);
  const SQLLEN bufferLength = in.Byte() % 48;
  const bool counted = in.Byte() & 1;
  const std::vector<std::uint8_t> rest = in.Rest();

  // Text sources: NUL-terminated, or with their length; others exactly their type's width.
  const bool text = sourceType == SQL_C_CHAR || sourceType == SQL_C_BINARY;
  const std::size_t width = text ? rest.size() + (counted ? 0 : 1) : valuesfuzz::WidthOf(sourceType);
  std::unique_ptr<std::uint8_t[]> source(new std::uint8_t[width == 0 ? 1 : width]());
  if (!rest.empty()) std::memcpy(source.get(), rest.data(), std::min(width, rest.size()));
  if (text && !counted) source[width - 1] = 0;
  const SQLLEN length = static_cast<SQLLEN>(rest.size());

  for (SQLSMALLINT target : valuesfuzz::kCTypes) {
    valuesfuzz::TargetBuffer buffer(target, bufferLength, 0);
    buffer.Check(ConvertCValue(sourceType, source.get(), counted ? &length : nullptr, buffer.target));
  }
  return 0;
}
