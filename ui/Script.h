// The scripted backend: a script plays the user of the dialogs, and a record keeps what the
// dialogs showed. A test builds a UserScript and activates it in-process; a program the project
// does not control (isql, python) gets one through a script file named by DVODBC_UI_SCRIPT, and
// the record is written beside it (the script's path + ".record").
//
// Actions are taken in order by whatever waits for its user: the open dialog on top (control
// actions) or a message box (Answer). An action that does not fit (Answer while a dialog waits,
// a control the dialog lacks, a disabled control) is recorded as an error and skipped. A dialog
// that waits when no action is left ends with -1 and an error, as if it could not be shown.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/DialogView.h"
#include "ui/WinUser.h"

namespace ui {
namespace detail {
class ScriptState;
}

enum class OwnerKind { None, Dialog, Foreign };

struct ShownDialog {
  int sequence = 0;  // order among everything recorded
  int templateId = 0;
  std::string caption;
  OwnerKind owner = OwnerKind::None;
  int ownerTemplateId = 0;  // when the owner is a dialog of the layer
  DialogView atInit;        // after WM_INITDIALOG
  DialogView atEnd;         // when the dialog ended
  std::vector<DialogView> snapshots;
  INT_PTR result = 0;
};

struct ShownMessageBox {
  int sequence = 0;
  std::string text;
  std::string caption;
  UINT flags = 0;
  OwnerKind owner = OwnerKind::None;
  int ownerTemplateId = 0;
  int answer = 0;
};

struct HelpCall {
  int sequence = 0;
  std::string file;
  UINT command = 0;
  ULONG_PTR data = 0;
  OwnerKind owner = OwnerKind::None;
  int ownerTemplateId = 0;
};

struct ShownFileDialog {
  int sequence = 0;
  std::string initialName;
  std::string filter;
  OwnerKind owner = OwnerKind::None;
  int ownerTemplateId = 0;
  bool chosen = false;  // false: cancelled
  std::string path;
};

struct ScriptRecord {
  std::vector<ShownDialog> dialogs;  // in the order they ended
  std::vector<ShownMessageBox> messageBoxes;
  std::vector<HelpCall> helpCalls;
  std::vector<ShownFileDialog> fileDialogs;
  std::vector<std::uintptr_t> cursors;  // every cursor set (IDC_WAIT, IDC_ARROW, ...), in order
  std::vector<std::string> errors;
  int unusedActions = 0;  // actions left when the script ended

  const ShownDialog* FindDialog(int templateId) const {
    for (const auto& d : dialogs)
      if (d.templateId == templateId) return &d;
    return nullptr;
  }
};

class DV_EXPORT UserScript {
 public:
  struct Action;

  UserScript();
  ~UserScript();
  UserScript(UserScript&&) noexcept;
  UserScript& operator=(UserScript&&) noexcept;

  // Types a text into an edit or an editable combo box (replacing its text; the edit's limit
  // applies), then the control notifies EN_CHANGE or CBN_EDITCHANGE.
  UserScript& Type(int controlId, std::string text);
  // Drops a combo box's list down (CBN_DROPDOWN).
  UserScript& DropDown(int controlId);
  // Selects an item of a combo or single-selection list box by its text (compared without regard
  // to case) or by its position: CBN_SELCHANGE / LBN_SELCHANGE.
  UserScript& Select(int controlId, std::string item);
  UserScript& SelectIndex(int controlId, int index);
  // Marks or unmarks an item of a multiple-selection list box (LBN_SELCHANGE).
  UserScript& Mark(int controlId, std::string item, bool marked = true);
  // Double-clicks an item of a list box (selects it, LBN_SELCHANGE, LBN_DBLCLK).
  UserScript& DoubleClick(int controlId, std::string item);
  // Clicks a check box until it has the given state (BN_CLICKED per click).
  UserScript& Check(int controlId, bool checked = true);
  // Clicks a button or check box (BN_CLICKED).
  UserScript& Click(int controlId);
  // Closes the dialog from its title bar (WM_CLOSE; unhandled, it becomes IDCANCEL).
  UserScript& Close();
  // Answers the next message box with a button id; with expectedText, the box's text must
  // contain it (else an error is recorded; the answer is given all the same).
  UserScript& Answer(int buttonId, std::string expectedText = {});
  // Answers the next save-as file dialog with a path, or cancels it.
  UserScript& SaveAs(std::string path);
  UserScript& CancelFileDialog();
  // Checks that the dialog waiting now is the one with this template id.
  UserScript& ExpectDialog(int templateId);
  // Adds the waiting dialog's current state to its record.
  UserScript& Snapshot();
  // Calls back with the waiting dialog's current state (in-process scripts only).
  UserScript& Inspect(std::function<void(const DialogView&)> inspect);

  std::size_t size() const { return actions_.size(); }

 private:
  friend class detail::ScriptState;
  friend bool ParseScript(std::string_view text, UserScript& script, std::string& error);
  UserScript& Add(std::unique_ptr<Action> action);
  std::vector<std::unique_ptr<Action>> actions_;
};

// Makes a script the user of every dialog and message box of the process while it lives. Only
// one script is active at a time (a second one throws std::logic_error); it takes precedence over
// DVODBC_UI_SCRIPT and the Qt backend.
class DV_EXPORT ActiveScript {
 public:
  explicit ActiveScript(UserScript script);
  ~ActiveScript();
  ActiveScript(const ActiveScript&) = delete;
  ActiveScript& operator=(const ActiveScript&) = delete;

  // What was shown so far; unusedActions counts the actions not yet taken.
  ScriptRecord Record() const;

 private:
  std::unique_ptr<detail::ScriptState> state_;
};

// Script files: one action a line, '#' starts a comment line; texts run to the end of the line
// and take the escapes \n \r \t \\ (a text may be given in double quotes to keep blanks):
//   dialog 901          type 400 MyData       dropdown 908        select 929 273
//   selectindex 908 0   mark 1007 SQLFetch    unmark 1007 SQLFetch
//   dblclick 1016 NAME  check 930             uncheck 930         click 1
//   close               answer 1 [expected text]                  snapshot
//   saveas /tmp/TEST.TXT                     cancelfile
// Answers may also be written ok, cancel, yes, no, abort, retry, ignore.
// Answers false with a message naming the line when the text is not a script.
DV_EXPORT bool ParseScript(std::string_view text, UserScript& script, std::string& error);

// The record file format, written and read by the layer.
DV_EXPORT std::string FormatRecord(const ScriptRecord& record);
DV_EXPORT bool ParseRecord(std::string_view text, ScriptRecord& record, std::string& error);
DV_EXPORT bool ReadRecordFile(const std::string& path, ScriptRecord& record, std::string& error);

inline constexpr const char* kScriptVariable = "DVODBC_UI_SCRIPT";
inline std::string RecordPathFor(const std::string& scriptPath) { return scriptPath + ".record"; }

}  // namespace ui
