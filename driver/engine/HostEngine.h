// The one engine of the driver, through which the ODBC side reaches the host. It has one
// operation per ODBC action and the factories of the engine data kept beside each handle.
// Operations report their normal result as a return code (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO,
// SQL_NO_DATA_FOUND) and their failures as CODBCException after posting on the handle.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/engine/EngineData.h"
#include "platform/WinTypes.h"
#include "ui/WinUser.h"

// The engine's interface.
class CDriverEngine {
 public:
  virtual ~CDriverEngine() = default;

  // The wait cursor recorded when a connection last opened (null before the first one); the
  // export DoNothing sets it.
  virtual void* RecordedWaitCursor() const { return nullptr; }

  // Connections.
  virtual void FillSystemList(HWND dialog) = 0;
  virtual void Connect(CConnection& connection, std::string_view dsn, std::string_view uid, std::string_view pwd) = 0;
  virtual void Disconnect(CConnection& connection) = 0;
  virtual SQLRETURN DriverConnect(CConnection& connection, HWND window, const SQLCHAR* connStrIn,
                                  SQLSMALLINT cbConnStrIn, SQLCHAR* connStrOut, SQLSMALLINT cbConnStrOutMax,
                                  SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT completion) = 0;
  virtual void ListDatabases(CConnection& connection, std::string_view prefix, std::string& list) = 0;

  // Statements and results.
  virtual void NumResultCols(CStatement& statement, SQLSMALLINT* count) = 0;
  virtual SQLRETURN DescribeCol(CStatement& statement, SQLUSMALLINT icol, SQLCHAR* szColName,
                                SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) = 0;
  virtual SQLRETURN ColAttributes(CStatement& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                  SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
                                  SQLLEN* pfDesc) = 0;
  virtual void OnStatementText(CStatement& statement) = 0;
  virtual void Prepare(CStatement& statement) = 0;
  virtual void OnDirectText(CStatement& statement) = 0;
  virtual void Execute(CStatement& statement) = 0;
  virtual void CloseCursor(CStatement& statement) = 0;
  virtual SQLRETURN Fetch(CStatement& statement) = 0;
  virtual void RestoreRowBuffer(CStatement& statement) = 0;
  virtual void LoadCachedRow(CStatement& statement, SQLLEN row) = 0;
  virtual SQLRETURN ExtendedFetch(CStatement& statement, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
                                  SQLUSMALLINT* rgfRowStatus) = 0;
  virtual SQLRETURN GetRowData(CStatement& statement, SQLLEN row, SQLUSMALLINT icol, SQLSMALLINT fCType,
                               SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) = 0;
  virtual SQLRETURN GetData(CStatement& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                            SQLLEN cbValueMax, SQLLEN* pcbValue) = 0;
  virtual SQLRETURN GetRowsetData(CStatement& statement, SQLULEN rowInRowset, SQLUSMALLINT icol, SQLSMALLINT fCType,
                                  SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) = 0;

  // Catalog result sets; each name comes with its length as the application gave it.
  virtual void Tables(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                      SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable, const SQLCHAR* tableType,
                      SQLSMALLINT cbTableType) = 0;
  virtual void Columns(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                       SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable, const SQLCHAR* column,
                       SQLSMALLINT cbColumn) = 0;
  virtual void Statistics(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                          const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                          SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy) = 0;
  virtual void TablePrivileges(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                               const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table,
                               SQLSMALLINT cbTable) = 0;
  virtual void ColumnPrivileges(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                                const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                                const SQLCHAR* column, SQLSMALLINT cbColumn) = 0;
  virtual void SpecialColumns(CStatement& statement, SQLUSMALLINT fColType, const SQLCHAR* qualifier,
                              SQLSMALLINT cbQualifier, const SQLCHAR* owner, SQLSMALLINT cbOwner,
                              const SQLCHAR* table, SQLSMALLINT cbTable, SQLUSMALLINT fScope,
                              SQLUSMALLINT fNullable) = 0;
  virtual void PrimaryKeys(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                           const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable) = 0;
  virtual void ForeignKeys(CStatement& statement, const SQLCHAR* pkQualifier, SQLSMALLINT cbPkQualifier,
                           const SQLCHAR* pkOwner, SQLSMALLINT cbPkOwner, const SQLCHAR* pkTable,
                           SQLSMALLINT cbPkTable, const SQLCHAR* fkQualifier, SQLSMALLINT cbFkQualifier,
                           const SQLCHAR* fkOwner, SQLSMALLINT cbFkOwner, const SQLCHAR* fkTable,
                           SQLSMALLINT cbFkTable) = 0;
  virtual void Procedures(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                          const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* procedure,
                          SQLSMALLINT cbProcedure) = 0;
  virtual void ProcedureColumns(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                                const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* procedure,
                                SQLSMALLINT cbProcedure, const SQLCHAR* column, SQLSMALLINT cbColumn) = 0;
  virtual void GetTypeInfo(CStatement& statement, SQLSMALLINT fSqlType) = 0;

