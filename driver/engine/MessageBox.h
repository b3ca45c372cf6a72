// The driver's own message boxes. Every box the driver shows goes through ShowDriverMessageBox,
// which puts the driver's caption prefix in front of the caption. Until windows can be shown,
// a box is written to stderr and recorded (the last ones are kept for inspection); it never
// waits for an answer and answers IDOK.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

// The prefix of every caption of the driver's boxes.
inline constexpr std::string_view kDriverCaptionPrefix = "DV/ODBC_32 ";

struct CShownMessageBox {
  HWND owner = nullptr;
  std::string text;
  std::string caption;  // with the prefix
  unsigned type = 0;
};

// Shows text under "DV/ODBC_32 " + caption; returns the button the user chose.
int ShowDriverMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned type);

// The boxes shown so far in this process, oldest first (at most the last 64), and their removal.
std::vector<CShownMessageBox> ShownMessageBoxes();
void ClearShownMessageBoxes();
