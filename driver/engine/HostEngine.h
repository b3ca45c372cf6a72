// The host engine: the driver's one engine (the interface is DriverEngine.h), which carries the
// identity of the connection it last served, owns the host libraries and gets the registry's
// answers from the services the driver hands it.
//
// Its operations are defined where their work belongs, and the headings below say where:
//   driver/engine/           the engine object and its data, connecting and the connect dialog,
//                            the host lists, dispatch and transactions
//   driver/engine/drda/      the DRDA statement path
//   driver/engine/transfer/  the transfer statement path
//   driver/engine/catalog/   the catalog result sets
// A room reaches the work of another only through these declarations.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/engine/DriverEngine.h"
#include "driver/engine/EngineServices.h"
#include "driver/engine/HostLibraries.h"
#include "driver/engine/values/ColumnAttributes.h"
#include "driver/engine/values/DrdaColumn.h"
#include "platform/WinTypes.h"
#include "ui/WinUser.h"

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
  explicit CHostEngine(CEngineServices& services);
  ~CHostEngine() override;
  CHostEngine(const CHostEngine&) = delete;
  CHostEngine& operator=(const CHostEngine&) = delete;

  // ---- The engine object (HostEngine.cpp) ---------------------------------------------------

  void* RecordedWaitCursor() const override { return recordedWaitCursor_; }
  // The cursor shown around host calls.
  HCURSOR WaitCursor() const { return waitCursor_; }
  // The host libraries, loaded by name on first use.
  CHostLibraries& HostLibraries() { return libraries_; }
  void FreeHostLibraries() override;

  // Takes the identity of the statement's connection when its data-source name differs from
  // the one the engine holds.
  void RefreshSession(const CStatementView& statement);
  // Takes the identity of a connection that has just connected.
  void TakeIdentity(const CConnectionView& connection);
  const CEngineIdentity& Identity() const { return identity_; }

  CStatementData* CreateStatementData(CConnectionView& connection, CStatementView& statement) override;
  void DestroyStatementData(CStatementData* data) override;
  CConnectionData* CreateConnectionData(CConnectionView& connection) override;
  void DestroyConnectionData(CConnectionData* data) override;
  CEnvironmentData* CreateEnvironmentData(CEnvironmentView& environment) override;
  void DestroyEnvironmentData(CEnvironmentData* data) override;

  // The failure of an operation whose host library is not available: S1000 with the
  // library's "not available" code as native error and no message text.
  [[noreturn]] static void ThrowHostLibraryUnavailable(CStatementView& statement);

  // The results: without the host paths they fail as an unavailable host library.
  SQLRETURN DescribeCol(CStatementView& statement, SQLUSMALLINT icol, SQLCHAR* szColName, SQLSMALLINT cbColNameMax,
                        SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                        SQLSMALLINT* pfNullable) override;
  SQLRETURN ColAttributes(CStatementView& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc,
                          SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) override;
  void CloseCursor(CStatementView& statement) override;
  SQLRETURN Fetch(CStatementView& statement) override;
  void RestoreRowBuffer(CStatementView& statement) override;
  void LoadCachedRow(CStatementView& statement, SQLLEN row) override;
  SQLRETURN ExtendedFetch(CStatementView& statement, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
                          SQLUSMALLINT* rgfRowStatus) override;
  SQLRETURN GetRowData(CStatementView& statement, SQLLEN row, SQLUSMALLINT icol, SQLSMALLINT fCType,
                       SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) override;
  SQLRETURN GetData(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                    SQLLEN cbValueMax, SQLLEN* pcbValue) override;
  SQLRETURN GetRowsetData(CStatementView& statement, SQLULEN rowInRowset, SQLUSMALLINT icol, SQLSMALLINT fCType,
                          SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) override;
  // One column of the current query row converted to a C type (called by GetData).
  virtual SQLRETURN GetColumnData(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                                  SQLLEN cbValueMax, SQLLEN* pcbValue);
  // The SQL type of a catalog record's type name: record form 4 holds the 8-character SQL
  // type name, the other forms the 5-character field type; length is the record's field length.
  static SQLSMALLINT TransferTypeToSqlType(int recordForm, std::string_view typeName, int length);
  SQLRETURN SetPos(CStatementView& statement, SQLUSMALLINT irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) override;
  void ReloadDebugVariables() override;

  // ---- Dispatch and transactions (StatementDispatch.cpp) --------------------------------------

  // The statement's text before translation, at SQLPrepare after translation, at SQLExecDirect
  // after translation, and one parameter set after its replay: what the statement's kind and
  // access path send where. Modifying statements are refused: the driver is read-only.
  void OnStatementText(CStatementView& statement) override;
  void Prepare(CStatementView& statement) override;
  void OnDirectText(CStatementView& statement) override;
  void Execute(CStatementView& statement) override;
  // Closes whatever host work the statement still has open (its transfer request, its DRDA
  // section) and forgets that it was prepared or described at SQLPrepare.
  void FinishPendingWork(CStatementView& statement);
  void NumResultCols(CStatementView& statement, SQLSMALLINT* count) override;
  void Transact(CConnectionView& connection, SQLUSMALLINT fType) override;

  // ---- Debug stops (DebugStops.cpp) -----------------------------------------------------------

  // The read-only stop that shows a statement's text before translation, and the stop before a
  // text is sent, in which the user may edit it. Neither stops yet.
  virtual void DebugStatement(std::string_view text, std::string_view header, CStatementView& statement,
                              int fixedBuffer);
  virtual void DebugQuery(std::string_view text, std::string_view title, CStatementView& statement);

  // ---- Connecting (Connecting.cpp) ----------------------------------------------------------

  void Connect(CConnectionView& connection, std::string_view dsn, std::string_view uid, std::string_view pwd) override;
  void Disconnect(CConnectionView& connection) override;
  // Opening and closing a connection's host link. ConnectDataSource replaces the connection's
  // engine data, starts the settings program when the data source asks for it and connects
  // over DRDA; failures throw after posting on the connection. DisconnectDrda is true when
  // DRDA_Disconnect answered 0.
  virtual void ConnectDataSource(CConnectionView& connection);
  bool ConnectDrda(CConnectionView& connection);
  bool DisconnectDrda(CConnectionView& connection);
  // The connection-level path test of connect and disconnect.
  static bool IsDrdaPath(const CConnectionView& connection);

  // ---- The connect dialog (ConnectDialog.cpp) and the host lists (HostLists.cpp) ------------

  SQLRETURN DriverConnect(CConnectionView& connection, HWND window, const SQLCHAR* connStrIn, SQLSMALLINT cbConnStrIn,
                          SQLCHAR* connStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                          SQLUSMALLINT completion) override;
  // The connect dialog's database list (the handler of its list message): the host's
  // libraries, read once per dialog through the transfer library.
  void FillDatabaseList(HWND dialog, WPARAM wParam, LPARAM lParam);
  void ListDatabases(CConnectionView& connection, std::string_view prefix, std::string& list) override;
  void FillSystemList(HWND dialog) override;

  // ---- The DRDA statement path (drda/) --------------------------------------------------------

  // Prepares the statement's translated text (leading blanks skipped) on a new section and
  // describes its columns.
  virtual void PrepareSelectDrda(CStatementView& statement);
  // Prepares when the statement has no section, closes a cursor still open on it, opens the
  // cursor (with the parameter values when the text has markers) and describes the columns.
  virtual void OpenCursorDrda(CStatementView& statement);
  // Closes the cursor of the statement's section; a non-zero release gives the section back.
  virtual void CloseCursorDrda(CStatementView& statement, int release);
  // The statement data's parameter block from the statement's bindings, one entry per marker;
  // a value that cannot be sent is posted on the statement and thrown.
  void BuildParameterEntries(CStatementView& statement);
  // The next row of the statement's cursor becomes its current DRDA row.
  void FetchDrda(CStatementView& statement);
  // Posts the diagnostic of a DRDA return code on the statement and throws: 511 (end of data)
  // as SQL_NO_DATA_FOUND without a diagnostic, 1 as 01000 with SQL_SUCCESS_WITH_INFO, any other
  // as S1000 with the code as native error.
  [[noreturn]] void ThrowDrdaError(std::int32_t code, CStatementView& statement);
  // Column icol of the current DRDA row, checked against the row; kInvalidHostData when the
  // statement has no current row or no description of the column.
  hostvalues::ValueStatus LocateDrdaColumn(const CStatementData& data, SQLUSMALLINT icol,
                                           const ColumnDescription*& description,
                                           hostvalues::LocatedValue& value) const;
  // A column of the current DRDA row in a C type, and the describe answers of a DRDA column
  // (column 0 and undescribed columns write nothing).
  SQLRETURN GetDataDrda(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                        SQLLEN cbValueMax, SQLLEN* pcbValue);
  SQLRETURN DescribeColDrda(CStatementView& statement, SQLUSMALLINT icol, SQLCHAR* szColName, SQLSMALLINT cbColNameMax,
                            SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
                            SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable);
  SQLRETURN ColAttributesDrda(CStatementView& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                              SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc);

  // Releases the statement's open DRDA section, if any (the result does not matter); the section
  // becomes 0.
  void ReleaseDrdaSection(CStatementData& data);

  // ---- The transfer statement path (transfer/) ----------------------------------------------

  // Sends the session options and the statement's translated text and describes the result,
  // falling back to DRDA when the transfer service cannot run it (openFlag 1 then opens the DRDA
  // cursor, 0 only prepares); finishes the statement's open request.
  virtual void DescribeTransferQuery(CStatementView& statement, int openFlag);
  virtual void CloseTransferRequest(CStatementView& statement);

  // Opens a request of the connection for text; its handle is written to handle. The
  // transfer library's result, 0xFFFF without connection data.
  std::uint16_t OpenTransferRequest(const CConnectionView& connection, const char* text, std::int32_t& handle);
  // Finishes a transfer request of the connection (codes 4 and 7); the handle becomes -1.
  void FinishTransferRequest(const CConnectionView& connection, std::int32_t& handle);
  // The environment's end of the transfer library's session (nothing when the library was
  // never loaded).
  void EndTransferSession();
  // The result of a query on the transfer path: the shape and name of column icol (false when
  // the statement has no such transfer column), the record fetch and a column of the current
  // record.
  bool FindTransferColumn(const CStatementData& data, SQLUSMALLINT icol, hostvalues::TransferColumnShape& shape,
                          std::string_view& name) const;
  void FetchTransferRecord(CStatementView& statement);
  SQLRETURN GetDataTransfer(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                            SQLLEN cbValueMax, SQLLEN* pcbValue);
  // The describe answers of a transfer column (column 0 and unknown columns write nothing).
  SQLRETURN DescribeColTransfer(CStatementView& statement, SQLUSMALLINT icol, SQLCHAR* szColName,
                                SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable);
  SQLRETURN ColAttributesTransfer(CStatementView& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                  SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc);

  // ---- Catalog result sets (catalog/) --------------------------------------------------------

  void Tables(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
              SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable, const SQLCHAR* tableType,
              SQLSMALLINT cbTableType) override;
  void Columns(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
               SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable, const SQLCHAR* column,
               SQLSMALLINT cbColumn) override;
  void Statistics(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                  SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable, SQLUSMALLINT fUnique,
                  SQLUSMALLINT fAccuracy) override;
  void TablePrivileges(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                       const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable) override;
  void ColumnPrivileges(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                        const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                        const SQLCHAR* column, SQLSMALLINT cbColumn) override;
  void SpecialColumns(CStatementView& statement, SQLUSMALLINT fColType, const SQLCHAR* qualifier,
                      SQLSMALLINT cbQualifier, const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table,
                      SQLSMALLINT cbTable, SQLUSMALLINT fScope, SQLUSMALLINT fNullable) override;
  void PrimaryKeys(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                   SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable) override;
  void ForeignKeys(CStatementView& statement, const SQLCHAR* pkQualifier, SQLSMALLINT cbPkQualifier,
                   const SQLCHAR* pkOwner, SQLSMALLINT cbPkOwner, const SQLCHAR* pkTable, SQLSMALLINT cbPkTable,
                   const SQLCHAR* fkQualifier, SQLSMALLINT cbFkQualifier, const SQLCHAR* fkOwner, SQLSMALLINT cbFkOwner,
                   const SQLCHAR* fkTable, SQLSMALLINT cbFkTable) override;
  void Procedures(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                  SQLSMALLINT cbOwner, const SQLCHAR* procedure, SQLSMALLINT cbProcedure) override;
  void ProcedureColumns(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                        const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* procedure, SQLSMALLINT cbProcedure,
                        const SQLCHAR* column, SQLSMALLINT cbColumn) override;
  void GetTypeInfo(CStatementView& statement, SQLSMALLINT fSqlType) override;

  // The SQLTables listings, kept in the statement data's result list. hostLevel is the host
  // level of the statement's server (4: the SELECT over the cross-reference file, else an
  // EXTRACT reply).
  void ListHostLibraries(CStatementView& statement, std::string_view requestText);
  void ListHostTables(CStatementView& statement, std::string_view requestText, int hostLevel);
  void SplitOwnerPattern(CStatementView& statement);
  void ListTableTypes(CStatementView& statement);
  // Inserts (first, second) into the sorted result list; first is trimmed and upper-cased in
  // place; a row equal in both strings to the first row not less than it is not added again.
  static void AddQualifierOwnerPair(CStatementData& data, std::string& first, std::string_view second);
  static void FreeResultList(CStatementData& data);

 private:
  CEngineServices& services_;
  CHostLibraries libraries_;
  CEngineIdentity identity_;
  HCURSOR waitCursor_ = nullptr;
  HCURSOR recordedWaitCursor_ = nullptr;
};
