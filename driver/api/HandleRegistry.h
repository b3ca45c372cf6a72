// The per-process root of the handle tree: every environment with the process that allocated
// it. Handle checks look a handle up here before anything of it is read, so a pointer that the
// tree does not hold is never used as a handle.
#pragma once

#include <sql.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "driver/sql/KeywordMap.h"

class CConnection;
class CDriverEngine;
class CEnvironment;
class CGetInfo;
class CStatement;

class CHandleRegistry {
 public:
  explicit CHandleRegistry(CDriverEngine& engine);
  ~CHandleRegistry();
  CHandleRegistry(const CHandleRegistry&) = delete;
  CHandleRegistry& operator=(const CHandleRegistry&) = delete;

  // SQLAllocEnv core.
  void AllocEnv(SQLHENV* phenv);
  // SQLFreeEnv core.
  void FreeEnv(SQLHENV henv);

  // The object behind a handle of the calling process, or null: the handle checks of the API
  // frame, which hand the object to the core.
  CEnvironment* FindEnvironment(const void* henv) const;
  CConnection* FindConnection(const void* hdbc) const;
  CStatement* FindStatement(const void* hstmt) const;
  bool IsValidEnvironment(const void* henv) const { return FindEnvironment(henv) != nullptr; }
  bool IsValidConnection(const void* hdbc) const { return FindConnection(hdbc) != nullptr; }
  bool IsValidStatement(const void* hstmt) const { return FindStatement(hstmt) != nullptr; }
  CEnvironment* FindEnvironmentOfConnection(const void* hdbc) const;
  CConnection* FindConnectionOfStatement(const void* hstmt) const;
  CEnvironment* FindProcessEnvironment() const;

  // SQLError core.
  SQLRETURN PopError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState, SQLINTEGER* pfNativeError,
                     SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg,
                     int* messageLength = nullptr);

  bool HasEnvironments() const;
  // The engine that new environments get their engine data from.
  void SetEngine(CDriverEngine& engine) { engine_ = &engine; }

  void SetInfoStore(std::unique_ptr<CGetInfo> store);
  CGetInfo* GetInfoStore() const { return infoStore_.get(); }

  // The index of connections and statements, kept by their owners as they come and go.
  void RegisterConnection(CConnection* connection, CEnvironment& owner);
  void UnregisterConnection(const void* hdbc);
  void RegisterStatement(CStatement* statement, CConnection& owner);
  void UnregisterStatement(const void* hstmt);

  // The SQL lexer's keyword map, filled when the registry is made.
  CKeywordMap& Keywords() { return keywords_; }
  void AddKeyword(std::string_view word, int token) { keywords_.AddKeyword(word, token); }
  int LookupKeyword(std::string_view word) const { return keywords_.LookupKeyword(word); }

  // Set when the driver itself started the settings program in this process.
  void SetStartedSettingsProgram(bool started) { startedSettingsProgram_ = started; }
  bool StartedSettingsProgram() const { return startedSettingsProgram_; }

 private:
  struct EnvironmentEntry {
    std::unique_ptr<CEnvironment> environment;
    std::uint32_t processId;
  };
  struct ConnectionEntry {
    CConnection* connection;
    CEnvironment* owner;
  };
  struct StatementEntry {
    CStatement* statement;
    CConnection* owner;
  };

  // The entry of a connection whose environment belongs to the calling process; needs mutex_.
  const ConnectionEntry* OwnConnectionEntry(const void* hdbc) const;
  const StatementEntry* OwnStatementEntry(const void* hstmt) const;

  CDriverEngine* engine_;
  // Guards the three maps: SQLError runs without the API lock.
  mutable std::mutex mutex_;
  std::unordered_map<const void*, EnvironmentEntry> environments_;
  std::unordered_map<const void*, ConnectionEntry> connections_;
  std::unordered_map<const void*, StatementEntry> statements_;
  std::unique_ptr<CGetInfo> infoStore_;
  CKeywordMap keywords_;
  bool startedSettingsProgram_ = false;
};
