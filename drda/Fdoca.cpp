/*
 * Turns SQL parameters into the FD:OCA bytes of a request and reads the layout and rows of a
 * reply. One constant type map serves the lookups in both directions. Outbound, WriteSqlDta
 * describes the whole parameter set first and then writes the values in the same order. Inbound,
 * ParseQrydsc yields formats by column index, ApplyColumnFormats copies them into the columns, and
 * ScanRow relies on the resulting nullable and varying flags, and on the column length, to find
 * where each value ends. What a query's descriptors define is kept in the caller's CQueryFormat,
 * so it carries over from one descriptor to the next.
 */
#include "drda/Fdoca.h"

#include <array>
#include <cstring>

#include "common/DdmCodePoints.h"
#include "drda/DrdaExceptions.h"
#include "platform/ByteOrder.h"

namespace drda {
namespace {

// Types come in pairs: the even one is the NOT NULL form, the odd one after it the nullable form,
// with an SQL type one higher. pair(2, 496, 0) maps 2 to 496 and 3 to 497. Bytes without a pair
// stay nullopt.
struct CTypeMap {
  std::array<std::optional<CFdocaType>, 256> entries{};
  CTypeMap() {
    auto pair = [&](int t, std::int16_t sql, std::uint8_t varying) {
      entries[t] = CFdocaType{sql, 0, varying};
      entries[t + 1] = CFdocaType{static_cast<std::int16_t>(sql + 1), 1, varying};
    };
    pair(2, 496, 0);
    pair(4, 500, 0);
    for (int t : {8, 10, 12}) pair(t, 480, 0);
    pair(14, 484, 0);
    pair(16, 488, 0);
    pair(18, 504, 0);
    pair(22, 492, 0);  // 8-byte integer
    pair(32, 384, 0);
    pair(34, 388, 0);
    pair(36, 392, 0);
    for (int t : {38, 48, 60}) pair(t, 452, 0);
    for (int t : {40, 50, 62}) pair(t, 448, 1);
    for (int t : {42, 52, 64}) pair(t, 456, 1);
    for (int t : {44, 46, 66}) pair(t, 460, 0);
    pair(54, 468, 0);
    pair(56, 464, 1);
    pair(58, 472, 1);
    for (int t : {68, 70, 72}) pair(t, 476, 0);
  }
};

// Built on the first call and constant from then on, so references to its entries stay valid.
const CTypeMap& TypeMap() {
  static const CTypeMap map;
  return map;
}

// The FD:OCA descriptor of one parameter and the bytes its value takes.
struct CParameterDescriptor {
  std::uint8_t type;
  // For a decimal this is precision in the high byte and scale in the low one: 7 and 2 give
  // 0x0702.
  std::uint16_t length;
};

// The types are the odd, nullable ones because WriteSqlDta puts an indicator byte before each
// value. A character or binary value that is NULL or has no positive length is described with
// length 1.
CParameterDescriptor Describe(const ParameterEntry& p) {
  const bool empty = p.nullFlag || p.length <= 0;
  auto len = [&] { return empty ? std::uint16_t(1) : static_cast<std::uint16_t>(p.length); };
  switch (p.sqlType) {
    case drdarec::kSqlChar:
    case drdarec::kSqlBinary: return {0x31, len()};
    case drdarec::kSqlDecimal:
      // Precision and scale describe a decimal even when its value is NULL.
      return {0x0F, static_cast<std::uint16_t>((p.precision ? p.precision : 1) << 8 | p.scale)};
    case drdarec::kSqlInteger: return {0x03, 4};
    case drdarec::kSqlSmallint:
    case drdarec::kSqlTinyint:
    case drdarec::kSqlBit: return {0x05, 2};
    case drdarec::kSqlFloat:
    case drdarec::kSqlDouble:
    case drdarec::kSqlBigint: return {0x0B, 8};
    case drdarec::kSqlReal: return {0x0D, 4};
    case drdarec::kSqlDate: return {0x21, 10};
    case drdarec::kSqlTime: return {0x23, 8};
    case drdarec::kSqlTimestamp: return {0x25, 26};
    case drdarec::kSqlVarchar:
    case drdarec::kSqlLongVarchar:
    case drdarec::kSqlVarBinary:
    case drdarec::kSqlLongVarBinary: return {0x33, len()};
    default: throw CDRDAException(drdaerr::kBadParameter);
  }
}

// The memcpy calls allow for a value that is not aligned. The null check belongs here because the
// caller's own check is skipped when the length is 0, and numbers ignore the length.
void PutNumber(CAppcBuffer& b, const char* value, unsigned bytes) {
  if (!value) throw CDRDAException(drdaerr::kBadParameter);
  switch (bytes) {
    case 2: {
      std::int16_t v;
      std::memcpy(&v, value, 2);
      b.PutShort(static_cast<std::uint16_t>(v));
      break;
    }
    case 4: {
      std::uint32_t v;
      std::memcpy(&v, value, 4);
      b.PutLong(v);
      break;
    }
    default: {
      std::uint64_t v;
      std::memcpy(&v, value, 8);
      // The low half goes first: 0x0000000100000002 is passed as 2, then 1.
      b.PutQuad(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32));
      break;
    }
  }
}

// Appends ANSI bytes translated to EBCDIC; the bytes are translated where they are.
void PutEbcdicBytes(CAppcBuffer& b, const EbcdicInPlace& toEbcdic, char* data, std::size_t count) {
  if (!data || count == 0) return;
  toEbcdic({data, count});
  b.PutBytes(data, count);
}

}  // namespace

