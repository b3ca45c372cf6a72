// The rules and texts of the connection test that do not need a dialog: the collection taken from
// a library list, the router type of a data source, the error texts of library loads, transfer
// requests and file writes, and the saved form of the result log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The part of a library list before the first ',', '.' or '/'; the whole text when there is
// none or the first one stands at the very start.
std::string TrimLibraryList(std::string_view text);

// The router type named by an "APPCRouter" value ("0 - MS SNA Server" ... "4 - RUMBA Router",
// found anywhere in the value, later ones winning); nullopt when it names none.
std::optional<int> RouterTypeOf(std::string_view appcRouter);
// The provider kind the test uses for a router type: 2 (WinAPPC) for type 0, 1 (the router
// library) for type 1, 0 (unknown) for any other.
int ProviderKindOfRouterType(std::optional<int> routerType);

// Texts of the Windows library-load results; "General Error" for a value without one.
std::string_view LoadErrorText(int loadResult);
inline constexpr int kLoadFileNotFound = 2;
inline constexpr int kLoadInvalidImage = 0;

// The text of a transfer library result (strings 599 to 610).
std::string_view TransferErrorText(unsigned code);

// File errors while saving the log, by the class library's causes.
enum class FileErrorCause { TooManyOpenFiles = 4, AccessDenied = 5, HardIo = 10, SharingViolation = 11,
                            LockViolation = 12, DiskFull = 13, Generic = 1 };
FileErrorCause FileErrorCauseOf(int error);
std::string_view FileErrorText(FileErrorCause cause);

// The log as it is saved: each line of the text (lines end at "\r\n" or "\n"), cut to at most 100
// characters, followed by "\r\n". A last line break ends the last line; no empty line follows it.
inline constexpr std::size_t kMaxSavedLine = 100;
std::string SavedLogText(std::string_view log);

}  // namespace settings
