// The setup library's texts: its string table and the messages of the setup dialog.
#pragma once

#include <string>
#include <string_view>

namespace setup {

// String 500: the caption of the box that reports a data source that could not be written.
inline constexpr std::string_view kString500 = "DV/ODBC R/O Setup Error";
// String 501: its text; the one insertion is the data-source name.
inline constexpr std::string_view kString501 = "The data source \"%s\" could not be written to ODBC.INI.";

inline constexpr std::string_view kDialogCaption = "DV/ODBC R/O Setup";
inline constexpr std::string_view kMessageCaption = "ODBC Data Source Setup";
inline constexpr std::string_view kRdbNameMissing = "RDB name parameter missing!";
inline constexpr std::string_view kCodePageMissing = "Host code page parameter missing!";
inline constexpr std::string_view kHelpFile = "DVODBSTP.HLP";

// String 501 with the data-source name inserted.
std::string FormatString501(std::string_view dataSourceName);

}  // namespace setup
