// Starting the settings program when a connection opens.
#pragma once

#include <chrono>
#include <string_view>

// Starts the program from the driver's own directory unless a window with that title exists,
// then waits until the window exists and half a second more. started becomes true when the
// program was started, false when it could not be; it keeps its value when the window
// existed already. The wait ends early when the program ends, and at the latest after
// SettingsProgramWait(), so that a program that never shows its window cannot hold the API
// lock for long.
void StartProgramAndWaitForWindow(std::string_view title, std::string_view program, bool& started);

// The longest wait for the window: 5 s, or $DVODBC_TEST_SETTINGS_WAIT_MS for tests.
std::chrono::milliseconds SettingsProgramWait();
