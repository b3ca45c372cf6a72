// Where the system keeps its files on Linux.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// "The Windows directory": $DVODBC_WINDIR, else $XDG_CONFIG_HOME/dvodbc, else ~/.config/dvodbc.
// Created with mode 0700 when missing. Throws std::runtime_error when no directory can be found.
std::filesystem::path WindowsDirectory();

// The per-user directory for sockets: $XDG_RUNTIME_DIR/dvodbc when set, else the Windows directory.
std::filesystem::path RuntimeDirectory();

// The per-user directory of the files behind the exchange lock and areas: $XDG_RUNTIME_DIR/dvodbc
// when XDG_RUNTIME_DIR is set (the user's own memory-backed directory), else "ipc" in the
// Windows directory. Created with mode 0700 when missing; throws std::runtime_error when it is
// not a directory, belongs to another user or is open to group or others, so that no other user
// can create, replace or hold the objects in it.
std::filesystem::path IpcDirectory();

// The directory of the shared object or program that contains the given address.
std::filesystem::path ModuleDirectory(const void* addressInModule);

// The name of a per-user system object (lock, mapping, socket): the base name, the user id and,
// when the test-isolation variable DVODBC_IPC_SUFFIX is set, that suffix.
std::string PerUserName(std::string_view base);

// A file name as the Windows programs give it, as a Linux path. A Windows path ("\\DRDA.TRC",
// "C:\\TRACE\\X.LOG") is placed under the Windows directory, which stands in for the drive's
// root; a plain name is in the Windows directory; a Linux path (starting with '/') stays.
std::filesystem::path ResolveWindowsPath(std::string_view name);

// Creates a directory (and its parents) with mode 0700 and checks that the current user owns it.
void EnsurePrivateDirectory(const std::filesystem::path& dir);

}  // namespace platform
