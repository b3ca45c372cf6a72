// How the engine answers the result calls into the application's outputs: the outcome of a
// value routine as the statement's diagnostic and return code (one rule for every conversion),
// the copy of names and labels, and the describe and attribute answers of a column.
#pragma once

#include <sql.h>

#include <optional>
#include <string_view>

#include "driver/base/DiagnosticTarget.h"
#include "driver/engine/values/ColumnAttributes.h"
#include "driver/engine/values/ValueStatus.h"

// kOk: SQL_SUCCESS, nothing posted. kTruncated: S1004 "Data truncated" posted,
// SQL_SUCCESS_WITH_INFO. kNoMoreData: SQL_NO_DATA_FOUND, nothing posted. Every other status is
// a failure, posted and thrown as CODBCException(SQL_ERROR):
//   kNotConvertible     07006 Restricted data type attribute violation
//   kOutOfRange         22003 Numeric value out of range
//   kInvalidText        22005 Error in assignment
//   kDatetimeOverflow   22008 Datetime field overflow
//   kStringTooLong      22001 String data right truncation
//   kInvalidLength      S1090 Invalid string or buffer length
//   kInvalidArgument    S1009 Invalid Argument Value
//   kUnknownCType       S1003 Program type out of range
//   kInvalidHostData    S1000 General Error
SQLRETURN AnswerValueStatus(CDiagnosticTarget& target, hostvalues::ValueStatus status);

// A column's name or label, or another text answer of SQLDescribeCol and SQLColAttributes, into
// the application's buffer with the engine's text copy (trailing blanks removed, at most
// bufferLength - 1 characters and a NUL); length gets the whole text's length. A text cut to
// the buffer is answered as kTruncated; a null buffer gets nothing and reports no truncation.
SQLRETURN CopyOutName(CDiagnosticTarget& target, std::string_view text, void* buffer, SQLSMALLINT bufferLength,
                      SQLSMALLINT* length);

// A column's shape into the outputs of SQLDescribeCol that are given; an answer the shape does
// not have leaves its output as it was.
void WriteColumnShape(const hostvalues::ColumnShape& shape, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
                      SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable);

// A numeric answer of SQLColAttributes: pfDesc gets it, pcbDesc 2 (except for
// SQL_COLUMN_NULLABLE); no answer writes nothing.
void WriteNumericAttribute(std::optional<SQLLEN> answer, SQLUSMALLINT descriptor, SQLSMALLINT* pcbDesc,
                           SQLLEN* pfDesc);
