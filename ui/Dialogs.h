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
DVUI_API INT_PTR DialogBoxParam(const DialogTemplate& dialog, HWND owner, DLGPROC procedure, LPARAM initParam);
inline INT_PTR DialogBox(const DialogTemplate& dialog, HWND owner, DLGPROC procedure) {
  return DialogBoxParam(dialog, owner, procedure, 0);
}
DVUI_API BOOL EndDialog(HWND dialog, INT_PTR result);

// Windows of the layer: the dialogs it runs, their controls, and the desktop.
DVUI_API BOOL IsWindow(HWND window);
DVUI_API HWND GetDlgItem(HWND dialog, int controlId);
DVUI_API int GetDlgCtrlID(HWND control);
// The owner of a dialog (possibly a foreign handle) or the dialog of a control.
DVUI_API HWND GetParent(HWND window);
DVUI_API HWND GetDesktopWindow();

// Texts. GetDlgItemText copies at most size - 1 characters and a NUL and answers the count.
DVUI_API UINT GetDlgItemText(HWND dialog, int controlId, char* buffer, int size);
DVUI_API BOOL SetDlgItemText(HWND dialog, int controlId, const char* text);
DVUI_API int GetWindowText(HWND window, char* buffer, int size);
DVUI_API int GetWindowTextLength(HWND window);
DVUI_API BOOL SetWindowText(HWND window, const char* text);
// The whole text of a control, for C++ callers.
DVUI_API std::string GetDlgItemString(HWND dialog, int controlId);

// Check boxes.
DVUI_API BOOL CheckDlgButton(HWND dialog, int controlId, UINT check);
DVUI_API UINT IsDlgButtonChecked(HWND dialog, int controlId);

// State and focus.
DVUI_API BOOL EnableWindow(HWND window, BOOL enable);
DVUI_API BOOL IsWindowEnabled(HWND window);
DVUI_API HWND SetFocus(HWND window);
DVUI_API HWND GetFocus();

// Control messages (the CB_, LB_, EM_, BM_ and WM_ text messages of WinUser.h). A message sent to
// a dialog goes to its procedure.
DVUI_API LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
DVUI_API LRESULT SendDlgItemMessage(HWND dialog, int controlId, UINT message, WPARAM wParam, LPARAM lParam);

// Window data: GWLP_USERDATA and DWLP_USER hold one value each; DWLP_MSGRESULT the message result.
DVUI_API LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
DVUI_API LONG_PTR GetWindowLongPtr(HWND window, int index);

// Geometry, in screen pixels.
DVUI_API BOOL GetWindowRect(HWND window, RECT* rect);
DVUI_API BOOL GetClientRect(HWND window, RECT* rect);
DVUI_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Centres a dialog over its owner's client area (over the desktop when the owner is not a
// window of the layer) and keeps it on the desktop.
DVUI_API void CenterDialog(HWND dialog);
// The rectangle CenterDialog moves a dialog to: centred over parentClient (screen coordinates,
// halves rounded toward minus infinity); a bottom below the desktop's bottom moves it up to it,
// otherwise a top above 0 moves it down to 0; likewise right edge, then left edge.
DVUI_API RECT CenteredDialogRect(const RECT& parentClient, const RECT& dialog, const RECT& desktop);

// A message box: answers IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY or IDIGNORE, or 0 when no
// window can be shown. The owner may be null or a foreign handle.
DVUI_API int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// A message box that is never lost: MessageBox, and when no window can show the box (0), its
// caption and text on one line of standard error. Answers what MessageBox answered.
DVUI_API int MessageBoxOrStderr(HWND owner, std::string_view text, std::string_view caption, UINT type);

// A save-as file dialog (the class library's file dialog in save mode).
struct SaveFileRequest {
  std::string initialName;  // e.g. "TEST.TXT"
  // The class library's filter form: "Text (*.TXT)| *.txt | All (*.*)| *.* ||".
  std::string filter;
  bool overwritePrompt = true;  // ask before replacing an existing file
  bool pathMustExist = true;    // the chosen directory must exist
};
// The path the user chose; nullopt when cancelled or when no window can be shown.
DVUI_API std::optional<std::string> GetSaveFileName(HWND owner, const SaveFileRequest& request);

// Cursors: LoadCursor(nullptr, IDC_WAIT) and SetCursor, which answers the previous cursor.
DVUI_API HCURSOR LoadCursor(HINSTANCE instance, std::uintptr_t cursorId);
DVUI_API HCURSOR SetCursor(HCURSOR cursor);

// Help: the call is recorded (see ui/Script.h); no help viewer is opened.
DVUI_API BOOL WinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data);

// True when a dialog shown now would have a user: a script is active or a display is present.
DVUI_API bool CanShowWindows();

}  // namespace ui
