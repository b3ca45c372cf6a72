// Passwords reach the trace library masked: every character replaced by '*', the length kept.
#pragma once

#include <sql.h>

#include <string>

namespace tracemask {

// The text of (text, length) with every character masked; length SQL_NTS means NUL-terminated.
std::string MaskAll(const SQLCHAR* text, SQLINTEGER length);

// The connection string with the value of every PWD keyword masked.
std::string MaskPasswords(const SQLCHAR* text, SQLINTEGER length);

}  // namespace tracemask
