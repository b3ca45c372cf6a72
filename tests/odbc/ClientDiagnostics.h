/* The C clients' diagnostics: every record of a handle, one line each: "call|state|native|message". */
#pragma once

#include <sql.h>

void PrintDiagnostics(const char* call, SQLSMALLINT type, SQLHANDLE handle);
