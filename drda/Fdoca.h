// The FD:OCA layer: the type map from FD:OCA data types to SQL types, the descriptions of result
// columns and of a query's row layout, the descriptor and data of parameter values (SQLDTA),
// the reading of a query's data descriptor (QRYDSC) and the walk over one row of a query block.
// It parses into descriptions that the cursor takes; it knows nothing of connections or cursors.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/DrdaRecords.h"
#include "drda/DssFraming.h"

namespace drda {

struct CFdocaType {
  std::int16_t sqlType = 0;
  std::uint8_t nullable = 0;
  std::uint8_t varying = 0;
};

// One result column as the host described it (SQLDARD) and as its values are laid out in a row
// (the FD:OCA type and flags, from the type map and the query's descriptor).
class CDrdaColumn {
 public:
  std::int16_t precision = 0;
  std::int16_t scale = 0;
  std::int32_t length = 0;
  std::int16_t sqlType = 0;
  std::int16_t ccsid = 0;
  std::string name, label, comment;
  std::uint8_t fdocaType = 0;
  std::uint8_t nullable = 0;
  std::uint8_t varying = 0;
};

// A local FD:OCA identifier that a query's descriptor defines: the type it stands for.
struct CFdocaOverride {
  std::uint8_t type = 0;
  std::uint8_t dataType = 0;
};

// What the descriptors of one query have said about its rows so far.
struct CQueryFormat {
  std::map<std::uint8_t, CFdocaOverride> overrides;
  bool rowSqlca = false;  // every row begins with an SQLCA indicator
};

// The layout one descriptor gives a column: its FD:OCA type, and the type map's entry for it
// when the map has one (the column's flags then follow the entry).
struct CColumnFormat {
  std::uint8_t fdocaType = 0;
  std::optional<CFdocaType> mapped;
};
// By column index; no value for a column the descriptor says nothing usable about.
using CColumnFormats = std::vector<std::optional<CColumnFormat>>;

// The entry for an FD:OCA type byte, nullopt when the map has none.
std::optional<CFdocaType> FdocaTypeOf(std::uint8_t fdocaType);
// The first FD:OCA type whose SQL type is the given one, nullopt when none.
std::optional<std::uint8_t> FdocaTypeOfSqlType(std::int16_t sqlType);

// Sets a column's FD:OCA type and flags from its SQL type: the map's entry, or for a type the
// map lacks, nullable when the code is odd (the nullable form) and not varying.
void DescribeFromSqlType(CDrdaColumn& column);

// Translates ANSI text to the host's EBCDIC in place (the conversation's tables).
using EbcdicInPlace = std::function<void(std::span<char>)>;

// Writes the SQLDTA object (FDODSC and FDODTA) of a parameter set. Character values are
// translated to EBCDIC in the caller's buffer. CDRDAException (parameter not valid) for a type
// or length that cannot be sent.
void WriteSqlDta(CDssWriter& writer, const EbcdicInPlace& toEbcdic, ParameterEntry* parameters, std::int32_t count);

// Reads one QRYDSC object: the row layout and the overrides go into the query's format, and the
// group data arrays give the formats of the first `columnCount` columns.
CColumnFormats ParseQrydsc(CDdmReader data, CQueryFormat& query, std::size_t columnCount);
// The columns take the formats a descriptor gave them.
void ApplyColumnFormats(std::span<CDrdaColumn> columns, const CColumnFormats& formats);

enum class RowScan { Complete, Incomplete };

// Walks the columns of the row that starts at `position` in data[0, end), filling the column
// ends (one more than the columns); Incomplete when the row goes on beyond `end`. `next` is
// where the following row starts. CDRDAException (malformed) for a column that cannot be a value.
RowScan ScanRow(std::span<const CDrdaColumn> columns, const std::uint8_t* data, std::uint32_t position,
                std::uint32_t end, std::vector<std::uint16_t>& columnEnds, std::uint32_t& next);

}  // namespace drda
