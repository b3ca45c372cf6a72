/*
 * Implements a named lock as a pthread mutex inside a file that processes map shared. Open finds
 * or creates the file, has CheckIpcFile vet it, maps it and verifies magic and version before it
 * hands out an object; Lock and Unlock then work on the mapped mutex. Destroying the object unmaps
 * the memory but neither unlocks the mutex nor removes the file.
 */
#include "platform/InterProcessLock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <thread>

#include "platform/IpcFile.h"

namespace platform {

// Programs built at different times may map the same file, so a change to this layout needs a new
// kVersion.
struct CInterProcessLock::Shared {
  std::atomic<std::uint32_t> magic;
  std::uint32_t version;
  pthread_mutex_t mutex;
};

namespace {

constexpr std::uint32_t kMagic = 0x44564c4b;  // "DVLK"
constexpr std::uint32_t kVersion = 1;

[[noreturn]] void ThrowErrno(const std::string& what, int err = errno) {
  throw std::system_error(err, std::generic_category(), what);
}

// The object is created under a unique temporary name beside its final one, initialised, and
// then linked to its final name, so that no process ever opens a lock that is not fully
// initialised. Answers the temporary name, which the caller removes.
std::filesystem::path CreateInitialised(const std::filesystem::path& finalPath) {
  std::string tmp = finalPath.string() + ".init.XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) ThrowErrno("create " + tmp);
  auto cleanup = [&] { ::unlink(tmp.c_str()); };
  if (::ftruncate(fd, sizeof(CInterProcessLock::Shared)) != 0) {
    // Saved first, because close and unlink may overwrite errno.
    int err = errno;
    ::close(fd);
    cleanup();
    ThrowErrno("ftruncate " + tmp, err);
  }
  void* p = ::mmap(nullptr, sizeof(CInterProcessLock::Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) {
    int err = errno;
    cleanup();
    ThrowErrno("mmap " + tmp, err);
  }
  auto* shared = static_cast<CInterProcessLock::Shared*>(p);
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Robust makes the next locker get EOWNERDEAD instead of waiting for a dead holder, and error
  // checking makes a second lock by the holder fail instead of deadlocking.
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
  int rc = pthread_mutex_init(&shared->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  shared->version = kVersion;
  // Stored last with release order, so that a process which reads the magic with acquire also sees
  // the version and the mutex.
  shared->magic.store(kMagic, std::memory_order_release);
  ::munmap(p, sizeof(CInterProcessLock::Shared));
  if (rc != 0) {
    cleanup();
    ThrowErrno("pthread_mutex_init", rc);
  }
  return tmp;
}

int OpenExisting(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

std::unique_ptr<CInterProcessLock> CInterProcessLock::Open(std::string_view name) {
  std::filesystem::path path;
  try {
    path = IpcFilePath(name);
  } catch (const std::runtime_error& e) {
    // The reason's text is kept but the code becomes EPERM, so that callers deal with
    // std::system_error here too.
    ThrowErrno(e.what(), EPERM);
  }
  int fd = OpenExisting(path);
  if (fd < 0 && errno == ENOENT) {
    std::filesystem::path tmp = CreateInitialised(path);
    // link() fails with EEXIST when another process won the race; then its object is used.
    if (::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
      int err = errno;
      ::unlink(tmp.c_str());
      ThrowErrno("link " + path.string(), err);
    }
    ::unlink(tmp.c_str());
    // Opened by the final name, so that the winner and the loser of the race both map the linked
    // object.
    fd = OpenExisting(path);
  }
  if (fd < 0) ThrowErrno("open " + path.string());

  // Both limits are the same, so the file must be exactly one Shared long and the mapping below
  // lies wholly inside it.
  if (std::string why = CheckIpcFile(fd, sizeof(Shared), sizeof(Shared)); !why.empty()) {
    ::close(fd);
    ThrowErrno("lock object " + path.string() + " " + why, EPERM);
  }
  void* p = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) ThrowErrno("mmap " + path.string());
  auto* shared = static_cast<Shared*>(p);
  if (shared->magic.load(std::memory_order_acquire) != kMagic || shared->version != kVersion) {
    ::munmap(p, sizeof(Shared));
    ThrowErrno("lock object " + path.string() + " is not a lock", EINVAL);
  }
  return std::unique_ptr<CInterProcessLock>(new CInterProcessLock(std::move(path), shared));
}

CInterProcessLock::CInterProcessLock(std::filesystem::path objectPath, Shared* shared)
    : objectPath_(std::move(objectPath)), shared_(shared) {}

CInterProcessLock::~CInterProcessLock() { ::munmap(shared_, sizeof(Shared)); }

bool CInterProcessLock::Lock(std::chrono::milliseconds timeout) {
  int rc = pthread_mutex_trylock(&shared_->mutex);
  if (rc == EBUSY) {
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    auto ms = timeout.count() < 0 ? 0 : timeout.count();
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>((ms % 1000) * 1000000);
    // tv_nsec must stay below one second: 1500 ms added to a clock at 700000000 ns gives
    // 1200000000, which carries into one more second and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000;
    }
    // The deadline is absolute, so a repeat does not lengthen the wait, and changes to the wall
    // clock do not move it.
    do {
      rc = pthread_mutex_clocklock(&shared_->mutex, CLOCK_MONOTONIC, &deadline);
    } while (rc == EINTR);
  }
  // Without pthread_mutex_consistent, the next unlock would make the mutex unusable for every
  // process.
  if (rc == EOWNERDEAD) {
    // The holder died: the kernel handed the lock to us; the state it guards is still whole.
    pthread_mutex_consistent(&shared_->mutex);
    return true;
  }
  return rc == 0;
}

// Must run on the thread that took the lock; the mutex refuses another thread and stays locked.
void CInterProcessLock::Unlock() { pthread_mutex_unlock(&shared_->mutex); }

}  // namespace platform
