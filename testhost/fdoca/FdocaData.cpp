/*
 * Builds the big-endian FD:OCA bytes of replies and reads parameter values back out of a request.
 * The Append functions and QueryDescriptor only add to the end of a byte vector, so the order of
 * their calls is the order on the wire; character data passes through the given code page.
 * BindSqldta goes the other way: it splits the object, has ParseFdodsc turn the descriptor into a
 * list of types and lengths, then walks the data once in that order and binds each value to the
 * SQLite marker of the same position.
 */
#include "testhost/fdoca/FdocaData.h"

#include <bit>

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
  // The length is known only after conversion, so two zero bytes hold its place and are
  // overwritten below. The limit max counts converted bytes, not characters of the input.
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

// What length means depends on type: a byte count for fixed strings, an upper limit for varying
// ones, and for decimals the precision in the high byte and the scale in the low one.
struct InputDescriptor {
  std::uint8_t type;
  std::uint16_t length;
};

// Flattens the group triplets into one entry per value and skips triplets of other kinds. The
// bytes 09 76 D0 03 00 04 33 00 0A have length 9, so (9 - 3) / 3 gives two entries: type 03 with
// length 4 and type 33 with length 10.
std::vector<InputDescriptor> ParseFdodsc(std::span<const std::uint8_t> d) {
  std::vector<InputDescriptor> out;
  std::size_t pos = 0;
  while (pos < d.size()) {
    std::size_t len = d[pos];
    // A triplet's length counts its own length byte. Requiring at least 2 makes the kind byte
    // readable and keeps the loop moving forward.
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

// The index is zero-based, while the message token counts values from 1.
CSqlError BadValue(std::size_t index) { return CSqlError(-302, "22023", {std::to_string(index + 1)}); }

}  // namespace

// Only the code, state and tokens come from the error; errproc and errd keep their defaults.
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
  // Negative codes travel in two's complement: -302 becomes FFFFFED2.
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
  // The zero is the length of the empty mixed-byte form; the tokens follow in the single-byte
  // form.
  U16(out, 0);
  U16(out, static_cast<std::uint16_t>(tokens.size()));
  out.insert(out.end(), tokens.begin(), tokens.end());
}

void AppendSqldaColumns(std::vector<std::uint8_t>& out, const std::vector<ResultColumn>& columns, const CHostCodePage& page,
                        SqldaTexts texts) {
  U16(out, static_cast<std::uint16_t>(columns.size()));
  for (const ResultColumn& c : columns) {
    const HostColumnType& t = c.type;
    // For floating point this is the precision in bits, 24 for four bytes and 53 for eight.
    U16(out, t.IsDecimal() ? t.precision : t.type == HostType::Float ? (t.length == 4 ? 24 : 53) : 0);
    U16(out, t.IsDecimal() ? t.scale : 0);
    U32(out, t.ByteLength());
    U16(out, static_cast<std::uint16_t>(t.SqlType(c.nullable)));
    U16(out, t.IsText() || t.IsDateTime() ? page.Ccsid() : 0);
    AppendVcmVcs(out, c.name, page, 30);
    // A text left out still writes its two zero lengths, so the group keeps the same fields for
    // every choice of texts.
    AppendVcmVcs(out, texts == SqldaTexts::NameOnly ? std::string_view() : std::string_view(c.label), page, 60);
    AppendVcmVcs(out, texts == SqldaTexts::All ? std::string_view(c.text) : std::string_view(), page, 254);
  }
}

std::vector<std::uint8_t> QueryDescriptor(const std::vector<ResultColumn>& columns) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  // The length byte holds at most 255, which is 3 + 3 * 84. A hundred columns give a first triplet
  // of length 255 and a continuation of length 51 for the other 16. With no columns the body still
  // runs once and writes an empty group of length 3.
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

