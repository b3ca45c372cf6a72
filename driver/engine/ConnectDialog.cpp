/*
 * Connects a data source, either directly or through a modal dialog. DriverConnect chooses by the
 * completion mode and puts the connection and the engine in g_state, where ConnectDialogProc and
 * its handlers find them. The OK handler copies the edits into the connection and connects while
 * the dialog is still open, so a failed attempt can be repeated; DriverConnect then only looks at
 * how the dialog ended. Dropping down the database box runs FillDatabaseList, which asks the host
 * with the user and password typed so far.
 */
#include "driver/engine/ConnectDialog.h"

#include <string>
#include <vector>

#include "common/Names.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/engine/ConnectionError.h"
#include "driver/engine/DataSourceKeys.h"
#include "driver/engine/DriverMessageBox.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/WaitCursor.h"
#include "platform/AsciiText.h"
#include "ui/Dialogs.h"

namespace connectdialog {
namespace {

using ui::ControlKind;

// The user of SQLDriverConnect's special case: without a dialog and with an empty password it
// ends the call with SQL_NO_DATA_FOUND before anything reaches the host.
constexpr std::string_view kNoConnectUser = "Borvo";

constexpr const char* kListRequest = "EXTRACT TABLES ";
constexpr std::uint16_t kListBufferLength = 2048;
// A list of more records than this is not a list of libraries a user could choose from.
constexpr int kMaxListRecords = 32767;

// The state of the one dialog of the process, set by DriverConnect.
struct DialogState {
  CConnectionView* connection = nullptr;  // the connection being connected; null outside DriverConnect
  HWND dialog = nullptr;                  // the dialog that shows it, once initialised
  CHostEngine* engine = nullptr;          // the engine that runs DriverConnect
  bool completionRequired = false;        // a SQL_DRIVER_COMPLETE_REQUIRED dialog is shown
  bool listBusy = false;                  // the database list is being filled
};

DialogState g_state;

std::string ControlText(HWND dialog, int id, int maxChars = -1) {
  std::string text = ui::GetDlgItemString(dialog, id);
  if (maxChars >= 0 && text.size() > static_cast<std::size_t>(maxChars))
    text.resize(static_cast<std::size_t>(maxChars));
  return text;
}

void Disable(HWND dialog, int id) { ui::EnableWindow(ui::GetDlgItem(dialog, id), FALSE); }

// A dialog that ConnectDialogProc did not record in g_state gets TRUE as well, but its controls
// stay untouched.
BOOL OnInitDialog(HWND dialog) {
  CConnectionView* c = g_state.connection;
  if (c == nullptr || dialog != g_state.dialog) return TRUE;
  ui::SetDlgItemText(dialog, kDataSourceText, c->DataSourceName().c_str());
  if (std::string user(platform::Trim(c->UserId())); !user.empty())
    ui::SetDlgItemText(dialog, kUserIdEdit, user.c_str());
  if (!c->ApplicationName().empty()) ui::SetDlgItemText(dialog, kApplicationNameEdit, c->ApplicationName().c_str());
  if (!c->Database().empty()) ui::SetDlgItemText(dialog, kDatabaseCombo, c->Database().c_str());
  // The password box stays empty.
  if (g_state.completionRequired) {
    // The flags, not the text in the controls, decide what is locked: a database that is shown but
    // not marked as supplied can still be changed.
    std::uint16_t supplied = c->SuppliedKeywords();
    if (supplied & CConnectionView::kSuppliedUid) Disable(dialog, kUserIdEdit);
    if (supplied & CConnectionView::kSuppliedPwd) Disable(dialog, kPasswordEdit);
    if (supplied & CConnectionView::kSuppliedDatabase) Disable(dialog, kDatabaseCombo);
    if (!c->ApplicationName().empty()) Disable(dialog, kApplicationNameEdit);
  }
  return TRUE;
}

void Refuse(HWND dialog, int messageId, int focusId) {
  std::string text(strings::Load(messageId));
  std::string caption(strings::Load(strings::kConnectDialogErrorCaption));
  ui::MessageBox(dialog, text.c_str(), caption.c_str(), MB_OK);
  ui::SetFocus(ui::GetDlgItem(dialog, focusId));
}

// Stores the edits in the connection, checks them and connects. Storing comes first because the
// checks and ConnectDataSource read the connection and not the controls, so a refused attempt
// leaves the typed values there. Each outcome returns TRUE, and only a successful connect ends the
// dialog.
BOOL OnConnectDialogOK(HWND dialog) {
  CConnectionView* c = g_state.connection;
  if (c == nullptr || g_state.engine == nullptr) return TRUE;
  c->SetUserId(platform::Trim(ControlText(dialog, kUserIdEdit, kMaxUserId)));
  c->SetPassword(platform::Trim(ControlText(dialog, kPasswordEdit)));
  c->SetApplicationName(platform::Trim(ControlText(dialog, kApplicationNameEdit)));
  std::string database = ControlText(dialog, kDatabaseCombo);
  // "mylib/orders" becomes "MYLIB.ORDERS".
  for (char& ch : database) ch = ch == '/' ? '.' : platform::AsciiUpper(ch);
  c->SetDatabase(platform::Trim(database));

  if (c->UserId().empty()) {
    Refuse(dialog, strings::kMsgUserIdMissing, kUserIdEdit);
    return TRUE;
  }
  if (c->Database().empty()) {
    Refuse(dialog, strings::kMsgDatabaseNameMissing, kDatabaseCombo);
    return TRUE;
  }
  // Everything thrown is caught here, so a failed connect does not unwind through the dialog layer
  // that called the procedure.
  try {
    g_state.engine->ConnectDataSource(*c);
  } catch (...) {
    // The dialog stays open for another try; the connection keeps the 08004 diagnostic.
    ShowConnectionError(dialog, *c, g_state.engine->HostLibraries());
    return TRUE;
  }
  // DriverConnect takes 1 as connected; Cancel ends the dialog with 0.
  ui::EndDialog(dialog, 1);
  return TRUE;
}

}  // namespace

const ui::DialogTemplate& ConnectDialogTemplate() {
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d;
    d.id = kDialogId;
    d.caption = "DV/ODBC Driver";
    d.cx = 210;
    d.cy = 122;
    d.controls = {
        {ControlKind::Label, -1, "Data Source:", {8, 10, 70, 8}, 0},
        {ControlKind::Label, kDataSourceText, "Data Source", {82, 10, 120, 8}, 0},
        {ControlKind::Label, -1, "&Login ID:", {8, 26, 70, 8}, 0},
        {ControlKind::Edit, kUserIdEdit, "", {82, 24, 120, 12}, WS_TABSTOP},
        {ControlKind::Label, -1, "&Password", {8, 42, 70, 8}, 0},
        {ControlKind::Edit, kPasswordEdit, "", {82, 40, 120, 12}, WS_TABSTOP | ES_PASSWORD},
        {ControlKind::Label, -1, "&Database", {8, 58, 70, 8}, 0},
        {ControlKind::ComboBox, kDatabaseCombo, "", {82, 56, 120, 80}, WS_TABSTOP | CBS_DROPDOWN | CBS_SORT},
        {ControlKind::Label, -1, "Application &Name", {8, 74, 70, 8}, 0},
        {ControlKind::Edit, kApplicationNameEdit, "", {82, 72, 120, 12}, WS_TABSTOP},
        {ControlKind::Button, IDOK, "OK", {44, 98, 56, 14}, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {ControlKind::Button, IDCANCEL, "Cancel", {110, 98, 56, 14}, WS_TABSTOP},
    };
    return d;
  }();
  return t;
}

BOOL ConnectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The first dialog initialised during a DriverConnect claims the place. This must precede
    // OnInitDialog, which fills only the window that g_state names.
    if (g_state.connection != nullptr && g_state.dialog == nullptr) g_state.dialog = dialog;
    return OnInitDialog(dialog);
  }
  // A window that is not the dialog of the running DriverConnect is not handled.
  if (dialog == nullptr || dialog != g_state.dialog) return FALSE;
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: return OnConnectDialogOK(dialog);
        case IDCANCEL: ui::EndDialog(dialog, 0); return TRUE;
        case kDatabaseCombo:
          if (HIWORD(wParam) != CBN_DROPDOWN) return FALSE;
          ui::SendMessage(dialog, kDialogListMessage, 0, 0);
          return TRUE;
        default: return FALSE;
      }
    case kDialogListMessage:
      // A request that arrives while the list is being filled is swallowed, so fills do not nest.
      if (!g_state.listBusy && g_state.engine != nullptr) {
        g_state.listBusy = true;
        try {
          g_state.engine->FillDatabaseList(dialog, wParam, lParam);
        } catch (...) {
          // A list that could not be read stays as it is.
        }
        // Reached after a failure as well, since the handler above swallows it; with the flag left
        // set, the list could not be requested again in this dialog.
        g_state.listBusy = false;
      }
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace connectdialog

