// The one engine of the driver, through which the ODBC side reaches the host.
#pragma once

#include <memory>

#include "driver/engine/EngineData.h"

// The engine's interface: the operations of the ODBC actions and the factories of the engine
// data kept beside each handle.
class CDriverEngine {
 public:
  virtual ~CDriverEngine() = default;

  virtual CEnvironmentData* CreateEnvironmentData(CEnvironment& environment) = 0;
  virtual void DestroyEnvironmentData(CEnvironmentData* data) = 0;
  virtual CConnectionData* CreateConnectionData(CConnection& connection) = 0;
  virtual void DestroyConnectionData(CConnectionData* data) = 0;
  virtual CStatementData* CreateStatementData(CConnection& connection, CStatement& statement) = 0;
  virtual void DestroyStatementData(CStatementData* data) = 0;

  // Reloads the debug switches (the export LoadDebugVariables).
  virtual void ReloadDebugVariables() = 0;
};

class CHostEngine : public CDriverEngine {
 public:
  CEnvironmentData* CreateEnvironmentData(CEnvironment& environment) override;
  void DestroyEnvironmentData(CEnvironmentData* data) override;
  CConnectionData* CreateConnectionData(CConnection& connection) override;
  void DestroyConnectionData(CConnectionData* data) override;
  CStatementData* CreateStatementData(CConnection& connection, CStatement& statement) override;
  void DestroyStatementData(CStatementData* data) override;
  void ReloadDebugVariables() override;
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
