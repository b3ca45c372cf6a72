// The object behind an HENV: owns its connections and its engine data. It is the environment as
// the engine views it (CEnvironmentView).
#pragma once

#include <sql.h>

#include <memory>
#include <unordered_map>

#include "driver/api/HandleDiagnostics.h"
#include "driver/engine/DriverEngine.h"

class CConnection;
class CHandleRegistry;

class CEnvironment final : public CHandleDiagnostics<CEnvironmentView> {
 public:
  CEnvironment(CHandleRegistry& registry, CDriverEngine& engine);
  ~CEnvironment();
  CEnvironment(const CEnvironment&) = delete;
  CEnvironment& operator=(const CEnvironment&) = delete;

  // SQLAllocConnect core.
  void AllocConnect(SQLHDBC* phdbc);
  // SQLFreeConnect core.
  void FreeConnect(SQLHDBC hdbc);
  // SQLTransact core when only an environment is given.
  void Transact(SQLUSMALLINT fType);

  bool HasConnections() const { return !connections_.empty(); }
  bool Holds(const void* hdbc) const { return connections_.count(hdbc) != 0; }
  CEnvironmentData* Data() const { return data_.get(); }
  CHandleRegistry& Registry() const { return registry_; }

 private:
  CHandleRegistry& registry_;
  std::unordered_map<const void*, std::unique_ptr<CConnection>> connections_;
  CEngineDataPtr<CEnvironmentData> data_;
};