  // Transactions and positioning.
  virtual void Transact(CConnection& connection, SQLUSMALLINT fType) = 0;
  virtual SQLRETURN SetPos(CStatement& statement, SQLUSMALLINT irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) = 0;

  // Engine data. The Destroy operations accept null.
  virtual CStatementData* CreateStatementData(CConnection& connection, CStatement& statement) = 0;
  virtual void DestroyStatementData(CStatementData* data) = 0;
  virtual CConnectionData* CreateConnectionData(CConnection& connection) = 0;
  virtual void DestroyConnectionData(CConnectionData* data) = 0;
  virtual CEnvironmentData* CreateEnvironmentData(CEnvironment& environment) = 0;
  virtual void DestroyEnvironmentData(CEnvironmentData* data) = 0;

  // Reloads the debug switches (the export LoadDebugVariables).
  virtual void ReloadDebugVariables() = 0;
};

// The connection identity that the one engine carries: that of the connection it last served.
struct CEngineIdentity {
  std::string dataSourceName;
  std::string userId;
  std::string password;
  std::string server;
  HWND applicationWindow = nullptr;
  std::int32_t readOnly = 0;
};

class CHostEngine : public CDriverEngine {
 public:
  CHostEngine();
  ~CHostEngine() override;
  CHostEngine(const CHostEngine&) = delete;
  CHostEngine& operator=(const CHostEngine&) = delete;

  void* RecordedWaitCursor() const override { return recordedWaitCursor_; }
  // The cursor shown around host calls.
  HCURSOR WaitCursor() const { return waitCursor_; }

  void FillSystemList(HWND dialog) override;
  void Connect(CConnection& connection, std::string_view dsn, std::string_view uid, std::string_view pwd) override;
  void Disconnect(CConnection& connection) override;
  SQLRETURN DriverConnect(CConnection& connection, HWND window, const SQLCHAR* connStrIn, SQLSMALLINT cbConnStrIn,
                          SQLCHAR* connStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                          SQLUSMALLINT completion) override;
  void ListDatabases(CConnection& connection, std::string_view prefix, std::string& list) override;

  void NumResultCols(CStatement& statement, SQLSMALLINT* count) override;
  SQLRETURN DescribeCol(CStatement& statement, SQLUSMALLINT icol, SQLCHAR* szColName, SQLSMALLINT cbColNameMax,
                        SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                        SQLSMALLINT* pfNullable) override;
  SQLRETURN ColAttributes(CStatement& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc,
                          SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) override;
  void OnStatementText(CStatement& statement) override;
  void Prepare(CStatement& statement) override;
  void OnDirectText(CStatement& statement) override;
  void Execute(CStatement& statement) override;
  void CloseCursor(CStatement& statement) override;
  SQLRETURN Fetch(CStatement& statement) override;
  void RestoreRowBuffer(CStatement& statement) override;
  void LoadCachedRow(CStatement& statement, SQLLEN row) override;
  SQLRETURN ExtendedFetch(CStatement& statement, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
                          SQLUSMALLINT* rgfRowStatus) override;
  SQLRETURN GetRowData(CStatement& statement, SQLLEN row, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                       SQLLEN cbValueMax, SQLLEN* pcbValue) override;
  SQLRETURN GetData(CStatement& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                    SQLLEN cbValueMax, SQLLEN* pcbValue) override;
  SQLRETURN GetRowsetData(CStatement& statement, SQLULEN rowInRowset, SQLUSMALLINT icol, SQLSMALLINT fCType,
                          SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) override;

