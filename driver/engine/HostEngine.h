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

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "driver/engine/DriverEngine.h"
#include "driver/engine/EngineServices.h"
#include "driver/engine/HostLibraries.h"
#include "driver/engine/values/ColumnAttributes.h"
#include "driver/engine/values/CopyOut.h"
#include "driver/engine/values/DrdaColumn.h"
#include "platform/SharedMapping.h"
#include "platform/WinTypes.h"
#include "ui/WinUser.h"

namespace catalog {
class CFileKeys;
struct CKeyCache;
}  // namespace catalog

// The connection identity that the one engine carries: that of the connection it last served.
struct CEngineIdentity {
  std::string dataSourceName;
  std::string userId;
  std::string password;
  std::string server;
  HWND applicationWindow = nullptr;
  std::int32_t readOnly = 0;
};

class CDebugDialog;

class CHostEngine : public CDriverEngine {
 public:
  explicit CHostEngine(CEngineServices& services);
  ~CHostEngine() override;
  CHostEngine(const CHostEngine&) = delete;
  CHostEngine& operator=(const CHostEngine&) = delete;

  // ---- The engine object (HostEngine.cpp) ---------------------------------------------------

  void* RecordedWaitCursor() const override { return recordedWaitCursor_; }
  const std::uint8_t* SessionFormats() const override { return sessionOptions_.data(); }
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
  SQLRETURN GetData(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                    SQLLEN cbValueMax, SQLLEN* pcbValue) override;
  // One column of the current query row converted to a C type (called by GetData).
  virtual SQLRETURN GetColumnData(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                                  SQLLEN cbValueMax, SQLLEN* pcbValue);
  // The SQL type of a catalog record's type name: record form 4 holds the 8-character SQL
  // type name, the other forms the 5-character field type; length is the record's field length.
  static SQLSMALLINT TransferTypeToSqlType(int recordForm, std::string_view typeName, int length);
  void ReloadDebugVariables() override;

  // ---- The scrollable cursor (RowsetFetch.cpp) ------------------------------------------------

  // SQLExtendedFetch and SQLSetPos over the statement's row cache (CStatementData::rowCache):
  // rows come forward from the host; a rowset before the rows kept executes the statement
  // again, except for catalog results, which keep every row read. Each rowset fills the bound
  // column arrays row by row (column-wise or row-wise by SQL_BIND_TYPE).
  SQLRETURN ExtendedFetch(CStatementView& statement, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
                          SQLUSMALLINT* rgfRowStatus) override;
  SQLRETURN SetPos(CStatementView& statement, SQLUSMALLINT irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) override;
  // Makes row i of the current rowset the statement's current row (false when it is not
  // cached); RestoreRowBuffer puts back the row the host's fetch made current.
  bool LoadCachedRow(CStatementView& statement, SQLULEN rowInRowset) override;
  void RestoreRowBuffer(CStatementView& statement) override;
  // One column of rowset row i into its place in the bound arrays (nothing for a row the rowset
  // does not hold), and one column of the cached row with that number.
  SQLRETURN GetRowsetData(CStatementView& statement, SQLULEN rowInRowset, SQLUSMALLINT icol, SQLSMALLINT fCType,
                          SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) override;
  SQLRETURN GetRowData(CStatementView& statement, SQLLEN row, SQLUSMALLINT icol, SQLSMALLINT fCType,
                       SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) override;
  // Fills the rowset that starts at row `first` (0-based; before row 0 it is the first rowset
  // when it overlaps it) and answers SQL_SUCCESS, SQL_SUCCESS_WITH_INFO (a row came with a
  // warning) or SQL_NO_DATA_FOUND (no row there: the cursor then stands before the start or
  // after the end). With refresh a query is executed again first.
  SQLRETURN FillRowset(CStatementView& statement, std::int64_t first, SQLULEN* pcrow, bool refresh,
                       SQLUSMALLINT* rgfRowStatus);
  // Forgets the statement's rowsets: the cursor stands before the first row of a new result.
  void ResetScrolling(CStatementView& statement);
  // A fetch leaves the row the cursor is positioned on current, for SQLGetData; this puts back
  // the row the host's fetch made current (or none, when something fetched since).
  void ReleaseRowsetRow(CStatementView& statement);
  // Keeps the statement's current row in its cache under that number.
  void StoreCurrentRow(CStatementView& statement, std::int32_t row);
  // The current record of a transfer query or a catalog result, and a record made current in
  // its place (a cached copy, or the one handed back); the rooms that keep records answer them,
  // the engine's own default has none.
  virtual CRecordRef CurrentRecord(const CStatementView& statement) const;
  virtual void SetCurrentRecord(CStatementView& statement, CRecordRef record);
  // The same for each room: a transfer query's data record (transfer/) and the field record of
  // SQLColumns and SQLColumnPrivileges (catalog/).
  CRecordRef TransferCurrentRecord(const CStatementView& statement) const;
  void SetTransferCurrentRecord(CStatementView& statement, CRecordRef record);
  CRecordRef CatalogCurrentRecord(const CStatementView& statement) const;
  void SetCatalogCurrentRecord(CStatementView& statement, CRecordRef record);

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

