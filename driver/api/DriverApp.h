// The driver's application object: set up when the library loads and torn down when it
// unloads. It holds the API lock, the handle registry and the one engine, to which it hands the
// registry's answers (CEngineServices).
#pragma once

#include <sql.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "driver/api/HandleRegistry.h"
#include "driver/engine/DriverEngine.h"
#include "driver/engine/EngineServices.h"
#include "platform/InterProcessLock.h"

class CConnection;
class CDriverApp;
class CStatement;

// The registry's answers as the engine asks for them.
class CDriverEngineServices final : public CEngineServices {
 public:
  explicit CDriverEngineServices(CDriverApp& app) : app_(app) {}
  CConnectionView* FindConnectionOf(const CStatementView& statement) const override;
  CEnvironmentData* ProcessEnvironmentData() const override;
  bool StartedSettingsProgram() const override;
  void SetStartedSettingsProgram(bool started) override;
  void PauseCrossProcessLock() override;
  bool ResumeCrossProcessLock() override;

 private:
  CDriverApp& app_;
};

class CDriverApp {
 public:
  virtual ~CDriverApp();
  CDriverApp(const CDriverApp&) = delete;
  CDriverApp& operator=(const CDriverApp&) = delete;

  // Nonzero when the lock could not be taken within the wait (30000 ms); zero when held.
  int LockApi();
  // Releases the lock taken by LockApi.
  void UnlockApi();
  // The lock has an in-process part (threads of the process exclude each other) and the
  // cross-process part shared with every process of the user. While the thread that holds both
  // waits for the user of a modal dialog, it gives up the cross-process part and takes it again
  // afterwards (false when that fails within the wait; the call must not go on then).
  void PauseCrossProcessLock();
  bool ResumeCrossProcessLock();

  CHandleRegistry* GetRegistry() const { return registry_.get(); }
  CDriverEngine* GetEngine() const { return engine_.get(); }
  // Replaces the engine; only while no environment exists, since every handle's engine data
  // goes back to the engine that made it (std::logic_error otherwise).
  void SetEngine(std::unique_ptr<CDriverEngine> engine);
  // What an engine of this driver is given at its making.
  CEngineServices& EngineServices() { return services_; }

  // The asynchronous-call slot: one execution of one statement pending per process.
  enum class AsyncDecision { RunNow = 1, Started = 2, CompleteNow = 4 };
  struct AsyncStart {
    bool accepted;
    SQLRETURN code;
  };
  // Decides how an SQLExecDirect (11) or SQLExecute (12) call on the statement proceeds, or an
  // SQLDriverConnect (41) call on the connection (which always runs at once).
  AsyncStart BeginAsyncCall(const CStatement& statement, int functionId);
  AsyncStart BeginAsyncCall(const CConnection& connection, int functionId);
  AsyncDecision GetAsyncState() const { return asyncDecision_; }
  // Frees the slot when it holds exactly this handle and function.
  void CancelAsyncCall(const void* handle, int functionId);
  // A statement that goes frees the slot it holds.
  void ForgetStatement(const void* hstmt);
  const void* PendingAsyncStatement() const { return asyncStatement_; }

  // False when start-up failed; every export then fails.
  bool IsReady() const { return ready_; }

 protected:
  CDriverApp() = default;
  // Start-up; false (and the object not ready) when the lock, the registry or the store
  // cannot be made.
  bool InitInstance();
  void ExitInstance();

 private:
  std::unique_ptr<platform::CInterProcessLock> semaphore_;
  std::timed_mutex processLock_;
  std::atomic<std::thread::id> lockOwner_{};  // the thread that holds processLock_
  bool crossProcessHeld_ = false;             // the holder holds semaphore_ too
  std::chrono::milliseconds lockWait_{30000};
  std::unique_ptr<CDriverEngine> engine_;  // the engine's one owner
  std::unique_ptr<CHandleRegistry> registry_;
  CDriverEngineServices services_{*this};
  const void* asyncStatement_ = nullptr;
  int asyncFunction_ = 0;
  AsyncDecision asyncDecision_ = AsyncDecision::RunNow;
  bool ready_ = false;
};

class CHostDriverApp final : public CDriverApp {
 public:
  CHostDriverApp();
  ~CHostDriverApp() override;
};

// The one application object of the driver.
CDriverApp& TheApp();

// Releases the API lock when it leaves scope.
class CApiLockGuard {
 public:
  explicit CApiLockGuard(CDriverApp& app) : app_(app) {}
  ~CApiLockGuard() { app_.UnlockApi(); }
  CApiLockGuard(const CApiLockGuard&) = delete;
  CApiLockGuard& operator=(const CApiLockGuard&) = delete;

 private:
  CDriverApp& app_;
};
