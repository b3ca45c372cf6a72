/*
 * Shows a statement's text in a modal dialog and copies an edit back into the caller's string only
 * when the OK button accepts it. DoModal passes the object itself as the dialog's parameter;
 * DialogProc stores that pointer in the window at WM_INITDIALOG and uses it to route later button
 * commands to the handlers. Each handler ends the dialog with its button's id, and Modified tells
 * whether the text was replaced.
 */
#include "driver/engine/DebugDialog.h"

#include <algorithm>

#include "ui/Dialogs.h"

namespace debugdialog {

const ui::DialogTemplate& DebugDialogTemplate() {
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d;
    d.id = kDialogId;
    d.caption = "DV/ODBC Debug";
    d.cx = 300;
    d.cy = 190;
    d.controls = {
        {ui::ControlKind::Label, kHeaderText, "", {8, 6, 284, 30}, DVS_BOLDFONT},
        {ui::ControlKind::Edit,
         kTextEdit,
         "",
         {8, 40, 284, 124},
         WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN},
        {ui::ControlKind::Button, IDCANCEL, "Proceed (unmodified)", {62, 170, 84, 14}, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {ui::ControlKind::Button, IDOK, "Proceed (modified)", {154, 170, 84, 14}, WS_TABSTOP},
    };
    return d;
  }();
  return t;
}

}  // namespace debugdialog

using namespace debugdialog;

// The text is held by reference, so the caller's string must outlive this object; the header is
// copied.
CDebugDialog::CDebugDialog(std::string& text, std::string_view header, HWND parent, bool forStatement, bool editable,
                           bool fixedBuffer)
    : text_(text),
      header_(header),
      parent_(parent),
      forStatement_(forStatement),
      editable_(editable),
      fixedBuffer_(fixedBuffer) {}

INT_PTR CDebugDialog::DoModal() {
  return ui::DialogBoxParam(DebugDialogTemplate(), parent_, &CDebugDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CDebugDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CDebugDialog*>(lParam);
    ui::SetWindowLongPtr(dialog, DWLP_USER, lParam);
    return self->OnInitDialog(dialog);
  }
  auto* self = reinterpret_cast<CDebugDialog*>(ui::GetWindowLongPtr(dialog, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG has stored the pointer find null here and are
  // reported as not handled.
  if (self == nullptr || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK: self->OnOK(dialog); return TRUE;
    case IDCANCEL: self->OnCancel(dialog); return TRUE;
    default: return FALSE;
  }
}

// Centred on the desktop, whatever window the application has.
BOOL CDebugDialog::OnInitDialog(HWND dialog) {
  RECT desktop{}, rect{};
  if (ui::GetWindowRect(ui::GetDesktopWindow(), &desktop) && ui::GetWindowRect(dialog, &rect)) {
    RECT centred = ui::CenteredDialogRect(desktop, rect, desktop);
    ui::MoveWindow(dialog, centred.left, centred.top, centred.right - centred.left, centred.bottom - centred.top,
                   FALSE);
  }
  ui::SetDlgItemText(dialog, kHeaderText, header_.c_str());
  ui::SetDlgItemText(dialog, kTextEdit, text_.c_str());
  if (!editable_) ui::SendDlgItemMessage(dialog, kTextEdit, EM_SETREADONLY, TRUE, 0);
  return TRUE;
}

void CDebugDialog::OnOK(HWND dialog) {
  // A read-only dialog, or one that serves no statement, also closes with IDOK but leaves the text
  // and modified_ alone, so IDOK by itself does not prove an edit.
  if (editable_ && forStatement_) {
    std::string edited = ui::GetDlgItemString(dialog, kTextEdit);
    if (fixedBuffer_ && edited.size() > kFixedBufferChars) edited.resize(kFixedBufferChars);
    // Each CR and LF becomes its own blank: a CR LF pair gives two, and the length stays as cut
    // above.
    std::replace_if(
        edited.begin(), edited.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    text_ = std::move(edited);
    modified_ = true;
  }
  ui::EndDialog(dialog, IDOK);
}

void CDebugDialog::OnCancel(HWND dialog) { ui::EndDialog(dialog, IDCANCEL); }
