/*
 * Maps named files as shared memory, read/write for the creator and read-only for others. Both
 * ways open the file and check it before mapping, and a failed step closes the descriptor and
 * returns null with a reason for callers that passed a string. The resulting object owns the
 * mapping and the descriptor until it is destroyed.
 */
#include "platform/SharedMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/IpcFile.h"

namespace platform {
namespace {

// Returning nullptr_t lets callers write "return Fail(...)" where a unique_ptr is expected.
std::nullptr_t Fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return nullptr;
}

// The area's file, opened without following a link; -1 with why set when it cannot be.
int OpenAreaFile(std::string_view name, int flags, std::filesystem::path& path, std::string* why) {
  try {
    path = IpcFilePath(name);
  } catch (const std::runtime_error& e) {
    Fail(why, e.what());
    return -1;
  }
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) Fail(why, "open " + path.string() + ": " + std::strerror(errno));
  return fd;
}

}  // namespace

std::unique_ptr<CSharedMapping> CSharedMapping::Create(std::string_view name, std::size_t size,
                                                       std::string* why) {
  std::filesystem::path path;
  int fd = OpenAreaFile(name, O_RDWR | O_CREAT, path, why);
  if (fd < 0) return nullptr;
  struct stat st {};
  // The minimum is 0 because a file just created is still empty; it gets its size below.
  if (std::string bad = CheckIpcFile(fd, 0); !bad.empty() || ::fstat(fd, &st) != 0) {
    ::close(fd);
    return Fail(why, path.string() + " " + bad);
  }
  // The file only grows: cutting a larger one left by an earlier writer would take pages from
  // processes that still map it. Added bytes read as zero, older ones keep their content.
  if (static_cast<std::size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    // errno is saved first because close may change it.
    int err = errno;
    ::close(fd);
    return Fail(why, "cannot size " + path.string() + ": " + std::strerror(err));
  }
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    int err = errno;
    ::close(fd);
    return Fail(why, "mmap " + path.string() + ": " + std::strerror(err));
  }
  return std::unique_ptr<CSharedMapping>(new CSharedMapping(p, size, true, fd));
}

std::unique_ptr<CSharedMapping> CSharedMapping::OpenReadOnly(std::string_view name, std::size_t size,
                                                             std::string* why) {
  std::filesystem::path path;
  int fd = OpenAreaFile(name, O_RDONLY, path, why);
  if (fd < 0) return nullptr;
  // The size must be checked before mapping, since access to a page beyond the file's end raises
  // SIGBUS.
  if (std::string bad = CheckIpcFile(fd, size); !bad.empty()) {
    ::close(fd);
    return Fail(why, path.string() + " " + bad);
  }
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    int err = errno;
    ::close(fd);
    return Fail(why, "mmap " + path.string() + ": " + std::strerror(err));
  }
  return std::unique_ptr<CSharedMapping>(new CSharedMapping(p, size, false, fd));
}

void CSharedMapping::Remove(std::string_view name) {
  try {
    ::unlink(IpcFilePath(name).c_str());
  } catch (const std::runtime_error&) {
    // No private directory: nothing of ours to remove.
  }
}

bool CSharedMapping::Removed() const {
  struct stat st {};
  // The open descriptor keeps the unlinked file alive, so its link count can still be read; a
  // failed fstat counts as removed.
  return ::fstat(fd_, &st) != 0 || st.st_nlink == 0;
}

CSharedMapping::~CSharedMapping() {
  ::munmap(data_, size_);
  ::close(fd_);
}

}  // namespace platform