  void Tables(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
              SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable, const SQLCHAR* tableType,
              SQLSMALLINT cbTableType) override;
  void Columns(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
               SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable, const SQLCHAR* column,
               SQLSMALLINT cbColumn) override;
  void Statistics(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                  SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable, SQLUSMALLINT fUnique,
                  SQLUSMALLINT fAccuracy) override;
  void TablePrivileges(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                       SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable) override;
  void ColumnPrivileges(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                        const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                        const SQLCHAR* column, SQLSMALLINT cbColumn) override;
  void SpecialColumns(CStatement& statement, SQLUSMALLINT fColType, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                      const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                      SQLUSMALLINT fScope, SQLUSMALLINT fNullable) override;
  void PrimaryKeys(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                   SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable) override;
  void ForeignKeys(CStatement& statement, const SQLCHAR* pkQualifier, SQLSMALLINT cbPkQualifier,
                   const SQLCHAR* pkOwner, SQLSMALLINT cbPkOwner, const SQLCHAR* pkTable, SQLSMALLINT cbPkTable,
                   const SQLCHAR* fkQualifier, SQLSMALLINT cbFkQualifier, const SQLCHAR* fkOwner,
                   SQLSMALLINT cbFkOwner, const SQLCHAR* fkTable, SQLSMALLINT cbFkTable) override;
  void Procedures(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                  SQLSMALLINT cbOwner, const SQLCHAR* procedure, SQLSMALLINT cbProcedure) override;
  void ProcedureColumns(CStatement& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                        const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* procedure, SQLSMALLINT cbProcedure,
                        const SQLCHAR* column, SQLSMALLINT cbColumn) override;
  void GetTypeInfo(CStatement& statement, SQLSMALLINT fSqlType) override;

  void Transact(CConnection& connection, SQLUSMALLINT fType) override;
  SQLRETURN SetPos(CStatement& statement, SQLUSMALLINT irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) override;

  CStatementData* CreateStatementData(CConnection& connection, CStatement& statement) override;
  void DestroyStatementData(CStatementData* data) override;
  CConnectionData* CreateConnectionData(CConnection& connection) override;
  void DestroyConnectionData(CConnectionData* data) override;
  CEnvironmentData* CreateEnvironmentData(CEnvironment& environment) override;
  void DestroyEnvironmentData(CEnvironmentData* data) override;

  void ReloadDebugVariables() override;

  // One column of the current query row converted to a C type (called by GetData).
  virtual SQLRETURN GetColumnData(CStatement& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                                  SQLLEN cbValueMax, SQLLEN* pcbValue);

  // Opening and closing a connection's host link. ConnectDataSource replaces the connection's
  // engine data, starts the settings program when the data source asks for it and connects
  // over DRDA; failures throw after posting on the connection. DisconnectDrda is true when
  // DRDA_Disconnect answered 0.
  virtual void ConnectDataSource(CConnection& connection);
  bool ConnectDrda(CConnection& connection);
  bool DisconnectDrda(CConnection& connection);

  // The connect dialog's database list (the handler of its list message): the host's
  // libraries, read once per dialog through the transfer library.
  void FillDatabaseList(HWND dialog, WPARAM wParam, LPARAM lParam);

  // The SQLTables listings, kept in the statement data's result list. hostLevel is the host
  // level of the statement's server (4: the SELECT over the cross-reference file, else an
  // EXTRACT reply).
  void ListHostLibraries(CStatement& statement, std::string_view requestText);
  void ListHostTables(CStatement& statement, std::string_view requestText, int hostLevel);
  void SplitOwnerPattern(CStatement& statement);
  void ListTableTypes(CStatement& statement);
  // Inserts (first, second) into the sorted result list; first is trimmed and upper-cased in
  // place; a row equal in both strings to the first row not less than it is not added again.
  static void AddQualifierOwnerPair(CStatementData& data, std::string& first, std::string_view second);
  static void FreeResultList(CStatementData& data);
  // Finishes a transfer request of the connection (codes 4 and 7); the handle becomes -1.
  static void FinishTransferRequest(const CConnection& connection, std::int32_t& handle);

  // The connection-level path test of connect and disconnect.
  static bool IsDrdaPath(const CConnection& connection);
  // Takes the identity of the statement's connection when its data-source name differs from
  // the one the engine holds.
  void RefreshSession(const CStatement& statement);
  // Takes the identity of a connection that has just connected.
  void TakeIdentity(const CConnection& connection);
  const CEngineIdentity& Identity() const { return identity_; }

 private:
  CEngineIdentity identity_;
  HCURSOR waitCursor_ = nullptr;
  HCURSOR recordedWaitCursor_ = nullptr;
};

// An integer key of a data source: empty or absent gives the default, any other text its
// leading decimal digits as atoi reads them (0 when none), saturated to the int range.
int ReadDataSourceInteger(std::string_view dataSourceName, std::string_view key, int defaultValue,
                          std::string_view file);

// The APPC buffer length that the VQ400.INI text gives: empty 0 → 32767; the value's low
// 16 bits as a signed number; non-zero values below 512 become 512, 0 becomes 32767.
std::int16_t AppcBufferLengthFromText(std::string_view text);

// The host CCSID for a CodePage key value: the value itself when not 0, else by the OEM code
// page (437 → 37, 861 → 871, any other → 280).
std::int32_t HostCodePageFor(int codePageKey, unsigned oemCodePage);

// The OEM code page of this machine: $DVODBC_OEMCP when set, else 850.
unsigned OemCodePage();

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
