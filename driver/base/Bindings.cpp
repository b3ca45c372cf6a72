/*
 * Keeps data that arrives through SQLPutData for a bound parameter and presents it to readers as
 * an ordinary binding. An execution starts with BeginDataAtExec, then takes pieces through
 * AppendData or one value through PutFixedData; both end in Hold, which builds the substitute
 * binding. Refused input goes through Fail, which throws, so the lines after such a check run only
 * for accepted input.
 */
#include "driver/base/Bindings.h"

#include <cstring>
#include <new>

#include "driver/base/DiagnosticTarget.h"
#include "driver/base/StringTable.h"

// The old data goes too, since it was sent for a binding that no longer exists.
void CParamBinding::Rebind(const CParamBindingValues& values) {
  values_ = values;
  BeginDataAtExec();
}

bool CParamBinding::NeedsDataAtExec() const {
  // The indicator is read from the application's memory on every call, so it must stay valid while
  // the binding is in use.
  return values_.lengthIndicator != nullptr && *values_.lengthIndicator == SQL_DATA_AT_EXEC;
}

void CParamBinding::BeginDataAtExec() {
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<char>().swap(buffer_);
  heldLength_ = 0;
  received_ = false;
}

// The buffer keeps a NUL after the data, so that it is never empty and readers that look for
// the end of a text find one.
void CParamBinding::Hold(SQLLEN length) {
  heldLength_ = length;
  received_ = true;
  held_ = values_;
  // Taken only once the buffer has its final size, because growth can move the bytes and leave an
  // earlier pointer dangling.
  held_.value = buffer_.data();
  held_.lengthIndicator = &heldLength_;
}

void CParamBinding::AppendData(CDiagnosticTarget& statement, const void* rgbValue, SQLLEN cbValue) {
  if (cbValue == SQL_NULL_DATA) {
    // A NULL after earlier pieces is ignored and keeps them.
    if (!received_) {
      buffer_.assign(1, '\0');
      Hold(SQL_NULL_DATA);
    }
    return;
  }
  if (cbValue < 0 && cbValue != SQL_NTS) statement.Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
  // A null pointer with length 0 passes and gives an empty value, not NULL.
  if (rgbValue == nullptr && cbValue != 0) statement.Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  const SQLLEN piece =
      cbValue == SQL_NTS ? static_cast<SQLLEN>(std::strlen(static_cast<const char*>(rgbValue))) : cbValue;
  SQLLEN limit = kMaxDataAtExecBytes;
  if (values_.columnSize != 0 && values_.columnSize < static_cast<SQLULEN>(limit))
    limit = static_cast<SQLLEN>(values_.columnSize);
  // A value after a NULL has no room; otherwise the total is checked before anything grows, so a
  // refused piece leaves what was received as it was.
  const SQLLEN before = received_ ? heldLength_ : 0;
  // With a column size of 10 and 6 bytes held, a piece of 5 is refused because 11 exceeds 10.
  // Testing the piece alone first keeps the sum from overflowing.
  if (before == SQL_NULL_DATA || piece > limit || before + piece > limit)
    statement.Fail(strings::kState22001, strings::kMsgStringRightTruncation);
  try {
    if (buffer_.empty()) buffer_.push_back('\0');
    // The closing NUL comes off so that the new piece joins directly onto the old bytes.
    buffer_.pop_back();
    const auto* bytes = static_cast<const char*>(rgbValue);
    if (piece > 0) buffer_.insert(buffer_.end(), bytes, bytes + piece);
    buffer_.push_back('\0');
  } catch (const std::bad_alloc&) {
    buffer_.resize(static_cast<std::size_t>(before));
    buffer_.push_back('\0');
    statement.Fail(strings::kStateS1001, strings::kMsgMemoryAllocationFailure);
  }
  Hold(before + piece);
}

void CParamBinding::PutFixedData(CDiagnosticTarget& statement, const void* rgbValue, SQLLEN cbValue) {
  // Checked before the NULL case, so even a second NULL is refused here, unlike in AppendData.
  if (received_) statement.Fail(strings::kState22003, strings::kMsgNumericOutOfRange);
  if (cbValue == SQL_NULL_DATA) {
    buffer_.assign(1, '\0');
    Hold(SQL_NULL_DATA);
    return;
  }
  if (rgbValue == nullptr) statement.Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  const SQLLEN size = FixedSize(values_.cType);
  const auto* bytes = static_cast<const char*>(rgbValue);
  buffer_.assign(bytes, bytes + size);
  buffer_.push_back('\0');
  Hold(size);
}

SQLLEN CParamBinding::FixedSize(SQLSMALLINT cType) {
  switch (cType) {
    case SQL_C_LONG: return sizeof(SQLINTEGER);
    case SQL_C_SHORT: return sizeof(SQLSMALLINT);
    case SQL_C_FLOAT: return sizeof(SQLREAL);
    case SQL_C_DOUBLE: return sizeof(SQLDOUBLE);
    case SQL_C_DATE: return sizeof(DATE_STRUCT);
    case SQL_C_TIME: return sizeof(TIME_STRUCT);
    case SQL_C_TIMESTAMP: return sizeof(TIMESTAMP_STRUCT);
    case SQL_C_BIT:
    case SQL_C_TINYINT: return 1;
    default: return 0;
  }
}
