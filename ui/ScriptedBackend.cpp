// The scripted backend: a script plays the user, a record keeps what was shown.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ui/Layer.h"
#include "ui/Script.h"
#include "ui/ScriptAction.h"

namespace ui {

// ---- UserScript ----

UserScript::UserScript() = default;
// These are defined here and not in the header because Action is incomplete there, and destroying
// a vector of unique_ptr to it needs the full type.
UserScript::~UserScript() = default;
UserScript::UserScript(UserScript&&) noexcept = default;
UserScript& UserScript::operator=(UserScript&&) noexcept = default;

// Returns the script itself, so that the calls which add actions can be chained.
UserScript& UserScript::Add(std::unique_ptr<Action> action) {
  actions_.push_back(std::move(action));
  return *this;
}

namespace {
// line keeps its default of 0, by which Describe knows that the action came from an in-process
// script.
std::unique_ptr<UserScript::Action> MakeAction(UserScript::Action::Kind kind, int control = 0, std::string text = {},
                                               int number = 0, bool flag = false) {
  auto a = std::make_unique<UserScript::Action>();
  a->kind = kind;
  a->control = control;
  a->text = std::move(text);
  a->number = number;
  a->flag = flag;
  return a;
}
using Kind = UserScript::Action::Kind;
}  // namespace

UserScript& UserScript::Type(int id, std::string text) { return Add(MakeAction(Kind::Type, id, std::move(text))); }
UserScript& UserScript::DropDown(int id) { return Add(MakeAction(Kind::DropDown, id)); }
UserScript& UserScript::Select(int id, std::string item) { return Add(MakeAction(Kind::Select, id, std::move(item))); }
UserScript& UserScript::SelectIndex(int id, int index) { return Add(MakeAction(Kind::SelectIndex, id, {}, index)); }
UserScript& UserScript::Mark(int id, std::string item, bool marked) {
  return Add(MakeAction(Kind::Mark, id, std::move(item), 0, marked));
}
UserScript& UserScript::DoubleClick(int id, std::string item) {
  return Add(MakeAction(Kind::DoubleClick, id, std::move(item)));
}
UserScript& UserScript::Check(int id, bool checked) { return Add(MakeAction(Kind::Check, id, {}, 0, checked)); }
UserScript& UserScript::Click(int id) { return Add(MakeAction(Kind::Click, id)); }
UserScript& UserScript::Close() { return Add(MakeAction(Kind::Close)); }
UserScript& UserScript::Answer(int button, std::string expectedText) {
  return Add(MakeAction(Kind::Answer, button, std::move(expectedText)));
}
// flag tells a chosen path (true) from a cancelled dialog (false); ShowSaveFileDialog copies it
// into chosen.
UserScript& UserScript::SaveAs(std::string path) { return Add(MakeAction(Kind::SaveAs, 0, std::move(path), 0, true)); }
UserScript& UserScript::CancelFileDialog() { return Add(MakeAction(Kind::SaveAs, 0, {}, 0, false)); }
UserScript& UserScript::ExpectDialog(int templateId) { return Add(MakeAction(Kind::ExpectDialog, templateId)); }
UserScript& UserScript::Snapshot() { return Add(MakeAction(Kind::Snapshot)); }
UserScript& UserScript::Inspect(std::function<void(const DialogView&)> inspect) {
  auto a = MakeAction(Kind::Inspect);
  a->inspect = std::move(inspect);
  return Add(std::move(a));
}

std::string UserScript::Action::Describe() const {
  static const char* const names[] = {"type", "dropdown", "select", "selectindex", "mark", "dblclick", "check",
                                      "click", "close", "answer", "dialog", "snapshot", "inspect", "saveas"};
  std::string d = names[static_cast<int>(kind)];
  if (kind == Kind::SaveAs) return std::string(flag ? "saveas" : "cancelfile") + (line > 0 ? " (line " + std::to_string(line) + ")" : "");
  if (kind == Kind::Mark && !flag) d = "unmark";
  if (kind == Kind::Check && !flag) d = "uncheck";
  // These three have no id, so their control of 0 is left out.
  if (kind != Kind::Close && kind != Kind::Snapshot && kind != Kind::Inspect) d += " " + std::to_string(control);
  if (line > 0) d += " (line " + std::to_string(line) + ")";
  return d;
}

namespace detail {

// Holds the queue of actions and the record. Dialogs, message boxes and file dialogs take their
// actions from the same queue through next_, so the order in which they ask decides who gets which
// action. Each change of the record is followed by Save, which matters for file scripts only.
class ScriptState final : public Backend {
 public:
  ScriptState(UserScript script, std::string recordPath)
      : actions_(std::move(script.actions_)), recordPath_(std::move(recordPath)) {
    // Writes the record before anything is shown, so the file exists even if the program never
    // opens a dialog; its unused count is then the length of the script.
    Save();
  }

