/*
 * Brings the driver's shared objects up and down and admits API calls one at a time. A call takes
 * an in-process lock and then a cross-process one, and releases them in reverse order; a modal
 * wait gives up just the cross-process half. One process-wide slot makes an asynchronous execution
 * answer "still executing" once and run on the repeated call. The services at the end pass the
 * engine's questions on to the registry, which exists only between start-up and shutdown.
 */
#include "driver/api/DriverApp.h"

#include <cstdio>
#include <cstdlib>

#include <sqlext.h>

#include <algorithm>
#include <stdexcept>

#include "common/Names.h"
#include "driver/api/Environment.h"
#include "driver/api/GetInfo.h"
#include "driver/api/Statement.h"
#include "driver/engine/HostEngine.h"

namespace {

// Tests shorten the lock wait; the driver's wait stays 30000 ms.
std::chrono::milliseconds ConfiguredLockWait() {
  if (const char* v = std::getenv("DVODBC_TEST_LOCK_WAIT_MS"); v && *v) {
    char* end = nullptr;
    long ms = std::strtol(v, &end, 10);
    // The whole text must be a non-negative number: "250" gives 250 ms and "0" does not wait,
    // while "250x" and "-1" fall through to 30000.
    if (end && *end == '\0' && ms >= 0) return std::chrono::milliseconds(ms);
  }
  return std::chrono::milliseconds(30000);
}

}  // namespace

CDriverApp::~CDriverApp() = default;

bool CDriverApp::InitInstance() {
  try {
    semaphore_ = platform::CInterProcessLock::Open(names::kExchangeSemaphore);
    lockWait_ = ConfiguredLockWait();
    // The engine comes before the registry, which is built on a reference to it.
    engine_ = std::make_unique<CHostEngine>(services_);
    registry_ = std::make_unique<CHandleRegistry>(*engine_);
    registry_->SetInfoStore(std::make_unique<CGetInfo>());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dvodbc32: cannot start: %s\n", e.what());
    registry_.reset();
    return false;
  }
  ready_ = registry_ && registry_->GetInfoStore() && semaphore_;
  return ready_;
}

void CDriverApp::ExitInstance() {
  // The host libraries go first, so that the environments that go with the registry send
  // nothing to a host.
  if (engine_) engine_->FreeHostLibraries();
  semaphore_.reset();
  // The registry goes before the engine: environments hand their engine data back to it.
  registry_.reset();
  engine_.reset();
  ready_ = false;
}

void CDriverApp::SetEngine(std::unique_ptr<CDriverEngine> engine) {
  if (engine == nullptr) throw std::logic_error("the driver needs an engine");
  if (registry_ && registry_->HasEnvironments()) throw std::logic_error("the engine is in use");
  // The registry is pointed at the new engine before the assignment below destroys the old one.
  if (registry_) registry_->SetEngine(*engine);
  engine_ = std::move(engine);
}

CDriverApp::AsyncStart CDriverApp::BeginAsyncCall(const CConnection&, int) {
  asyncDecision_ = AsyncDecision::RunNow;
  return {true, SQL_SUCCESS};
}

// With the option on, a first SQLExecute (12) fills the slot and returns SQL_STILL_EXECUTING; the
// same call repeated empties it and gets CompleteNow. While it is filled, another statement, or
// SQLExecDirect (11) on the same one, is refused with SQL_ERROR.
CDriverApp::AsyncStart CDriverApp::BeginAsyncCall(const CStatement& statement, int functionId) {
  asyncDecision_ = AsyncDecision::RunNow;
  if (functionId != SQL_API_SQLEXECDIRECT && functionId != SQL_API_SQLEXECUTE) return {true, SQL_SUCCESS};
  if (statement.AsyncEnable() == SQL_ASYNC_ENABLE_OFF) return {true, SQL_SUCCESS};
  const void* handle = &statement;
  if (asyncStatement_ == nullptr) {
    asyncStatement_ = handle;
    asyncFunction_ = functionId;
    asyncDecision_ = AsyncDecision::Started;
    return {true, SQL_STILL_EXECUTING};
  }
  if (asyncStatement_ == handle && asyncFunction_ == functionId) {
    asyncStatement_ = nullptr;
    asyncFunction_ = 0;
    asyncDecision_ = AsyncDecision::CompleteNow;
    return {true, SQL_SUCCESS};
  }
  return {false, SQL_ERROR};
}

