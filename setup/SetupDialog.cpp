/*
 * Runs the setup dialog on a SetupParams owned by the caller. WM_INITDIALOG stores its address in
 * the window and fills the controls from the attributes given and, for the rest, from ODBC.INI.
 * Later WM_COMMAND messages fetch that address again. OK copies the controls back, checks them,
 * asks before replacing another data source and calls WriteDataSource; the dialog ends with IDOK
 * when that succeeds. Fixed choices without a control are set in code at both ends.
 */
#include "setup/SetupDialog.h"

#include <exception>
#include <string>

#include "common/Names.h"
#include "platform/Directories.h"
#include "setup/DataSourceWriter.h"
#include "setup/OdbcIni.h"
#include "setup/SetupApp.h"
#include "setup/SetupException.h"
#include "setup/SetupParams.h"
#include "setup/SetupStrings.h"
#include "ui/Dialogs.h"

namespace setup {
namespace {

using ui::ControlKind;

// Suggestions for the drop-down list; the combo box has an edit field, so other text can be typed
// and is saved as it stands.
constexpr const char* kCodePages[] = {"037", "273", "277", "278", "280", "284", "285", "297", "500"};

// The values the dialog always writes.
constexpr const char* kAutomaticQueries = "0 - Automatic";
// The digit in front is what the code tests, here and in WriteDataSource; changing it changes
// which keys are written, while the words after it are stored along with it.
constexpr const char* kReadWrite = "0 - Read/Write";
constexpr const char* kReadOnly = "1 - Read Only";
constexpr const char* kNoCommit = "0 - None";
constexpr const char* kRemoteBuffer = "1024";
constexpr const char* kDvRouter = "1 - DV/Router";
constexpr const char* kSdkActive = "1 - SDK Active";
constexpr const char* kNoSdk = "0 - No SDK";

// The SetupParams kept at WM_INITDIALOG; null for a window that is not a setup dialog.
SetupParams* ParamsOf(HWND dialog) {
  // The window holds a bare address and owns nothing; the SetupParams has to outlive the dialog.
  return reinterpret_cast<SetupParams*>(ui::GetWindowLongPtr(dialog, DWLP_USER));
}

void Box(HWND dialog, std::string_view text, std::string_view caption, UINT flags) {
  // The copies supply the terminating NUL that a string_view may lack.
  ui::MessageBox(dialog, std::string(text).c_str(), std::string(caption).c_str(), flags);
}

std::string ControlText(HWND dialog, int id) {
  std::string text = ui::GetDlgItemString(dialog, id);
  // Cuts the text in code as well, because some fields, such as the library and the host system,
  // get no typing limit in OnInitDialog.
  if (text.size() > kMaxValueLength) text.resize(kMaxValueLength);
  return text;
}

void LimitText(HWND dialog, int id, int limit) {
  ui::SendDlgItemMessage(dialog, id, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
}

void UpdateOkButton(HWND dialog) {
  // An empty name keeps OK disabled. This runs once at the start and again at each change of the
  // name field.
  ui::EnableWindow(ui::GetDlgItem(dialog, IDOK), ui::GetWindowTextLength(ui::GetDlgItem(dialog, kNameEdit)) > 0);
}

// Fills params and controls together. An attribute given in the call wins over the stored value,
// and the fixed choices are set after both.
BOOL OnInitDialog(HWND dialog, SetupParams& p) {
  // Done first, so that WM_COMMAND messages from here on find their parameters; without the
  // address they are ignored.
  ui::SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&p));
  ui::CenterDialog(dialog);
  ui::SetDlgItemText(dialog, kNameEdit, p.Text(kSlotDsn).c_str());

  // A reference into the params, not a copy. The loop below sets other slots and leaves the DSN
  // slot alone.
  const std::string& section = p.Text(kSlotDsn);
  const std::pair<AttributeSlot, std::string_view> stored[] = {
      {kSlotDescription, names::kKeyDescription}, {kSlotDatabase, names::kKeyDatabase},
      {kSlotServer, names::kKeyServer},           {kSlotSelectQueryType, names::kKeySelectQueryType},
      {kSlotReadOnly, names::kKeyReadOnly},       {kSlotRdbName, names::kKeyRdbName},
      {kSlotCodePage, names::kKeyCodePage},       {kSlotSdk, names::kKeySdk},
  };
  // An add that came without a name has no section to read from, so its fields start with what the
  // call gave.
  if (!section.empty()) {
    for (const auto& [slot, key] : stored)
      if (!p.Given(slot)) p.SetText(slot, odbcini::Read(section, key, 256));
  }

