// The driver's own message boxes: every box the driver shows goes through ShowDriverMessageBox,
// which puts the driver's caption prefix in front of the caption and shows it through the
// dialog layer. A box that no window can show (no display, no script) is written to stderr.
#pragma once

#include <string_view>

#include "platform/WinTypes.h"

// The prefix of every caption of the driver's boxes.
inline constexpr std::string_view kDriverCaptionPrefix = "DV/ODBC_32 ";

// Shows text under "DV/ODBC_32 " + caption; returns the button the user chose, 0 when the box
// could not be shown.
int ShowDriverMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned type);
