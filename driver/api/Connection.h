// The object behind an HDBC: the connection's identity, its options, its statements and the
// engine's data for it. It is the connection as the engine views it (CConnectionView).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "driver/api/FunctionRef.h"
#include "driver/api/HandleDiagnostics.h"
#include "driver/engine/DriverEngine.h"
#include "platform/Library.h"

class CEnvironment;
class CStatement;

class CConnection final : public CHandleDiagnostics<CConnectionView> {
 public:
  // Text options are kept to this many characters (SQL_MAX_OPTION_STRING_LENGTH with its NUL).
  static constexpr std::size_t kMaxOptionText = 255;
  // The driver's own option number for the current qualifier.
  static constexpr SQLUSMALLINT kDriverCurrentQualifier = 65000;

  explicit CConnection(CEnvironment& environment);
  ~CConnection();
  CConnection(const CConnection&) = delete;
  CConnection& operator=(const CConnection&) = delete;

  CEnvironment& Environment() const { return environment_; }

  // SQLConnect, SQLDisconnect and SQLTransact cores.
  void Connect(const SQLCHAR* szDSN, SQLSMALLINT cbDSN, const SQLCHAR* szUID, SQLSMALLINT cbUID,
               const SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr);
  void Disconnect();
  void Transact(SQLUSMALLINT fType);

  // SQLDriverConnect and SQLBrowseConnect cores. BrowseConnect answers SQL_NEED_DATA (thrown as
  // CODBCException) while attributes are missing, then connects as DriverConnect does.
  SQLRETURN DriverConnect(HWND hwnd, const SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                          SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion);
  SQLRETURN BrowseConnect(const SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                          SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut);
  // The value of a connection-string keyword (given without '='), at most maximum characters,
  // into destination; false (destination as it was) when the string lacks the keyword.
  static bool GetConnectAttribute(std::string_view connectionString, std::string_view keyword, std::string& destination,
                                  std::size_t maximum);

  // SQLSetConnectOption and SQLGetConnectOption cores.
  void SetConnectOption(SQLUSMALLINT fOption, SQLULEN vParam);
  void GetConnectOption(SQLUSMALLINT fOption, SQLPOINTER pvParam);

  // SQLNativeSql core.
  SQLRETURN NativeSql(const SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax,
                      SQLINTEGER* pcbSqlStr);

  // SQLAllocStmt and SQLFreeStmt cores. FreeStatement answers SQL_INVALID_HANDLE (without a
  // diagnostic) for a statement that this connection does not hold.
  void AllocStatement(SQLHSTMT* phstmt);
  SQLRETURN FreeStatement(SQLHSTMT hstmt, SQLUSMALLINT fOption);
  bool IsCursorNameFree(std::string_view name) const;

  // Identity.
  bool IsConnected() const { return connected_; }
  void SetConnected(bool connected) { connected_ = connected; }
  bool IsBrowsePending() const { return browsePending_; }
  void SetBrowsePending(bool pending) { browsePending_ = pending; }
  const std::string& DataSourceName() const override { return dataSourceName_; }
  const std::string& UserId() const override { return userId_; }
  const std::string& Password() const override { return password_; }
  const std::string& Server() const override { return server_; }
  const std::string& Database() const override { return database_; }
  const std::string& ApplicationName() const override { return applicationName_; }
  const std::string& OpenedDatabase() const override { return openedDatabase_; }
  HWND ApplicationWindow() const override { return applicationWindow_; }
  std::uint16_t SuppliedKeywords() const override { return suppliedKeywords_; }
  void SetDataSourceName(std::string_view dsn) { dataSourceName_ = dsn; }
  void SetUserId(std::string_view uid) override { userId_ = uid; }
  void SetPassword(std::string_view pwd) override { password_ = pwd; }
  void SetServer(std::string_view server) { server_ = server; }
  void SetDatabase(std::string_view database) override { database_ = database; }
  void SetApplicationName(std::string_view name) override { applicationName_ = name; }
  void SetSuppliedKeywords(std::uint16_t keywords) { suppliedKeywords_ = keywords; }

  // The engine's data of the connection (made when it connects).
  CConnectionData* Data() const override { return data_.get(); }
  void SetData(CEngineDataPtr<CConnectionData> data) override { data_ = std::move(data); }

