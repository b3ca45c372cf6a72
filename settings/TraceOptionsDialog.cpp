/*
 * Runs the modal dialog in which trace and debug settings are edited for one data source at a
 * time, together with a global trace. The handlers work on the TraceWorkingState that the
 * application object owns; they change it, then call UpdateControls to bring the enabled controls
 * in line. A double click on a source first saves the source shown before and then loads the new
 * one, and OK saves the last one. Saving reads the controls back into the working state, then
 * writes VQ400.INI and the exchange areas. Global trace and single source trace exclude each other
 * throughout.
 */
#include "settings/TraceOptionsDialog.h"

#include "common/ExchangeAreas.h"
#include "common/Names.h"
#include "settings/SettingsApp.h"
#include "settings/SettingsStrings.h"
#include "ui/Dialogs.h"

namespace settings {
namespace {

using ui::ControlKind;

LPARAM Text(const std::string& s) { return reinterpret_cast<LPARAM>(s.c_str()); }

// How an edit shows a trace file, and which file an edit's text stands for.
std::string Shown(const std::string& file, std::string_view defaultFile) {
  // The comparison is exact, so a name that differs from the default only in case is shown as
  // typed.
  return file == defaultFile ? std::string(kShownDefault) : file;
}

void Warn(HWND dialog, std::string_view text) {
  ui::MessageBox(dialog, std::string(text).c_str(), std::string(kProgramTitle).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

std::string_view TraceFileBaseName(std::string_view file) {
  std::size_t separator = file.find_last_of("\\/");
  // The directory is cut off before the dot is looked for, so a dot in a directory name does no
  // harm: "\logs.d\abc" gives "abc", and "\dtrace.log" gives "dtrace".
  std::string_view base = separator == std::string_view::npos ? file : file.substr(separator + 1);
  std::size_t dot = base.find_last_of('.');
  return dot == std::string_view::npos ? base : base.substr(0, dot);
}

// The template is built on the first call and then shared. The literal ids 1002 to 1010 must agree
// with kStatementChecks. LBS_NOTIFY makes the source list report double clicks, and
// LBS_MULTIPLESEL is what LB_SETSEL and LB_GETSEL need on the function list.
const ui::DialogTemplate& CTraceOptionsDialog::Template() {
  static const ui::DialogTemplate kTemplate{
      kTraceOptionsDialogId,
      "Debug/Trace Options",
      252,
      279,
      {
          {ControlKind::Label, -1, "Data Source", {7, 7, 110, 8}, 0},
          {ControlKind::ListBox, kDataSourceList, "", {7, 17, 110, 70}, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP},
          {ControlKind::GroupBox, -1, "Debug", {125, 7, 120, 80}, 0},
          {ControlKind::CheckBox, kDebugOnOffCheck, "Debug On/Off", {133, 19, 100, 10}, WS_TABSTOP},
          {ControlKind::CheckBox, 1002, "SELECT", {141, 33, 48, 10}, WS_TABSTOP},
          {ControlKind::CheckBox, 1003, "INSERT", {141, 45, 48, 10}, WS_TABSTOP},
          {ControlKind::CheckBox, 1005, "UPDATE", {141, 57, 48, 10}, WS_TABSTOP},
          {ControlKind::CheckBox, 1006, "DELETE", {141, 69, 48, 10}, WS_TABSTOP},
          {ControlKind::CheckBox, 1009, "CREATE", {193, 33, 48, 10}, WS_TABSTOP},
          {ControlKind::CheckBox, 1010, "DROP", {193, 45, 48, 10}, WS_TABSTOP},
          {ControlKind::CheckBox, 1004, "General", {193, 57, 48, 10}, WS_TABSTOP},
          {ControlKind::GroupBox, -1, "Trace", {7, 92, 238, 162}, 0},
          {ControlKind::CheckBox, kTraceOnOffCheck, "Trace On/Off", {15, 104, 80, 10}, WS_TABSTOP},
          {ControlKind::GroupBox, -1, "Global Trace", {15, 118, 222, 32}, 0},
          {ControlKind::CheckBox, kGlobalTraceCheck, "Global Trace", {23, 131, 62, 10}, WS_TABSTOP},
          {ControlKind::Label, kGlobalFileLabel, "File Name:", {90, 132, 40, 8}, 0},
          {ControlKind::Edit, kGlobalFileEdit, "", {132, 130, 98, 12}, WS_TABSTOP},
          {ControlKind::GroupBox, -1, "Single DSN Trace", {15, 154, 222, 96}, 0},
          {ControlKind::CheckBox, kSourceTraceCheck, "Data SourceTrace ", {23, 167, 80, 10}, WS_TABSTOP},
          {ControlKind::Label, kSourceFileLabel, "File Name:", {110, 168, 40, 8}, 0},
          {ControlKind::Edit, kSourceFileEdit, "", {152, 166, 78, 12}, WS_TABSTOP},
          {ControlKind::CheckBox, kTraceAllCheck, "Data Source Trace All", {23, 183, 110, 10}, WS_TABSTOP},
          {ControlKind::ListBox, kFunctionList, "", {23, 197, 207, 48}, LBS_SORT | LBS_MULTIPLESEL | WS_VSCROLL | WS_TABSTOP},
          {ControlKind::Button, IDOK, "OK", {70, 259, 50, 14}, BS_DEFPUSHBUTTON | WS_TABSTOP},
          {ControlKind::Button, IDCANCEL, "Cancel", {132, 259, 50, 14}, WS_TABSTOP},
      }};
  return kTemplate;
}

INT_PTR CTraceOptionsDialog::DoModal(HWND owner) {
  // The object travels as the init parameter, which is how the static DialogProc finds its
  // instance.
  return ui::DialogBoxParam(Template(), owner, &CTraceOptionsDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CTraceOptionsDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CTraceOptionsDialog*>(lParam);
    // Both the window's user slot and dialog_ are set before OnInitDialog runs, because the
    // helpers it calls reach the controls through dialog_.
    ui::SetWindowLongPtr(dialog, DWLP_USER, lParam);
    self->dialog_ = dialog;
    self->OnInitDialog();
    return TRUE;
  }
  auto* self = reinterpret_cast<CTraceOptionsDialog*>(ui::GetWindowLongPtr(dialog, DWLP_USER));
  // Messages can arrive before WM_INITDIALOG has stored the pointer; they get the default
  // handling.
  if (self == nullptr || message != WM_COMMAND) return FALSE;
  unsigned id = LOWORD(wParam);
  unsigned code = HIWORD(wParam);
  switch (id) {
    case kDataSourceList:
      // A single click just moves the highlight. The source is loaded on a double click, and other
      // notifications of the list are swallowed.
      if (code == LBN_DBLCLK) self->OnSelectDataSource();
      return TRUE;
    case kTraceOnOffCheck: self->OnTraceOnOff(); return TRUE;
    case kGlobalTraceCheck: self->OnGlobalTrace(); return TRUE;
    case kSourceTraceCheck: self->OnDataSourceTrace(); return TRUE;
    case kTraceAllCheck: self->OnTraceAll(); return TRUE;
    case kDebugOnOffCheck: self->OnDebugOnOff(); return TRUE;
    case IDOK: self->OnOK(); return TRUE;
    case IDCANCEL: ui::EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

bool CTraceOptionsDialog::Checked(int id) const { return ui::IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
void CTraceOptionsDialog::Check(int id, bool checked) { ui::CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED); }
void CTraceOptionsDialog::Enable(int id, bool enabled) { ui::EnableWindow(ui::GetDlgItem(dialog_, id), enabled); }

// Fills the lists, reads the global settings and sets the opening state, in which no source is
// selected. The source controls stay disabled until OnSelectDataSource has loaded one.
void CTraceOptionsDialog::OnInitDialog() {
  TraceWorkingState& t = app_.Trace();
  CSettingsApp::CenterOnDesktop(dialog_);
  app_.RebuildDataSourceTable();
  t.traceFlag = false;

  t.tracingOn = ReadIniInt(names::kGlobalTraceSection, names::kKeyGlobalTrace) != 0;
  // Kept apart from tracingOn so that SaveTraceFileName can tell that the master switch was turned
  // off since the dialog opened.
  t.tracingOnAtLoad = t.tracingOn;
  t.globalTraceFile = ReadIniString(names::kGlobalTraceSection, names::kKeyGlobalTraceFileName);
  t.globalTraceFileOld = ReadIniString(names::kGlobalTraceSection, names::kKeyGlobalTraceFileNameOld);
  if (t.globalTraceFileOld.empty()) t.globalTraceFileOld = kDefaultGlobalTraceFile;

  // Each list entry carries its index in the data-source table, whatever the sorting did.
  const auto& sources = app_.DataSources();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // LB_ADDSTRING returns the place where the sorted list put the entry. A later insertion may
    // shift that place, but the item data moves with its entry.
    LRESULT at = ui::SendDlgItemMessage(dialog_, kDataSourceList, LB_ADDSTRING, 0, Text(sources[i]));
    if (at >= 0) ui::SendDlgItemMessage(dialog_, kDataSourceList, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
  }
  for (const auto& f : TraceFunctions()) {
    if (!f.offered) continue;
    std::string key(f.key);
    ui::SendDlgItemMessage(dialog_, kFunctionList, LB_ADDSTRING, 0, Text(key));
  }
  // Positions are taken once the sorted list is complete.
  functionPosition_.clear();
  for (const auto& f : TraceFunctions()) {
    if (!f.offered) continue;
    std::string key(f.key);
    // Starting at -1 searches the whole list from the top. Positions noted during the insertions
    // above would go stale as later names sort in front of them.
    LRESULT at = ui::SendDlgItemMessage(dialog_, kFunctionList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Text(key));
    if (at >= 0) functionPosition_[f.id] = static_cast<int>(at);
  }
  ui::SendDlgItemMessage(dialog_, kGlobalFileEdit, EM_LIMITTEXT, kTraceFileLimit, 0);
  ui::SendDlgItemMessage(dialog_, kSourceFileEdit, EM_LIMITTEXT, kTraceFileLimit, 0);

  noSourceYet_ = true;
  t.currentName.clear();
  for (int id : {kDebugOnOffCheck, kSourceTraceCheck, kTraceAllCheck, kFunctionList, kSourceFileLabel, kSourceFileEdit})
    Enable(id, false);
  for (int id : kStatementChecks) Enable(id, false);
  Enable(kDataSourceList, true);
  Enable(kTraceOnOffCheck, true);
  Check(kTraceOnOffCheck, t.tracingOn);
  Enable(kGlobalFileLabel, t.tracingOn);
  Enable(kGlobalFileEdit, t.tracingOn);

  // The global trace counts as selected just when a file name is stored and the master switch is
  // on. Otherwise the edit shows the last name used, if that was not the default, as a suggestion
  // for the next time.
  if (!t.globalTraceFile.empty() && t.tracingOn) {
    t.globalSelected = t.globalSelectedAtOpen = true;
    ui::SetDlgItemText(dialog_, kGlobalFileEdit, Shown(t.globalTraceFile, kDefaultGlobalTraceFile).c_str());
    Enable(kGlobalFileEdit, true);
  } else {
    t.globalSelected = t.globalSelectedAtOpen = false;
    bool showOld = t.globalTraceFileOld != kDefaultGlobalTraceFile && t.globalTraceFile.empty();
    ui::SetDlgItemText(dialog_, kGlobalFileEdit, showOld ? t.globalTraceFileOld.c_str() : std::string(kShownDefault).c_str());
    Enable(kGlobalFileEdit, false);
  }
  Check(kGlobalTraceCheck, t.globalSelected);
  Enable(kGlobalTraceCheck, t.tracingOn);

  // A source with its own trace wins over a global trace that VQ400.INI still names: the box is
  // shown unchecked, and the state follows the box, so that OK saves what the dialog shows.
  for (const auto& source : sources) {
    if (ReadIniInt(source, names::kKeyTraceFlag) == 0) continue;
    Check(kGlobalTraceCheck, false);
    Enable(kGlobalFileEdit, false);
    Enable(kGlobalFileLabel, false);
    // globalSelectedAtOpen keeps its value here. A save that leaves the global trace off will then
    // still publish the stop of the trace that was selected in VQ400.INI.
    t.globalSelected = false;
    break;
  }
}

// Derives each enabled state anew, so handlers may call it after any change. With tracing on, a
// source selected and both its trace and Trace All set, the source file edit is enabled and the
// function list is not.
void CTraceOptionsDialog::UpdateControls() {
  const TraceWorkingState& t = app_.Trace();
  bool selected = !t.currentName.empty();
  bool sourceTrace = t.tracingOn && selected && t.traceFlag;
  Enable(kSourceTraceCheck, t.tracingOn && selected);
  Enable(kTraceAllCheck, sourceTrace);
  Enable(kFunctionList, sourceTrace && !t.traceAll);
  Enable(kSourceFileLabel, sourceTrace && !t.globalSelected);
  Enable(kSourceFileEdit, sourceTrace && !t.globalSelected);
  Enable(kGlobalTraceCheck, t.tracingOn);
  Enable(kGlobalFileLabel, t.tracingOn && t.globalSelected);
  Enable(kGlobalFileEdit, t.tracingOn && t.globalSelected);
  Enable(kDebugOnOffCheck, selected);
  bool debugging = selected && Checked(kDebugOnOffCheck);
  for (int id : kStatementChecks) Enable(id, debugging);
}

void CTraceOptionsDialog::ShowSourceTraceFile() {
  ui::SetDlgItemText(dialog_, kSourceFileEdit, Shown(app_.Trace().sourceTraceFile, kDefaultSourceTraceFile).c_str());
}

void CTraceOptionsDialog::OnSelectDataSource() {
  TraceWorkingState& t = app_.Trace();
  // Before the first selection there is no source to save. Later on the controls and currentName
  // still belong to the previous source, so the save must come before either is changed.
  if (noSourceYet_) {
    if (Checked(kGlobalTraceCheck)) t.globalSelected = true;
    noSourceYet_ = false;
  } else {
    SaveDataSourceSettings();
  }
  LRESULT at = ui::SendDlgItemMessage(dialog_, kDataSourceList, LB_GETCURSEL, 0, 0);
  if (at < 0) return;
  // The position in the sorted list is not the index in the data-source table; the item data set
  // in OnInitDialog gives that index.
  LRESULT index = ui::SendDlgItemMessage(dialog_, kDataSourceList, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  const auto& sources = app_.DataSources();
  if (index < 0 || static_cast<std::size_t>(index) >= sources.size()) return;
  t.currentName = sources[static_cast<std::size_t>(index)];

  Enable(kDebugOnOffCheck, true);
  LoadDebugFlags(t.currentName);
  Check(kDebugOnOffCheck, t.debugFlag);
  // Box and key are matched by index, so kStatementChecks and the statement table must keep the
  // same length and order.
  for (std::size_t i = 0; i < StatementKeys().size(); ++i)
    Check(kStatementChecks[i], t.debugGroup[kDebugMaskByte] & StatementKeys()[i].bit);

  LoadFunctionTrace(t.currentName);
  Check(kSourceTraceCheck, t.traceFlag);
  Check(kTraceAllCheck, t.traceAll);

  std::string file = ReadIniString(t.currentName, names::kKeyTraceFileName);
  // An absent name is replaced by the default here, so SaveTraceFileName compares against a real
  // file name and an untouched default does not count as a change.
  t.sourceTraceFile = file.empty() ? std::string(kDefaultSourceTraceFile) : file;
  ShowSourceTraceFile();

  // Position -1 addresses all entries: the previous source's selection is cleared before the new
  // bits are applied.
  ui::SendDlgItemMessage(dialog_, kFunctionList, LB_SETSEL, FALSE, -1);
  for (const auto& [id, position] : functionPosition_)
    if (FunctionBit(t.traceGroup, id)) ui::SendDlgItemMessage(dialog_, kFunctionList, LB_SETSEL, TRUE, position);
  UpdateControls();
}

void CTraceOptionsDialog::LoadDebugFlags(const std::string& name) {
  TraceWorkingState& t = app_.Trace();
  SourceTraceKeys keys = ReadSourceTraceKeys(name);
  t.debugFlag = keys.debugFlag;
  // The flags byte stays 0 because the on state is held in debugFlag; SaveDataSourceSettings puts
  // the flag back from the check box.
  t.debugGroup = {keys.debug[kDebugMaskByte], 0};
}

void CTraceOptionsDialog::LoadFunctionTrace(const std::string& name) {
  TraceWorkingState& t = app_.Trace();
  SourceTraceKeys keys = ReadSourceTraceKeys(name);
  t.traceFlag = keys.traceFlag;
  t.traceAll = keys.traceAll;
  t.traceGroup = keys.trace;
  // The status bits live in traceFlag and traceAll while the dialog is open and are rebuilt on
  // saving.
  t.traceGroup[kTraceStatusByte] = 0;
  // A selected global trace overrides the source's stored TraceFlag, which keeps the two kinds of
  // trace exclusive after a load as well.
  if (t.globalSelected) t.traceFlag = false;
}

void CTraceOptionsDialog::OnTraceOnOff() {
  TraceWorkingState& t = app_.Trace();
  t.tracingOn = Checked(kTraceOnOffCheck);
  // Turning the master switch off also drops the global selection, and turning it on again does
  // not bring it back. globalSelectedAtOpen is left alone so that the save can publish the stop.
  if (!t.tracingOn) {
    t.globalSelected = false;
    Check(kGlobalTraceCheck, false);
  }
  UpdateControls();
}

void CTraceOptionsDialog::OnGlobalTrace() {
  TraceWorkingState& t = app_.Trace();
  t.globalSelected = Checked(kGlobalTraceCheck);
  // Selecting the global trace clears the source trace. Deselecting it does not restore the source
  // trace, which has to be checked again.
  if (t.globalSelected) t.traceFlag = false;
  Check(kSourceTraceCheck, !t.globalSelected && t.traceFlag);
  UpdateControls();
}

void CTraceOptionsDialog::OnDataSourceTrace() {
  TraceWorkingState& t = app_.Trace();
  t.traceFlag = Checked(kSourceTraceCheck);
  // The counterpart of OnGlobalTrace: checking the source trace takes the global selection away,
  // while unchecking it leaves the global state as it was.
  if (t.traceFlag) t.globalSelected = false;
  Check(kGlobalTraceCheck, t.globalSelected);
  UpdateControls();
}

void CTraceOptionsDialog::OnTraceAll() {
  app_.Trace().traceAll = Checked(kTraceAllCheck);
  // The function list is disabled while everything is traced, but its selection stays and counts
  // again once the box is cleared.
  UpdateControls();
}

// Only the statement boxes follow at once. The working state takes the debug flag from the check
// box when the source is saved.
void CTraceOptionsDialog::OnDebugOnOff() {
  bool on = Checked(kDebugOnOffCheck);
  for (int id : kStatementChecks) Enable(id, on);
}

void CTraceOptionsDialog::OnOK() {
  // BeginSave and EndSave enclose the whole save. A count above zero from EndSave leads to a
  // warning, but the dialog still closes with IDOK.
  app_.BeginSave();
  SaveDataSourceSettings();
  if (app_.EndSave() > 0) Warn(dialog_, kNotPublished);
  ui::EndDialog(dialog_, IDOK);
}

// Collects the state from the controls and writes it in a fixed order: debug settings, function
// trace, global trace, then the file name. It runs both on OK and on a change of source, so Cancel
// does not take back what such a change has already saved.
void CTraceOptionsDialog::SaveDataSourceSettings() {
  TraceWorkingState& t = app_.Trace();
  t.debugFlag = Checked(kDebugOnOffCheck);
  t.debugGroup = {};
  for (std::size_t i = 0; i < StatementKeys().size(); ++i)
    if (Checked(kStatementChecks[i])) t.debugGroup[kDebugMaskByte] |= StatementKeys()[i].bit;
  if (t.debugFlag) t.debugGroup[kDebugFlagsByte] = exchange::kDebugOn;
  t.traceFlag = Checked(kSourceTraceCheck);
  t.traceAll = Checked(kTraceAllCheck);
  // The group is rebuilt from nothing, so a function deselected in the list loses its bit.
  // LB_GETSEL returns a positive value for a selected entry, zero for an unselected one and a
  // negative one on error.
  t.traceGroup = {};
  for (const auto& [id, position] : functionPosition_)
    if (ui::SendDlgItemMessage(dialog_, kFunctionList, LB_GETSEL, static_cast<WPARAM>(position), 0) > 0)
      SetFunctionBit(t.traceGroup, id);
  std::uint8_t& status = t.traceGroup[kTraceStatusByte];
  if (t.traceFlag) status |= exchange::kTraceStatusOn;
  if (t.traceAll) status |= exchange::kTraceStatusAll;
  if (t.tracingOn) status |= exchange::kTraceStatusSwitched;

  SaveDebugFlags(t.currentName);
  app_.ClearTraceRequests();
  bool selected = !t.currentName.empty();
  // When the global trace was merely switched off and no source trace took its place, only the
  // global part is saved; the source's function keys and file name stay as stored. SaveGlobalTrace
  // clears globalSelectedAtOpen, so the next save does not take this path again for the same
  // change.
  if (t.globalSelectedAtOpen && !t.globalSelected && !t.traceFlag) {
    SaveGlobalTrace();
    return;
  }
  // The global trace comes after the function trace because a selected one sets TraceFlag to 0 for
  // all sources, including the one just written.
  if (selected) SaveFunctionTrace(t.currentName);
  SaveGlobalTrace();
  if (selected) SaveTraceFileName(t.currentName);
}

void CTraceOptionsDialog::SaveDebugFlags(const std::string& name) {
  const TraceWorkingState& t = app_.Trace();
  if (!name.empty()) {
    WriteIni(name, names::kKeyDebugFlag, IniFlag(t.debugFlag));
    for (const auto& s : StatementKeys()) {
      bool on = t.debugGroup[kDebugMaskByte] & s.bit;
      // A statement that is off has its key removed instead of set to 0; ReadIniInt returns 0 for
      // both.
      WriteIni(name, s.key, on ? std::optional<std::string_view>("1") : std::nullopt);
    }
  }
  app_.WriteDataSourceRecord(name, nullptr, &t.debugGroup, std::nullopt);
}

void CTraceOptionsDialog::SaveFunctionTrace(const std::string& name) {
  const TraceWorkingState& t = app_.Trace();
  WriteIni(name, names::kKeyTraceFlag, IniFlag(t.traceFlag));
  // With the trace off just TraceFlag is written, and with Trace All on the function keys are left
  // alone. An earlier choice of functions thus survives in VQ400.INI until a save with single
  // functions replaces it.
  if (t.traceFlag) {
    WriteIni(name, names::kKeyTraceAll, IniFlag(t.traceAll));
    if (!t.traceAll) {
      for (const auto& f : TraceFunctions())
        WriteIni(name, f.key, FunctionBit(t.traceGroup, f.id) ? std::optional<std::string_view>("1") : std::nullopt);
    }
  }
  // The record receives the whole group in each case, including function bits that were not
  // written to VQ400.INI.
  app_.WriteDataSourceRecord(name, &t.traceGroup, nullptr, std::nullopt);
}

// Writes the master switch and the global file name, then publishes a start or stop only when the
// selection has changed. globalSelectedAtOpen serves as the last published state and is updated
// with each change, so repeated saves do not start or stop the trace twice.
void CTraceOptionsDialog::SaveGlobalTrace() {
  TraceWorkingState& t = app_.Trace();
  WriteIni(names::kGlobalTraceSection, names::kKeyGlobalTrace, IniFlag(t.tracingOn));
  std::string text = ui::GetDlgItemString(dialog_, kGlobalFileEdit);
  GlobalTraceUpdate publish;
  publish.tracingOn = t.tracingOn;
  publish.startGlobal = false;
  publish.stopGlobal = false;
  if (t.globalSelected) {
    if (text.empty() || text == kShownDefault) text = kDefaultGlobalTraceFile;
    WriteIni(names::kGlobalTraceSection, names::kKeyGlobalTraceFileName, text);
    WriteIni(names::kGlobalTraceSection, names::kKeyGlobalTraceFileNameOld, text);
    // The global trace replaces every source's own trace.
    for (const auto& source : app_.DataSources()) {
      WriteIni(source, names::kKeyTraceFlag, "0");
      TraceGroup group;
      // The group has no content until the read succeeds, so it is changed and written back only
      // then. Just the on bit is cleared; the function bits and the other status bits remain.
      if (app_.ReadDataSourceRecord(source, &group, nullptr, nullptr)) {
        group[kTraceStatusByte] &= static_cast<std::uint8_t>(~exchange::kTraceStatusOn);
        app_.WriteDataSourceRecord(source, &group, nullptr, std::nullopt);
      }
    }
    if (!t.globalSelectedAtOpen && t.tracingOn) {
      publish.startGlobal = true;
      t.globalSelectedAtOpen = true;
    }
    t.globalTraceFileOld = text;
    publish.fileName = text;
  } else {
    // The name key keeps a single blank while the typed name moves to the old-name key, from which
    // OnInitDialog can offer it again.
    WriteIni(names::kGlobalTraceSection, names::kKeyGlobalTraceFileName, " ");
    if (text == kShownDefault) text = kDefaultGlobalTraceFile;
    WriteIni(names::kGlobalTraceSection, names::kKeyGlobalTraceFileNameOld, text);
    if (t.globalSelectedAtOpen) {
      publish.stopGlobal = true;
      t.globalSelectedAtOpen = false;
    }
    t.globalTraceFileOld = text;
    publish.fileName = std::string_view();
  }
  publish.globalSelected = t.globalSelected;
  app_.WriteGlobalTraceArea(publish);
}

// Checks the typed name, stores it when it has changed and publishes what the source traces have
// to do. A refused name puts the previous one back in the edit and ends the method before anything
// is written or published.
void CTraceOptionsDialog::SaveTraceFileName(const std::string& name) {
  TraceWorkingState& t = app_.Trace();
  std::string text = ui::GetDlgItemString(dialog_, kSourceFileEdit);
  bool refused = false;
  // The shown default skips both checks, so several sources may share the default file.
  if (text != kShownDefault) {
    int uses = 0;
    for (const auto& source : app_.DataSources()) {
      std::string file = ReadIniString(source, names::kKeyTraceFileName);
      if (!file.empty() && file == text) ++uses;
    }
    // An unchanged name may be found once, for this source itself; a new name must not be found at
    // all. If this source holds "\a.log", leaving it gives one use and passes, but typing "\b.log"
    // while another source has it also gives one use and is refused.
    if (text == t.sourceTraceFile ? uses > 1 : uses > 0) {
      Warn(dialog_, kDuplicatedTraceFile);
      ShowSourceTraceFile();
      refused = true;
    }
    // Tests the text as typed, even if the duplicate check has already reset the edit, so one name
    // can bring up both warnings.
    if (TraceFileBaseName(text).size() > kMaxTraceBaseName) {
      Warn(dialog_, kTraceFileTooLong);
      ShowSourceTraceFile();
      refused = true;
    }
  }
  if (refused) return;

  std::string file = text == kShownDefault ? std::string(kDefaultSourceTraceFile) : text;
  bool changed = false;
  // A new name is accepted only while tracing is on. Otherwise sourceTraceFile keeps the stored
  // name, and that is what goes into the record below.
  if (file != t.sourceTraceFile && t.tracingOn) {
    WriteIni(name, names::kKeyTraceFileName, file);
    t.sourceTraceFile = file;
    changed = true;
  }
  GlobalTraceUpdate publish;
  publish.tracingOn = t.tracingOn;
  publish.globalSelected = t.globalSelected;
  // A source trace is requested only if the master switch is on and the global trace is off; a
  // changed file name additionally asks for a restart.
  if (t.tracingOn && !t.globalSelected && t.traceFlag) {
    publish.startSourceTrace = true;
    if (changed) publish.restartSourceTraces = true;
  }
  // Turning the master switch off is reported once: clearing tracingOnAtLoad keeps later saves in
  // the same dialog from asking again.
  if (t.tracingOnAtLoad && !t.tracingOn) {
    publish.restartSourceTraces = true;
    t.tracingOnAtLoad = false;
  }
  app_.WriteGlobalTraceArea(publish);
  app_.WriteDataSourceRecord(name, nullptr, nullptr, t.sourceTraceFile);
}

}  // namespace settings