  ui::SetDlgItemText(dialog, kDescriptionEdit, p.Text(kSlotDescription).c_str());
  ui::SetDlgItemText(dialog, kLibraryEdit, p.Text(kSlotDatabase).c_str());
  ui::SetDlgItemText(dialog, kHostSystemCombo, p.Text(kSlotServer).c_str());

  p.SetText(kSlotSelectQueryType, kAutomaticQueries);
  if (p.Text(kSlotReadOnly).empty()) p.SetText(kSlotReadOnly, kReadWrite);
  p.SetText(kSlotReadOnly, kReadOnly);  // this driver is read-only, whatever was stored
  p.SetText(kSlotCommitLevel, kNoCommit);

  LimitText(dialog, kRdbNameEdit, kRdbNameLimit);
  ui::SetDlgItemText(dialog, kRdbNameEdit, p.Text(kSlotRdbName).c_str());
  ui::EnableWindow(ui::GetDlgItem(dialog, kRdbNameEdit), TRUE);
  ui::EnableWindow(ui::GetDlgItem(dialog, kRdbNameLabel), TRUE);

  p.SetText(kSlotAppcRouter, kDvRouter);

  for (const char* page : kCodePages)
    ui::SendDlgItemMessage(dialog, kCodePageCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(page));
  // Set as text and not as a list selection, so a stored page that is missing from the list still
  // shows.
  ui::SetDlgItemText(dialog, kCodePageCombo, p.Text(kSlotCodePage).c_str());

  // The default has to come before front() below, which needs a string that is not empty.
  if (p.Text(kSlotSdk).empty()) p.SetText(kSlotSdk, kNoSdk);
  ui::CheckDlgButton(dialog, kTarvoCheck, p.Text(kSlotSdk).front() == '1' ? BST_CHECKED : BST_UNCHECKED);

