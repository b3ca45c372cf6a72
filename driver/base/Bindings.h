// One bound result column (SQLBindCol) and one bound parameter (SQLBindParameter): written by
// the ODBC side, read by the translator (parameter literals) and the engine (parameter values and
// bound columns), so they live in the driver's base.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <memory>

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

class CParamBinding {
 public:
  explicit CParamBinding(const CParamBindingValues& values) : values_(values) {}

  CParamBindingValues GetBinding() const { return values_; }
  // Rebinding: the new values, the data-at-execution buffer and flag dropped.
  void Rebind(const CParamBindingValues& values);

  // A binding needs data at execution while its indicator holds SQL_DATA_AT_EXEC or data
  // arrived through SQLPutData.
  bool NeedsDataAtExec() const;
  bool HasDataAtExecBuffer() const { return dataAtExecFlag_; }

  // Data sent at execution: the binding takes the buffer, which replaces the application's
  // value pointer (and any earlier buffer); the flag records that data arrived.
  void SetDataAtExecBuffer(std::unique_ptr<char[]> buffer, std::size_t length, bool flag);
  std::size_t DataAtExecLength() const { return bufferLength_; }

 private:
  CParamBindingValues values_;
  std::unique_ptr<char[]> buffer_;
  std::size_t bufferLength_ = 0;
  bool dataAtExecFlag_ = false;
};