using namespace connectdialog;

// The connection string arguments are not read, so the connection must already hold its
// attributes. Cancel, a dialog that could not be shown and the no-connect user end in
// SQL_NO_DATA_FOUND with the error cleared; a failed direct connect rethrows its exception.
SQLRETURN CHostEngine::DriverConnect(CConnectionView& c, HWND window, const SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                     SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT completion) {
  g_state.connection = nullptr;
  g_state.completionRequired = false;
  // An empty password counts as missing: a data source, user and database alone still open the
  // dialog under SQL_DRIVER_COMPLETE.
  auto incomplete = [&] {
    return c.DataSourceName().empty() || c.UserId().empty() || c.Password().empty() || c.Database().empty();
  };
  bool dialog = false;
  switch (completion & 0xFFFF) {
    case SQL_DRIVER_NOPROMPT: break;
    case SQL_DRIVER_PROMPT: dialog = true; break;
    case SQL_DRIVER_COMPLETE: dialog = incomplete(); break;
    case SQL_DRIVER_COMPLETE_REQUIRED:
      dialog = incomplete();
      g_state.completionRequired = dialog;
      break;
    // An unknown completion value connects without a dialog, like SQL_DRIVER_NOPROMPT.
    default: break;
  }

  if (dialog) {
    // A destructor does the reset because the block is left both by return and by throw; the
    // pointer to c must not stay behind after the call.
    struct StateReset {
      ~StateReset() {
        g_state.listBusy = false;
        g_state.connection = nullptr;
        g_state.dialog = nullptr;
        g_state.completionRequired = false;
      }
    } reset;
    g_state.connection = &c;
    g_state.engine = this;
    // Must be null before the dialog opens, or its WM_INITDIALOG could not claim the place.
    g_state.dialog = nullptr;
    g_state.listBusy = false;
    INT_PTR result = ui::DialogBoxParam(ConnectDialogTemplate(), window, &ConnectDialogProc, 0);
    if (result == 0 || result == -1) {
      // Cancelled, or no window could be shown.
      c.ClearError();
      throw CODBCException(SQL_NO_DATA_FOUND);
    }
    // The OK handler has already connected, so ConnectDataSource is not called again.
    return SQL_SUCCESS;
  }

  if (c.UserId() == kNoConnectUser && c.Password().empty()) {
    c.ClearError();
    throw CODBCException(SQL_NO_DATA_FOUND);
  }
  try {
    ConnectDataSource(c);
  } catch (const CODBCException&) {
    g_state.connection = &c;
    // Without an owner window the diagnostic is still reworded, but no box appears.
    ShowConnectionError(nullptr, c, libraries_);
    g_state.connection = nullptr;
    throw;
  }
  return SQL_SUCCESS;
}

