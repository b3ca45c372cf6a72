// The About box, DIALOG 100.
#pragma once

#include "ui/DialogTemplate.h"
#include "ui/WinUser.h"

namespace settings {

inline constexpr int kAboutDialogId = 100;

class CAboutDialog {
 public:
  static const ui::DialogTemplate& Template();
  // Runs the box modally; OK (or the title bar's close) ends it.
  INT_PTR DoModal(HWND owner);
};

}  // namespace settings
