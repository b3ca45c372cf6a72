// The debug stop's dialog, DIALOG 113 "DV/ODBC Debug": a bold header and the statement text,
// read-only or editable, and two buttons that both let the statement go on, with or without
// the user's edit.
#pragma once

#include <string>
#include <string_view>

#include "ui/DialogTemplate.h"
#include "ui/WinUser.h"

namespace debugdialog {

inline constexpr int kDialogId = 113;
inline constexpr int kTextEdit = 1008;
inline constexpr int kHeaderText = 1017;

// A fixed buffer of the caller holds 4096 bytes: at most this many characters and a NUL.
inline constexpr std::size_t kFixedBufferChars = 4094;

const ui::DialogTemplate& DebugDialogTemplate();

}  // namespace debugdialog

class CDebugDialog {
 public:
  // text is shown and, when the dialog is editable and serves a statement, receives the edit
  // that "Proceed (modified)" accepts, with every CR and LF a blank (cut to kFixedBufferChars
  // for a fixed buffer).
  CDebugDialog(std::string& text, std::string_view header, HWND parent, bool forStatement, bool editable,
               bool fixedBuffer);
  CDebugDialog(const CDebugDialog&) = delete;
  CDebugDialog& operator=(const CDebugDialog&) = delete;

  // Shows the dialog until a button closes it; what the dialog layer answered (-1 when no
  // window could be shown).
  INT_PTR DoModal();
  // True when "Proceed (modified)" replaced the text.
  bool Modified() const { return modified_; }

 private:
  static BOOL DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL OnInitDialog(HWND dialog);
  void OnOK(HWND dialog);
  void OnCancel(HWND dialog);

  std::string& text_;
  std::string header_;
  HWND parent_;
  bool forStatement_;
  bool editable_;
  bool fixedBuffer_;
  bool modified_ = false;
};
