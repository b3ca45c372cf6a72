// The driver's exports beyond the ODBC functions: the connect dialog's procedure, the wait
// cursor, the debug switches and the asynchronous window procedure. None of them has the API
// frame.
#include "driver/api/DriverApp.h"
#include "driver/api/ExportSupport.h"
#include "driver/engine/ConnectDialog.h"
#include "platform/WinTypes.h"
#include "ui/Dialogs.h"

// Sets the engine's wait cursor (before the first connection none is recorded, which hides the
// cursor).
DV_EXPORT_C BOOL DoNothing(void) {
  CDriverEngine* engine = TheApp().GetEngine();
  ui::SetCursor(static_cast<HCURSOR>(engine ? engine->RecordedWaitCursor() : nullptr));
  return TRUE;
}

DV_EXPORT_C void LoadDebugVariables(void) {
  if (CDriverEngine* engine = TheApp().GetEngine()) engine->ReloadDebugVariables();
}

// The window procedure of a window that the driver never creates: every message goes to the
// default procedure, which answers 0.
DV_EXPORT_C LRESULT AsyncWndProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The connect dialog's procedure (it runs inside SQLDriverConnect, which holds the lock).
DV_EXPORT_C BOOL FDriverConnectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return connectdialog::ConnectDialogProc(dialog, message, wParam, lParam);
}
