#include "platform/InterProcessLock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <random>
#include <system_error>
#include <thread>

#include "platform/Directories.h"

namespace platform {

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

// The object is created under a private temporary name, initialised, and then linked to its
// final name, so that no process ever opens a lock that is not fully initialised.
std::string CreateInitialised(const std::string& finalName) {
  std::random_device rd;
  std::string tmp = finalName + ".init." + std::to_string(::getpid()) + "." + std::to_string(rd());
  int fd = ::shm_open(("/" + tmp).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) ThrowErrno("shm_open " + tmp);
  auto cleanup = [&] { ::shm_unlink(("/" + tmp).c_str()); };
  if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, sizeof(CInterProcessLock::Shared)) != 0) {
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
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
  int rc = pthread_mutex_init(&shared->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  shared->version = kVersion;
  shared->magic.store(kMagic, std::memory_order_release);
  ::munmap(p, sizeof(CInterProcessLock::Shared));
  if (rc != 0) {
    cleanup();
    ThrowErrno("pthread_mutex_init", rc);
  }
  return tmp;
}

}  // namespace

std::unique_ptr<CInterProcessLock> CInterProcessLock::Open(std::string_view name) {
  std::string objectName = PerUserName(name);
  std::string shmName = "/" + objectName;
  int fd = ::shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0 && errno == ENOENT) {
    std::string tmp = CreateInitialised(objectName);
    // link() fails with EEXIST when another process won the race; then its object is used.
    std::string from = "/dev/shm/" + tmp, to = "/dev/shm/" + objectName;
    if (::link(from.c_str(), to.c_str()) != 0 && errno != EEXIST) {
      int err = errno;
      ::shm_unlink(("/" + tmp).c_str());
      ThrowErrno("link " + to, err);
    }
    ::shm_unlink(("/" + tmp).c_str());
    fd = ::shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
  }
  if (fd < 0) ThrowErrno("shm_open " + objectName);

  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    ThrowErrno("fstat " + objectName, err);
  }
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
      st.st_size != static_cast<off_t>(sizeof(Shared))) {
    ::close(fd);
    ThrowErrno("lock object " + objectName + " has a wrong owner, mode or size", EPERM);
  }
  void* p = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) ThrowErrno("mmap " + objectName);
  auto* shared = static_cast<Shared*>(p);
  if (shared->magic.load(std::memory_order_acquire) != kMagic || shared->version != kVersion) {
    ::munmap(p, sizeof(Shared));
    ThrowErrno("lock object " + objectName + " is not a lock", EINVAL);
  }
  return std::unique_ptr<CInterProcessLock>(new CInterProcessLock(std::move(objectName), shared));
}

CInterProcessLock::CInterProcessLock(std::string objectName, Shared* shared)
    : objectName_(std::move(objectName)), shared_(shared) {}

CInterProcessLock::~CInterProcessLock() { ::munmap(shared_, sizeof(Shared)); }

bool CInterProcessLock::Lock(std::chrono::milliseconds timeout) {
  int rc = pthread_mutex_trylock(&shared_->mutex);
  if (rc == EBUSY) {
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    auto ms = timeout.count() < 0 ? 0 : timeout.count();
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>((ms % 1000) * 1000000);
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000;
    }
    do {
      rc = pthread_mutex_clocklock(&shared_->mutex, CLOCK_MONOTONIC, &deadline);
    } while (rc == EINTR);
  }
  if (rc == EOWNERDEAD) {
    // The holder died: the kernel handed the lock to us; the state it guards is still whole.
    pthread_mutex_consistent(&shared_->mutex);
    return true;
  }
  return rc == 0;
}

void CInterProcessLock::Unlock() { pthread_mutex_unlock(&shared_->mutex); }

}  // namespace platform
