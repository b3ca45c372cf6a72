/*
 * Turns raw values of the connection test into the names, codes and messages it works with. The
 * functions keep no state and can be called in any order. Two pairs chain: RouterTypeOf feeds
 * ProviderKindOfRouterType, and FileErrorCauseOf feeds FileErrorText. The message functions return
 * views of string literals, which stay valid for the whole run, and have a general text for values
 * they don't list.
 */
#include "settings/ConnectionTestText.h"

#include <cerrno>

namespace settings {

std::string TrimLibraryList(std::string_view text) {
  // "QGPL,QTEMP" is cut at index 4 and gives "QGPL", while ",QTEMP" has its separator at index 0
  // and comes back whole, so a text that isn't empty never becomes empty here.
  std::size_t cut = text.find_first_of(",./");
  if (cut == std::string_view::npos || cut == 0) return std::string(text);
  return std::string(text.substr(0, cut));
}

std::optional<int> RouterTypeOf(std::string_view appcRouter) {
  static constexpr std::string_view kRouters[] = {"0 - MS SNA Server", "1 - DV/Router", "2 - Client Access",
                                                  "3 - PC Support", "4 - RUMBA Router"};
  // Stays empty unless a name matches. The loop has no early exit, which is what lets a later
  // match replace an earlier one, and the search is case-sensitive.
  std::optional<int> type;
  for (int i = 0; i < 5; ++i)
    if (appcRouter.find(kRouters[i]) != std::string_view::npos) type = i;
  return type;
}

int ProviderKindOfRouterType(std::optional<int> routerType) {
  // An empty optional never equals a number, so a data source without a known router reaches the
  // final 0 instead of being taken for type 0.
  if (routerType == 0) return 2;
  if (routerType == 1) return 1;
  return 0;
}

std::string_view LoadErrorText(int loadResult) {
  switch (loadResult) {
    case 0: return "System was out of memory, executable file was corrupt, or relocations were invalid";
    case 2: return "File was not found";
    case 3: return "Path was not found";
    case 5: return "Attempt was made to dynamically link to a task, or there was a sharing or network-protection error";
    case 6: return "Library required separate data segments for each task";
    case 8: return "There was insufficient memory to start the application";
    case 10: return "Windows version was incorrect";
    case 11:
      return "Executable file was invalid. Either it was not a Windows application or there was an error in the .EXE "
             "image";
    case 12: return "Application was designed for a different operating system";
    case 13: return "Application was designed for MS-DOS 4.0";
    case 14: return "Type of executable file was unknown";
    case 15: return "Attempt was made to load a real-mode application (developed for an earlier version of Windows)";
    case 16:
      return "Attempt was made to load a second instance of an executable file containing multiple data segments "
             "that were not marked read-only";
    case 19:
      return "Attempt was made to load a compressed executable file. The file must be decompressed before it can be "
             "loaded";
    case 20:
      return "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this application was "
             "corrupt";
    case 21: return "Application requires Microsoft Windows 32-bit extensions";
    // Also covers the gaps between the listed values, such as 1, 4 and 7.
    default: return "General Error";
  }
}

std::string_view TransferErrorText(unsigned code) {
  static constexpr std::string_view kTexts[] = {
      "The previous operation was successful.",
      "The previous operation was successful. Informations are available.",
      "Incorrect LU Alias; Connection failed to system.",
      "Allocate conversation error; Check system name",
      "Invalid user ID or password",
      "Error in Transfer request.",
      "An error occurred colsing Transfer request.",
      "An error occurred deallocating conversation.",
      "Error closing connection",
      "No more data to fetch.",
  };
  // The code is the index into the ten texts, so 9 gives the last one and 10 must not reach the
  // array. A negative result passed in converts to a large unsigned value and ends at the
  // undefined text.
  if (code < 10) return kTexts[code];
  if (code == 256) return "Invalid pointer to coversation.";
  return "Undefined Transfer error";
}

FileErrorCause FileErrorCauseOf(int error) {
  // Takes errno values. Several of them share one cause, for example a full disk and an exhausted
  // quota, and 0 or an unlisted value becomes Generic.
  switch (error) {
    case EMFILE:
    case ENFILE: return FileErrorCause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return FileErrorCause::AccessDenied;
    case EIO: return FileErrorCause::HardIo;
    case ETXTBSY:
    case EBUSY: return FileErrorCause::SharingViolation;
    case ENOLCK:
    case EDEADLK: return FileErrorCause::LockViolation;
    case ENOSPC:
    case EDQUOT: return FileErrorCause::DiskFull;
    default: return FileErrorCause::Generic;
  }
}

std::string_view FileErrorText(FileErrorCause cause) {
  // There is no default label, so compilers that check enum switches can report a newly added
  // cause. Generic and values outside the enum get the text after the switch.
  switch (cause) {
    case FileErrorCause::TooManyOpenFiles: return "The permitted number of open files was exceeded";
    case FileErrorCause::AccessDenied: return "The file could not be accessed";
    case FileErrorCause::HardIo: return "There was a hardware error";
    case FileErrorCause::SharingViolation: return "SHARE.EXE was not loaded, or a shared region was locked";
    case FileErrorCause::LockViolation: return "There was an attempt to lock a region that was already locked";
    case FileErrorCause::DiskFull: return "The disk is full";
    case FileErrorCause::Generic: break;
  }
  return "An unspecified error occurred";
}

std::string SavedLogText(std::string_view log) {
  std::string out;
  while (!log.empty()) {
    std::size_t end = log.find('\n');
    // Without a line break, end is npos and substr takes the rest of the text as the last line.
    std::string_view line = log.substr(0, end);
    // Dropping the '\r' first keeps "a\r\n" from being saved as "a\r\r\n". Only one is dropped,
    // and an empty line is still saved as a bare "\r\n".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line of 250 characters keeps its first 100. The rest is dropped, not wrapped onto another
    // line.
    out.append(line.substr(0, kMaxSavedLine));
    out += "\r\n";
    // After a final '\n', end + 1 equals the size and substr gives an empty view, which ends the
    // loop. "a\nb" and "a\nb\n" are therefore both saved as "a\r\nb\r\n".
    log = end == std::string_view::npos ? std::string_view() : log.substr(end + 1);
  }
  return out;
}

}  // namespace settings
