// The FD:OCA layer: the type map from FD:OCA data types to SQL types, the descriptor and data
// of parameter values (SQLDTA), the query's data descriptor (QRYDSC) and the rows of a query
// block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/DrdaRecords.h"
#include "drda/DrdaConnection.h"
#include "drda/DssFraming.h"

namespace drda {

struct CFdocaType {
  std::int16_t sqlType = 0;
  std::uint8_t nullable = 0;
  std::uint8_t varying = 0;
};

// The entry for an FD:OCA type byte, nullopt when the map has none.
std::optional<CFdocaType> FdocaTypeOf(std::uint8_t fdocaType);
// The first FD:OCA type whose SQL type is the given one, nullopt when none.
std::optional<std::uint8_t> FdocaTypeOfSqlType(std::int16_t sqlType);

// Sets a column's FD:OCA type and flags from its SQL type: the map's entry, or for a type the
// map lacks, nullable when the code is odd (the nullable form) and not varying.
void DescribeFromSqlType(CDrdaColumn& column);

// Writes the SQLDTA object (FDODSC and FDODTA) of a parameter set. Character values are
// translated to EBCDIC in the caller's buffer. CDRDAException (parameter not valid) for a
// type or length that cannot be sent.
void WriteSqlDta(CDssWriter& writer, CAppcConversation& conversation, ParameterEntry* parameters,
                 std::int32_t count);

// Reads a QRYDSC object into the cursor: row layout and the columns' FD:OCA types.
void ParseQrydsc(CDrdaCursor& cursor, CDdmReader data);

enum class RowScan { Complete, Incomplete };

// Walks the columns of the row that starts at `position` in the cursor's run of rows, filling
// the column ends; Incomplete when the row goes on in the next query block. CDRDAException
// (malformed) for a column that cannot be a value.
RowScan ScanQueryRow(CDrdaCursor& cursor, std::uint32_t position, std::uint32_t& next);

}  // namespace drda
