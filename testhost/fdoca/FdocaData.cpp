#include "testhost/fdoca/FdocaData.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "testhost/ddm/Dss.h"
#include "testhost/store/SqlError.h"

namespace testhost::fdoca {
namespace {

using ddm::CSyntaxError;
using ddm::SyntaxError;

void U16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void U32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  U16(out, static_cast<std::uint16_t>(v >> 16));
  U16(out, static_cast<std::uint16_t>(v));
}

// A single-byte string (VCS) after an empty mixed-byte one (VCM).
void AppendVcmVcs(std::vector<std::uint8_t>& out, std::string_view text, const CHostCodePage& page, std::size_t max) {
  U16(out, 0);
  std::size_t lenAt = out.size();
  U16(out, 0);
  page.AppendEbcdic(text, out);
  std::size_t n = out.size() - lenAt - 2;
  if (n > max) {
    out.resize(lenAt + 2 + max);
    n = max;
  }
  out[lenAt] = static_cast<std::uint8_t>(n >> 8);
  out[lenAt + 1] = static_cast<std::uint8_t>(n);
}

constexpr std::int64_t kPowers[19] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL,
                                      100000000LL, 1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL,
                                      10000000000000LL, 100000000000000LL, 1000000000000000LL,
                                      10000000000000000LL, 100000000000000000LL, 1000000000000000000LL};

// Scaled units (value * 10^scale) of a stored number when they fit 18 digits.
bool ScaledUnits(sqlite3_value* s, int type, int precision, int scale, std::int64_t& units) {
  if (precision > 18) return false;
  if (type == SQLITE_INTEGER) {
    std::int64_t v = sqlite3_value_int64(s);
    std::int64_t limit = kPowers[precision - scale];
    if (v >= limit || v <= -limit) return false;
    units = v * kPowers[scale];
    return true;
  }
  if (type == SQLITE_FLOAT) {
    double scaled = sqlite3_value_double(s) * static_cast<double>(kPowers[scale]);
    if (!(scaled < 9.0e15 && scaled > -9.0e15)) return false;
    units = std::llround(scaled);
    return units < kPowers[precision] && units > -kPowers[precision];
  }
  return false;
}

// The writers below put a value into memory the caller has sized with MaxValueBytes.
std::uint8_t* Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
  return p + 2;
}
std::uint8_t* Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
  return p + 4;
}
std::uint8_t* Put64(std::uint8_t* p, std::uint64_t v) {
  return Put32(Put32(p, static_cast<std::uint32_t>(v >> 32)), static_cast<std::uint32_t>(v));
}

std::uint8_t* PutPackedUnits(std::int64_t units, int precision, std::uint8_t* p) {
  bool negative = units < 0;
  std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::size_t n = static_cast<std::size_t>(precision / 2 + 1);
  p[n - 1] = static_cast<std::uint8_t>((m % 10) << 4 | (negative ? 0x0D : 0x0C));
  m /= 10;
  for (std::size_t k = n - 1; k > 0; --k) {
    std::uint8_t lo = static_cast<std::uint8_t>(m % 10);
    m /= 10;
    std::uint8_t hi = static_cast<std::uint8_t>(m % 10);
    m /= 10;
    p[k - 1] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return p + n;
}

std::uint8_t* PutZonedUnits(std::int64_t units, int precision, std::uint8_t* p) {
  bool negative = units < 0;
  std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::size_t n = static_cast<std::size_t>(precision);
  for (std::size_t k = n; k > 0; --k) {
    p[k - 1] = static_cast<std::uint8_t>(0xF0 | (m % 10));
    m /= 10;
  }
  if (negative) p[n - 1] = static_cast<std::uint8_t>(0xD0 | (p[n - 1] & 0x0F));
  return p + n;
}

std::uint8_t* PutBytes(const std::vector<std::uint8_t>& v, std::uint8_t* p) {
  std::memcpy(p, v.data(), v.size());
  return p + v.size();
}

std::string_view ValueText(sqlite3_value* s) {
  auto p = reinterpret_cast<const char*>(sqlite3_value_text(s));
  return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(s))) : std::string_view();
}

bool HostForm(HostType t, std::string_view v) {
  switch (t) {
    case HostType::Date: return v.size() == 10 && v[4] == '-' && v[7] == '-';
    case HostType::Time: return v.size() == 8 && v[2] == '.' && v[5] == '.';
    case HostType::Timestamp: return v.size() == 26 && v[10] == '-' && v[13] == '.' && v[19] == '.';
    default: return false;
  }
}

// The most bytes a value of the column takes in a row, its null indicator included.
std::size_t MaxValueBytes(const ResultColumn& c) {
  const HostColumnType& t = c.type;
  std::size_t n = t.type == HostType::Varchar ? 2u + t.length : t.ByteLength();
  return n + (c.nullable ? 1 : 0);
}