void CHostEngine::FillDatabaseList(HWND dialog, WPARAM, LPARAM) {
  CConnectionView* c = g_state.connection;
  if (c == nullptr) return;
  // Entries already there, even the single blank one added below, mean that the host is not asked
  // again for this dialog.
  if (ui::SendDlgItemMessage(dialog, kDatabaseCombo, CB_GETCOUNT, 0, 0) > 0) return;

  const std::string& dsn = c->DataSourceName();
  std::string luAlias = ReadDataSourceString(dsn, names::kKeyLuAlias, 128);
  auto routerKind = static_cast<std::uint16_t>(ReadDataSourceInteger(dsn, names::kKeyAppcRouter, 1, names::kOdbcIni));
  auto codePage = static_cast<std::uint16_t>(ReadDataSourceInteger(dsn, names::kKeyCodePage, 280, names::kOdbcIni));
  // Taken from the controls, because the connection receives the typed values only on OK.
  std::string user(platform::Trim(ControlText(dialog, kUserIdEdit, kMaxUserId)));
  std::string password = ControlText(dialog, kPasswordEdit);

  CHostLibraries& libraries = libraries_;
  {
    CWaitCursorScope wait(WaitCursor());
    std::int32_t handle = -1;
    std::uint16_t rc =
        libraries.KtfRequest(routerKind, luAlias.c_str(), c->Server().c_str(), user.c_str(), password.c_str(),
                             xferlib::kOpen, kListRequest, codePage, kListBufferLength, &handle);
    if (rc == 0) {
      char* record = nullptr;
      std::uint16_t* length = nullptr;
      std::vector<char> text;
      // Ends at the first fetch that returns non-zero or yields no record, and at the limit at the
      // latest.
      for (int n = 0; n < kMaxListRecords; ++n) {
        if (libraries.KtfFetch(handle, xferlib::kFetchRecord, &record, &length) != 0 || !record || !length) break;
        // A record is as long as its length says, and not a C string.
        text.assign(record, record + *length);
        // Translated in place over exactly *length bytes; the terminator is added afterwards,
        // because CB_ADDSTRING takes a C string.
        libraries.KtfEbcdicToAnsi(handle, text.data(), text.data(), *length);
        text.push_back('\0');
        ui::SendDlgItemMessage(dialog, kDatabaseCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.data()));
      }
      // Ends the request on the handle that the open call filled in; a failed open does not come
      // here.
      libraries.KtfRequest(routerKind, luAlias.c_str(), c->Server().c_str(), user.c_str(), password.c_str(),
                           xferlib::kEnd, kListRequest, codePage, 0, &handle);
    } else {
      ShowDriverMessageBox(dialog, "Check User ID and/or Password", "Transfer Connection Error!", MB_ICONEXCLAMATION);
    }
  }
  // One blank entry, so that an empty list is not asked for again.
  if (ui::SendDlgItemMessage(dialog, kDatabaseCombo, CB_GETCOUNT, 0, 0) <= 0)
    ui::SendDlgItemMessage(dialog, kDatabaseCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(" "));
}