  // Lets FileScript report a script it could not load, which happens before any dialog exists.
  void AddError(std::string message) {
    record_.errors.push_back(std::move(message));
    Save();
  }

  // unusedActions is worked out for the copy only; in record_ itself it stays 0. With 5 actions
  // and next_ at 3 the copy says 2. next_ is advanced only after a check against the size, so the
  // subtraction cannot wrap.
  ScriptRecord Record() const {
    ScriptRecord r = record_;
    r.unusedActions = static_cast<int>(actions_.size() - next_);
    return r;
  }

  // ---- Backend ----
  bool Create(Dialog&) override { return true; }
  // No window stands behind a scripted dialog, so there is nothing to destroy or repaint. Run
  // reads the state through View() when it needs it and does not have to follow single changes.
  void Destroy(Dialog&) override {}
  void Changed(Dialog&, Control*, Change) override {}
  void Ended(Dialog&) override {}
  RECT DesktopRect() override { return kScriptedDesktop; }
  // Cursors reach the record through RecordCursor and Cursor, not through this call.
  void CursorChanged(std::uintptr_t) override {}
  void* NativeWindow(Dialog&, Control*) override { return nullptr; }
  bool SaveImage(Dialog&, const std::string&) override { return false; }

  // Plays the user until the dialog has ended. An action can open another dialog, which enters Run
  // again before Apply returns, so the state of each open dialog is kept on the stack running_.
  void Run(Dialog& dialog) override {
    ShownDialog entry;
    // The number is given on opening while the entry is stored on ending: an outer dialog gets 1
    // and one opened from it 2, yet the inner one comes first in record_.dialogs.
    entry.sequence = ++sequence_;
    entry.templateId = dialog.Template().id;
    entry.caption = dialog.caption;
    Owner(dialog.OwnerDialog(), dialog.OwnerHandle(), entry.owner, entry.ownerTemplateId);
    entry.atInit = dialog.View();
    running_.push_back(std::move(entry));
    // A dialog that has already ended during its initialization is not announced as shown and
    // takes no action, but it is still recorded.
    if (!dialog.ended) DialogShown(dialog);
    while (!dialog.ended) {
      // Without this end the loop would wait forever, since nobody else can act on the dialog.
      if (next_ >= actions_.size()) {
        Error("dialog " + std::to_string(dialog.Template().id) + " waits for its user but the script has no action left");
        dialog.End(-1);
        break;
      }
      // next_ moves on before the action is applied, so a dialog or message box opened by it takes
      // the following action and not the same one again. The reference stays valid meanwhile,
      // because actions_ is not changed after construction.
      const UserScript::Action& action = *actions_[next_++];
      Apply(dialog, action);
    }
    // Dialogs opened in between have removed their own entries by now, so the last one belongs to
    // this dialog again.
    ShownDialog done = std::move(running_.back());
    running_.pop_back();
    done.atEnd = dialog.View();
    // The caption is read a second time because it may have changed since the dialog was opened.
    done.caption = dialog.caption;
    done.result = dialog.result;
    record_.dialogs.push_back(std::move(done));
    Save();
  }

  int ShowMessageBox(Dialog* ownerDialog, HWND owner, const std::string& text, const std::string& caption,
                     UINT type) override {
    ShownMessageBox box;
    box.sequence = ++sequence_;
    box.text = text;
    box.caption = caption;
    box.flags = type;
    Owner(ownerDialog, owner, box.owner, box.ownerTemplateId);
    // An action of another kind is not taken: next_ stays, so the dialog that waits after this box
    // can still use it. The box itself returns 0, which no button has.
    if (next_ >= actions_.size() || actions_[next_]->kind != Kind::Answer) {
      std::string waiting = next_ < actions_.size() ? "the script's next action is " + actions_[next_]->Describe()
                                                    : "the script has no action left";
      // Errors are added directly in this method, and the single Save at its end writes them
      // together with the box.
      record_.errors.push_back("message box \"" + text + "\" waits for an answer but " + waiting);
    } else {
      const UserScript::Action& answer = *actions_[next_++];
      if (!answer.text.empty() && text.find(answer.text) == std::string::npos)
        record_.errors.push_back("message box \"" + text + "\" does not show \"" + answer.text + "\" (" +
                                 answer.Describe() + ")");
      // A button that the box lacks uses up the answer, and the result stays 0 here too.
      if (Allowed(type, answer.control)) {
        box.answer = answer.control;
      } else {
        record_.errors.push_back("message box \"" + text + "\" has no button " + std::to_string(answer.control) + " (" +
                                 answer.Describe() + ")");
      }
    }
    record_.messageBoxes.push_back(box);
    Save();
    return box.answer;
  }