  if (p.isDefault) {
    // The name "Default" cannot be changed.
    ui::EnableWindow(ui::GetDlgItem(dialog, kNameEdit), FALSE);
    ui::EnableWindow(ui::GetDlgItem(dialog, kNameLabel), FALSE);
  } else {
    // Applied after the name was set, as a limit on what the user types.
    LimitText(dialog, kNameEdit, kNameLimit);
  }
  LimitText(dialog, kDescriptionEdit, kDescriptionLimit);
  // Comes after the name field was filled, since the button's state is read from that field.
  UpdateOkButton(dialog);
  return TRUE;
}

// The control that shows a slot's value, for the focus after a refused value.
int ControlOf(int slot) {
  switch (slot) {
    case kSlotDescription: return kDescriptionEdit;
    case kSlotDatabase: return kLibraryEdit;
    case kSlotServer: return kHostSystemCombo;
    case kSlotRdbName: return kRdbNameEdit;
    case kSlotCodePage: return kCodePageCombo;
    // Slots without a control of their own, and the data-source name itself, send the focus to the
    // name field.
    default: return kNameEdit;
  }
}

// Each refusal returns without ending the dialog, so the user can correct the field that has the
// focus. The params already hold the new texts by then, but nameAtEntry is untouched and a second
// try still recognises the original data source.
void OnOk(HWND dialog, SetupParams& p) {
  // The field is disabled for "Default", and the slot keeps the name the call gave.
  if (!p.isDefault) p.SetText(kSlotDsn, ControlText(dialog, kNameEdit));
  p.SetText(kSlotDescription, ControlText(dialog, kDescriptionEdit));
  p.SetText(kSlotDatabase, ControlText(dialog, kLibraryEdit));
  p.SetText(kSlotServer, ControlText(dialog, kHostSystemCombo));
  p.SetText(kSlotRdbName, ControlText(dialog, kRdbNameEdit));

  // Set again on each OK, so the save does not depend on what the slots held before.
  p.SetText(kSlotSelectQueryType, kAutomaticQueries);
  p.SetText(kSlotReadOnly, kReadOnly);
  p.SetText(kSlotCommitLevel, kNoCommit);
  p.SetText(kSlotRemoteSqlBufferLen, kRemoteBuffer);
  p.SetText(kSlotAppcRouter, kDvRouter);
  p.SetText(kSlotCodePage, ControlText(dialog, kCodePageCombo));
  // Stored with the digit that OnInitDialog tests: ticked gives "1 - SDK Active", which ticks the
  // box again next time.
  p.SetText(kSlotSdk, ui::IsDlgButtonChecked(dialog, kTarvoCheck) == BST_CHECKED ? kSdkActive : kNoSdk);

  // Choices other than 3 need an RDB name and a code page. WriteDataSource does not check for
  // them, so an empty one is caught here.
  if (p.Text(kSlotSelectQueryType).front() != '3') {
    if (p.Text(kSlotRdbName).empty()) {
      Box(dialog, kRdbNameMissing, kMessageCaption, MB_OK);
      ui::SetFocus(ui::GetDlgItem(dialog, kRdbNameEdit));
      return;
    }
    if (p.Text(kSlotCodePage).empty()) {
      Box(dialog, kCodePageMissing, kMessageCaption, MB_OK);
      ui::SetFocus(ui::GetDlgItem(dialog, kCodePageCombo));
      return;
    }
  }

  // WriteDataSource makes the same check, but its exception carries a message and no slot; asking
  // first lets the focus go to the field at fault.
  if (int slot = FindValueWithLineBreak(p); slot >= 0) {
    Box(dialog, "The value of " + std::string(AttributeKeyword(static_cast<AttributeSlot>(slot))) +
                    " holds a line break, which ODBC.INI cannot keep.",
        kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
    ui::SetFocus(ui::GetDlgItem(dialog, ControlOf(slot)));
    return;
  }

  WriteOptions options;
  // Asked ahead of the write because WriteDataSource, without the option, throws for an existing
  // name instead of asking.
  if (WouldReplaceAnother(p)) {
    std::string question = "A data source named \"" + p.Text(kSlotDsn) + "\" already exists.\nReplace it?";
    // "No" is the default button, so pressing Enter keeps the other data source; any answer but
    // IDYES returns to the name field.
    if (ui::MessageBox(dialog, question.c_str(), std::string(kMessageCaption).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
      ui::SetFocus(ui::GetDlgItem(dialog, kNameEdit));
      return;
    }
    // Lives in a local, so consent holds for this attempt; a later OK asks again.
    options.replaceExisting = true;
  }

  try {
    // Passing the dialog's handle makes the save interactive: all slots count as given, and keys
    // that do not fit the choices are removed.
    WriteDataSource(dialog, p, options);
  } catch (const CSetupException& e) {
    // The dialog stays open: the user may correct the name or cancel.
    Box(dialog, e.what(), kString500, MB_OK | MB_ICONEXCLAMATION);
    ui::SetFocus(ui::GetDlgItem(dialog, kNameEdit));
    return;
  }
  // Reached after a successful write alone; ConfigureDataSource takes IDOK to mean that the data
  // source is saved.
  ui::EndDialog(dialog, IDOK);
}

void OnHelp(HWND dialog) {
  std::string path;
  try {
    path = (platform::WindowsDirectory() / std::string(kHelpFile)).string();
  } catch (const std::exception&) {
    // Without a Windows directory the bare file name is passed on, and finding it is left to the
    // help call.
    path = std::string(kHelpFile);
  }
  ui::WinHelp(dialog, path.c_str(), HELP_INDEX, 0);
}

}  // namespace

// Built at the first call and kept for the life of the library, so the returned reference stays
// valid. Labels with the id -1 are not addressed later; the name and RDB labels have ids because
// OnInitDialog enables or disables them.
const ui::DialogTemplate& SetupDialogTemplate() {
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d;
    d.id = kSetupDialogId;
    d.caption = std::string(kDialogCaption);
    d.cx = 246;
    d.cy = 146;
    // The order matters: Tab follows it, and a label's mnemonic moves to the control after it, so
    // each label has to stand directly before its field.
    d.controls = {
        {ControlKind::Label, kNameLabel, "Data Source &Name", {8, 10, 72, 8}, 0},
        {ControlKind::Edit, kNameEdit, "", {84, 8, 154, 12}, WS_TABSTOP},
        {ControlKind::Label, -1, "&Description", {8, 26, 72, 8}, 0},
        {ControlKind::Edit, kDescriptionEdit, "", {84, 24, 154, 12}, WS_TABSTOP},
        {ControlKind::Label, -1, "&AS/400", {8, 42, 72, 8}, 0},
        {ControlKind::ComboBox, kHostSystemCombo, "", {84, 40, 100, 80}, CBS_DROPDOWN | WS_TABSTOP},
        {ControlKind::Label, -1, "&Library", {8, 58, 72, 8}, 0},
        {ControlKind::Edit, kLibraryEdit, "", {84, 56, 154, 12}, WS_TABSTOP},
        {ControlKind::Label, kRdbNameLabel, "&RDB Name", {8, 74, 72, 8}, 0},
        {ControlKind::Edit, kRdbNameEdit, "", {84, 72, 100, 12}, WS_TABSTOP},
        {ControlKind::Label, -1, "&Host Code Page", {8, 90, 72, 8}, 0},
        {ControlKind::ComboBox, kCodePageCombo, "", {84, 88, 50, 80}, CBS_DROPDOWN | WS_TABSTOP},
        {ControlKind::CheckBox, kTarvoCheck, " Activate &Tarvo", {84, 106, 100, 10}, WS_TABSTOP},
        {ControlKind::Button, IDOK, "OK", {38, 124, 54, 14}, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {ControlKind::Button, IDCANCEL, "Cancel", {96, 124, 54, 14}, WS_TABSTOP},
        {ControlKind::Button, kHelpButton, "&Help", {154, 124, 54, 14}, WS_TABSTOP},
    };
    return d;
  }();
  return t;
}

// Answers TRUE for messages it handled and FALSE to leave them to the default handling. It is
// reached both from DialogBoxParam and through the exported ConfigDlgProc.
BOOL SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    switch (message) {
      case WM_INITDIALOG:
        // Without parameters nothing is stored in the window, and its later commands are turned
        // away by the null test below.
        if (lParam == 0) return FALSE;
        return OnInitDialog(dialog, *reinterpret_cast<SetupParams*>(lParam));
      case WM_COMMAND: {
        SetupParams* params = ParamsOf(dialog);
        if (params == nullptr) return FALSE;
        // The low word is the control and the high word its notification: 0x0007038C is control
        // 908 with code 7, CBN_DROPDOWN.
        const unsigned id = LOWORD(wParam);
        const unsigned code = HIWORD(wParam);
        switch (id) {
          case kNameEdit:
            if (code == EN_CHANGE) UpdateOkButton(dialog);
            return TRUE;
          case kHostSystemCombo:
            // The router is queried while the list is empty. Once names are there they stay for
            // this dialog; after a failed query the next drop-down tries again.
            if (code == CBN_DROPDOWN && ui::SendDlgItemMessage(dialog, kHostSystemCombo, CB_GETCOUNT, 0, 0) == 0)
              TheSetupApp().FillSystemList(dialog);
            return TRUE;
          case kHelpButton:
            if (code == BN_CLICKED) OnHelp(dialog);
            return TRUE;
          case IDCANCEL:
            // Ends without copying the controls into the params; ConfigureDataSource turns this
            // result into the cancelled error.
            ui::EndDialog(dialog, IDCANCEL);
            return TRUE;
          case IDOK:
            OnOk(dialog, *params);
            return TRUE;
          default:
            return FALSE;
        }
      }
      default:
        return FALSE;
    }
  } catch (const std::exception& e) {
    // Nothing may leave a dialog procedure: the user is told and the dialog stays.
    Box(dialog, e.what(), kString500, MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
  }
}

}  // namespace setup
