// The handles as the engine sees them: what it reads of an environment, a connection and a
// statement, and what it sets on them. The driver's handle objects provide these views (as they
// provide the translator's CTranslationContext); the engine keeps nothing of a handle beyond
// the links of its engine data, and posts its diagnostics on the view.
#pragma once

#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/base/Bindings.h"
#include "driver/base/DiagnosticTarget.h"
#include "platform/WinTypes.h"

class CConnectionData;
class CStatementData;
template <class Data>
class CEngineDataPtr;

class CEnvironmentView : public CDiagnosticTarget {
 protected:
  ~CEnvironmentView() = default;
};

class CConnectionView : public CDiagnosticTarget {
 public:
  // The keywords that SQLDriverConnect found in its string, for the completion rules.
  enum SuppliedKeyword : std::uint16_t { kSuppliedDsn = 1, kSuppliedUid = 2, kSuppliedPwd = 4, kSuppliedDatabase = 8 };

  // The connection's identity.
  virtual const std::string& DataSourceName() const = 0;
  virtual const std::string& UserId() const = 0;
  virtual const std::string& Password() const = 0;
  virtual const std::string& Server() const = 0;
  virtual const std::string& Database() const = 0;  // the library list
  virtual const std::string& OpenedDatabase() const = 0;
  virtual const std::string& ApplicationName() const = 0;
  virtual HWND ApplicationWindow() const = 0;
  virtual std::uint16_t SuppliedKeywords() const = 0;
  // What the user typed into the connect dialog.
  virtual void SetUserId(std::string_view userId) = 0;
  virtual void SetPassword(std::string_view password) = 0;
  virtual void SetApplicationName(std::string_view name) = 0;
  virtual void SetDatabase(std::string_view database) = 0;

  // The engine's data of the connection, made when it connects.
  virtual CConnectionData* Data() const = 0;
  virtual void SetData(CEngineDataPtr<CConnectionData> data) = 0;

 protected:
  ~CConnectionView() = default;
};

class CStatementView : public CDiagnosticTarget {
 public:
  virtual CConnectionView& Connection() const = 0;
  virtual CStatementData* Data() const = 0;

  // The text as the application gave it, and what translation made of it: whether the statement
  // holds a translation program, and the text of its latest replay (empty once it was freed).
  virtual const std::string& Text() const = 0;
  virtual SQLINTEGER TextLength() const = 0;
  virtual bool HasTranslationProgram() const = 0;
  virtual std::string_view TranslatedText() const = 0;
  virtual std::int16_t Kind() const = 0;
  virtual std::int16_t ParameterMarkerCount() const = 0;

  // Bindings (1-based numbers; null when not bound) and the options the host paths read.
  virtual const CParamBinding* ParamBinding(SQLUSMALLINT ipar) const = 0;
  virtual std::size_t ParamBindingSlots() const = 0;
  virtual const CColumnBinding* ColumnBinding(SQLUSMALLINT icol) const = 0;
  virtual std::size_t ColumnBindingSlots() const = 0;
  virtual SQLULEN ParamSetCount() const = 0;
  virtual SQLULEN* ParamSetIndex() const = 0;
  virtual SQLULEN MaxRows() const = 0;
  virtual SQLULEN RowsetSize() const = 0;
  // SQL_BIND_TYPE: 0 column-wise, else the size of one row of the bound structures.
  virtual SQLULEN BindType() const = 0;

  // The result as the engine describes it.
  virtual std::int16_t ResultColumnCount() const = 0;
  virtual void SetResultColumnCount(std::int16_t count) = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void SetCursorOpen(bool open) = 0;
  virtual SQLLEN RowCount() const = 0;
  virtual void SetRowCount(SQLLEN count) = 0;
  virtual std::int16_t GetState() const = 0;
  virtual void SetState(std::int16_t state) = 0;
  // The rows fetched from the result so far (-1 once its end was reached) and the number of the
  // row the application may read (0: none).
  virtual std::int32_t FetchedRows() const = 0;
  virtual void SetFetchedRows(std::int32_t rows) = 0;
  virtual std::int32_t CurrentRow() const = 0;
  virtual void SetCurrentRow(std::int32_t row) = 0;

 protected:
  ~CStatementView() = default;
};
