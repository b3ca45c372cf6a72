/*
 * Names the files behind the shared objects and checks an opened one, answering an empty string or
 * a phrase that completes the caller's error message.
 */
#include "platform/IpcFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Directories.h"

namespace platform {

std::filesystem::path IpcFilePath(std::string_view name) { return IpcDirectory() / PerUserName(name); }

std::string CheckIpcFile(int fd, std::size_t minSize, std::size_t exactSize) {
  struct stat st {};
  // Asks the descriptor, not the path, so the result holds for the very file the caller has open.
  if (::fstat(fd, &st) != 0) return std::string("fstat: ") + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "is not a plain file";
  if (st.st_uid != ::geteuid()) return "belongs to another user";
  if ((st.st_mode & 077) != 0) return "is accessible to other users";
  auto size = static_cast<std::size_t>(st.st_size);
  if (size < minSize) return "is too small";
  if (exactSize != 0 && size != exactSize) return "has a wrong size";
  return {};
}

}  // namespace platform
