// The engine's interface: one operation per ODBC action, through which the ODBC side of the
// driver reaches the host, and the factories of the engine data kept beside each handle.
// Operations report their normal result as a return code (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO,
// SQL_NO_DATA_FOUND) and their failures as CODBCException after posting on the handle's view.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/engine/EngineData.h"
#include "driver/engine/HandleViews.h"
#include "platform/WinTypes.h"

// The engine's interface.
class CDriverEngine {
 public:
  virtual ~CDriverEngine() = default;

  // The wait cursor recorded when a connection last opened (null before the first one); the
  // export DoNothing sets it.
  virtual void* RecordedWaitCursor() const { return nullptr; }
  // The 14-byte DateTimeFormats block of the host session's options, which the literals of the
  // transfer path are written in; null when the engine has none.
  virtual const std::uint8_t* SessionFormats() const { return nullptr; }

  // Connections.
  virtual void FillSystemList(HWND dialog) = 0;
  virtual void Connect(CConnectionView& connection, std::string_view dsn, std::string_view uid,
                       std::string_view pwd) = 0;
  virtual void Disconnect(CConnectionView& connection) = 0;
  virtual SQLRETURN DriverConnect(CConnectionView& connection, HWND window, const SQLCHAR* connStrIn,
                                  SQLSMALLINT cbConnStrIn, SQLCHAR* connStrOut, SQLSMALLINT cbConnStrOutMax,
                                  SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT completion) = 0;
  virtual void ListDatabases(CConnectionView& connection, std::string_view prefix, std::string& list) = 0;

  // Statements and results.
  virtual void NumResultCols(CStatementView& statement, SQLSMALLINT* count) = 0;
  virtual SQLRETURN DescribeCol(CStatementView& statement, SQLUSMALLINT icol, SQLCHAR* szColName,
                                SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) = 0;
  virtual SQLRETURN ColAttributes(CStatementView& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                  SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) = 0;
  virtual void OnStatementText(CStatementView& statement) = 0;
  virtual void Prepare(CStatementView& statement) = 0;
  virtual void OnDirectText(CStatementView& statement) = 0;
  virtual void Execute(CStatementView& statement) = 0;
  virtual void CloseCursor(CStatementView& statement) = 0;
  virtual SQLRETURN Fetch(CStatementView& statement) = 0;
  virtual void RestoreRowBuffer(CStatementView& statement) = 0;
  virtual bool LoadCachedRow(CStatementView& statement, SQLULEN rowInRowset) = 0;
  virtual SQLRETURN ExtendedFetch(CStatementView& statement, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
                                  SQLUSMALLINT* rgfRowStatus) = 0;
  virtual SQLRETURN GetRowData(CStatementView& statement, SQLLEN row, SQLUSMALLINT icol, SQLSMALLINT fCType,
                               SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) = 0;
  virtual SQLRETURN GetData(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                            SQLLEN cbValueMax, SQLLEN* pcbValue) = 0;
  virtual SQLRETURN GetRowsetData(CStatementView& statement, SQLULEN rowInRowset, SQLUSMALLINT icol, SQLSMALLINT fCType,
                                  SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) = 0;

