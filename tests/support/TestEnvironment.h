// Test isolation and helpers shared by the test programs.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Points DVODBC_WINDIR, XDG_RUNTIME_DIR and DVODBC_IPC_SUFFIX at private values for this process
// (children inherit them). Called by the shared test main.
void IsolateProcess();
// Removes the private directory, and with it the lock and areas this process created.
void CleanUpIsolation();

// The private directory of this test process.
const std::filesystem::path& TestDirectory();

// The directory that holds the built libraries and programs.
std::filesystem::path DistDirectory();

}  // namespace testsupport
