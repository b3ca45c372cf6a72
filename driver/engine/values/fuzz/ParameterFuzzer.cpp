// Parameter marshalling of random bindings: C and SQL types, precisions, scales, lengths and
// values from the input, each value in a buffer of exactly its size. Whatever is accepted has
// one entry per marker, each pointing into the value buffer with room for what it sends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/engine/values/HostTypes.h"
#include "driver/engine/values/ParameterMarshalling.h"
#include "driver/engine/values/fuzz/FuzzInput.h"
#include "driver/engine/values/fuzz/TargetBuffers.h"

using namespace hostvalues;

namespace {

// The input first describes up to five bindings, each with its own heap buffer, and then a marker
// count that may exceed them. BuildParameterEntries turns these into a block, and the checks
// afterwards depend on its status: a failure must leave no entries and name a marker in range, a
// success must give entries that stay inside the block's value buffer. SentBytes supplies the size
// for that last check.
const SQLSMALLINT kSqlTypes[] = {SQL_CHAR,
                                 SQL_VARCHAR,
                                 SQL_LONGVARCHAR,
                                 SQL_BINARY,
                                 SQL_VARBINARY,
                                 SQL_LONGVARBINARY,
                                 SQL_NUMERIC,
                                 SQL_DECIMAL,
                                 SQL_INTEGER,
                                 SQL_SMALLINT,
                                 SQL_FLOAT,
                                 SQL_REAL,
                                 SQL_DOUBLE,
                                 SQL_BIT,
                                 SQL_TINYINT,
                                 SQL_BIGINT,
                                 SQL_DATE,
                                 SQL_TIME,
                                 SQL_TIMESTAMP,
                                 0,
                                 77};

// The bytes an accepted entry sends.
std::size_t SentBytes(const ParameterEntry& e) {
  switch (e.sqlType) {
    // The text forms with their NUL: yyyy-mm-dd is 10 characters and 1, a time 8 and 1, a
    // timestamp 26 and 1.
    case drdarec::kSqlDate: return 11;
    case drdarec::kSqlTime: return 9;
    case drdarec::kSqlTimestamp: return 27;
    case drdarec::kSqlDecimal: return static_cast<std::size_t>(e.length);
    case drdarec::kSqlInteger:
    case drdarec::kSqlReal: return 4;
    case drdarec::kSqlSmallint:
    case drdarec::kSqlTinyint:
    case drdarec::kSqlBit: return 2;
    case drdarec::kSqlFloat:
    case drdarec::kSqlDouble:
    case drdarec::kSqlBigint: return 8;
    default: return static_cast<std::size_t>(e.length) + 1;  // text and its NUL
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  valuesfuzz::FuzzInput in(data, size);
  const std::size_t markers = in.Byte() % 6;
  std::vector<ParameterValue> values(markers);
  std::vector<std::unique_ptr<std::uint8_t[]>> storage;
  // Sized before the loop and not resized later, since the bindings keep pointers to its elements;
  // the same holds for values, whose addresses go into list.
  std::vector<SQLLEN> lengths(markers);
  std::vector<const ParameterValue*> list;
  for (std::size_t i = 0; i < markers; ++i) {
    ParameterValue& p = values[i];
    p.cType = in.Pick<SQLSMALLINT>(valuesfuzz::kCTypes);
    p.sqlType = in.Pick<SQLSMALLINT>(kSqlTypes);
    const std::uint8_t precision = in.Byte();
    const bool wide = in.Byte() == 0xFF;
    // A byte alone stops at 255; the added 256 also gives precisions from 256 to 511.
    p.precision = precision + (wide ? 256u : 0u);
    p.scale = static_cast<std::int8_t>(in.Byte());
    const std::uint8_t lengthKind = in.Byte() % 5;
    const std::vector<std::uint8_t> bytes = in.Bytes(in.Byte() % 40);
    // A default C type means the SQL type's default: the application's buffer holds that.
    const SQLSMALLINT cType = p.cType == SQL_C_DEFAULT ? DefaultCTypeForSqlType(p.sqlType) : p.cType;
    const bool text = cType == SQL_C_CHAR || cType == SQL_C_BINARY;
    std::size_t width = text ? bytes.size() + 1 : valuesfuzz::WidthOf(cType);
    // WidthOf answers 0 for a C type it does not know; one byte still gives the binding a value
    // pointer that is not null.
    if (width == 0) width = 1;
    storage.emplace_back(new std::uint8_t[width]());
    // A fixed-width type takes at most its width, and when the input is shorter the rest stays
    // zero from the allocation.
    if (!bytes.empty()) std::memcpy(storage.back().get(), bytes.data(), std::min(width, bytes.size()));
    // The NUL is needed because a null length pointer or SQL_NTS leaves it as the only end of the
    // text.
    if (text) storage.back()[width - 1] = 0;
    p.value = storage.back().get();
    switch (lengthKind) {
      case 0: p.lengthOrIndicator = nullptr; break;
      case 1:
        lengths[i] = SQL_NTS;
        p.lengthOrIndicator = &lengths[i];
        break;
      case 2:
        lengths[i] = SQL_NULL_DATA;
        p.lengthOrIndicator = &lengths[i];
        break;
      case 3:
        lengths[i] = static_cast<SQLLEN>(bytes.size());
        p.lengthOrIndicator = &lengths[i];
        break;
      default:
        // Gives 0 down to -255, so it mixes invalid negative lengths with an empty value and the
        // special indicators.
        lengths[i] = -static_cast<SQLLEN>(in.Byte());
        p.lengthOrIndicator = &lengths[i];
        break;
    }
    // About one binding in eight is passed as a null pointer, as for a marker that was not bound.
    list.push_back(in.Byte() % 8 == 0 ? nullptr : &p);
  }
  // Up to two markers more than list has elements, so markers past its end are tried too.
  const std::size_t markerCount = markers + in.Byte() % 3;

  ParameterBlock block;
  std::size_t failed = 0;
  if (BuildParameterEntries(list, markerCount, block, &failed) != ValueStatus::kOk) {
    if (!block.entries.empty() || failed >= markerCount) std::abort();
    return 0;
  }
  if (block.entries.size() != markerCount) std::abort();
  // Taken only after the block is built, when the value buffer has stopped growing and the
  // entries' pointers can be compared with it.
  const std::uint8_t* begin = block.values.Data();
  const std::uint8_t* end = begin + block.values.Size();
  for (const ParameterEntry& e : block.entries) {
    if (e.nullFlag) {
      if (e.length != 0) std::abort();
      continue;
    }
    const auto* v = reinterpret_cast<const std::uint8_t*>(e.value);
    // The sign is tested first because SentBytes casts the length to an unsigned size, where a
    // negative one would become huge. For example, a text of length 5 needs 6 bytes from v up to
    // end.
    if (e.length < 0 || v < begin || v + SentBytes(e) > end) std::abort();
  }
  return 0;
}