  // Catalog result sets; each name comes with its length as the application gave it.
  virtual void Tables(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                      const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                      const SQLCHAR* tableType, SQLSMALLINT cbTableType) = 0;
  virtual void Columns(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                       const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                       const SQLCHAR* column, SQLSMALLINT cbColumn) = 0;
  virtual void Statistics(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                          const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                          SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy) = 0;
  virtual void TablePrivileges(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                               const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table,
                               SQLSMALLINT cbTable) = 0;
  virtual void ColumnPrivileges(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                                const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                                const SQLCHAR* column, SQLSMALLINT cbColumn) = 0;
  virtual void SpecialColumns(CStatementView& statement, SQLUSMALLINT fColType, const SQLCHAR* qualifier,
                              SQLSMALLINT cbQualifier, const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table,
                              SQLSMALLINT cbTable, SQLUSMALLINT fScope, SQLUSMALLINT fNullable) = 0;
  virtual void PrimaryKeys(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                           const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable) = 0;
  virtual void ForeignKeys(CStatementView& statement, const SQLCHAR* pkQualifier, SQLSMALLINT cbPkQualifier,
                           const SQLCHAR* pkOwner, SQLSMALLINT cbPkOwner, const SQLCHAR* pkTable, SQLSMALLINT cbPkTable,
                           const SQLCHAR* fkQualifier, SQLSMALLINT cbFkQualifier, const SQLCHAR* fkOwner,
                           SQLSMALLINT cbFkOwner, const SQLCHAR* fkTable, SQLSMALLINT cbFkTable) = 0;
  virtual void Procedures(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                          const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* procedure,
                          SQLSMALLINT cbProcedure) = 0;
  virtual void ProcedureColumns(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                                const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* procedure,
                                SQLSMALLINT cbProcedure, const SQLCHAR* column, SQLSMALLINT cbColumn) = 0;
  virtual void GetTypeInfo(CStatementView& statement, SQLSMALLINT fSqlType) = 0;

  // Transactions and positioning.
  virtual void Transact(CConnectionView& connection, SQLUSMALLINT fType) = 0;
  virtual SQLRETURN SetPos(CStatementView& statement, SQLUSMALLINT irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) = 0;

  // Engine data. The Destroy operations accept null.
  virtual CStatementData* CreateStatementData(CConnectionView& connection, CStatementView& statement) = 0;
  virtual void DestroyStatementData(CStatementData* data) = 0;
  virtual CConnectionData* CreateConnectionData(CConnectionView& connection) = 0;
  virtual void DestroyConnectionData(CConnectionData* data) = 0;
  virtual CEnvironmentData* CreateEnvironmentData(CEnvironmentView& environment) = 0;
  virtual void DestroyEnvironmentData(CEnvironmentData* data) = 0;

  // Reloads the debug switches (the export LoadDebugVariables).
  virtual void ReloadDebugVariables() = 0;

  // Frees the host libraries (the driver's shut-down, before its handles go, so that nothing is
  // sent to a host while the driver unloads).
  virtual void FreeHostLibraries() = 0;
};

// Engine data owned through the engine that made it: destroying the owner hands the data back.
template <class Data>
class CEngineDataPtr {
 public:
  CEngineDataPtr() = default;
  CEngineDataPtr(CDriverEngine& engine, Data* data) : engine_(&engine), data_(data) {}
  CEngineDataPtr(CEngineDataPtr&& o) noexcept : engine_(o.engine_), data_(o.data_) { o.data_ = nullptr; }
  CEngineDataPtr& operator=(CEngineDataPtr&& o) noexcept {
    if (this != &o) {
      reset();
      engine_ = o.engine_;
      data_ = o.data_;
      o.data_ = nullptr;
    }
    return *this;
  }
  CEngineDataPtr(const CEngineDataPtr&) = delete;
  CEngineDataPtr& operator=(const CEngineDataPtr&) = delete;
  ~CEngineDataPtr() { reset(); }

  Data* get() const { return data_; }
  Data* operator->() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }
  void reset();

 private:
  CDriverEngine* engine_ = nullptr;
  Data* data_ = nullptr;
};

template <>
inline void CEngineDataPtr<CEnvironmentData>::reset() {
  if (data_) engine_->DestroyEnvironmentData(data_);
  data_ = nullptr;
}
template <>
inline void CEngineDataPtr<CConnectionData>::reset() {
  if (data_) engine_->DestroyConnectionData(data_);
  data_ = nullptr;
}
template <>
inline void CEngineDataPtr<CStatementData>::reset() {
  if (data_) engine_->DestroyStatementData(data_);
  data_ = nullptr;
}
