/*
 * Runs the settings program from start to exit. InitInstance first secures the single instance and
 * the window, then creates the exchange areas, fills them from the INI file through
 * LoadTraceSettings, and loads the driver library last. The toolbar commands open their dialogs
 * over the main window, and ExitInstance takes everything down again.
 */
#include "settings/SettingsApp.h"

#include "common/Names.h"
#include "platform/Directories.h"
#include "settings/AboutDialog.h"
#include "settings/SettingsStrings.h"
#include "settings/TestDialog.h"
#include "settings/TraceOptionsDialog.h"
#include "ui/Dialogs.h"

namespace settings {

CSettingsApp::CSettingsApp() = default;

CSettingsApp::~CSettingsApp() = default;

bool CSettingsApp::InitInstance() {
  // One program at a time: a second start brings the first one to the front and ends.
  if (CWindowPresence::IsRunning()) {
    // This early check spares a second start from building a window. It can't settle a race
    // between two starts, so Open below decides that.
    CWindowPresence::ActivateRunning();
    return false;
  }
  if (!frameFactory_) return false;
  frame_ = frameFactory_(*this);
  if (!frame_) return false;
  // The window exists for other processes from now on, so that a driver that waits for it
  // (holding the exchange lock) goes on.
  presence_ = CWindowPresence::Open();
  // The frame was already built when the race was lost, so it is destroyed here before the program
  // ends.
  if (!presence_) {
    CWindowPresence::ActivateRunning();  // another start came first
    frame_.reset();
    return false;
  }
  frame_->Attach(*presence_);
  frame_->SetTopmost(false);

  // The areas must exist before the load, because the publishing operations answer false without
  // them and the switches would not reach the drivers.
  CreateExchangeObjects();
  LoadTraceSettings();

  driver_ = platform::CLibrary::Load(names::kDriverLibrary, reinterpret_cast<const void*>(&platform::LoadLibrary));
  // A missing driver is reported but doesn't stop the program; DriverLoaded tells the two cases
  // apart later.
  if (!driver_) {
    ui::MessageBox(nullptr, std::string(kDriverLoadFailed).c_str(), std::string(kErrorCaption).c_str(), MB_OK);
  }
  return true;
}

int CSettingsApp::ExitInstance() {
  // The areas' names are removed; a driver that has mapped them keeps reading its last contents.
  ReleaseExchangeObjects();
  driver_.Free();
  // The frame was attached to the presence by reference, so it goes first.
  frame_.reset();
  presence_.reset();
  return 0;
}

void CSettingsApp::CenterOnDesktop(HWND window) {
  RECT desktop, rect;
  // The window stays where it is when either rectangle can't be read.
  if (!ui::GetWindowRect(ui::GetDesktopWindow(), &desktop) || !ui::GetWindowRect(window, &rect)) return;
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  // On a 1024 by 768 desktop, a 400 by 300 window goes to (312, 234).
  int left = (desktop.right - desktop.left - width) / 2;
  int top = (desktop.bottom - desktop.top - height) / 2;
  ui::MoveWindow(window, left, top, width, height, TRUE);
}

void CSettingsApp::RebuildDataSourceTable() {
  // Refreshes the list and the INI file only. The records already in the exchange area stay as
  // they are.
  dataSources_ = ListDriverDataSources();
  DeleteStaleSections(dataSources_);
}

void CSettingsApp::LoadTraceSettings() {
  dataSources_ = ListDriverDataSources();

  trace_.tracingOn = ReadIniInt(names::kGlobalTraceSection, names::kKeyGlobalTrace) != 0;
  trace_.tracingOnAtLoad = trace_.tracingOn;
  trace_.globalTraceFile = ReadIniString(names::kGlobalTraceSection, names::kKeyGlobalTraceFileName);
  // The selection is derived from the name: an empty file name in the INI file means that the
  // global trace is not selected.
  trace_.globalSelected = !trace_.globalTraceFile.empty();
  trace_.globalTraceFileOld = ReadIniString(names::kGlobalTraceSection, names::kKeyGlobalTraceFileNameOld);
  if (trace_.globalTraceFileOld.empty()) trace_.globalTraceFileOld = kDefaultGlobalTraceFile;
  // The four start, stop and restart requests are left unset, so their bits keep their values. An
  // empty file name is still passed on and clears the field.
  GlobalTraceUpdate published;
  published.tracingOn = trace_.tracingOn;
  published.globalSelected = trace_.globalSelected;
  published.fileName = trace_.globalTraceFile;
  WriteGlobalTraceArea(published);

  DeleteStaleSections(dataSources_);

  for (const auto& name : dataSources_.names) {
    SourceTraceKeys keys = ReadSourceTraceKeys(name);
    std::string file = keys.traceFile.empty() ? std::string(kDefaultSourceTraceFile) : keys.traceFile;
    // Records go in after the last one written, so a second load without CreateExchangeObjects in
    // between would add each source again.
    AppendDataSourceRecord(name, &keys.trace, &keys.debug, file);
  }
}

void CSettingsApp::OnTraceOptions() {
  CTraceOptionsDialog dialog(*this);
  dialog.DoModal(MainWindowHandle());
}

void CSettingsApp::OnTestEnvironment() {
  CTestDialog dialog(*this);
  dialog.DoModal(MainWindowHandle());
}

void CSettingsApp::OnAppAbout() {
  CAboutDialog dialog;
  dialog.DoModal(MainWindowHandle());
}

void CSettingsApp::OnHelpIndex() {
  // The help file is looked up in the directory of the module that holds platform::LoadLibrary, so
  // the current directory doesn't matter.
  std::string file = (platform::ModuleDirectory(reinterpret_cast<const void*>(&platform::LoadLibrary)) /
                      std::string(kHelpFile))
                         .string();
  ui::WinHelp(MainWindowHandle(), file.c_str(), HELP_INDEX, 0);
}

}  // namespace settings