  std::optional<std::string> ShowSaveFileDialog(Dialog* ownerDialog, HWND owner, const SaveFileRequest& request) override {
    ShownFileDialog shown;
    shown.sequence = ++sequence_;
    shown.initialName = request.initialName;
    shown.filter = request.filter;
    Owner(ownerDialog, owner, shown.owner, shown.ownerTemplateId);
    // Works as in ShowMessageBox: an action that does not fit is left in the queue, and the dialog
    // counts as cancelled because chosen stays false.
    if (next_ >= actions_.size() || actions_[next_]->kind != Kind::SaveAs) {
      std::string waiting = next_ < actions_.size() ? "the script's next action is " + actions_[next_]->Describe()
                                                    : "the script has no action left";
      record_.errors.push_back("a save-as dialog waits for a file name but " + waiting);
    } else {
      const UserScript::Action& answer = *actions_[next_++];
      shown.chosen = answer.flag;
      shown.path = answer.text;
    }
    record_.fileDialogs.push_back(shown);
    Save();
    if (!shown.chosen) return std::nullopt;
    return shown.path;
  }

  // Reached through RecordHelpCall. No action is taken from the script, since a help call waits
  // for no answer.
  void Help(Dialog* ownerDialog, HWND owner, const std::string& file, UINT command, ULONG_PTR data) {
    HelpCall call;
    call.sequence = ++sequence_;
    call.file = file;
    call.command = command;
    call.data = data;
    Owner(ownerDialog, owner, call.owner, call.ownerTemplateId);
    record_.helpCalls.push_back(call);
    Save();
  }

  // Cursors get no sequence number, so their place among the dialogs and message boxes is not
  // kept.
  void Cursor(std::uintptr_t cursor) {
    record_.cursors.push_back(cursor);
    Save();
  }

 private:
  static bool Allowed(UINT type, int answer) {
    // The mask leaves only the button set and drops the icon and default-button bits: MB_YESNO |
    // MB_ICONQUESTION is 0x24, and 0x24 & 0xF is 4, which is MB_YESNO again.
    switch (type & MB_TYPEMASK) {
      case MB_OK: return answer == IDOK;
      case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
      case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
      case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
      case MB_YESNO: return answer == IDYES || answer == IDNO;
      case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
      // For a set of buttons not listed here no answer fits, so each one is recorded as an error.
      default: return false;
    }
  }

  static void Owner(Dialog* ownerDialog, HWND owner, OwnerKind& kind, int& templateId) {
    // A dialog of the layer goes before the window handle. Only then is there a template id to
    // name; for a foreign window or no owner it is 0.
    if (ownerDialog) {
      kind = OwnerKind::Dialog;
      templateId = ownerDialog->Template().id;
    } else {
      kind = owner ? OwnerKind::Foreign : OwnerKind::None;
      templateId = 0;
    }
  }

  void Error(std::string message) {
    record_.errors.push_back(std::move(message));
    Save();
  }

