// The cross-process lock behind ExchangeSemaphore: a count-1 lock shared by name between every
// process of one user, held by one thread at a time (threads of one process exclude each other
// too), taken with a timed wait, and released at once by the kernel when its holder dies.
//
// It is a robust process-shared mutex in a per-user POSIX shared-memory object (mode 0600).
#pragma once

#include <pthread.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class CInterProcessLock {
 public:
  // Opens the lock of that name for the current user, creating it when it does not exist.
  // Throws std::system_error when the object cannot be created, or belongs to another user.
  static std::unique_ptr<CInterProcessLock> Open(std::string_view name);

  ~CInterProcessLock();
  CInterProcessLock(const CInterProcessLock&) = delete;
  CInterProcessLock& operator=(const CInterProcessLock&) = delete;

  // True when the lock was taken within the timeout. A lock that a dead holder left is taken
  // over. Taking it again on the thread that holds it fails.
  bool Lock(std::chrono::milliseconds timeout);
  void Unlock();

  // Shared-memory object name (for tests and diagnostics).
  const std::string& ObjectName() const { return objectName_; }

 public:
  struct Shared;  // the layout in shared memory

 private:
  CInterProcessLock(std::string objectName, Shared* shared);

  std::string objectName_;
  Shared* shared_;
};

}  // namespace platform
