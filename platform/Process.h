// Starting the settings program (the Windows WinExec): always from the installation directory,
// the directory of the module that starts it, never from a directory named by configuration.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "TARVO32.EXE" -> "tarvo32".
std::string ProgramFileName(std::string_view windowsName);

// Starts the program found beside the module that contains anchor. Returns its pid, 0 on failure.
pid_t StartProgram(std::string_view windowsName, const std::vector<std::string>& args,
                   const void* anchor);

// True while the process runs (a child that ended is reaped here).
bool IsProcessRunning(pid_t pid);

// The id of the calling process, cached (and renewed in a forked child), so that checking a
// handle's owner costs no system call.
std::uint32_t CurrentProcessId();

}  // namespace platform
