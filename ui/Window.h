// Inside the dialog layer: the model of an open dialog and its controls, the backend interface
// that shows it, and the user's actions that both backends turn into notifications. The Qt
// plugin is built against this header; nothing outside ui/ includes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <optional>

#include "ui/DialogTemplate.h"
#include "ui/Dialogs.h"
#include "ui/DialogView.h"
#include "ui/WinUser.h"

namespace ui::detail {

class Dialog;
class Backend;

// What changed in the model, for the backend that shows it.
enum class Change { Text, Items, Selection, Check, Enable, ReadOnly, Limit, Focus, Caption, Geometry };

class DV_EXPORT Control {
 public:
  Control(Dialog& dialog, const ControlTemplate& tmpl);

  HWND Handle() { return static_cast<HWND>(this); }
  Dialog& Owner() const { return *dialog_; }
  const ControlTemplate& Template() const { return tmpl_; }
  ControlKind Kind() const { return tmpl_.kind; }
  int Id() const { return tmpl_.id; }
  bool IsMultiline() const { return Kind() == ControlKind::Edit && (tmpl_.style & ES_MULTILINE); }
  bool IsEditableCombo() const;
  bool IsMultipleSelection() const;
  bool IsSorted() const;
  bool Notifies() const;  // list boxes notify only with LBS_NOTIFY
  bool TakesText() const { return Kind() == ControlKind::Edit || IsEditableCombo(); }

  // The control's messages (WM_SETTEXT and friends, EM_, BM_, CB_, LB_).
  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);

  // Model changes made by the program (each tells the backend).
  void SetText(std::string text);
  void SetEnabled(bool enabled);
  void SetChecked(bool checked);
  int AddItem(std::string item);  // honours the sorted style; answers the position
  void ClearItems();
  void SetCurrent(int index);     // -1 clears; a combo box takes the item's text

  ControlView View() const;

  // State, read by the backends.
  std::string text;
  std::vector<std::string> items;
  std::vector<LPARAM> itemData;
  std::vector<bool> marked;
  int current = -1;
  bool checked = false;
  bool enabled = true;
  bool readOnly = false;
  int limit = 0;
  std::size_t selectionStart = 0;
  std::size_t selectionEnd = 0;

 private:
  void Changed(Change change);
  int FindItem(int after, std::string_view text, bool exact) const;
  int InsertItem(int position, std::string item);
  Dialog* dialog_;
  ControlTemplate tmpl_;
};

class DV_EXPORT Dialog {
 public:
  Dialog(const DialogTemplate& tmpl, HWND owner, DLGPROC procedure, LPARAM initParam);
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  HWND Handle() { return static_cast<HWND>(this); }
  const DialogTemplate& Template() const { return tmpl_; }
  HWND OwnerHandle() const { return owner_; }
  Dialog* OwnerDialog() const;  // the owner when it is an open dialog of the layer
  Control* Find(int controlId);
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

  LPARAM InitParam() const { return initParam_; }
  // Sends a message to the dialog procedure and answers what it answered.
  BOOL Send(UINT message, WPARAM wParam, LPARAM lParam);
  // A control's notification to the dialog: WM_COMMAND (id, code), lParam = the control.
  void Notify(Control& control, unsigned code);
  void End(INT_PTR result);
  void SetFocusTo(Control* control);
  void SetCaption(std::string caption);
  void SetRect(const RECT& rect);

  DialogView View() const;

  std::string caption;
  RECT rect;
  Control* focus = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR dialogUser = 0;
  LONG_PTR messageResult = 0;
  bool ended = false;
  INT_PTR result = 0;
  Backend* backend = nullptr;  // the backend that shows it
  void* native = nullptr;      // the backend's window object

  void Changed(Control* control, Change change);

 private:
  DialogTemplate tmpl_;
  HWND owner_;
  DLGPROC procedure_;
  LPARAM initParam_;
  std::vector<std::unique_ptr<Control>> controls_;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Builds the (hidden) window of a dialog and sets its size; false when it cannot.
  virtual bool Create(Dialog& dialog) = 0;
  // Shows the dialog and runs it until dialog.ended.
  virtual void Run(Dialog& dialog) = 0;
  virtual void Destroy(Dialog& dialog) = 0;
  virtual void Changed(Dialog& dialog, Control* control, Change change) = 0;
  // EndDialog was called: leave the loop of Run.
  virtual void Ended(Dialog& dialog) = 0;
  // Answers the button id, 0 when no box can be shown.
  // ownerDialog is the owner when it is a dialog of the layer; owner the handle as given.
  virtual int ShowMessageBox(Dialog* ownerDialog, HWND owner, const std::string& text,
                             const std::string& caption, UINT type) = 0;
  virtual std::optional<std::string> ShowSaveFileDialog(Dialog* ownerDialog, HWND owner,
                                                        const SaveFileRequest& request) = 0;
  virtual RECT DesktopRect() = 0;
  virtual void CursorChanged(std::uintptr_t cursorId) = 0;
  virtual void* NativeWindow(Dialog& dialog, Control* control) = 0;
  virtual bool SaveImage(Dialog& dialog, const std::string& path) = 0;
};

// The user's actions, as both backends deliver them: the model changes, then the control
// notifies its dialog the way the Windows control would.
DV_EXPORT void UserTyped(Control& control, std::string text);
DV_EXPORT void UserDroppedDown(Control& control);
DV_EXPORT void UserSelected(Control& control, int index);
DV_EXPORT void UserMarked(Control& control, int index, bool marked);
DV_EXPORT void UserDoubleClicked(Control& control, int index);
DV_EXPORT void UserClicked(Control& control);
DV_EXPORT void UserClosed(Dialog& dialog);
// The dialog is visible and waits for its user: runs the shown hook.
DV_EXPORT void DialogShown(Dialog& dialog);

// Pixels of one dialog unit, for a font whose average character is baseX wide, baseY high.
inline int DialogUnitsToPixelsX(int units, int baseX) { return units * baseX / 4; }
inline int DialogUnitsToPixelsY(int units, int baseY) { return units * baseY / 8; }

// Case-insensitive comparison of list items, as sorted lists and exact searches compare.
DV_EXPORT int CompareItems(std::string_view a, std::string_view b);

}  // namespace ui::detail

// The Qt plugin's entry point, extern "C" DvuiQtBackend: the process-wide Qt backend, or null
// when Qt cannot run here.
using DvuiQtBackendFunction = ui::detail::Backend*();
inline constexpr const char* kQtBackendEntry = "DvuiQtBackend";
inline constexpr const char* kQtPluginName = "DVUI_QT.DLL";
