/*
 * Turns the results of value conversions and column lookups into ODBC return codes and output
 * arguments. Name copies pass their status through AnswerValueStatus, so a cut name and a cut
 * value are reported alike. The two Write functions post nothing and skip each output pointer that
 * is null.
 */
#include "driver/engine/ResultAnswers.h"

#include <sqlext.h>

#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/engine/values/CopyOut.h"

SQLRETURN AnswerValueStatus(CDiagnosticTarget& target, hostvalues::ValueStatus status) {
  using hostvalues::ValueStatus;
  switch (status) {
    case ValueStatus::kOk: return SQL_SUCCESS;
    case ValueStatus::kTruncated:
      target.PostError(strings::kStateS1004, 0, strings::kMsgDataTruncated);
      return SQL_SUCCESS_WITH_INFO;
    case ValueStatus::kNoMoreData: return SQL_NO_DATA_FOUND;
    // Fail leaves by an exception, which is why this case and the ones after it need neither a
    // return nor a break.
    case ValueStatus::kNotConvertible: target.Fail(strings::kState07006, strings::kMsgRestrictedDataType);
    case ValueStatus::kOutOfRange: target.Fail(strings::kState22003, strings::kMsgNumericOutOfRange);
    case ValueStatus::kInvalidText: target.Fail(strings::kState22005, strings::kMsgErrorInAssignment);
    case ValueStatus::kDatetimeOverflow: target.Fail(strings::kState22008, strings::kMsgDatetimeFieldOverflow);
    case ValueStatus::kStringTooLong: target.Fail(strings::kState22001, strings::kMsgStringRightTruncation);
    case ValueStatus::kInvalidLength: target.Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
    case ValueStatus::kInvalidArgument: target.Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
    case ValueStatus::kUnknownCType: target.Fail(strings::kStateS1003, strings::kMsgProgramTypeOutOfRange);
    // Leaves the switch for the general error below, which also catches a status value that has no
    // case.
    case ValueStatus::kInvalidHostData: break;
  }
  target.Fail(strings::kStateS1000, strings::kMsgGeneralError);
}

SQLRETURN CopyOutName(CDiagnosticTarget& target, std::string_view text, void* buffer, SQLSMALLINT bufferLength,
                      SQLSMALLINT* length) {
  if (buffer == nullptr) {
    // The length is that of the text as the copy would prepare it, not of the raw text, so a
    // caller can ask for the size first and get the same number as from a real copy.
    if (length) *length = static_cast<SQLSMALLINT>(hostvalues::TextForCopyOut(text).size());
    return SQL_SUCCESS;
  }
  return AnswerValueStatus(target, hostvalues::CopyOutText(text, static_cast<char*>(buffer), bufferLength, length));
}

void WriteColumnShape(const hostvalues::ColumnShape& shape, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
                      SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  if (pfSqlType && shape.sqlType) *pfSqlType = *shape.sqlType;
  if (pcbColDef && shape.precision) *pcbColDef = *shape.precision;
  if (pibScale && shape.scale) *pibScale = *shape.scale;
  // Unlike the three answers above, nullability is not optional in the shape, so it is written
  // whenever the pointer is given.
  if (pfNullable) *pfNullable = shape.nullable;
}

void WriteNumericAttribute(std::optional<SQLLEN> answer, SQLUSMALLINT descriptor, SQLSMALLINT* pcbDesc,
                           SQLLEN* pfDesc) {
  if (!answer) return;
  if (pfDesc) *pfDesc = *answer;
  // 2 is the size in bytes reported for the number, although pfDesc receives a full SQLLEN.
  if (pcbDesc && descriptor != SQL_COLUMN_NULLABLE) *pcbDesc = 2;
}