std::optional<CFdocaType> FdocaTypeOf(std::uint8_t fdocaType) { return TypeMap().entries[fdocaType]; }

// The search runs upwards, so the lowest type wins where several share an SQL type: 480 belongs to
// 8, 10 and 12 and gives 8.
std::optional<std::uint8_t> FdocaTypeOfSqlType(std::int16_t sqlType) {
  const auto& e = TypeMap().entries;
  for (int t = 0; t < 256; ++t)
    if (e[t] && e[t]->sqlType == sqlType) return static_cast<std::uint8_t>(t);
  return std::nullopt;
}

void DescribeFromSqlType(CDrdaColumn& c) {
  if (auto t = FdocaTypeOfSqlType(c.sqlType)) {
    const CFdocaType& e = *TypeMap().entries[*t];
    c.fdocaType = *t;
    c.nullable = e.nullable;
    c.varying = e.varying;
  } else {
    c.fdocaType = 0;
    c.nullable = (c.sqlType & 1) ? 1 : 0;
    c.varying = 0;
  }
}

void WriteSqlDta(CDssWriter& w, const EbcdicInPlace& toEbcdic, ParameterEntry* parameters, std::int32_t count) {
  if (count < 0 || (count > 0 && !parameters)) throw CDRDAException(drdaerr::kBadParameter);
  CAppcBuffer& b = w.Buffer();
  std::vector<CParameterDescriptor> descriptors;
  descriptors.reserve(static_cast<std::size_t>(count));
  // Describing everything before the first Begin lets an unsupported SQL type throw while the
  // buffer is still unchanged.
  for (std::int32_t i = 0; i < count; ++i) descriptors.push_back(Describe(parameters[i]));

  w.Begin(ddm::SQLDTA);
  w.Begin(ddm::FDODSC);
  // Group data arrays of at most 84 descriptors: the first 0x76 0xD0, each following one a
  // continuation 0x7F 0x00.
  std::int32_t done = 0;
  bool first = true;
  // The length byte counts itself and the two bytes after it, so 84 descriptors give 3 * 84 + 3 =
  // 255, the largest value a byte holds. 100 parameters make groups of length 255 and 51; a count
  // of 0 still writes one group of length 3.
  do {
    std::int32_t n = std::min<std::int32_t>(84, count - done);
    b.PutByte(static_cast<std::uint8_t>(3 * n + 3));
    b.PutByte(first ? 0x76 : 0x7F);
    b.PutByte(first ? 0xD0 : 0x00);
    for (std::int32_t i = done; i < done + n; ++i) {
      b.PutByte(descriptors[static_cast<std::size_t>(i)].type);
      b.PutShort(descriptors[static_cast<std::size_t>(i)].length);
    }
    done += n;
    first = false;
  } while (done < count);
  static constexpr std::uint8_t kRowLayout[] = {0x06, 0x71, 0xE4, 0xD0, 0x00, 0x01};
  b.PutBytes(kRowLayout, sizeof(kRowLayout));
  w.End();

  w.Begin(ddm::FDODTA);
  b.PutByte(0x00);
  for (std::int32_t i = 0; i < count; ++i) {
    ParameterEntry& p = parameters[i];
    // A NULL is its indicator alone, with no value bytes after it.
    if (p.nullFlag) {
      b.PutByte(0xFF);
      continue;
    }
    b.PutByte(0x00);
    const std::size_t length = p.length > 0 ? static_cast<std::size_t>(p.length) : 0;
    if (length > 0 && !p.value) throw CDRDAException(drdaerr::kBadParameter);
    switch (p.sqlType) {
      case drdarec::kSqlChar:
      case drdarec::kSqlBinary:
        if (length == 0) {
          // A local is needed because the translation overwrites its input. The one blank matches
          // the length of 1 that Describe gives an empty value.
          char blank = ' ';
          PutEbcdicBytes(b, toEbcdic, &blank, 1);
        } else {
          PutEbcdicBytes(b, toEbcdic, p.value, length);
        }
        break;
      case drdarec::kSqlDecimal:
        if (length == 0) b.PutByte(0x00);
        else b.PutBytes(p.value, length);
        break;
      case drdarec::kSqlInteger:
      case drdarec::kSqlReal: PutNumber(b, p.value, 4); break;
      case drdarec::kSqlSmallint:
      case drdarec::kSqlTinyint:
      case drdarec::kSqlBit: PutNumber(b, p.value, 2); break;
      case drdarec::kSqlFloat:
      case drdarec::kSqlDouble:
      case drdarec::kSqlBigint: PutNumber(b, p.value, 8); break;
      case drdarec::kSqlDate:
      case drdarec::kSqlTime:
      case drdarec::kSqlTimestamp: {
        // The size follows from the type and the entry's length is ignored, so the buffer must
        // hold 10, 8 or 26 characters.
        std::size_t n = p.sqlType == drdarec::kSqlDate ? 10 : p.sqlType == drdarec::kSqlTime ? 8 : 26;
        if (!p.value) throw CDRDAException(drdaerr::kBadParameter);
        PutEbcdicBytes(b, toEbcdic, p.value, n);
        break;
      }
      default:  // the varying family
        // This is the actual length: an empty value sends 0 and no bytes, although its descriptor
        // says 1.
        b.PutShort(static_cast<std::uint16_t>(length));
        PutEbcdicBytes(b, toEbcdic, p.value, length);
        break;
    }
  }
  w.End();
  w.End();
}

