// The connect dialog of SQLDriverConnect, DIALOG 101: its template, control ids and dialog
// procedure (exported as FDriverConnectProc). It runs inside CHostEngine::DriverConnect, one
// dialog at a time per process, while the call holds the API lock.
#pragma once

#include "ui/DialogTemplate.h"
#include "ui/WinUser.h"

namespace connectdialog {

inline constexpr int kDialogId = 101;
inline constexpr int kUserIdEdit = 900;
inline constexpr int kPasswordEdit = 902;
inline constexpr int kApplicationNameEdit = 904;
inline constexpr int kDatabaseCombo = 906;
inline constexpr int kDataSourceText = 907;
// The host-system combo box that CHostEngine::FillSystemList fills (a control of the setup
// dialog; DIALOG 101 has none).
inline constexpr int kHostSystemCombo = 908;

// The message that fills the database list, sent to the dialog when the list drops down (the
// message registered under the name "DIALOGLIST"; the dialog layer has no registry of window
// messages, so it has a fixed number in the range of registered messages).
inline constexpr UINT kDialogListMessage = 0xC0A1;

// At most this many characters are read from the user id edit.
inline constexpr int kMaxUserId = 255;

const ui::DialogTemplate& ConnectDialogTemplate();

// The dialog procedure.
BOOL ConnectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace connectdialog