  // The stops that the data source's debug switches (the settings program's FLG area) ask
  // for: the read-only stop that shows a statement's text before translation, and the stop
  // before a text is sent, in which the user may edit it. An edited query must still be a
  // query: anything else is refused as the read-only driver refuses it. A catalog request's edit
  // comes back only through DebugCatalogRequest.
  virtual void DebugStatement(std::string_view text, std::string_view header, CStatementView& statement,
                              int fixedBuffer);
  virtual void DebugQuery(std::string_view text, std::string_view title, CStatementView& statement);
  // The stop before a catalog request is sent: an edit replaces the request (at most 4094
  // characters, as the request buffer of the catalog operations holds) and must still be a
  // SELECT or an EXTRACT request.
  void DebugCatalogRequest(std::string& request, std::string_view title, CStatementView& statement);
  // Whether the engine's data source stops at text (the switches are read afresh).
  bool IsDebugVerbSelected(std::string_view text);
  // The debug switches (statement mask, flags) of the named data source's record; false, and
  // both 0, when the area or the record is missing.
  bool FindDebugSwitches(std::string_view dataSourceName, std::uint8_t (&switches)[2]) const;
  // The area is looked for once, at the first stop attempt of the engine; one whose settings
  // program has ended since counts as missing.
  void MapDebugArea();
  void UnmapDebugArea();
  // The switches last read.
  std::uint8_t DebugStatementMask() const { return debugSwitches_[0]; }
  std::uint8_t DebugFlags() const { return debugSwitches_[1]; }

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
                            SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                            SQLSMALLINT* pfNullable);
  SQLRETURN ColAttributesDrda(CStatementView& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc,
                              SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc);

  // Releases the statement's open DRDA section, if any (the result does not matter); the section
  // becomes 0.
  void ReleaseDrdaSection(CStatementData& data);

  // ---- The transfer statement path (transfer/) ----------------------------------------------

  // Sends the session options and the statement's translated text and describes the result,
  // falling back to DRDA when the transfer service cannot run it (openFlag 1 then opens the DRDA
  // cursor, 0 only prepares); finishes the statement's open request.
  virtual void DescribeTransferQuery(CStatementView& statement, int openFlag);
  virtual void CloseTransferRequest(CStatementView& statement);
  // The session-options block: (set flag, value) byte pairs of the commit level (the data
  // source's CommitLevel key, low byte), ISO dates with '-' and ISO times with '.'.
  void BuildSessionOptions(const CConnectionView& connection);
  const std::array<std::uint8_t, 14>& SessionOptions() const { return sessionOptions_; }
  // The " OPTIONS " text of a block ("" when no byte names a format).
  static void BuildHostFormatOptions(const std::uint8_t* block, std::string& text);
  // Step 1 (a request failed) and step 3 (a record fetch failed, result not 9): posts S1000 with
  // the result as native error and the library's message after the transfer prefix, and throws
  // SQL_ERROR. Other steps, and step 3 with result 9, return.
  void ThrowTransferError(int step, std::uint16_t result, CStatementView& statement);
  // The statement's query handed to the DRDA path in the same call: its text replayed for DRDA,
  // the debug stop, then the cursor opened (openFlag 1) or the text only prepared.
  void FallBackToDrda(CStatementView& statement, int openFlag);
  // The columns and record length of the statement's open request from its field descriptions;
  // a description that cannot be read finishes the request and fails (or falls back to DRDA
  // for a type that no conversion reads).
  void DescribeTransferFields(CStatementView& statement, int openFlag);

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

  // The library and file that the statement's catalog arguments name; without engine data or
  // a connection they stay as they were.
  void ResolveCatalogNames(CStatementView& statement, std::string& library, std::string& file);
  // The host level of the statement's server, asked of the DRDA library once per server and
  // user (0 when it does not know the server's level).
  std::int16_t GetHostVersion(CStatementView& statement);
  // The key cache of the statement's server and user; null without the process's environment.
  catalog::CKeyCache* KeyCacheOf(CStatementView& statement);
  // The indexes of a file, read from the host into the key cache when it does not hold them;
  // null when the file has no keyed access path (or its names cannot be asked for). A host
  // failure is posted on the statement and thrown, after the cache forgot what it could not
  // complete.
  catalog::CFileKeys* GetIndexes(CStatementView& statement, const std::string& library, const std::string& file);

  // The catalog part of describing, attributes, fetch and get-data (by the statement's kind).
  SQLRETURN DescribeCatalogCol(CStatementView& statement, SQLUSMALLINT icol, SQLCHAR* szColName,
                               SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                               SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable);
  SQLRETURN CatalogColAttributes(CStatementView& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                 SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc);
  SQLRETURN FetchCatalogRow(CStatementView& statement);
  SQLRETURN GetCatalogData(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                           SQLLEN cbValueMax, SQLLEN* pcbValue);

  // A catalog request on the statement's transfer request handle, after its debug stop: each
  // record (its bytes and the translation of its text) goes to onRecord, and the request is
  // finished. A refused request or a failed fetch is posted (S1000 with the transfer library's
  // message) and thrown, after the request was finished and onFailure ran.
  struct CCatalogRecord {
    std::span<const std::uint8_t> bytes;  // the record's bytes (its length [1])
    std::uint16_t firstFieldLength = 0;   // its lengths [0] and [2] as the library gave them: a
                                          // record whose lengths pass its bytes is to be skipped
    std::uint16_t rowLength = 0;
    const hostvalues::TextTranslator& toAnsi;
    // Bytes [at, at + n) as ANSI text, cut to the record.
    std::string Text(std::size_t at, std::size_t n) const;
  };
  using CatalogRecordHandler = std::function<void(const CCatalogRecord&)>;
  void RunCatalogListing(CStatementView& statement, const std::string& text, std::string_view title,
                         const CatalogRecordHandler& onRecord, const std::function<void()>& onFailure = {});
  // Opens a catalog request that stays open for the fetches of the result (failures as above).
  void OpenCatalogRequest(CStatementView& statement, const std::string& text, std::string_view title);
  // Closes a catalog request the statement still holds, then the statement's other pending work.
  void FinishCatalogWork(CStatementView& statement);
  // Posts a transfer failure with the library's message and throws.
  [[noreturn]] void ThrowCatalogTransferError(CStatementView& statement, std::uint16_t code);

  // The SQLTables listings, kept in the statement data's result list. hostLevel is the host
  // level of the statement's server (4: the SELECT over the cross-reference file, else an
  // EXTRACT reply); title is the request's debug stop. A host failure is posted and thrown.
  void ListHostLibraries(CStatementView& statement, std::string_view requestText,
                         std::string_view title = "SQLTables (DATABASE List)");
  void ListHostTables(CStatementView& statement, std::string_view requestText, int hostLevel,
                      std::string_view title = "SQLTables (TABLE List)");
  void SplitOwnerPattern(CStatementView& statement);
  void ListTableTypes(CStatementView& statement);
  // Inserts (first, second) into the sorted result list; first is trimmed and upper-cased in
  // place; a row equal in both strings to the first row not less than it is not added again.
  static void AddQualifierOwnerPair(CStatementData& data, std::string& first, std::string_view second);
  static void FreeResultList(CStatementData& data);

 private:
  // The debug stops' common start, the parent of their dialog and the dialog shown.
  bool BeginDebugStop(std::string_view text);
  bool EditAtDebugStop(std::string& text, std::string_view title, CStatementView& statement);
  HWND DebugDialogParent() const;
  void ShowDebugDialog(CDebugDialog& dialog, CStatementView& statement);

  CEngineServices& services_;
  CHostLibraries libraries_;
  CEngineIdentity identity_;
  HCURSOR waitCursor_ = nullptr;
  HCURSOR recordedWaitCursor_ = nullptr;
  std::array<std::uint8_t, 14> sessionOptions_{1, '1', 1, 0, 1, '1', 1, '4', 1, '1', 1, '0', 1, '0'};
  // Debug stops: the read-only view of the FLG area, whether it is still to be looked for, and
  // the switches last read.
  std::unique_ptr<platform::CSharedMapping> debugArea_;
  bool mapDebugAreaOnFirstUse_ = true;
  std::uint8_t debugSwitches_[2] = {0, 0};
};
