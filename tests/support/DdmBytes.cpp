/*
 * Builds DDM replies from the inside out: values and texts become plain byte vectors, Ddm puts a
 * length and code point before them, operator+ joins the results, and Dss adds the outer frame.
 * Numbers go out high byte first and texts go through the EBCDIC table of Ebcdic037.h. There is no
 * shared state, so the builders can be nested in whatever order the reply needs.
 */
#include "tests/support/DdmBytes.h"

#include <cstdio>

#include "tests/support/Ebcdic037.h"

namespace drdatest {

// The left operand is taken by value, so appending never changes the caller's vector.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes U16(std::uint16_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
Bytes U32(std::uint32_t v) { return U16(static_cast<std::uint16_t>(v >> 16)) + U16(static_cast<std::uint16_t>(v)); }

// The length counts its own two bytes and the code point's two: Ddm(0x1149, U16(0)) gives 00 06 11
// 49 00 00. The data must stay within 65531 bytes to fit the 16-bit length.
Bytes Ddm(std::uint16_t codePoint, const Bytes& data) {
  return U16(static_cast<std::uint16_t>(data.size() + 4)) + U16(codePoint) + data;
}

// The length covers the six header bytes too, so a body of 10 bytes is announced as 00 10.
Bytes Dss(std::uint8_t format, std::uint16_t correlator, const Bytes& body) {
  return U16(static_cast<std::uint16_t>(body.size() + 6)) + Bytes{0xD0, format} + U16(correlator) + body;
}

std::string Hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < b.size(); ++i) {
    std::snprintf(buf, sizeof(buf), "%02X", b[i]);
    s += buf;
    if (i + 1 < b.size()) s += ' ';
  }
  return s;
}

Bytes Excsatrd() {
  // Pairs of code point and level without lengths of their own; the reader divides the object's
  // length by four.
  Bytes levels = U16(0x1403) + U16(3) + U16(0x1444) + U16(3) + U16(0x240F) + U16(3) + U16(0x2407) + U16(3);
  return Ddm(0x1443, Ddm(0x115E, E("QRWTSRVR")) + Ddm(0x1404, levels) + Ddm(0x1147, E("QAS")) +
                         Ddm(0x116D, E("HOST1")) + Ddm(0x115A, E("QV3R1M0")));
}

Bytes Accrdbrm(std::string_view prdid) {
  return Ddm(0x2201, Ddm(0x1149, U16(0)) + Ddm(0x112E, E(prdid)) + Ddm(0x002F, E("QTDSQL370")) +
                         Ddm(0x0035, Ddm(0x119C, U16(37))));
}

Bytes SqlcaBytes(std::int32_t sqlcode, std::string_view sqlstate, std::string_view tokens, std::int32_t errd3) {
  Bytes b{0x00};
  // The SQLCODE is sent in two's complement, so -204 becomes FF FF FF 34. The SQLSTATE is not
  // padded, so callers must pass all five characters or the later fields shift.
  b = b + U32(static_cast<std::uint32_t>(sqlcode)) + E(sqlstate) + EPadded("QSQPROC", 8);
  b.push_back(0x00);
  b = b + EPadded("RDB1", 18);
  // Only the third of the six counters carries a value, errd3.
  for (int i = 0; i < 6; ++i) b = b + U32(static_cast<std::uint32_t>(i == 2 ? errd3 : 0));
  b = b + Bytes(11, 0x40);
  Bytes t = E(tokens);
  // Two counted texts end the extension: the first stays empty and the tokens go into the second.
  b = b + U16(0) + U16(static_cast<std::uint16_t>(t.size())) + t;
  return b;
}

Bytes NullSqlcaBytes() { return {0xFF}; }

Bytes SqlCard(std::int32_t sqlcode, std::string_view sqlstate, std::string_view tokens, std::int32_t errd3) {
  return Ddm(0x2408, SqlcaBytes(sqlcode, sqlstate, tokens, errd3));
}

Bytes NullSqlCard() { return Ddm(0x2408, NullSqlcaBytes()); }