  // Works in two steps: the first switch deals with the actions that need no control, the second
  // with those that do, after the control has been found and seen to be enabled. Run has already
  // taken the action, so a refused one is recorded and not tried again.
  void Apply(Dialog& dialog, const UserScript::Action& action) {
    const std::string where = "dialog " + std::to_string(dialog.Template().id);
    switch (action.kind) {
      case Kind::ExpectDialog:
        // A mismatch is only recorded; the dialog stays open and the next action is applied to it.
        if (dialog.Template().id != action.control)
          Error(where + " waits for its user, not dialog " + std::to_string(action.control) + " (" + action.Describe() + ")");
        return;
      case Kind::Snapshot:
        // Apply runs for the innermost open dialog, so the last entry of running_ is the right
        // one.
        running_.back().snapshots.push_back(dialog.View());
        Save();
        return;
      case Kind::Inspect:
        if (action.inspect) action.inspect(dialog.View());
        return;
      case Kind::Answer:
        Error(where + " waits for its user, but no message box is shown (" + action.Describe() + ")");
        return;
      case Kind::SaveAs:
        Error(where + " waits for its user, but no file dialog is shown (" + action.Describe() + ")");
        return;
      case Kind::Close:
        UserClosed(dialog);
        return;
      default:
        break;
    }
    Control* control = dialog.Find(action.control);
    if (control == nullptr) {
      Error(where + " has no control " + std::to_string(action.control) + " (" + action.Describe() + ")");
      return;
    }
    // Tested for all control actions before their kind matters, as a real user could not operate a
    // disabled control either.
    if (!control->enabled) {
      Error("control " + std::to_string(action.control) + " of " + where + " is disabled (" + action.Describe() + ")");
      return;
    }
    // Gives the first item that compares equal, or -1. If a list holds the same text twice, only
    // SelectIndex can reach the second one.
    auto itemIndex = [&](const std::string& item) {
      for (std::size_t i = 0; i < control->items.size(); ++i)
        if (CompareItems(control->items[i], item) == 0) return static_cast<int>(i);
      return -1;
    };
    auto refuse = [&](const std::string& why) { Error("control " + std::to_string(action.control) + " of " + where + " " + why + " (" + action.Describe() + ")"); };
    switch (action.kind) {
      case Kind::Type:
        if (!control->TakesText()) return refuse("takes no typing");
        if (control->readOnly) return refuse("is read-only");
        UserTyped(*control, action.text);
        return;
      case Kind::DropDown:
        if (control->Kind() != ControlKind::ComboBox) return refuse("is not a combo box");
        UserDroppedDown(*control);
        return;
      case Kind::Select:
      case Kind::SelectIndex: {
        // A list with multiple selection is refused here, since its items are set one by one with
        // Mark.
        if (control->Kind() != ControlKind::ComboBox &&
            !(control->Kind() == ControlKind::ListBox && !control->IsMultipleSelection()))
          return refuse("is not a combo box or single-selection list");
        int index = action.kind == Kind::Select ? itemIndex(action.text) : action.number;
        // Catches both the -1 of itemIndex and a position outside the list: with 3 items only 0 to
        // 2 pass.
        if (index < 0 || index >= static_cast<int>(control->items.size()))
          return refuse(action.kind == Kind::Select ? "has no item \"" + action.text + "\"" : "has no item " + std::to_string(action.number));
        UserSelected(*control, index);
        return;
      }
      case Kind::Mark: {
        if (!control->IsMultipleSelection()) return refuse("is not a multiple-selection list");
        int index = itemIndex(action.text);
        if (index < 0) return refuse("has no item \"" + action.text + "\"");
        UserMarked(*control, index, action.flag);
        return;
      }
      case Kind::DoubleClick: {
        // Lists of both selection modes are accepted, unlike for Select and Mark.
        if (control->Kind() != ControlKind::ListBox) return refuse("is not a list box");
        int index = itemIndex(action.text);
        if (index < 0) return refuse("has no item \"" + action.text + "\"");
        UserDoubleClicked(*control, index);
        return;
      }
      case Kind::Check:
        if (control->Kind() != ControlKind::CheckBox) return refuse("is not a check box");
        // A box that already has the wanted state is not clicked, so the dialog gets no BN_CLICKED
        // for it.
        if (control->checked != action.flag) UserClicked(*control);
        return;
      case Kind::Click:
        if (control->Kind() != ControlKind::Button && control->Kind() != ControlKind::CheckBox)
          return refuse("is not a button");
        UserClicked(*control);
        return;
      default:
        return;
    }
  }

