/*
 * Runs a modal dialog that tries out the host connection of one chosen data source and shows a
 * running text log. Starting the test copies the inputs into members, reads the data source's
 * settings from the ODBC ini file, loads the libraries its router type calls for, and then runs
 * the transfer and DRDA requests through a CTestLibraries object. The loaded libraries are members
 * of the dialog, so they outlive that object and stay loaded until the next opening or
 * destruction. Each stage needs the one before it, and a failed library load ends the test. The
 * log exists only in the edit control, from which saving reads it back.
 */
#include "settings/TestDialog.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <odbcinst.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Names.h"
#include "platform/AsciiText.h"
#include "settings/ConnectionTestText.h"
#include "settings/DataSources.h"
#include "settings/SettingsApp.h"
#include "settings/SettingsStrings.h"
#include "settings/TestLibraries.h"
#include "ui/Dialogs.h"

namespace settings {
namespace {

using ui::ControlKind;

// Room for 127 characters and the terminating null; a longer ini value is cut.
constexpr int kOdbcIniBuffer = 128;

// Reads one value from the data source's section. An empty data source name, as when the combo box
// has no entries, gives an empty value without a lookup, and a missing key gives the empty
// default.
std::string OdbcIniValue(const std::string& dataSource, std::string_view key) {
  char buffer[kOdbcIniBuffer] = {};
  if (dataSource.empty()) return {};
  SQLGetPrivateProfileString(dataSource.c_str(), std::string(key).c_str(), "", buffer, sizeof buffer,
                             std::string(names::kOdbcIni).c_str());
  return buffer;
}

// Kinds 0 and 4 get 3072 bytes and every other kind 32767, the largest signed 16-bit value. Kind
// 1, for example, gets 32767.
std::uint16_t BufferLengthFor(int providerKind) { return providerKind == 0 || providerKind == 4 ? 3072 : 32767; }

// Shows the wait cursor while it lives.
class CWaitCursor {
 public:
  // SetCursor returns the cursor it replaces, which the destructor puts back on every way out of
  // the scope, early returns included. Copying is barred because a copy would restore the cursor a
  // second time.
  CWaitCursor() : previous_(ui::SetCursor(ui::LoadCursor(nullptr, IDC_WAIT))) {}
  ~CWaitCursor() { ui::SetCursor(previous_); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// Writes the whole text; false (errno set) when the file could not take it.
bool WriteAll(int fd, std::string_view text) {
  // write may take only part of the text: if 6 of 10 bytes are taken, the next pass offers the
  // remaining 4. An empty text succeeds without a call.
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      // A signal that interrupts the call before any byte is written is no failure, so the same
      // bytes are offered again.
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

CTestDialog::~CTestDialog() = default;

const ui::DialogTemplate& CTestDialog::Template() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const ui::DialogTemplate kTemplate{
      kTestDialogId,
      "Tarvo Test",
      282,
      181,
      {
          {ControlKind::Label, -1, "Data Source Name", {7, 9, 62, 8}, 0},
          {ControlKind::ComboBox,
           kTestDataSourceCombo,
           "",
           {72, 7, 130, 80},
           CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
          {ControlKind::Label, -1, "User ID", {7, 26, 62, 8}, 0},
          {ControlKind::Edit, kTestUserEdit, "", {72, 24, 80, 12}, WS_TABSTOP},
          {ControlKind::Label, -1, "Password", {7, 43, 62, 8}, 0},
          {ControlKind::Edit, kTestPasswordEdit, "", {72, 41, 80, 12}, ES_PASSWORD | WS_TABSTOP},
          {ControlKind::Button, kStartTestButton, "Start Test", {220, 7, 55, 14}, BS_DEFPUSHBUTTON | WS_TABSTOP},
          {ControlKind::Button, kSaveOnFileButton, "Save On File", {220, 24, 55, 14}, WS_TABSTOP},
          {ControlKind::Button, kTestCloseButton, "Close", {220, 41, 55, 14}, WS_TABSTOP},
          {ControlKind::Edit,
           kTestLogEdit,
           "",
           {7, 60, 268, 114},
           ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP},
      }};
  return kTemplate;
}

// The object travels as the dialog parameter and reaches DialogProc with WM_INITDIALOG. It must
// live until this call returns.
INT_PTR CTestDialog::DoModal(HWND owner) {
  return ui::DialogBoxParam(Template(), owner, &CTestDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CTestDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CTestDialog*>(lParam);
    // Stored before OnInitDialog runs, because enabling controls and filling the combo box may
    // send messages back to this procedure, which then needs the pointer.
    ui::SetWindowLongPtr(dialog, DWLP_USER, lParam);
    self->dialog_ = dialog;
    self->OnInitDialog();
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG find no stored pointer and are left to the default
  // handling.
  auto* self = reinterpret_cast<CTestDialog*>(ui::GetWindowLongPtr(dialog, DWLP_USER));
  if (self == nullptr || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case kStartTestButton: self->OnStartTest(); return TRUE;
    case kSaveOnFileButton: self->OnSaveOnFile(); return TRUE;
    case kTestCloseButton:
    case IDCANCEL: ui::EndDialog(dialog, LOWORD(wParam)); return TRUE;
    default: return FALSE;
  }
}

// Puts the dialog into its starting state. Libraries from an earlier DoModal on the same object
// are freed here, and routerCheck_ is cleared because only the kind 1 branch sets it; a leftover
// true would log the supplier warning in a test of another kind.
void CTestDialog::OnInitDialog() {
  CSettingsApp::CenterOnDesktop(dialog_);
  router_.Free();
  winAppc_.Free();
  winCsv_.Free();
  luAlias_.Free();
  drda_.Free();
  transfer_.Free();
  routerCheck_ = false;
  ui::EnableWindow(ui::GetDlgItem(dialog_, kSaveOnFileButton), FALSE);
  ui::EnableWindow(ui::GetDlgItem(dialog_, kTestLogEdit), FALSE);
  ui::EnableWindow(ui::GetDlgItem(dialog_, kTestUserEdit), TRUE);
  ui::EnableWindow(ui::GetDlgItem(dialog_, kTestPasswordEdit), TRUE);
  FillDataSourceCombo();
  ui::EnableWindow(ui::GetDlgItem(dialog_, kStartTestButton), TRUE);
}

void CTestDialog::FillDataSourceCombo() {
  for (const auto& name : ListDriverDataSources().names)
    ui::SendDlgItemMessage(dialog_, kTestDataSourceCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // Selects the first entry so that a test can start at once. With an empty list nothing is
  // selected and the data source name read later is empty.
  ui::SendDlgItemMessage(dialog_, kTestDataSourceCombo, CB_SETCURSEL, 0, 0);
  ui::EnableWindow(ui::GetDlgItem(dialog_, kTestDataSourceCombo), TRUE);
}

// Allows one test per opening of the dialog: the start button and the inputs are disabled here and
// only OnInitDialog enables them again. Saving is enabled whatever the test returned, so the log
// of a failed test can be kept too.
void CTestDialog::OnStartTest() {
  ui::EnableWindow(ui::GetDlgItem(dialog_, kStartTestButton), FALSE);
  userId_ = platform::AsciiUpperCopy(ui::GetDlgItemString(dialog_, kTestUserEdit));
  password_ = platform::AsciiUpperCopy(ui::GetDlgItemString(dialog_, kTestPasswordEdit));
  // Kept in its own case, unlike the user ID and password, since it names the ini section to look
  // up.
  dataSource_ = ui::GetDlgItemString(dialog_, kTestDataSourceCombo);
  for (int id : {kTestUserEdit, kTestPasswordEdit, kTestDataSourceCombo})
    ui::EnableWindow(ui::GetDlgItem(dialog_, id), FALSE);
  ui::EnableWindow(ui::GetDlgItem(dialog_, kTestLogEdit), TRUE);
  RunConnectionTest();
  ui::EnableWindow(ui::GetDlgItem(dialog_, kSaveOnFileButton), TRUE);
}

void CTestDialog::Log(std::string_view text) {
  // The message needs null-terminated text, which a string_view does not promise. The text
  // replaces the selection or, if there is none, goes in at the caret, so successive calls follow
  // one another. Lines end in \r\n, as a multiline edit control expects.
  std::string s(text);
  ui::SendDlgItemMessage(dialog_, kTestLogEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(s.c_str()));
}

platform::CLibrary CTestDialog::LoadCheckedLibrary(const char* libraryFile, const char* entryPoint, bool& found,
                                                   std::string& errorText) {
  found = false;
  // Both outputs are reset first, so no earlier result survives. The dlerror call that follows
  // discards any old message, so that the one read after a failure belongs to this load.
  errorText.clear();
  ::dlerror();
  platform::CLibrary library =
      platform::CLibrary::Load(libraryFile, reinterpret_cast<const void*>(&platform::LoadLibrary));
  if (!library) {
    // The Windows load results that a Linux load can give: a file that is nowhere to be found, or
    // one that is no loadable library (a bad file, or a library it needs is missing).
    const char* why = ::dlerror();
    // A failure without a message counts as file not found. A message such as "invalid ELF header"
    // lacks the searched words and gives the invalid image text.
    bool missing = why == nullptr || std::strstr(why, "No such file") != nullptr;
    errorText = LoadErrorText(missing ? kLoadFileNotFound : kLoadInvalidImage);
    return library;
  }
  // A missing entry point is not a load failure: the library is still returned and only found is
  // false. Without an entry point found stays false.
  if (entryPoint) found = library.Symbol(entryPoint) != nullptr;
  return library;
}

// Loads file but names shownName in the log. Only a failure is logged here; the caller writes the
// success line, which for the WINAPPC pair has to wait for both results. The library is stored in
// the caller's member, which keeps it loaded.
bool CTestDialog::LoadLogged(platform::CLibrary& library, const char* file, const char* shownName,
                             const char* entryPoint, bool* found) {
  bool exported = false;
  std::string error;
  library = LoadCheckedLibrary(file, entryPoint, exported, error);
  if (found) *found = exported;
  if (!library) {
    Log(std::string("Error on load ") + shownName + "\r\nSystem Error: " + error + "\r\n");
    return false;
  }
  return true;
}

// Answers true for every code, so whether an error line is logged depends on the result code
// alone.
bool CTestDialog::GetTransferErrorText(unsigned code, std::string& text) const {
  text = TransferErrorText(code);
  return true;
}

// Returns true only if the libraries load and both the transfer select and the DRDA query succeed.
bool CTestDialog::RunConnectionTest() {
  std::string system = platform::AsciiUpperCopy(OdbcIniValue(dataSource_, names::kKeyServer));
  std::string luAlias = platform::AsciiUpperCopy(OdbcIniValue(dataSource_, names::kKeyLuAlias));
  std::string appcRouter = OdbcIniValue(dataSource_, names::kKeyAppcRouter);
  std::string database = platform::AsciiUpperCopy(OdbcIniValue(dataSource_, names::kKeyDatabase));
  std::string rdbName = platform::AsciiUpperCopy(OdbcIniValue(dataSource_, names::kKeyRdbName));
  std::string collection = TrimLibraryList(database);

  // Kind 0 ends the test, kind 1 loads the router library, and any other kind takes the WINAPPC
  // and WINCSV branch.
  int kind = ProviderKindOfRouterType(RouterTypeOf(appcRouter));
  Log(std::string("ROUTER TYPE = ") + (kind == 2 ? "SNA Server" : kind == 1 ? "Dorvane Router" : "") + "\r\n\r\n");
  if (kind == 0) {
    Log("Router unknown \r\n");
    return false;
  }
  if (kind == 1) {
    if (!LoadLogged(router_, names::kRouterLibrary.data(), "M32APPC.DLL", "M400_INITM32APPC", &routerCheck_))
      return false;
    Log("Successfully loaded M32APPC.DLL\r\n");
    // The exported entry point tells the two router libraries apart; either one lets the test go
    // on.
    Log(routerCheck_ ? "Dorvane Marlo/400 Library" : "IBM PC Support Library");
    Log(".\r\n\r\n");
  } else {
    // Both libraries are tried; each one that failed is named with its own reason.
    bool appcLoaded = LoadLogged(winAppc_, names::kWinAppcLibrary.data(), "WINAPPC.DLL");
    bool csvLoaded = LoadLogged(winCsv_, names::kWinCsvLibrary.data(), "WINCSV.DLL");
    if (!appcLoaded || !csvLoaded) return false;
    Log("Successfully loaded WINAPPC.DLL\r\n\r\n");
    Log("Successfully loaded WINCSV.DLL\r\n\r\n");
  }
  if (!LoadLogged(luAlias_, names::kLuAliasLibrary.data(), "VQALIAS.DLL")) return false;
  Log("Successfully loaded VQALIAS.DLL\r\n\r\n");
  if (!LoadLogged(drda_, names::kDrdaLibrary.data(), "VQDRDA.DLL")) return false;
  Log("Successfully loaded VQDRDA.DLL\r\n\r\n");
  if (!LoadLogged(transfer_, names::kTransferLibrary.data(), "VQXFER.DLL")) return false;
  Log("Successfully loaded VQXFER.DLL\r\n\r\n");
  // Only a warning, logged when the router library exports M400_INITM32APPC; the test continues.
  if (routerCheck_) Log(std::string("Warning : ") + std::string(kString57346) + ".\r\n\r\n");
  Log("DLL Test completed successfully.\r\n\r\n");

  // For kinds other than 1 an empty library is passed, so the router entry points stay unbound. It
  // is static so that the reference refers to a lasting object.
  static const platform::CLibrary kNoLibrary;
  CTestLibraries libraries(kind == 1 ? router_ : kNoLibrary, drda_, transfer_, app_.MainWindowHandle());

  Log("\r\nTRANSFER TEST\r\n");
  Log("\r\nSystem name: " + system + "\r\n");
  Log("- Extract Tables Test\r\n");
  std::string text;
  std::uint16_t result = RunTransferTest(libraries, kind, system, luAlias, kTransferExtract);
  // A failed extract is logged but does not stop the test. The select below overwrites the result
  // and alone decides whether the transfer test passed.
  if (result != 0 && GetTransferErrorText(result, text)) Log("Transfer Error : " + text + "\r\n");
  Log("- Select Test\r\n");
  result = RunTransferTest(libraries, kind, system, luAlias, kTransferSelect);
  if (result != 0) {
    if (GetTransferErrorText(result, text)) Log("Transfer Error : " + text + "\r\n\r\n");
    Log("Transfer Test has not been completed.\r\n\r\n");
    return false;
  }
  Log("Transfer Test completed successfully.\r\n\r\n");

  Log("\r\nDRDA TEST\r\n");
  Log("\r\nSystem name: " + system + "\r\n");
  Log("- Select Test\r\n");
  std::uint16_t blockSize = BufferLengthFor(kind);
  // RunDrdaTest logs the error text itself, so only the closing line is added here.
  if (RunDrdaTest(libraries, kind, luAlias, rdbName, system, collection, blockSize) != 0) {
    Log("DRDA Test has not been completed.\r\n\r\n");
    return false;
  }
  Log("DRDA Test completed successfully.\r\n\r\n");
  return true;
}

// Runs one request from open through fetch to end and returns 0 or the first failing code. userId_
// and password_ must already be set by OnStartTest.
std::uint16_t CTestDialog::RunTransferTest(CTestLibraries& libraries, int providerKind, const std::string& system,
                                           const std::string& luAlias, const char* request) {
  CWaitCursor wait;
  auto kind = static_cast<std::uint16_t>(providerKind);
  std::int32_t handle = 0;
  std::uint16_t result =
      libraries.KtfRequest(kind, luAlias.c_str(), system.c_str(), userId_.c_str(), password_.c_str(), xferlib::kOpen,
                           request, kTestCcsid, BufferLengthFor(providerKind), &handle);
  // A request that did not open is not ended; the code goes straight back.
  if (result != 0) return result;
  // Every record is read (at most kMaxTestRecords: a request that never ends has shown that the
  // connection works); the end of the records is no failure.
  char* record = nullptr;
  std::uint16_t* lengths = nullptr;
  for (std::size_t n = 0; n < kMaxTestRecords; ++n)
    if ((result = libraries.KtfFetch(handle, xferlib::kFetchRecord, &record, &lengths)) != 0) break;
  // With three records the fetches give 0, 0, 0 and then kNoMoreRecords, which becomes 0 here.
  // Stopping at the limit of 1,048,576 records also leaves 0.
  if (result == xferlib::kNoMoreRecords) result = 0;
  // Sent after every successful open, even when a fetch failed. The fetch failure takes
  // precedence: a fetch code of 12 and an end code of 3 return 12.
  std::uint16_t ended = libraries.KtfRequest(kind, luAlias.c_str(), system.c_str(), userId_.c_str(), password_.c_str(),
                                             xferlib::kEnd, request, kTestCcsid, 0, &handle);
  return result != 0 ? result : ended;
}

// Connects, prepares, selects, fetches once and disconnects, returning 0 or the first failing
// code. A failed step skips the later query steps, but a successful connect is always followed by
// a disconnect.
std::uint16_t CTestDialog::RunDrdaTest(CTestLibraries& libraries, int providerKind, const std::string& luAlias,
                                       const std::string& rdbName, const std::string& system,
                                       const std::string& collection, std::uint16_t queryBlockSize) {
  CWaitCursor wait;
  // Zeroed so that the log line below stays well formed even if no error text can be fetched.
  char error[kDrdaErrorLength] = {};
  // Each text is asked for with the whole buffer, so that a short first text does not cut a later one.
  auto fetchError = [&] {
    std::uint16_t length = kDrdaErrorLength;
    libraries.DrdaErrorMsg(error, &length);
  };
  std::int32_t handle = 0;
  std::uint16_t result = libraries.DrdaConnect(
      providerKind, luAlias.c_str(), rdbName.c_str(), system.c_str(), kTestMode, kTestTypdefnam, collection.c_str(),
      kTestPackage, userId_.c_str(), password_.c_str(), &handle, kTestCcsid, 0, queryBlockSize, 1);
  if (result != 0) {
    fetchError();
  } else {
    // Section 0 means that nothing was prepared, which the close below relies on.
    std::int16_t section = 0, columns = 0;
    result = libraries.DrdaPrepareSelect(handle, kDrdaSelect, &section, &columns);
    if (result != 0) {
      fetchError();
    } else if ((result = libraries.DrdaSelect(handle, section)) != 0) {
      fetchError();
    } else {
      char* row = nullptr;
      std::uint16_t* ends = nullptr;
      result = libraries.DrdaFetch(handle, section, &row, &ends);
      if (result == drdalib::kEndOfData) result = 0;  // an empty table answers as well as a full one
      if (result != 0) fetchError();
    }
    // A failed prepare leaves no section; closing section 0 would only replace its error text.
    if (section != 0 && libraries.DrdaClose(handle, section, 1) != 0 && result == 0) fetchError();
    std::uint16_t disconnected = libraries.DrdaDisconnect(handle);
    // A disconnect failure counts only if all went well before; otherwise the earlier code and its
    // text are kept.
    if (result == 0 && disconnected != 0) {
      result = disconnected;
      fetchError();
    }
  }
  if (result != 0) Log(std::string("Error : ") + error + "\r\n\r\n");
  return result;
}

// Writes the log to a file the user picks. A cancelled file dialog gives no path and changes
// nothing.
void CTestDialog::OnSaveOnFile() {
  ui::SaveFileRequest request;
  request.initialName = kDefaultLogFile;
  request.filter = kLogFileFilter;
  request.overwritePrompt = true;
  request.pathMustExist = true;
  std::optional<std::string> path = ui::GetSaveFileName(dialog_, request);
  if (!path) return;
  std::string text = SavedLogText(ui::GetDlgItemString(dialog_, kTestLogEdit));
  int error = 0;
  // An existing file is emptied, after the file dialog was asked to prompt for overwriting. The
  // mode 0666 is narrowed by the process's umask.
  int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
  } else {
    // The first error is kept, because the close that follows can change errno. The file is closed
    // even after a failed write, and a failing close counts too, since some file systems report
    // write errors only then.
    if (!WriteAll(fd, text)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
  }
  if (error == 0) return;
  std::string message(FileErrorText(FileErrorCauseOf(error)));
  ui::MessageBox(app_.MainWindowHandle(), message.c_str(), std::string(kFileErrorCaption).c_str(),
                 MB_OK | MB_ICONERROR);
}

}  // namespace settings
