// The Windows user-interface vocabulary the dialogs are written in: handle and message types,
// messages, notification codes, control styles, message-box flags and answers, cursors and
// help commands, with their Windows values so that the dialogs read as their designs do.
#pragma once

#include <cstdint>

#include "platform/Export.h"
#include "platform/WinTypes.h"

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using HCURSOR = void*;

// A dialog procedure: answers TRUE when it handled the message.
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// Both halves are cut to 16 bits before they are joined, so an oversized value cannot spill into
// the other half. A control 1001 (0x03E9) with code 0x0300 packs to 0x030003E9.
constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) {
  return static_cast<WPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
// The answer is unsigned: an identifier of -1 packed by MAKEWPARAM comes back as 65535, so compare
// it with the same 16-bit form.
constexpr unsigned LOWORD(WPARAM w) { return static_cast<unsigned>(w & 0xFFFFu); }
// The mask after the shift matters where WPARAM has 64 bits, since bits 32 and up would otherwise
// stay in the answer.
constexpr unsigned HIWORD(WPARAM w) { return static_cast<unsigned>((w >> 16) & 0xFFFFu); }

// Window messages.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
// Messages private to a window class or application start here; the values below belong to the
// system, so a new private message must be WM_USER plus an offset.
inline constexpr UINT WM_USER = 0x0400;

// Standard control and answer identifiers.
inline constexpr int IDOK = 1;
// Closing a dialog also produces this command when WM_CLOSE goes unhandled, so a procedure can
// receive it without having a Cancel button.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Notification codes (the high word of WM_COMMAND's wParam).
inline constexpr unsigned BN_CLICKED = 0;
inline constexpr unsigned EN_SETFOCUS = 0x0100;
inline constexpr unsigned EN_CHANGE = 0x0300;
inline constexpr unsigned CBN_SELCHANGE = 1;
inline constexpr unsigned CBN_DBLCLK = 2;
inline constexpr unsigned CBN_EDITCHANGE = 5;
inline constexpr unsigned CBN_DROPDOWN = 7;
inline constexpr unsigned CBN_CLOSEUP = 8;
// The list-box codes repeat the combo-box numbers: 1 and 2 mean the same two events for both. A
// code has meaning only together with the control that sent it, so handlers look at the low word
// too.
inline constexpr unsigned LBN_SELCHANGE = 1;
inline constexpr unsigned LBN_DBLCLK = 2;

// Window and control styles.
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
// The low 16 bits of a style are read according to the control's class, and the values overlap:
// 0x0008 is ES_UPPERCASE on an edit but LBS_MULTIPLESEL on a list box. Check the kind of control
// before testing one of these bits.
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
// This is a value in a two-bit field and not a flag: 3 contains the bit of CBS_DROPDOWN (2). Mask
// the style with 0x3 and compare, because a plain bit test takes a drop-down list for an editable
// combo.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
// The layer's own style bit: the control's text is drawn in a bold font (the Windows code makes
// such a font and sends WM_SETFONT).
inline constexpr DWORD DVS_BOLDFONT = 0x40000000;

// Edit-control messages.
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
// This shares its number with EM_LIMITTEXT, so one switch cannot have a case for each.
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_SETREADONLY = 0x00CF;

// Button messages and states.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;

// Combo-box messages.
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
// The value is signed and doubles as the index for "no selection". Keep an answer in a signed
// type, or a test for less than zero never succeeds.
inline constexpr LRESULT CB_ERR = -1;

// List-box messages.
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
// The arguments run the other way round from most list messages: wParam carries the new state and
// lParam the item index, with -1 for all items.
inline constexpr UINT LB_SETSEL = 0x0185;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
// Here wParam is the capacity of the caller's array, counted in ints, and lParam points to that
// array.
inline constexpr UINT LB_GETSELITEMS = 0x0191;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
inline constexpr LRESULT LB_ERR = -1;

// Message-box flags: buttons, icons, default button, modality.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
// The button set is a number from 0 to 5 in the lowest four bits, so it must be masked and
// compared. MB_YESNO | MB_ICONQUESTION is 0x24, and masking gives 4, MB_YESNO. MB_YESNOCANCEL (3)
// has the bits of both 1 and 2.
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Icons are numbered in the same way: 0x30 for the exclamation mark holds the bits of the hand and
// of the question mark, so compare the masked value as a whole.
inline constexpr UINT MB_ICONMASK = 0x00F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_DEFMASK = 0x0F00;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

// Cursors (LoadCursor with a null instance).
inline constexpr std::uintptr_t IDC_ARROW = 32512;
// These are resource numbers and not handles; LoadCursor takes one in the place of a name pointer
// and gives the HCURSOR.
inline constexpr std::uintptr_t IDC_WAIT = 32514;

// WinHelp commands.
inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_INDEX = 0x0003;
// Equal to HELP_INDEX, so code that receives the command cannot tell the two apart.
inline constexpr UINT HELP_CONTENTS = 0x0003;

// Window data slots (SetWindowLongPtr / GetWindowLongPtr).
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int DWLP_MSGRESULT = 0;
// A byte offset that leaves room for two pointer-sized slots, the message result and the dialog
// procedure: 2 x 8 = 16 with 64-bit pointers.
inline constexpr int DWLP_USER = 16;

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  // The comparison covers the four edges, so two rectangles of equal size at different places are
  // unequal.
  friend bool operator==(const RECT&, const RECT&) = default;
};
