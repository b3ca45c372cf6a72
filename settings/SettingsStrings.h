// The settings program's texts: its string table (status texts of the toolbar, messages of the
// options dialog and of the connection test) and the file names it uses.
#pragma once

#include <string_view>

namespace settings {

// Window title, by which the driver finds the program, and the caption of its boxes.
inline constexpr std::string_view kProgramTitle = "Tarvo";
inline constexpr std::string_view kErrorCaption = "Tarvo Error!";
inline constexpr std::string_view kDriverLoadFailed = "Tried unsuccessfully to load DVODBC32.DLL";

// Driver descriptions of the data sources the program handles (strings 3100 and 3101; 3102 is
// absent from the table).
inline constexpr std::string_view kString3100 = "DV/ODBC R/O";
inline constexpr std::string_view kString3101 = "DV/ODBC R/W";

// Toolbar commands and their status texts; idle text of the status bar.
inline constexpr int kCmdTraceOptions = 32782;
inline constexpr int kCmdTestEnvironment = 32783;
inline constexpr int kCmdHelpIndex = 32779;
inline constexpr int kCmdAbout = 32780;
inline constexpr int kCmdToggleOnTop = 32785;
inline constexpr std::string_view kString32782 = "Debug and Trace setting";
inline constexpr std::string_view kString32783 = "Test Environment";
inline constexpr std::string_view kString32779 = "Help";
inline constexpr std::string_view kString32780 = "About Box";
inline constexpr std::string_view kString32785 = "Set/Reset OnTop Property";
inline constexpr std::string_view kString57345 = "Ready";

// The program's help file, beside the program as the class library names it.
inline constexpr std::string_view kHelpFile = "TARVO32.HLP";

// Options dialog.
inline constexpr std::string_view kDuplicatedTraceFile = "Duplicated Data Source Trace Filename";
inline constexpr std::string_view kTraceFileTooLong = "Data Source Trace Filename too long. Max 6 char";
inline constexpr std::string_view kNotPublished =
    "The settings are saved in VQ400.INI, but the running drivers could not be told: another "
    "program held the exchange lock.";

// Connection test.
inline constexpr std::string_view kString57346 =
    "EHNAPPC.DLL, EHNRTRW.DLL, EHNTFW.DLL must be from the same software supplier !!!";
inline constexpr std::string_view kDefaultLogFile = "TEST.TXT";
inline constexpr std::string_view kLogFileFilter = "Text (*.TXT)| *.txt | All (*.*)| *.* ||";
inline constexpr std::string_view kFileErrorCaption = "Error";

}  // namespace settings
