// The engine's conversion of a value held in one C type into another C type: catalog integers
// into the application's C type, and parameter values into the C type the host field takes.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "driver/engine/values/CTarget.h"
#include "driver/engine/values/ValueStatus.h"

namespace hostvalues {

// Converts the value at source, of C type sourceType, into target. sourceLength is read only
// for a text source (SQL_C_CHAR, SQL_C_BINARY): null or SQL_NTS means up to the NUL.
//
// Sources: text; the integer types with their own signedness (SQL_C_LONG, SQL_C_SLONG,
// SQL_C_ULONG, SQL_C_SHORT, SQL_C_SSHORT, SQL_C_USHORT, SQL_C_TINYINT, SQL_C_STINYINT,
// SQL_C_UTINYINT, SQL_C_BIT); SQL_C_FLOAT; SQL_C_DOUBLE; SQL_C_DATE, SQL_C_TIME,
// SQL_C_TIMESTAMP.
//
// Targets: SQL_C_CHAR and SQL_C_BINARY get a text source as it is and a number as decimal
// text (the text copy); the numeric types get the number, a text parsed as a number (kInvalidText
// when it is none), with kOutOfRange when it does not fit (floats and doubles toward an integer
// are truncated toward zero; a REAL widens through RoundRealToPrecision); SQL_C_DATE gets a date
// or a timestamp's date, SQL_C_TIME a time or a timestamp's time, SQL_C_TIMESTAMP a timestamp,
// a date at 00:00:00 or a time on 1994-01-01 (fraction 0). SQL_C_DEFAULT is the source's own
// type. Other pairs: kNotConvertible; an unknown type: kUnknownCType. Nothing is written for a
// refused pair.
//
// Source and target may be the same buffer: the source is read before the target is written,
// and nothing is written beyond the target type's width (text: beyond its buffer length).
ConversionResult ConvertCValue(SQLSMALLINT sourceType, const void* source, const SQLLEN* sourceLength,
                               const CTarget& target);

}  // namespace hostvalues
