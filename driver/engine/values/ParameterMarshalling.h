// The parameter values of a DRDA query: one ParameterEntry per marker and the bytes of every
// value in one buffer, in the forms the DRDA library sends (texts with a NUL, integers and
// floats in the PC's byte order, DECIMAL and NUMERIC packed, dates and times as the host's
// texts). A C type with no conversion to the parameter's SQL type is refused, never sent.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/DrdaRecords.h"
#include "driver/engine/values/ValueBuffer.h"
#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

// One bound parameter as SQLBindParameter gave it.
struct ParameterValue {
  SQLSMALLINT cType = SQL_C_CHAR;  // SQL_C_DEFAULT is resolved by DefaultCTypeForSqlType
  SQLSMALLINT sqlType = SQL_CHAR;
  SQLULEN precision = 0;
  SQLSMALLINT scale = 0;
  const void* value = nullptr;
  const SQLLEN* lengthOrIndicator = nullptr;  // null, SQL_NTS, SQL_NULL_DATA or a length
};

// The entries and the value buffer they point into; the pointers stay valid until the next
// build and survive a move of the block.
struct ParameterBlock {
  std::vector<ParameterEntry> entries;
  ValueBuffer values;
};

// Appends one value of a character, binary, integer, REAL, FLOAT, DOUBLE or BIGINT parameter
// and answers the length its entry gets. Character and binary SQL types take SQL_C_CHAR text
// (at most 32767 bytes; kStringTooLong beyond); SMALLINT, TINYINT and BIT take any numeric C
// type or a number text, converted to SQL_C_SHORT; INTEGER to SQL_C_LONG; REAL to SQL_C_FLOAT;
// FLOAT, DOUBLE and BIGINT to SQL_C_DOUBLE. Other pairs: kNotConvertible, nothing appended.
ValueStatus MarshalParameterValue(ValueBuffer& values, const ParameterValue& parameter, std::int16_t& entryLength);

// Appends the packed field (precision / 2 + 1 bytes) of a NUMERIC or DECIMAL parameter given as
// text (TextToPacked) or as a number (NumberToPacked).
ValueStatus MarshalDecimalParameter(ValueBuffer& values, const ParameterValue& parameter);

// Appends the host text of a DATE, TIME or TIMESTAMP parameter, given as text (normalised) or as
// an ODBC date, time or timestamp structure, with its NUL.
ValueStatus MarshalDateTimeParameter(ValueBuffer& values, const ParameterValue& parameter);

// Fills the block with one entry per marker (markerCount entries, zeroed first). Marker i takes
// parameters[i]; a marker beyond the span or whose element is null is not bound and is sent as
// NULL (null flag 1, length 0, no SQL type). A NULL value (SQL_NULL_DATA) gets the SQL type,
// null flag 1 and length 0. SQL_NUMERIC is sent as SQL_DECIMAL. When a value is refused, the
// block is left empty and failedMarker (when given) names the 0-based marker.
ValueStatus BuildParameterEntries(std::span<const ParameterValue* const> parameters, std::size_t markerCount,
                                  ParameterBlock& block, std::size_t* failedMarker = nullptr);

}  // namespace hostvalues
