// The dialog layer: the Windows calls the dialogs of the system are written with. One shared
// library (libdvui.so) holds the state of every open dialog of the process, so the driver, the
// setup library, the settings program and a test all see the same windows.
//
// Who plays the user:
//   1. an in-process script (ui/Script.h), when one is active;
//   2. else a script file named by DVODBC_UI_SCRIPT (its record is written beside it);
//   3. else real Qt widgets (the plugin libdvui_qt.so), when a display is present
//      (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set);
//   4. else nobody: DialogBoxParam answers -1 and MessageBox 0, as the Windows calls do when no
//      window can be created.
//
// A window handle (HWND) that the layer did not create is opaque: it is never dereferenced,
// only taken as "an owner exists". All calls are made on one thread at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/DialogTemplate.h"
#include "ui/WinUser.h"

namespace ui {

// Runs a modal dialog: WM_INITDIALOG (lParam = initParam), then WM_COMMAND notifications until the
// procedure calls EndDialog. Answers EndDialog's result, or -1 when no window can be shown.
DV_EXPORT INT_PTR DialogBoxParam(const DialogTemplate& dialog, HWND owner, DLGPROC procedure, LPARAM initParam);
inline INT_PTR DialogBox(const DialogTemplate& dialog, HWND owner, DLGPROC procedure) {
  return DialogBoxParam(dialog, owner, procedure, 0);
}
DV_EXPORT BOOL EndDialog(HWND dialog, INT_PTR result);

// Windows of the layer: the dialogs it runs, their controls, and the desktop.
DV_EXPORT BOOL IsWindow(HWND window);
DV_EXPORT HWND GetDlgItem(HWND dialog, int controlId);
DV_EXPORT int GetDlgCtrlID(HWND control);
// The owner of a dialog (possibly a foreign handle) or the dialog of a control.
DV_EXPORT HWND GetParent(HWND window);
DV_EXPORT HWND GetDesktopWindow();

// Texts. GetDlgItemText copies at most size - 1 characters and a NUL and answers the count.
DV_EXPORT UINT GetDlgItemText(HWND dialog, int controlId, char* buffer, int size);
DV_EXPORT BOOL SetDlgItemText(HWND dialog, int controlId, const char* text);
DV_EXPORT int GetWindowText(HWND window, char* buffer, int size);
DV_EXPORT int GetWindowTextLength(HWND window);
DV_EXPORT BOOL SetWindowText(HWND window, const char* text);
// The whole text of a control, for C++ callers.
DV_EXPORT std::string GetDlgItemString(HWND dialog, int controlId);

// Check boxes.
DV_EXPORT BOOL CheckDlgButton(HWND dialog, int controlId, UINT check);
DV_EXPORT UINT IsDlgButtonChecked(HWND dialog, int controlId);

// State and focus.
DV_EXPORT BOOL EnableWindow(HWND window, BOOL enable);
DV_EXPORT BOOL IsWindowEnabled(HWND window);
DV_EXPORT HWND SetFocus(HWND window);
DV_EXPORT HWND GetFocus();

// Control messages (the CB_, LB_, EM_, BM_ and WM_ text messages of WinUser.h). A message sent to
// a dialog goes to its procedure.
DV_EXPORT LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
DV_EXPORT LRESULT SendDlgItemMessage(HWND dialog, int controlId, UINT message, WPARAM wParam, LPARAM lParam);

// Window data: GWLP_USERDATA and DWLP_USER hold one value each; DWLP_MSGRESULT the message result.
DV_EXPORT LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
DV_EXPORT LONG_PTR GetWindowLongPtr(HWND window, int index);

// Geometry, in screen pixels.
DV_EXPORT BOOL GetWindowRect(HWND window, RECT* rect);
DV_EXPORT BOOL GetClientRect(HWND window, RECT* rect);
DV_EXPORT BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Centres a dialog over its owner's client area (over the desktop when the owner is not a
// window of the layer) and keeps it on the desktop.
DV_EXPORT void CenterDialog(HWND dialog);
// The rectangle CenterDialog moves a dialog to: centred over parentClient (screen coordinates,
// halves rounded toward minus infinity); a bottom below the desktop's bottom moves it up to it,
// otherwise a top above 0 moves it down to 0; likewise right edge, then left edge.
DV_EXPORT RECT CenteredDialogRect(const RECT& parentClient, const RECT& dialog, const RECT& desktop);

// A message box: answers IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY or IDIGNORE, or 0 when no
// window can be shown. The owner may be null or a foreign handle.
DV_EXPORT int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// A message box that is never lost: MessageBox, and when no window can show the box (0), its
// caption and text on one line of standard error. Answers what MessageBox answered.
DV_EXPORT int MessageBoxOrStderr(HWND owner, std::string_view text, std::string_view caption, UINT type);

// A save-as file dialog (the class library's file dialog in save mode).
struct SaveFileRequest {
  std::string initialName;  // e.g. "TEST.TXT"
  // The class library's filter form: "Text (*.TXT)| *.txt | All (*.*)| *.* ||".
  std::string filter;
  bool overwritePrompt = true;  // ask before replacing an existing file
  bool pathMustExist = true;    // the chosen directory must exist
};
// The path the user chose; nullopt when cancelled or when no window can be shown.
DV_EXPORT std::optional<std::string> GetSaveFileName(HWND owner, const SaveFileRequest& request);

// Cursors: LoadCursor(nullptr, IDC_WAIT) and SetCursor, which answers the previous cursor.
DV_EXPORT HCURSOR LoadCursor(HINSTANCE instance, std::uintptr_t cursorId);
DV_EXPORT HCURSOR SetCursor(HCURSOR cursor);

// Help: the call is recorded (see ui/Script.h); no help viewer is opened.
DV_EXPORT BOOL WinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data);

// True when a dialog shown now would have a user: a script is active or a display is present.
DV_EXPORT bool CanShowWindows();

}  // namespace ui