std::uint8_t* WriteValue(sqlite3_value* s, const ResultColumn& c, const CHostCodePage& page, std::uint8_t* p) {
  int type = sqlite3_value_type(s);
  if (c.nullable) {
    if (type == SQLITE_NULL) {
      *p = 0xFF;
      return p + 1;
    }
    *p++ = 0x00;
  } else if (type == SQLITE_NULL) {
    throw sqlcodes::NullNotAllowed(c.name);
  }
  const HostColumnType& t = c.type;
  switch (t.type) {
    case HostType::Char: return page.WriteEbcdicPadded(ValueText(s), p, t.length);
    case HostType::Varchar: {
      std::uint8_t* end = page.WriteEbcdic(ValueText(s), p + 2, t.length);
      Put16(p, static_cast<std::uint16_t>(end - p - 2));
      return end;
    }
    case HostType::Integer:
    case HostType::Smallint: {
      std::int64_t v = type == SQLITE_FLOAT ? static_cast<std::int64_t>(sqlite3_value_double(s)) : sqlite3_value_int64(s);
      if (t.type == HostType::Integer) {
        if (v > 2147483647LL || v < -2147483648LL) throw sqlcodes::Conversion(c.name);
        return Put32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
      }
      if (v > 32767 || v < -32768) throw sqlcodes::Conversion(c.name);
      return Put16(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    case HostType::Float: {
      double d = sqlite3_value_double(s);
      if (t.length == 4) return Put32(p, std::bit_cast<std::uint32_t>(static_cast<float>(d)));
      return Put64(p, std::bit_cast<std::uint64_t>(d));
    }
    case HostType::Decimal:
    case HostType::Numeric: {
      std::int64_t units = 0;
      if (ScaledUnits(s, type, t.precision, t.scale, units))
        return t.type == HostType::Decimal ? PutPackedUnits(units, t.precision, p) : PutZonedUnits(units, t.precision, p);
      std::optional<DecimalDigits> d;
      if (type == SQLITE_INTEGER) d = DecimalFromInteger(sqlite3_value_int64(s), t.precision, t.scale);
      else if (type == SQLITE_FLOAT) d = DecimalFromDouble(sqlite3_value_double(s), t.precision, t.scale);
      else d = DecimalFromText(ValueText(s), t.precision, t.scale);
      if (!d) throw sqlcodes::Conversion(c.name);
      std::vector<std::uint8_t> bytes;
      if (t.type == HostType::Decimal) AppendPacked(*d, bytes);
      else AppendZoned(*d, bytes);
      return PutBytes(bytes, p);
    }
    case HostType::Date:
    case HostType::Time:
    case HostType::Timestamp: {
      std::string_view v = ValueText(s);
      if (HostForm(t.type, v)) return page.WriteEbcdic(v, p, t.ByteLength());
      auto n = NormalizeDateTime(t.type, v);
      if (!n) throw sqlcodes::DateTimeValue(c.name);
      return page.WriteEbcdic(*n, p, t.ByteLength());
    }
  }
  return p;
}

struct InputDescriptor {
  std::uint8_t type;
  std::uint16_t length;
};

std::vector<InputDescriptor> ParseFdodsc(std::span<const std::uint8_t> d) {
  std::vector<InputDescriptor> out;
  std::size_t pos = 0;
  while (pos < d.size()) {
    std::size_t len = d[pos];
    if (len < 2 || d.size() - pos < len) throw CSyntaxError(SyntaxError::ObjectLengthMismatch, ::ddm::FDODSC);
    std::uint8_t kind = d[pos + 1];
    if (kind == 0x76 || kind == 0x7F) {
      if (len < 3 || (len - 3) % 3 != 0) throw CSyntaxError(SyntaxError::ObjectLengthMismatch, ::ddm::FDODSC);
      for (std::size_t k = pos + 3; k < pos + len; k += 3)
        out.push_back({d[k], static_cast<std::uint16_t>(d[k + 1] << 8 | d[k + 2])});
    }
    pos += len;
  }
  return out;
}

CSqlError BadValue(std::size_t index) { return CSqlError(-302, "22023", {std::to_string(index + 1)}); }

}  // namespace

Sqlca Sqlca::From(const CSqlError& e) {
  Sqlca ca;
  ca.sqlcode = e.SqlCode();
  ca.sqlstate = e.SqlState();
  ca.tokens = e.Tokens();
  return ca;
}

void AppendSqlca(std::vector<std::uint8_t>& out, const Sqlca* ca, const CHostCodePage& page, std::string_view rdbName) {
  if (!ca) {
    out.push_back(0xFF);
    return;
  }
  out.push_back(0x00);
  U32(out, static_cast<std::uint32_t>(ca->sqlcode));
  page.AppendEbcdicPadded(ca->sqlstate, 5, out);
  page.AppendEbcdicPadded(ca->errproc, 8, out);
  out.push_back(0x00);  // the extension group is present
  page.AppendEbcdicPadded(rdbName, 18, out);
  for (std::int32_t e : ca->errd) U32(out, static_cast<std::uint32_t>(e));
  out.insert(out.end(), 11, page.Blank());  // SQLWARN0-A
  // Message tokens, separated by X'FF', at most 70 bytes.
  std::vector<std::uint8_t> tokens;
  for (std::size_t k = 0; k < ca->tokens.size(); ++k) {
    if (k) tokens.push_back(0xFF);
    page.AppendEbcdic(ca->tokens[k], tokens);
  }
  while (!tokens.empty() && tokens.back() == 0xFF) tokens.pop_back();
  if (tokens.size() > 70) tokens.resize(70);
  U16(out, 0);
  U16(out, static_cast<std::uint16_t>(tokens.size()));
  out.insert(out.end(), tokens.begin(), tokens.end());
}

void AppendSqldaColumns(std::vector<std::uint8_t>& out, const std::vector<ResultColumn>& columns, const CHostCodePage& page,
                        SqldaTexts texts) {
  U16(out, static_cast<std::uint16_t>(columns.size()));
  for (const ResultColumn& c : columns) {
    const HostColumnType& t = c.type;
    U16(out, t.IsDecimal() ? t.precision : t.type == HostType::Float ? (t.length == 4 ? 24 : 53) : 0);
    U16(out, t.IsDecimal() ? t.scale : 0);
    U32(out, t.ByteLength());
    U16(out, static_cast<std::uint16_t>(t.SqlType(c.nullable)));
    U16(out, t.IsText() || t.IsDateTime() ? page.Ccsid() : 0);
    AppendVcmVcs(out, c.name, page, 30);
    AppendVcmVcs(out, texts == SqldaTexts::NameOnly ? std::string_view() : std::string_view(c.label), page, 60);
    AppendVcmVcs(out, texts == SqldaTexts::All ? std::string_view(c.text) : std::string_view(), page, 254);
  }
}

std::vector<std::uint8_t> QueryDescriptor(const std::vector<ResultColumn>& columns) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  do {
    std::size_t n = std::min<std::size_t>(84, columns.size() - i);
    out.push_back(static_cast<std::uint8_t>(3 + 3 * n));
    if (i == 0) {
      out.push_back(0x76);
      out.push_back(0xD0);
    } else {
      out.push_back(0x7F);
      out.push_back(0x00);
    }
    for (std::size_t k = i; k < i + n; ++k) {
      out.push_back(columns[k].type.DrdaType(columns[k].nullable));
      U16(out, columns[k].type.DescriptorLength());
    }
    i += n;
  } while (i < columns.size());
  // SQLCADTA: the SQLCA group then the data group, once each; SQLDTARD: rows to the end.
  const std::uint8_t rows[] = {0x09, 0x71, 0xE0, 0x54, 0x00, 0x01, 0xD0, 0x00, 0x01, 0x06, 0x71, 0xF0, 0xE0, 0x00, 0x00};
  out.insert(out.end(), std::begin(rows), std::end(rows));
  return out;
}