Bytes SqlDard(const std::vector<CColumnSpec>& columns, const Bytes& sqlca) {
  Bytes b = sqlca + U16(static_cast<std::uint16_t>(columns.size()));
  for (const auto& c : columns) {
    b = b + U16(static_cast<std::uint16_t>(c.precision)) + U16(static_cast<std::uint16_t>(c.scale)) +
        U32(static_cast<std::uint32_t>(c.length)) + U16(static_cast<std::uint16_t>(c.sqlType)) + U16(37);
    // Each text is written as two counted strings with the first empty, so an absent text still
    // takes four zero bytes. The cast gives the list one element type.
    for (const std::string* text : {&c.name, &c.label, static_cast<const std::string*>(nullptr)}) {
      Bytes t = text ? E(*text) : Bytes{};
      b = b + U16(0) + U16(static_cast<std::uint16_t>(t.size())) + t;
    }
  }
  return Ddm(0x2411, b);
}

Bytes OpnqryRm() { return Ddm(0x2205, Ddm(0x1149, U16(0)) + Ddm(0x2102, U16(0x2417))); }

static std::uint8_t FdocaType(std::int16_t sqlType) {
  // The low bit of an SQL type only marks it nullable: 497 is looked up as 496. Qrydsc puts the
  // bit back on the result.
  switch (sqlType & ~1) {
    case 452: return 0x30;
    case 448: return 0x32;
    case 496: return 0x02;
    case 500: return 0x04;
    case 484: return 0x0E;
    case 488: return 0x10;
    case 480: return 0x0A;
    case 384: return 0x20;
    default: return 0x30;
  }
}

Bytes Qrydsc(const std::vector<CColumnSpec>& columns, bool rowSqlca) {
  Bytes d;
  std::size_t done = 0;
  bool first = true;
  do {
    // The group's length is a single byte, and 3 * 84 + 3 = 255 just fits. With 100 columns the
    // first group has 84 and a continuation group has 16, of length 51.
    std::size_t n = std::min<std::size_t>(84, columns.size() - done);
    d.push_back(static_cast<std::uint8_t>(3 * n + 3));
    d.push_back(first ? 0x76 : 0x7F);
    d.push_back(first ? 0xD0 : 0x00);
    for (std::size_t i = done; i < done + n; ++i) {
      std::uint8_t t = FdocaType(columns[i].sqlType);
      if (columns[i].sqlType & 1) t |= 1;
      d = d + Bytes{t} + U16(static_cast<std::uint16_t>(columns[i].length));
    }
    done += n;
    first = false;
  } while (done < columns.size());
  // The layout must match the row bytes: with rowSqlca, each row starts with RowSqlcaPrefix.
  if (rowSqlca) d = d + Bytes{0x09, 0x71, 0xE0, 0x54, 0x00, 0x01, 0xD0, 0x00, 0x01};
  else d = d + Bytes{0x06, 0x71, 0xE4, 0xD0, 0x00, 0x01};
  d = d + Bytes{0x06, 0x71, 0xF0, 0xE0, 0x00, 0x00};
  return Ddm(0x241A, d);
}

Bytes Qrydta(const Bytes& rows) { return Ddm(0x241B, rows); }
Bytes EndqryRm(std::uint16_t severity) { return Ddm(0x220B, Ddm(0x1149, U16(severity))); }
Bytes ReplyMessage(std::uint16_t codePoint, std::uint16_t severity) {
  return Ddm(codePoint, Ddm(0x1149, U16(severity)) + Ddm(0x2110, EPadded("RDB1", 18)));
}

Bytes RowSqlcaPrefix() { return {0xFF, 0x00}; }
Bytes CharValue(std::string_view text, std::size_t length) { return EPadded(text, length); }
Bytes VarcharValue(std::string_view text) { return U16(static_cast<std::uint16_t>(text.size())) + E(text); }
Bytes IntValue(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
Bytes SmallintValue(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
Bytes NullValue() { return {0xFF}; }
Bytes Present(const Bytes& value) { return Bytes{0x00} + value; }

}  // namespace drdatest
