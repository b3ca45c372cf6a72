// The files behind the Windows named objects of the exchange (the lock and the areas): one
// file per name in the private IpcDirectory(), mapped shared by every process of the user.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// IpcDirectory() / PerUserName(name). Throws std::runtime_error when the directory is not private.
std::filesystem::path IpcFilePath(std::string_view name);

// Why an open object file cannot be trusted: not a regular file, another owner, group or other
// access, fewer than minSize bytes, or not exactly exactSize bytes when that is given. Empty
// when it can.
std::string CheckIpcFile(int fd, std::size_t minSize, std::size_t exactSize = 0);

}  // namespace platform
