// The setup dialog, DIALOG 901: its template, control ids and dialog procedure.
#pragma once

#include "ui/DialogTemplate.h"
#include "ui/WinUser.h"

namespace setup {

inline constexpr int kSetupDialogId = 901;
inline constexpr int kNameEdit = 400;
inline constexpr int kNameLabel = 401;
inline constexpr int kDescriptionEdit = 404;
inline constexpr int kHelpButton = 408;
inline constexpr int kLibraryEdit = 906;
inline constexpr int kHostSystemCombo = 908;
inline constexpr int kRdbNameEdit = 919;
inline constexpr int kRdbNameLabel = 923;
inline constexpr int kCodePageCombo = 929;
inline constexpr int kTarvoCheck = 930;

// The edit limits of the dialog.
inline constexpr int kNameLimit = 32;
inline constexpr int kDescriptionLimit = 255;
inline constexpr int kRdbNameLimit = 18;

const ui::DialogTemplate& SetupDialogTemplate();

// The dialog procedure (exported as ConfigDlgProc); lParam of WM_INITDIALOG is the SetupParams.
BOOL SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace setup
