// The settings program's application object: it makes the program a single instance, creates
// the exchange lock and the three exchange areas, publishes the trace and debug switches of
// VQ400.INI in them, keeps the driver library loaded, owns the main window and runs the toolbar's
// commands. It also holds the working trace settings that the options dialog edits.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InterProcessLock.h"
#include "platform/Library.h"
#include "platform/SharedMapping.h"
#include "settings/DataSources.h"
#include "settings/TraceKeys.h"
#include "settings/WindowPresence.h"
#include "ui/WinUser.h"

namespace settings {

class CSettingsApp;

// The main window as the application object sees it.
class CFrameWindow {
 public:
  virtual ~CFrameWindow() = default;
  // The owner of the program's dialogs and boxes (an opaque handle to the dialog layer).
  virtual HWND Handle() = 0;
  virtual void SetTopmost(bool topmost) = 0;
  // Brings the window, and a dialog or box open over it, to the front.
  virtual void BringToFront() = 0;
  // From now on the window answers the presence's requests (close, activate).
  virtual void Attach(CWindowPresence& presence) = 0;
};
using FrameFactory = std::function<std::unique_ptr<CFrameWindow>(CSettingsApp&)>;

// The requests and states of one WriteGlobalTraceArea: a flag that is not given keeps its bit,
// a given one sets or clears it. A file name, when given, becomes the global trace file; when none
// is given and the global trace is given as not selected, the file name is emptied.
struct GlobalTraceUpdate {
  std::optional<bool> tracingOn;          // 0x10
  std::optional<bool> globalSelected;     // 0x20
  std::optional<bool> startGlobal;        // 0x01
  std::optional<bool> stopGlobal;         // 0x02
  std::optional<bool> startSourceTrace;   // 0x04
  std::optional<bool> restartSourceTraces;  // 0x08
  std::optional<std::string_view> fileName;
};

// The trace settings the options dialog edits, kept in the application object.
struct TraceWorkingState {
  bool tracingOn = false;         // the master switch
  bool tracingOnAtLoad = false;   // its value when it was last read from VQ400.INI
  bool globalSelected = false;
  bool globalSelectedAtOpen = false;
  bool debugFlag = false;
  bool traceFlag = false;
  bool traceAll = false;
  DebugGroup debugGroup{};
  TraceGroup traceGroup{};
  std::string currentName;        // the data source being edited, empty before the first choice
  std::string sourceTraceFile;    // its trace file ("\dtrace.log" for the default)
  std::string globalTraceFile;    // as read from VQ400.INI
  std::string globalTraceFileOld; // the last global trace file shown ("\gtrace.log" for the default)
};

class CSettingsApp {
 public:
  static constexpr std::chrono::milliseconds kLockWait{30000};

  CSettingsApp();
  virtual ~CSettingsApp();
  CSettingsApp(const CSettingsApp&) = delete;
  CSettingsApp& operator=(const CSettingsApp&) = delete;

  // The main window's class; without one InitInstance fails as a frame that cannot be created.
  void SetFrameFactory(FrameFactory factory) { frameFactory_ = std::move(factory); }

  // Start-up: false when the program is to end (another instance runs, or no main window).
  virtual bool InitInstance();
  virtual int ExitInstance();

  // Toolbar commands.
  void OnTraceOptions();
  void OnTestEnvironment();
  void OnAppAbout();
  void OnHelpIndex();

  // Moves a window so that it is centred on the desktop, its size unchanged.
  static void CenterOnDesktop(HWND window);

  // The start-up load: lists the data sources, publishes the global trace state, deletes stale
  // sections of VQ400.INI and appends one record per data source.
  void LoadTraceSettings();
  // Lists the data sources again and deletes stale sections (the options dialog, each time it opens).
  void RebuildDataSourceTable();
  const std::vector<std::string>& DataSources() const { return dataSources_.names; }

  // Creates the lock and the three exchange areas, each cleared; InitInstance does it before the
  // switches of VQ400.INI are published in them.
  void CreateExchangeObjects();
  void ReleaseExchangeObjects();

  // The exchange-area operations. Each takes the lock for itself alone and answers false without
  // acting when the lock cannot be taken or the lock or the area is missing; the reads and writes
  // of a record also answer false when no record has the name (compared exactly).
  bool ClearTraceRequests();
  bool WriteGlobalTraceArea(const GlobalTraceUpdate& update);
  // A record for a name that does not fit its field, or beyond the area's last record, is not
  // written (false).
  bool AppendDataSourceRecord(std::string_view name, const TraceGroup* trace, const DebugGroup* debug,
                              std::optional<std::string_view> traceFile);
  // A name without record clears the outputs given.
  bool ReadDataSourceRecord(std::string_view name, TraceGroup* trace, DebugGroup* debug, std::string* traceFile);
  bool WriteDataSourceRecord(std::string_view name, const TraceGroup* trace, const DebugGroup* debug,
                             std::optional<std::string_view> traceFile);
  std::size_t RecordCount() const { return writePosition_ / kRecordSize; }

  // A save of the options dialog: once one of its operations has waited for the lock in vain, the
  // others try it once only, so that a lock held through another program's dialog costs one wait
  // and not one per operation. EndSave answers how many operations were skipped.
  void BeginSave();
  int EndSave();
  void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

  TraceWorkingState& Trace() { return trace_; }
  CFrameWindow* MainFrame() { return frame_.get(); }
  HWND MainWindowHandle() { return frame_ ? frame_->Handle() : nullptr; }
  bool DriverLoaded() const { return static_cast<bool>(driver_); }

 private:
  static constexpr std::size_t kRecordSize = 172;

  class CAreaLock;
  bool TakeLock();

  FrameFactory frameFactory_;
  std::unique_ptr<CFrameWindow> frame_;
  std::unique_ptr<CWindowPresence> presence_;
  platform::CLibrary driver_;

  DataSourceListing dataSources_;
  TraceWorkingState trace_;

  std::unique_ptr<platform::CInterProcessLock> lock_;
  std::unique_ptr<platform::CSharedMapping> flags_, spare_, global_;
  std::size_t writePosition_ = 0;
  std::chrono::milliseconds lockWait_ = kLockWait;
  bool saving_ = false;
  bool lockGivenUp_ = false;
  int skippedOperations_ = 0;
};

}  // namespace settings