void CDriverApp::CancelAsyncCall(const void* handle, int functionId) {
  if (asyncStatement_ == handle && asyncFunction_ == functionId) {
    asyncStatement_ = nullptr;
    asyncFunction_ = 0;
  }
}

// The slot holds a bare address, so it must be emptied before a later statement can be allocated
// at the same one.
void CDriverApp::ForgetStatement(const void* hstmt) {
  if (asyncStatement_ == hstmt) {
    asyncStatement_ = nullptr;
    asyncFunction_ = 0;
  }
}

int CDriverApp::LockApi() {
  if (!semaphore_) return 1;
  // A thread that holds the lock does not take it again: its nested call fails.
  if (lockOwner_.load() == std::this_thread::get_id()) return 1;
  // Uncontended, the lock is taken without reading the clock (this runs around every call);
  // otherwise the wait for both locks together is bounded by lockWait_.
  std::chrono::milliseconds left = lockWait_;
  if (!processLock_.try_lock()) {
    const auto deadline = std::chrono::steady_clock::now() + lockWait_;
    if (!processLock_.try_lock_until(deadline)) return 1;
    // If 12000 of 30000 ms went on the first lock, 18000 remain for the second; the clamp keeps a
    // passed deadline from giving a negative wait.
    left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
                    std::chrono::milliseconds(0));
  }
  lockOwner_ = std::this_thread::get_id();
  if (!semaphore_->Lock(left)) {
    lockOwner_ = std::thread::id();
    processLock_.unlock();
    return 1;
  }
  crossProcessHeld_ = true;
  return 0;
}

// Ownership is by thread and not counted, so this belongs only after a LockApi that returned zero:
// after a refused nested call it would release the outer call's locks.
void CDriverApp::UnlockApi() {
  if (lockOwner_.load() != std::this_thread::get_id()) return;
  if (crossProcessHeld_ && semaphore_) semaphore_->Unlock();
  crossProcessHeld_ = false;
  // The owner is cleared while the mutex is still held; afterwards it could overwrite the id of
  // the next holder.
  lockOwner_ = std::thread::id();
  processLock_.unlock();
}

// The in-process lock stays held, so other threads of this process remain shut out during the
// pause.
void CDriverApp::PauseCrossProcessLock() {
  if (lockOwner_.load() != std::this_thread::get_id() || !crossProcessHeld_) return;
  semaphore_->Unlock();
  crossProcessHeld_ = false;
}

bool CDriverApp::ResumeCrossProcessLock() {
  if (lockOwner_.load() != std::this_thread::get_id()) return false;
  // The wait starts afresh with the full lockWait_. On failure the flag stays false, and UnlockApi
  // then releases only the in-process lock.
  if (!crossProcessHeld_) crossProcessHeld_ = semaphore_->Lock(lockWait_);
  return crossProcessHeld_;
}

// The result is dropped here; callers learn of a failed start through IsReady.
CHostDriverApp::CHostDriverApp() { InitInstance(); }

CHostDriverApp::~CHostDriverApp() { ExitInstance(); }

CConnectionView* CDriverEngineServices::FindConnectionOf(const CStatementView& statement) const {
  // While the driver unloads, the registry is already gone.
  const CHandleRegistry* registry = app_.GetRegistry();
  // The downcast relies on each statement view given to the engine being a CStatement.
  return registry ? registry->FindConnectionOfStatement(&static_cast<const CStatement&>(statement)) : nullptr;
}

CEnvironmentData* CDriverEngineServices::ProcessEnvironmentData() const {
  const CHandleRegistry* registry = app_.GetRegistry();
  const CEnvironment* environment = registry ? registry->FindProcessEnvironment() : nullptr;
  return environment ? environment->Data() : nullptr;
}

bool CDriverEngineServices::StartedSettingsProgram() const {
  const CHandleRegistry* registry = app_.GetRegistry();
  return registry != nullptr && registry->StartedSettingsProgram();
}

void CDriverEngineServices::SetStartedSettingsProgram(bool started) {
  if (CHandleRegistry* registry = app_.GetRegistry()) registry->SetStartedSettingsProgram(started);
}

void CDriverEngineServices::PauseCrossProcessLock() { app_.PauseCrossProcessLock(); }

bool CDriverEngineServices::ResumeCrossProcessLock() { return app_.ResumeCrossProcessLock(); }

namespace {

// Constructed during static initialization, where an escaping exception would end the process;
// InitInstance therefore turns standard exceptions into a false result.
CHostDriverApp g_theApp;

}  // namespace

CDriverApp& TheApp() { return g_theApp; }