// The reverse of an ordinary row, which starts with a null SQLCA and a present data group.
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
  // Checked before any value is read, so k + 1 is a valid marker number throughout the loop.
  if (static_cast<int>(descriptors.size()) != markers) throw sqlcodes::ParameterCount();
  std::size_t pos = 0;
  // Every read goes through this check first, so pos never passes the end and the subtraction
  // cannot wrap.
  auto need = [&](std::size_t n, std::size_t index) {
    if (fdodta.size() - pos < n) throw BadValue(index);
  };
  need(1, 0);
  // A null group binds null to every marker and must have no bytes after it, or the final length
  // check fails.
  bool groupNull = fdodta[pos++] == 0xFF;
  for (std::size_t k = 0; k < descriptors.size(); ++k) {
    int at = static_cast<int>(k + 1);
    std::uint8_t type = descriptors[k].type;
    std::uint16_t len = descriptors[k].length;
    if (groupNull) {
      sqlite3_bind_null(stmt, at);
      continue;
    }
    // An odd type is the nullable form of the even one below it and has an indicator byte before
    // its value. A null value has no data bytes, so pos stays just behind the indicator.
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
      // The integer and float cases take their width from the type, not from the descriptor's
      // length. The narrowing cast restores the sign: FF FE read as two bytes is 65534, then -2.
      case 0x02: sqlite3_bind_int64(stmt, at, static_cast<std::int32_t>(be(bytes(4)))); break;
      case 0x04: sqlite3_bind_int64(stmt, at, static_cast<std::int16_t>(be(bytes(2)))); break;
      case 0x16: sqlite3_bind_int64(stmt, at, static_cast<std::int64_t>(be(bytes(8)))); break;
      case 0x0A: sqlite3_bind_double(stmt, at, std::bit_cast<double>(be(bytes(8)))); break;
      case 0x0C:
        sqlite3_bind_double(stmt, at, std::bit_cast<float>(static_cast<std::uint32_t>(be(bytes(4)))));
        break;
      case 0x0E:
      case 0x10: {
        // Length 0902 means precision 9 and scale 2: five bytes when packed (9 / 2 + 1), nine when
        // zoned.
        int precision = len >> 8, scale = len & 0xFF;
        if (precision < 1 || precision > kMaxDecimalPrecision || scale > precision) throw BadValue(k);
        auto d = base == 0x0E ? DecodePacked(bytes(static_cast<std::size_t>(precision / 2 + 1)), precision)
                              : DecodeZoned(bytes(static_cast<std::size_t>(precision)));
        if (!d) throw BadValue(k);
        std::string value = DecimalText(*d, scale);
        // Eighteen digits always fit 64 bits. Values with a scale or more digits are bound as
        // doubles, which can round them.
        if (scale == 0 && precision <= 18) sqlite3_bind_int64(stmt, at, std::stoll(value));
        else sqlite3_bind_double(stmt, at, std::stod(value));
        break;
      }
      case 0x20:
      case 0x22:
      case 0x24: {
        std::string v = text(bytes(len));
        HostType t = base == 0x20 ? HostType::Date : base == 0x22 ? HostType::Time : HostType::Timestamp;
        // Text that cannot be normalized is bound as it came.
        if (auto n = NormalizeDateTime(t, v)) v = *n;
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because v ends with this
        // case.
        sqlite3_bind_text(stmt, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        break;
      }
      case 0x30:
      case 0x3C: {
        std::string v = text(bytes(len));
        while (!v.empty() && v.back() == ' ') v.pop_back();
        // Padding blanks are gone by now; an all-blank value is bound as an empty string, not as
        // null.
        sqlite3_bind_text(stmt, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        break;
      }
      case 0x32:
      case 0x34:
      case 0x3E:
      case 0x40: {
        // Varying values carry their own two-byte length, which may not exceed the descriptor's
        // maximum.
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
  // Leftover bytes mean that descriptor and data disagree. The markers are already bound when this
  // throws.
  if (pos != fdodta.size()) throw CSyntaxError(SyntaxError::ObjectLengthMismatch, ::ddm::FDODTA);
}

}  // namespace testhost::fdoca