  // Options as stored.
  SQLULEN AccessMode() const { return accessMode_; }
  SQLULEN Autocommit() const { return autocommit_; }
  SQLULEN LoginTimeout() const { return loginTimeout_; }
  const std::string& TraceFile() const { return traceFile_; }
  const std::string& TranslateDll() const { return translateDllName_; }
  bool HasTranslationLibrary() const { return static_cast<bool>(translationLibrary_); }
  SQLULEN TranslateOption() const { return translateOption_; }
  SQLULEN TxnIsolation() const { return txnIsolation_; }

  // The data source's keys in ODBC.INI. ReadTranslationDll is true when the key named a library.
  bool ReadTranslationDll();
  void ReadLastUser();
  void ReadDatabase();
  void ReadServer();
  // Write-backs of the connection's fields; a data source that the installer's target file
  // does not define keeps the value for this session only. True when the key was written.
  bool WriteDatabase();
  bool WriteLastUser();
  bool WriteServer();
  // The application's top-level window and its title, when the process has one.
  void FindAppWindow();

  // Finishes a connect whose engine step succeeded: the connected flag, the opened database,
  // and the identity upper-cased.
  void CompleteConnect();

  // The connection's statements (owned), keyed by handle.
  const std::unordered_map<const void*, std::unique_ptr<CStatement>>& Statements() const { return statements_; }

 private:
  // Steps of SQLDriverConnect after its argument checks, also the last request of a browse.
  SQLRETURN CompleteDriverConnect(HWND hwnd, const SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                                  SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                  SQLUSMALLINT fDriverCompletion);
  // One request of the browse dialogue, after its argument checks.
  SQLRETURN BrowseRequest(const SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                          SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut);
  // Loads the data source's translation library when its TranslationDLL key names one.
  void LoadConfiguredTranslationLibrary();
  // The part of a connect attempt after it took the connection's fields. When it ends without
  // connecting, the connection keeps no translation library and its identity fields count as
  // the attempt's.
  void RunConnectAttempt(FunctionRef<void()> attempt);
  // Forgets the identity fields that an attempt which did not connect left behind (a new
  // SQLDriverConnect or browse takes nothing of them over); values set otherwise stay.
  void ForgetUnconnectedAttempt();
  // Loads a translation library by name; false (nothing loaded) on failure.
  bool LoadTranslationLibrary(const std::string& name);
  void FreeTranslationLibrary();
  CStatement& NewStatement();
  // Destroys a statement of this connection: its host resources are released while it can
  // still be found, then it leaves the registry's index, then it goes.
  void DestroyStatement(const void* hstmt);
  void DestroyAllStatements();

  CEnvironment& environment_;
  std::unordered_map<const void*, std::unique_ptr<CStatement>> statements_;
  std::string dataSourceName_;
  std::string userId_;
  std::string password_;
  std::string server_;
  std::string database_;
  std::string applicationName_;
  std::string openedDatabase_;
  HWND applicationWindow_ = nullptr;
  std::uint16_t suppliedKeywords_ = 0;
  // The identity fields that an attempt left without connecting (AttemptField bits).
  enum AttemptField : std::uint8_t {
    kAttemptDsn = 1,
    kAttemptUid = 2,
    kAttemptPwd = 4,
    kAttemptDatabase = 8,
    kAttemptApplicationName = 16,
    kAttemptAll = 31
  };
  std::uint8_t unconnectedAttemptFields_ = 0;
  CEngineDataPtr<CConnectionData> data_;
  bool browsePending_ = false;
  bool connected_ = false;
  SQLULEN accessMode_ = SQL_MODE_READ_WRITE;
  SQLULEN autocommit_ = SQL_AUTOCOMMIT_ON;
  SQLULEN loginTimeout_ = 15;
  SQLULEN optTrace_ = SQL_OPT_TRACE_OFF;
  std::string traceFile_ = "\\SQL.LOG";
  platform::CLibrary translationLibrary_;
  std::string translateDllName_;
  SQLULEN translateOption_ = 0;
  SQLULEN txnIsolation_ = SQL_TXN_READ_UNCOMMITTED;
  SQLULEN quietMode_ = 0;
  SQLULEN packetSize_ = 0;
  SQLULEN odbcCursors_ = SQL_CUR_USE_DRIVER;
};
