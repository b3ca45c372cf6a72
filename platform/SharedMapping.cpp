#include "platform/SharedMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Directories.h"

namespace platform {
namespace {

std::string ShmName(std::string_view name) { return "/" + PerUserName(name); }

std::nullptr_t Fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return nullptr;
}

// Checks owner, permissions and size of an open object.
bool CheckObject(int fd, std::size_t minSize, std::string* why) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(why, std::string("fstat: ") + std::strerror(errno)), false;
  if (st.st_uid != ::geteuid()) return Fail(why, "belongs to another user"), false;
  if ((st.st_mode & 077) != 0) return Fail(why, "is accessible to other users"), false;
  if (static_cast<std::size_t>(st.st_size) < minSize) return Fail(why, "is too small"), false;
  return true;
}

}  // namespace

std::unique_ptr<CSharedMapping> CSharedMapping::Create(std::string_view name, std::size_t size,
                                                       std::string* why) {
  std::string shm = ShmName(name);
  int fd = ::shm_open(shm.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(why, "shm_open " + shm + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    return Fail(why, shm + " belongs to another user");
  }
  if (::fchmod(fd, 0600) != 0 ||
      (static_cast<std::size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
    ::close(fd);
    return Fail(why, "cannot size " + shm + ": " + std::strerror(errno));
  }
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return Fail(why, "mmap " + shm + ": " + std::strerror(errno));
  return std::unique_ptr<CSharedMapping>(new CSharedMapping(p, size, true));
}

std::unique_ptr<CSharedMapping> CSharedMapping::OpenReadOnly(std::string_view name, std::size_t size,
                                                             std::string* why) {
  std::string shm = ShmName(name);
  int fd = ::shm_open(shm.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return Fail(why, "shm_open " + shm + ": " + std::strerror(errno));
  if (!CheckObject(fd, size, why)) {
    ::close(fd);
    return nullptr;
  }
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return Fail(why, "mmap " + shm + ": " + std::strerror(errno));
  return std::unique_ptr<CSharedMapping>(new CSharedMapping(p, size, false));
}

void CSharedMapping::Remove(std::string_view name) { ::shm_unlink(ShmName(name).c_str()); }

CSharedMapping::~CSharedMapping() { ::munmap(data_, size_); }

}  // namespace platform
