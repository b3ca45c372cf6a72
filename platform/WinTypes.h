// The Windows base types the system's code is written in. unixODBC's sqltypes.h already defines
// HWND, DWORD, WORD, BYTE, BOOL, LPCSTR and HINSTANCE; we take those and add the few it lacks,
// so every file agrees with the ODBC headers.
#pragma once

#include <sqltypes.h>

using UINT = unsigned int;
using HMODULE = HINSTANCE;
using LONG = int;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#include <cstdint>

// Window-procedure types.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
