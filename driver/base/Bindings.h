// One bound result column (SQLBindCol) and one bound parameter (SQLBindParameter): written by
// the ODBC side, read by the translator (parameter literals) and the engine (parameter values and
// bound columns), so they live in the driver's base.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <vector>

class CDiagnosticTarget;

class CColumnBinding {
 public:
  CColumnBinding(SQLSMALLINT cType, SQLPOINTER value, SQLLEN bufferLength, SQLLEN* lengthIndicator)
      : cType_(cType), value_(value), bufferLength_(bufferLength), lengthIndicator_(lengthIndicator) {}

  SQLSMALLINT CType() const { return cType_; }
  SQLPOINTER Value() const { return value_; }
  SQLLEN BufferLength() const { return bufferLength_; }
  SQLLEN* LengthIndicator() const { return lengthIndicator_; }

 private:
  SQLSMALLINT cType_;
  SQLPOINTER value_;
  SQLLEN bufferLength_;
  SQLLEN* lengthIndicator_;
};

// The eight values of a parameter binding, as the translator, the engine and the execution
// code read them.
struct CParamBindingValues {
  SQLSMALLINT paramType;
  SQLSMALLINT cType;
  SQLSMALLINT sqlType;
  SQLULEN columnSize;
  SQLSMALLINT scale;
  SQLPOINTER value;
  SQLLEN bufferLength;
  SQLLEN* lengthIndicator;
};

// A bound parameter. The application marks it for data at execution with SQL_DATA_AT_EXEC in its
// length/indicator; the data that then arrives through SQLPutData is kept here, with its running
// length, for the execution it was sent for. The application's buffer and indicator are never
// written.
class CParamBinding {
 public:
  // The most bytes one parameter receives at execution.
  static constexpr SQLLEN kMaxDataAtExecBytes = 30000;

  explicit CParamBinding(const CParamBindingValues& values) : values_(values) {}
  CParamBinding(const CParamBinding&) = delete;
  CParamBinding& operator=(const CParamBinding&) = delete;

  // The binding as its readers see it: the application's values, or, while this execution's data
  // sent at execution is held, the binding's buffer and length in their place.
  CParamBindingValues GetBinding() const { return HoldsDataAtExec() ? held_ : values_; }
  // The application's values as it bound them (its own value pointer is the token SQLParamData
  // hands back).
  const CParamBindingValues& BoundValues() const { return values_; }
  // Rebinding: the new values; data sent at execution is dropped.
  void Rebind(const CParamBindingValues& values);

  // The application asks for data at execution: its length/indicator holds SQL_DATA_AT_EXEC.
  bool NeedsDataAtExec() const;
  // A new execution asks for its data afresh: what an earlier one received is dropped.
  void BeginDataAtExec();
  // A value arrived for this execution (pieces of character or binary data, a fixed-size value
  // or SQL_NULL_DATA).
  bool ReceivedDataAtExec() const { return received_; }
  // The bytes received so far, or SQL_NULL_DATA.
  SQLLEN DataAtExecLength() const { return heldLength_; }

  // One piece of character or binary data: cbValue bytes, SQL_NTS (up to the NUL) or
  // SQL_NULL_DATA (the value is NULL when nothing was put yet, else nothing happens). A piece that
  // would take the total past 30000 bytes, or past a non-zero column size, is refused with 22001
  // and not kept. Failures are posted on the statement and thrown.
  void AppendData(CDiagnosticTarget& statement, const void* rgbValue, SQLLEN cbValue);
  // The one value of a fixed-size C type (its size is the type's, whatever cbValue says) or
  // SQL_NULL_DATA. A second value for the same execution is refused with 22003.
  void PutFixedData(CDiagnosticTarget& statement, const void* rgbValue, SQLLEN cbValue);

  // The bytes a value of a fixed-size C type takes; 0 for character, binary and unknown types.
  static SQLLEN FixedSize(SQLSMALLINT cType);

 private:
  bool HoldsDataAtExec() const { return received_ && NeedsDataAtExec(); }
  void Hold(SQLLEN length);

  CParamBindingValues values_;
  CParamBindingValues held_{};  // values_ with the held buffer and length in place
  std::vector<char> buffer_;
  SQLLEN heldLength_ = 0;
  bool received_ = false;
};
