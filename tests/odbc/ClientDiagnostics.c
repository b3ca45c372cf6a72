/*
 * Walks a handle's diagnostic records from number 1 upwards and prints them to standard output,
 * until SQLGetDiagRec returns something other than SQL_SUCCESS.
 */
#include "ClientDiagnostics.h"

#include <sqlext.h>
#include <stdio.h>

void PrintDiagnostics(const char* call, SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6], message[512];
  SQLINTEGER native;
  SQLSMALLINT length;
  for (SQLSMALLINT i = 1;
       SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length) == SQL_SUCCESS; ++i)
    printf("%s|%s|%d|%s\n", call, state, (int)native, message);
}
