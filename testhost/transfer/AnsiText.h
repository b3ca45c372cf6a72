// The transfer service's texts travel in the PC's ANSI code page (Windows-1252): request texts
// arrive in it and messages leave in it, while the host keeps UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace testhost::transfer {

std::string AnsiToUtf8(std::string_view ansi);
// Characters that ANSI lacks become '?'.
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace testhost::transfer
