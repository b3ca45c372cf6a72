// DownloadFile of the trace library: turns a DOWNLOAD request into the statement that it runs.
//
// The request is the translated text of a DOWNLOAD call, for example
//   DOWNLOAD  (  FILE  ( '/home/me/orders.req' )  )
// and names a request file in its FILE ( '...' ) clause (a doubled quote stands for one quote;
// a relative name is taken from the current directory). The request file is a text file of at
// most 64 KiB holding one statement in ODBC SQL:
//   - lines whose first non-blank character is '#' are comments;
//   - the other lines, each line end read as a blank, form the statement;
//   - blanks around the statement are dropped; it may not be empty or contain a NUL byte.
// Only a regular file is read.
#pragma once

// Writes the statement of the request file, NUL-terminated, into output (at most outputSize
// bytes, terminator included) and answers nonzero; answers 0, with an empty output, when the
// request names no file, the file cannot be read or is not a regular file, is too large, or
// its statement is empty or does not fit. Declared with the trace library's other functions.
#include "common/TraceLibrary.h"
