// Builders of DDM bytes for tests: structures with their lengths, DSS frames, and the host's
// reply objects.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace drdatest {

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b);
Bytes U16(std::uint16_t v);
Bytes U32(std::uint32_t v);
// LL, code point and data.
Bytes Ddm(std::uint16_t codePoint, const Bytes& data);
Bytes Dss(std::uint8_t format, std::uint16_t correlator, const Bytes& body);
std::string Hex(const Bytes& b);

// Reply objects (texts in CCSID 037).
Bytes Excsatrd();
Bytes Accrdbrm(std::string_view prdid = "QSQ03010");
// An SQLCA with its extension; tokens separated by blanks.
Bytes SqlcaBytes(std::int32_t sqlcode, std::string_view sqlstate, std::string_view tokens = "",
                 std::int32_t errd3 = 0);
Bytes NullSqlcaBytes();
Bytes SqlCard(std::int32_t sqlcode, std::string_view sqlstate, std::string_view tokens = "", std::int32_t errd3 = 0);
Bytes NullSqlCard();

struct CColumnSpec {
  std::int16_t sqlType;  // 452 CHAR, 448 VARCHAR, 496 INTEGER, 500 SMALLINT, 484 DECIMAL, 480 FLOAT...
  std::int32_t length;   // byte length (for DECIMAL: precision / 2 + 1 is computed by the library)
  std::int16_t precision = 0;
  std::int16_t scale = 0;
  std::string name;
  std::string label;
};

Bytes SqlDard(const std::vector<CColumnSpec>& columns, const Bytes& sqlca = NullSqlcaBytes());
Bytes OpnqryRm();
// QRYDSC: GDA of the columns' FD:OCA types, then the row layout (with an SQLCA group when asked).
Bytes Qrydsc(const std::vector<CColumnSpec>& columns, bool rowSqlca = true);
Bytes Qrydta(const Bytes& rows);
Bytes EndqryRm(std::uint16_t severity = 4);
Bytes ReplyMessage(std::uint16_t codePoint, std::uint16_t severity);

// A row value of a column as the host sends it (nullable columns get their indicator byte).
Bytes RowSqlcaPrefix();  // null SQLCA, data group present
Bytes CharValue(std::string_view text, std::size_t length);
Bytes VarcharValue(std::string_view text);
Bytes IntValue(std::int32_t v);
Bytes SmallintValue(std::int16_t v);
Bytes NullValue();
Bytes Present(const Bytes& value);  // a present value of a nullable column

}  // namespace drdatest