  // Writes the whole record again after each change, so the file is up to date even if the program
  // exits without closing its dialogs properly. In-process scripts have an empty path and write
  // nothing. Failures are not reported: the previous file then stays in place.
  void Save() {
    if (recordPath_.empty()) return;
    // A new file of a unique name (created exclusively, mode 0600) renamed over the record:
    // nothing planted beside the record is written through.
    std::string tmp = recordPath_ + ".XXXXXX";
    // mkostemp replaces the X characters inside tmp itself, so from here on tmp holds the real
    // name that rename and unlink need. O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return;
    std::string text = FormatRecord(Record());
    bool written = true;
    // write may take only part of the data, so the loop goes on from at until all is out. A call
    // interrupted by a signal is repeated; any other error, or a write of 0 bytes, gives up.
    for (std::size_t at = 0; written && at < text.size();) {
      ssize_t n = ::write(fd, text.data() + at, text.size() - at);
      if (n < 0 && errno == EINTR) continue;
      written = n > 0;
      if (written) at += static_cast<std::size_t>(n);
    }
    // The order of the conditions matters: close runs in every case, and its failure counts as a
    // failed write. rename is reached only with a complete file, and since it replaces the old
    // record in one step, a reader finds either the old or the new text. In all other cases the
    // temporary file is removed.
    if (::close(fd) != 0 || !written || ::rename(tmp.c_str(), recordPath_.c_str()) != 0) ::unlink(tmp.c_str());
  }

  std::vector<std::unique_ptr<UserScript::Action>> actions_;
  // Index of the next action to take; the ones before it are used up but stay in actions_.
  std::size_t next_ = 0;
  ScriptRecord record_;
  int sequence_ = 0;
  // The dialogs now open, innermost last. They are not part of Record(), so a dialog and its
  // snapshots appear in the record only once it has ended.
  std::vector<ShownDialog> running_;
  std::string recordPath_;
};

namespace {

// Does not own the state: ActiveScript does, and sets and clears this pointer under the layer's
// lock.
ScriptState* g_active = nullptr;

// Reads the script file at the first call and keeps the result for the life of the process, so a
// later change of the variable or the file has no effect. Gives null when the variable is unset or
// empty.
ScriptState* FileScript() {
  static bool loaded = false;
  static std::unique_ptr<ScriptState> file;
  if (!loaded) {
    // Set before the work, so a script that cannot be loaded is not tried again.
    loaded = true;
    const char* path = std::getenv(kScriptVariable);
    if (path && *path) {
      UserScript script;
      std::string error;
      std::ifstream in(path, std::ios::binary);
      bool ok = false;
      if (!in) {
        error = std::string("cannot read the script file ") + path;
      } else {
        std::ostringstream text;
        text << in.rdbuf();
        ok = ParseScript(text.str(), script, error);
      }
      // Drops the actions read before the bad line, so that half a script is never played. The
      // state is still created: it carries the error into the record, and the first dialog that
      // waits ends with -1.
      if (!ok) script = UserScript();
      file = std::make_unique<ScriptState>(std::move(script), RecordPathFor(path));
      if (!ok) file->AddError(error);
    }
  }
  return file.get();
}

}  // namespace

// Null means that no script plays the user, and the caller has to turn to another backend.
Backend* ScriptBackend() {
  if (g_active) return g_active;
  return FileScript();
}

// Makes the same choice as ScriptBackend but keeps the concrete type, whose Help and Cursor the
// two functions below call. A change of precedence must be made in both.
static ScriptState* ActiveState() {
  if (g_active) return g_active;
  return FileScript();
}

// Without a script this does nothing, so it can be called whichever backend is in use.
void RecordHelpCall(Dialog* owner, HWND ownerHandle, const std::string& file, UINT command, ULONG_PTR data) {
  if (ScriptState* s = ActiveState()) s->Help(owner, ownerHandle, file, command, data);
}

void RecordCursor(std::uintptr_t cursorId) {
  if (ScriptState* s = ActiveState()) s->Cursor(cursorId);
}

}  // namespace detail

// ---- ActiveScript ----

ActiveScript::ActiveScript(UserScript script) {
  // The lock is taken before the test, so two threads cannot both find the place free.
  auto lock = detail::LayerLock();
  // Throwing here leaves the first script active: the destructor does not run for an object whose
  // constructor threw.
  if (detail::g_active) throw std::logic_error("a user script is already active");
  // The empty path turns off the record file; the test gets its record from Record().
  state_ = std::make_unique<detail::ScriptState>(std::move(script), std::string());
  detail::g_active = state_.get();
}

ActiveScript::~ActiveScript() {
  auto lock = detail::LayerLock();
  // state_ is freed only after this body, so the pointer has to be cleared here first, or
  // ScriptBackend could hand out a destroyed object. Afterwards a file script, if there is one,
  // takes over again.
  if (detail::g_active == state_.get()) detail::g_active = nullptr;
}

ScriptRecord ActiveScript::Record() const {
  // The copy is made under the lock, and the caller can keep it after the script has ended.
  auto lock = detail::LayerLock();
  return state_->Record();
}

}  // namespace ui
