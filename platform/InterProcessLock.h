// The cross-process lock behind ExchangeSemaphore: a count-1 lock shared by name between every
// process of one user, held by one thread at a time (threads of one process exclude each other
// too), taken with a timed wait, and released at once by the kernel when its holder dies.
//
// It is a robust process-shared mutex in a file of mode 0600 in the user's private
// IpcDirectory(), mapped shared.
#pragma once

#include <pthread.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class CInterProcessLock {
 public:
  // Opens the lock of that name for the current user, creating it when it does not exist.
  // Throws std::system_error when the object cannot be created, is not private to the user or
  // is not a lock.
  static std::unique_ptr<CInterProcessLock> Open(std::string_view name);

  ~CInterProcessLock();
  CInterProcessLock(const CInterProcessLock&) = delete;
  CInterProcessLock& operator=(const CInterProcessLock&) = delete;

  // True when the lock was taken within the timeout. A lock that a dead holder left is taken
  // over. Taking it again on the thread that holds it fails.
  bool Lock(std::chrono::milliseconds timeout);
  void Unlock();

  // The file behind the lock (for tests and diagnostics).
  const std::filesystem::path& ObjectPath() const { return objectPath_; }

 public:
  struct Shared;  // the layout in shared memory

 private:
  CInterProcessLock(std::filesystem::path objectPath, Shared* shared);

  std::filesystem::path objectPath_;
  Shared* shared_;
};

}  // namespace platform