CColumnFormats ParseQrydsc(CDdmReader data, CQueryFormat& query, std::size_t columnCount) {
  CColumnFormats formats;
  std::uint8_t currentType = 0;
  std::size_t column = 0;
  bool inGda = false;
  while (data.Remaining() >= 2) {
    std::uint8_t length = data.U8();
    // The length counts its own byte, so a 6 needs five more; below 2 there is no room for the
    // type.
    if (length < 2 || length - 1u > data.Remaining()) break;  // a triplet that does not fit ends the descriptor
    CDdmReader t = data.Sub(length - 1u);
    std::uint8_t type = t.U8();
    // Each triplet is read by its own layout within its length; a short one is passed over.
    try {
      switch (type) {
        case 0x78: {
          t.Skip(4);
          std::uint8_t b = t.U8();
          // 2 to 73 is the span of the type map; another value leaves the previous type in force.
          if (b >= 2 && b <= 73) currentType = b;
          inGda = false;
          break;
        }
        case 0x70: {
          std::uint8_t id = t.U8();
          std::uint8_t dataType = t.U8();
          // The first definition of an identifier stands, also against later descriptors of the
          // same query.
          if (!query.overrides.count(id)) query.overrides[id] = CFdocaOverride{currentType, dataType};
          inGda = false;
          break;
        }
        case 0x71: {
          std::uint8_t b = t.U8();
          if (b == 0xE0) {
            if (t.U8() == 0x54) query.rowSqlca = true;
            t.BE16();
          }
          inGda = false;
          break;
        }
        case 0x76:
        case 0x7F: {
          std::uint8_t id = t.U8();
          // 0x76 restarts at column 0, while 0x7F keeps the count, so after 84 entries its first
          // one describes column index 84.
          if (type == 0x76) {
            inGda = id == 0xD0;
            column = 0;
          }
          if (!inGda) break;
          while (t.Remaining() >= 3) {
            std::uint8_t entryType = t.U8();
            t.BE16();
            if (column >= columnCount) continue;
            const std::size_t k = column++;
            std::optional<CColumnFormat> format;
            // The map is asked first, so an override counts only for a byte that is no mapped
            // type. An entry matching neither has already used up its index, which keeps later
            // columns in place.
            if (auto m = FdocaTypeOf(entryType)) {
              format = CColumnFormat{entryType, m};
            } else if (auto o = query.overrides.find(entryType); o != query.overrides.end()) {
              format = CColumnFormat{o->second.type, FdocaTypeOf(o->second.type)};
            }
            if (!format) continue;
            if (formats.size() <= k) formats.resize(k + 1);
            formats[k] = format;
          }
          break;
        }
        default: inGda = false; break;
      }
    } catch (const CDRDAException&) {
    }
  }
  return formats;
}