void AppendRow(sqlite3_stmt* stmt, const std::vector<ResultColumn>& columns, const CHostCodePage& page,
               std::vector<std::uint8_t>& out) {
  CRowEncoder(columns, page).Append(stmt, out);
}

CRowEncoder::CRowEncoder(const std::vector<ResultColumn>& columns, const CHostCodePage& page)
    : columns_(&columns), page_(&page) {
  for (const ResultColumn& c : columns) bound_ += MaxValueBytes(c);
}

void CRowEncoder::Append(sqlite3_stmt* stmt, std::vector<std::uint8_t>& out) const {
  std::size_t start = out.size();
  out.resize(start + bound_);
  std::uint8_t* p = out.data() + start;
  *p++ = 0xFF;  // no SQLCA
  *p++ = 0x00;  // the data group follows
  try {
    const std::size_t n = columns_->size();
    for (std::size_t i = 0; i < n; ++i)
      p = WriteValue(sqlite3_column_value(stmt, static_cast<int>(i)), (*columns_)[i], *page_, p);
  } catch (...) {
    out.resize(start);
    throw;
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

void AppendErrorRow(const Sqlca& ca, const CHostCodePage& page, std::string_view rdbName, std::vector<std::uint8_t>& out) {
  AppendSqlca(out, &ca, page, rdbName);
  out.push_back(0xFF);  // no data
}

void BindSqldta(std::span<const std::uint8_t> sqldta, sqlite3_stmt* stmt, const CHostCodePage& page) {
  std::span<const std::uint8_t> fdodsc, fdodta;
  bool haveDsc = false, haveDta = false;
  for (const auto& o : ddm::SplitObjects(sqldta)) {
    if (o.codePoint == ::ddm::FDODSC) {
      fdodsc = o.data;
      haveDsc = true;
    } else if (o.codePoint == ::ddm::FDODTA) {
      fdodta = o.data;
      haveDta = true;
    }
  }
  if (!haveDsc || !haveDta) throw CSyntaxError(SyntaxError::RequiredMissing, ::ddm::SQLDTA);
  auto descriptors = ParseFdodsc(fdodsc);
  int markers = sqlite3_bind_parameter_count(stmt);
  if (static_cast<int>(descriptors.size()) != markers) throw sqlcodes::ParameterCount();
  std::size_t pos = 0;
  auto need = [&](std::size_t n, std::size_t index) {
    if (fdodta.size() - pos < n) throw BadValue(index);
  };
  need(1, 0);
  bool groupNull = fdodta[pos++] == 0xFF;
  for (std::size_t k = 0; k < descriptors.size(); ++k) {
    int at = static_cast<int>(k + 1);
    std::uint8_t type = descriptors[k].type;
    std::uint16_t len = descriptors[k].length;
    if (groupNull) {
      sqlite3_bind_null(stmt, at);
      continue;
    }
    if (type & 1) {
      need(1, k);
      std::uint8_t indicator = fdodta[pos++];
      if (indicator >= 0x80) {
        sqlite3_bind_null(stmt, at);
        continue;
      }
    }
    std::uint8_t base = type & 0xFE;
    auto bytes = [&](std::size_t n) {
      need(n, k);
      auto b = fdodta.subspan(pos, n);
      pos += n;
      return b;
    };
    auto text = [&](std::span<const std::uint8_t> b) { return page.ToUtf8(b); };
    auto be = [](std::span<const std::uint8_t> b) {
      std::uint64_t v = 0;
      for (auto x : b) v = v << 8 | x;
      return v;
    };
    switch (base) {
      case 0x02: sqlite3_bind_int64(stmt, at, static_cast<std::int32_t>(be(bytes(4)))); break;
      case 0x04: sqlite3_bind_int64(stmt, at, static_cast<std::int16_t>(be(bytes(2)))); break;
      case 0x16: sqlite3_bind_int64(stmt, at, static_cast<std::int64_t>(be(bytes(8)))); break;
      case 0x0A: sqlite3_bind_double(stmt, at, std::bit_cast<double>(be(bytes(8)))); break;
      case 0x0C:
        sqlite3_bind_double(stmt, at, std::bit_cast<float>(static_cast<std::uint32_t>(be(bytes(4)))));
        break;
      case 0x0E:
      case 0x10: {
        int precision = len >> 8, scale = len & 0xFF;
        if (precision < 1 || precision > kMaxDecimalPrecision || scale > precision) throw BadValue(k);
        auto d = base == 0x0E ? DecodePacked(bytes(static_cast<std::size_t>(precision / 2 + 1)), precision)
                              : DecodeZoned(bytes(static_cast<std::size_t>(precision)));
        if (!d) throw BadValue(k);
        std::string value = DecimalText(*d, scale);
        if (scale == 0 && precision <= 18) sqlite3_bind_int64(stmt, at, std::stoll(value));
        else sqlite3_bind_double(stmt, at, std::stod(value));
        break;
      }
      case 0x20:
      case 0x22:
      case 0x24: {
        std::string v = text(bytes(len));
        HostType t = base == 0x20 ? HostType::Date : base == 0x22 ? HostType::Time : HostType::Timestamp;
        if (auto n = NormalizeDateTime(t, v)) v = *n;
        sqlite3_bind_text(stmt, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        break;
      }
      case 0x30:
      case 0x3C: {
        std::string v = text(bytes(len));
        while (!v.empty() && v.back() == ' ') v.pop_back();
        sqlite3_bind_text(stmt, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        break;
      }
      case 0x32:
      case 0x34:
      case 0x3E:
      case 0x40: {
        std::size_t n = static_cast<std::size_t>(be(bytes(2)));
        if (n > len) throw BadValue(k);
        std::string v = text(bytes(n));
        sqlite3_bind_text(stmt, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        break;
      }
      case 0x26: {
        auto b = bytes(len);
        sqlite3_bind_blob(stmt, at, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
      }
      case 0x28:
      case 0x2A: {
        std::size_t n = static_cast<std::size_t>(be(bytes(2)));
        if (n > len) throw BadValue(k);
        auto b = bytes(n);
        sqlite3_bind_blob(stmt, at, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
      }
      default: throw BadValue(k);
    }
  }
  if (pos != fdodta.size()) throw CSyntaxError(SyntaxError::ObjectLengthMismatch, ::ddm::FDODTA);
}

}  // namespace testhost::fdoca
