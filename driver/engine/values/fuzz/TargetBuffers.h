// Application buffers for the conversion fuzzers: each on the heap with exactly the room the
// conversion may use (the buffer length for text and binary targets, the C type's width for
// the others), so that a write beyond it is caught by the address sanitizer.
#pragma once

#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "driver/engine/values/CTarget.h"

namespace valuesfuzz {

// The translation of the fuzz targets: host text is copied as it is.
inline void IdentityTranslation(char* destination, const char* source, std::size_t length) {
  std::memmove(destination, source, length);
}

inline constexpr SQLSMALLINT kCTypes[] = {
    SQL_C_CHAR,   SQL_C_BINARY,  SQL_C_LONG,      SQL_C_SLONG,    SQL_C_ULONG, SQL_C_SHORT, SQL_C_SSHORT,
    SQL_C_USHORT, SQL_C_TINYINT, SQL_C_STINYINT,  SQL_C_UTINYINT, SQL_C_BIT,   SQL_C_FLOAT, SQL_C_DOUBLE,
    SQL_C_DATE,   SQL_C_TIME,    SQL_C_TIMESTAMP, SQL_C_DEFAULT,  77};

inline std::size_t WidthOf(SQLSMALLINT cType) {
  switch (cType) {
    case SQL_C_DOUBLE: return 8;
    case SQL_C_FLOAT: return 4;
    case SQL_C_DATE:
    case SQL_C_TIME: return 6;
    case SQL_C_TIMESTAMP:
    case SQL_C_DEFAULT: return 16;  // the widest type a default can resolve to
    default: {
      const auto integer = hostvalues::IntegerCTypeOf(cType);
      return integer ? integer->width : 0;
    }
  }
}

struct TargetBuffer {
  std::unique_ptr<std::uint8_t[]> bytes;
  SQLLEN length = 0;
  hostvalues::CTarget target;

  TargetBuffer(SQLSMALLINT cType, SQLLEN bufferLength, std::size_t offset) {
    const bool variable = cType == SQL_C_CHAR || cType == SQL_C_BINARY || cType == SQL_C_DEFAULT;
    std::size_t room = variable ? static_cast<std::size_t>(bufferLength) : WidthOf(cType);
    if (cType == SQL_C_DEFAULT) room = std::max<std::size_t>(room, 16);
    bytes.reset(new std::uint8_t[room == 0 ? 1 : room]);
    target = {cType, room == 0 ? nullptr : bytes.get(), variable ? bufferLength : 0, &length, offset};
    if (cType == SQL_C_DEFAULT) target.bufferLength = static_cast<SQLLEN>(room);
  }

  // A delivered text or binary piece lies inside the buffer and the length is not negative.
  void Check(const hostvalues::ConversionResult& r) const {
    if (hostvalues::Delivered(r.status)) {
      if (length < 0 && length != SQL_NULL_DATA) std::abort();
      if (r.delivered > static_cast<std::size_t>(std::max<SQLLEN>(target.bufferLength, 0))) std::abort();
    }
  }
};

}  // namespace valuesfuzz
