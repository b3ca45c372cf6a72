// The driver's code run inside the test process, with an engine whose connect succeeds, so
// that connections open and statements can be made without a host.
#pragma once

#include <gtest/gtest.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/Statement.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/engine/HostEngine.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/TestEnvironment.h"

namespace inprocess {

// The host engine with a connect that opens without a host and counters for what reaches it.
// SQLConnect, SQLDriverConnect (with or without its dialog) and SQLBrowseConnect all come to
// ConnectDataSource; what each connect was handed is kept.
class CTestEngine : public CHostEngine {
 public:
  struct SeenConnect {
    std::string dsn, uid, pwd, database, server;
  };
  CTestEngine() : CHostEngine(TheApp().EngineServices()) {}

  void ConnectDataSource(CConnectionView& connection) override {
    ++connects;
    seen.push_back({connection.DataSourceName(), connection.UserId(), connection.Password(), connection.Database(),
                    connection.Server()});
    connection.SetData({});
    connection.SetData(CEngineDataPtr<CConnectionData>(*this, CreateConnectionData(connection)));
    if (connectThrows) std::rethrow_exception(connectThrows);
    if (failConnect || (!rejectPassword.empty() && connection.Password() == rejectPassword)) {
      connection.PostError(strings::kStateS1000, failNative, strings::kNoMessage);
      throw CODBCException(SQL_ERROR);
    }
    TakeIdentity(connection);
  }
  // The host's libraries for SQLBrowseConnect, with the credentials and server they went to.
  void ListDatabases(CConnectionView& connection, std::string_view prefix, std::string& list) override {
    ++listings;
    listedFor.push_back(
        {connection.DataSourceName(), connection.UserId(), connection.Password(), "", connection.Server()});
    if (connection.Data() == nullptr) return;
    list = std::string(prefix) + libraries;
  }
  void Disconnect(CConnectionView&) override { ++disconnects; }
  void CloseCursor(CStatementView& statement) override {
    ++closes;
    if (failClose) {
      statement.PostError(strings::kStateS1000, -1, strings::kNoMessage);
      throw CODBCException(SQL_ERROR);
    }
  }
  void Transact(CConnectionView&, SQLUSMALLINT) override { ++transacts; }
  CStatementData* CreateStatementData(CConnectionView& c, CStatementView& s) override {
    ++statementDataMade;
    return CHostEngine::CreateStatementData(c, s);
  }
  void DestroyStatementData(CStatementData* data) override {
    if (data) ++statementDataDestroyed;
    CHostEngine::DestroyStatementData(data);
  }

  bool failConnect = false;
  std::exception_ptr connectThrows;  // a connect ends by this exception
  std::string rejectPassword;        // a connect with this password fails
  SQLINTEGER failNative = -1;
  bool failClose = false;
  std::string libraries = "{QGPL,QIWS}";
  std::vector<SeenConnect> seen, listedFor;
  int connects = 0, disconnects = 0, closes = 0, transacts = 0, listings = 0;
  int statementDataMade = 0, statementDataDestroyed = 0;
};

// The first diagnostic of a handle as "STATE|native|message", or "" when none.
inline std::string Diagnostic(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLError(henv, hdbc, hstmt, state, &native, message, sizeof message, &length);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return "";
  return std::string(reinterpret_cast<char*>(state)) + "|" + std::to_string(native) + "|" +
         reinterpret_cast<char*>(message);
}

// The installer keeps what it read for a while; a write through it forgets that, so files
// changed behind its back are read again.
inline void ForgetInstallerCache() {
  std::string scratch = (testsupport::TestDirectory() / "installer-scratch.ini").string();
  SQLWritePrivateProfileString("scratch", nullptr, nullptr, scratch.c_str());
}

inline SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// An environment and a connection; Open() connects it to the data source TEST.
class CDriverFixture : public testing::Test {
 protected:
  // The engine the fixture installs; a fixture of its own may give one derived from CTestEngine.
  virtual std::unique_ptr<CTestEngine> MakeEngine() { return std::make_unique<CTestEngine>(); }

  void SetUp() override {
    auto engine = MakeEngine();
    engine_ = engine.get();
    TheApp().SetEngine(std::move(engine));
    DataSource("TEST", {{"Database", "qiws"}, {"Server", "host1"}, {"LastUser", "lastuser"}});
    ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
  }
  void TearDown() override {
    if (Dbc().IsConnected()) SQLDisconnect(hdbc_);
    SQLFreeConnect(hdbc_);
    SQLFreeEnv(henv_);
    TheApp().SetEngine(std::make_unique<CHostEngine>(TheApp().EngineServices()));
  }

  void DataSource(const std::string& name, const std::map<std::string, std::string>& keys = {}) {
    config_.AddDataSource(name, keys);
    ForgetInstallerCache();
  }

  void Open(const char* dsn = "TEST", const char* uid = "user", const char* pwd = "secret") {
    ASSERT_EQ(SQLConnect(hdbc_, Sql(dsn), SQL_NTS, Sql(uid), SQL_NTS, Sql(pwd), SQL_NTS), SQL_SUCCESS)
        << Diagnostic(nullptr, hdbc_, nullptr);
  }
  SQLHSTMT NewStatement() {
    SQLHSTMT hstmt = nullptr;
    EXPECT_EQ(SQLAllocStmt(hdbc_, &hstmt), SQL_SUCCESS) << Diagnostic(nullptr, hdbc_, nullptr);
    return hstmt;
  }
  CConnection& Dbc() const { return *static_cast<CConnection*>(hdbc_); }
  static CStatement& Stmt(SQLHSTMT h) { return *static_cast<CStatement*>(h); }
  std::string DbcDiagnostic() const { return Diagnostic(nullptr, hdbc_, nullptr); }
  static std::string StmtDiagnostic(SQLHSTMT h) { return Diagnostic(nullptr, nullptr, h); }

  testsupport::COdbcConfig config_;
  CTestEngine* engine_ = nullptr;
  SQLHENV henv_ = nullptr;
  SQLHDBC hdbc_ = nullptr;
};

}  // namespace inprocess
