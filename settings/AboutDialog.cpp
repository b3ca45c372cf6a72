/*
 * Shows a fixed box through the dialog layer: DoModal hands the shared template and a stateless
 * procedure to ui::DialogBox, and the procedure centres the box and ends it.
 */
#include "settings/AboutDialog.h"

#include "ui/Dialogs.h"

namespace settings {
namespace {

BOOL AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    ui::CenterDialog(dialog);
    return TRUE;
  }
  // Both IDs end the box with their own value as its result. Other commands fall through to FALSE,
  // which marks them as not handled.
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    ui::EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

const ui::DialogTemplate& CAboutDialog::Template() {
  static const ui::DialogTemplate kTemplate{
      kAboutDialogId, "About Tarvo", 190, 62,
      {{ui::ControlKind::Label, -1, "Tarvo Version 1.0", {10, 8, 170, 8}, DVS_BOLDFONT},
       {ui::ControlKind::Label, -1, "Trace and debug settings and connection test of DV/ODBC", {10, 20, 170, 16}, 0},
       {ui::ControlKind::Button, IDOK, "OK", {70, 42, 50, 14}, BS_DEFPUSHBUTTON}}};
  return kTemplate;
}

INT_PTR CAboutDialog::DoModal(HWND owner) { return ui::DialogBox(Template(), owner, AboutProc); }

}  // namespace settings