void ApplyColumnFormats(std::span<CDrdaColumn> columns, const CColumnFormats& formats) {
  for (std::size_t k = 0; k < formats.size() && k < columns.size(); ++k) {
    if (!formats[k]) continue;
    CDrdaColumn& c = columns[k];
    c.fdocaType = formats[k]->fdocaType;
    // Without a map entry, as for an override defined before any 0x78 set a type, the column keeps
    // its earlier flags.
    if (const auto& m = formats[k]->mapped) {
      c.nullable = m->nullable;
      c.varying = m->varying;
    }
  }
}

// The position must not lie beyond the end, since the space left is computed unsigned. Incomplete
// leaves `next` untouched and the column ends only partly filled, so the row has to be scanned
// again from its start.
RowScan ScanRow(std::span<const CDrdaColumn> columns, const std::uint8_t* d, std::uint32_t position, std::uint32_t end,
                std::vector<std::uint16_t>& ends, std::uint32_t& next) {
  std::uint32_t p = position;
  const std::size_t n = columns.size();
  if (ends.size() != n + 1) ends.assign(n + 1, 0);
  ends[0] = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const CDrdaColumn& c = columns[k];
    bool present = true;
    if (c.nullable) {
      if (p >= end) return RowScan::Incomplete;
      present = d[p++] != 0xFF;
    }
    if (present) {
      std::uint32_t len;
      if (c.varying) {
        if (end - p < 2) return RowScan::Incomplete;
        len = platform::LoadBigEndian16(d + p);
        p += 2;
      } else {
        if (c.length < 0) throw CDRDAException(drdaerr::kReplyMalformed);
        len = static_cast<std::uint32_t>(c.length);
      }
      if (end - p < len) return RowScan::Incomplete;
      p += len;
    }
    // The ends are 16-bit offsets from the row start, so a longer row cannot be represented.
    if (p - position > 0xFFFF) throw CDRDAException(drdaerr::kReplyMalformed);
    // Indicator and length prefix count too: a nullable varying column holding three bytes adds 1
    // + 2 + 3 = 6, a NULL adds 1.
    ends[k + 1] = static_cast<std::uint16_t>(p - position);
  }
  next = p;
  return RowScan::Complete;
}

}  // namespace drda
