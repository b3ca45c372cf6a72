// The exports of the setup library. Errors inside travel as exceptions; SetupBoundary turns them
// into the installer error and the FALSE that ConfigDSN answers.
#include <odbcinst.h>

#include <cstdio>
#include <memory>
#include <new>

#include "platform/AsciiText.h"
#include "platform/Export.h"
#include "setup/DataSourceWriter.h"
#include "setup/OdbcIni.h"
#include "setup/SetupDialog.h"
#include "setup/SetupException.h"
#include "setup/SetupParams.h"
#include "setup/SetupStrings.h"
#include "ui/Dialogs.h"

namespace setup {

namespace {

// The one frame of the boundary: the installer error is posted last, after every installer call
// of the request (each of them clears the installer's error list).
template <class Body>
BOOL SetupBoundary(Body&& body) noexcept {
  try {
    // A body that answers false gives FALSE with no installer error posted; a failure that needs a
    // message has to be thrown.
    return body() ? TRUE : FALSE;
  } catch (const CSetupException& e) {
    SQLPostInstallerError(e.Code(), e.what());
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it and post the
    // general error code.
    SQLPostInstallerError(ODBC_ERROR_OUT_OF_MEM, "Out of memory.");
  } catch (const std::exception& e) {
    SQLPostInstallerError(ODBC_ERROR_GENERAL_ERR, e.what());
  } catch (...) {
    SQLPostInstallerError(ODBC_ERROR_GENERAL_ERR, "Unexpected failure of the data-source setup.");
  }
  return FALSE;
}

constexpr WORD kAddRequest = 1;     // ODBC_ADD_DSN
constexpr WORD kRemoveRequest = 3;  // ODBC_REMOVE_DSN

// Sorts the request into three paths: a removal, a save through the dialog when there is a parent
// window, and a silent save without one. Request values other than 1 and 3 are handled as a
// configure.
bool ConfigureDataSource(HWND parent, WORD request, LPCSTR driver, LPCSTR attributes) {
  auto params = std::make_unique<SetupParams>();
  if (attributes) ParseAttributes(attributes, *params);
  const bool dsnGiven = params->Given(kSlotDsn);
  // Kept apart from the DSN slot, which the dialog may overwrite, so that WriteDataSource can tell
  // a rename from a plain save.
  params->nameAtEntry = dsnGiven ? params->Text(kSlotDsn) : std::string();

  // Decided before the parent window is looked at, so a removal shows no dialog.
  if (request == kRemoveRequest) {
    if (!dsnGiven || params->Text(kSlotDsn).empty())
      throw CSetupException(ODBC_ERROR_INVALID_NAME, "No data-source name (DSN) was given to remove.");
    odbcini::RemoveDataSourceName(params->Text(kSlotDsn));
    return true;
  }

  params->parentWindow = parent;
  // A std::string cannot be built from a null pointer, so a null driver becomes an empty name.
  params->driver = driver ? driver : "";
  params->add = request == kAddRequest;
  params->isDefault = platform::EqualIgnoringCase(params->Text(kSlotDsn), "Default");

  if (parent != nullptr) {
    // The call returns after the dialog has ended, so the raw pointer it passes stays valid while
    // params owns the object.
    INT_PTR result = ui::DialogBoxParam(SetupDialogTemplate(), parent, SetupDialogProc,
                                        reinterpret_cast<LPARAM>(params.get()));
    // OnOk has already written the data source by the time it ends the dialog with IDOK; writing
    // here would do it twice.
    if (result == IDOK) return true;
    if (result == -1)
      throw CSetupException(ODBC_ERROR_GENERAL_ERR,
                            "The setup dialog cannot be shown: no display (DISPLAY, WAYLAND_DISPLAY or "
                            "QT_QPA_PLATFORM) and no dialog script. Nothing was written.");
    throw CSetupException(ODBC_ERROR_USER_CANCELED, "The data-source setup was cancelled. Nothing was written.");
  }

  if (!dsnGiven) throw CSetupException(ODBC_ERROR_INVALID_NAME, "No data-source name (DSN) was given.");
  // The null window makes this a silent save: attributes that were not given are left out, and the
  // default options refuse to replace another data source.
  WriteDataSource(nullptr, *params);
  return true;
}

}  // namespace
}  // namespace setup

DV_EXPORT_C BOOL INSTAPI ConfigDSN(HWND hwndParent, WORD fRequest, LPCSTR lpszDriver, LPCSTR lpszAttributes) {
  return setup::SetupBoundary(
      [&] { return setup::ConfigureDataSource(hwndParent, fRequest, lpszDriver, lpszAttributes); });
}

DV_EXPORT_C BOOL ConfigDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return setup::SetupDialogProc(dialog, message, wParam, lParam);
}
