// The trace and debug options dialog, DIALOG 103: the master trace switch, the global trace with
// its file, and per data source its own trace (file, traced functions, all functions) and its
// debug stops. It keeps everything in VQ400.INI and publishes it in the exchange areas.
#pragma once

#include <map>
#include <string>

#include "settings/TraceKeys.h"
#include "ui/DialogTemplate.h"
#include "ui/WinUser.h"

namespace settings {

class CSettingsApp;

inline constexpr int kTraceOptionsDialogId = 103;
inline constexpr int kDataSourceList = 1016;
inline constexpr int kTraceOnOffCheck = 1017;
inline constexpr int kGlobalTraceCheck = 1028;
inline constexpr int kGlobalFileLabel = 1020;
inline constexpr int kGlobalFileEdit = 1018;
inline constexpr int kSourceTraceCheck = 1008;
inline constexpr int kSourceFileLabel = 1021;
inline constexpr int kSourceFileEdit = 1023;
inline constexpr int kFunctionList = 1007;
inline constexpr int kTraceAllCheck = 1013;
inline constexpr int kDebugOnOffCheck = 1001;
// The statement boxes, in the order of the statement keys (mask bits 0x01 ... 0x40).
inline constexpr int kStatementChecks[] = {1002, 1003, 1005, 1006, 1009, 1010, 1004};

// The file-name edits take what the records and VQ400.INI reads hold.
inline constexpr int kTraceFileLimit = kIniBufferSize - 1;

// The base name of a trace file: after the last '\' or '/', up to the last '.' behind it.
std::string_view TraceFileBaseName(std::string_view file);
inline constexpr std::size_t kMaxTraceBaseName = 6;

class CTraceOptionsDialog {
 public:
  explicit CTraceOptionsDialog(CSettingsApp& app) : app_(app) {}
  static const ui::DialogTemplate& Template();
  INT_PTR DoModal(HWND owner);

 private:
  static BOOL DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  void OnInitDialog();
  void OnSelectDataSource();
  void OnTraceOnOff();
  void OnGlobalTrace();
  void OnDataSourceTrace();
  void OnTraceAll();
  void OnDebugOnOff();
  void OnOK();

  void SaveDataSourceSettings();
  void SaveDebugFlags(const std::string& name);
  void SaveFunctionTrace(const std::string& name);
  void SaveGlobalTrace();
  void SaveTraceFileName(const std::string& name);
  void LoadDebugFlags(const std::string& name);
  void LoadFunctionTrace(const std::string& name);

  // The enabling rules of the source and trace controls, from the working state.
  void UpdateControls();
  void ShowSourceTraceFile();
  bool Checked(int id) const;
  void Check(int id, bool checked);
  void Enable(int id, bool enabled);

  CSettingsApp& app_;
  HWND dialog_ = nullptr;
  bool noSourceYet_ = true;
  std::map<int, int> functionPosition_;  // function id -> its position in 1007
};

}  // namespace settings
