/*
 * Implements the Windows dialog calls over the layer's own model of dialogs and controls. Each
 * call that touches layer state takes the layer lock, turns its handle into an object by looking
 * it up among the registered windows, then reads or changes that object; an unknown handle yields
 * a neutral answer. DialogBoxParam picks a backend, keeps the dialog on the stack of open ones
 * while the backend runs it, and takes it off on the way out. The procedure calls back into these
 * same functions during that time, so the lock has to be recursive.
 */
#include "ui/Dialogs.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/Library.h"
#include "ui/Layer.h"

namespace ui {
namespace detail {
namespace {

// The desktop window: a handle of the layer that nothing else has.
const char g_desktop = 0;

// Gives the control offered for the initial focus: the first enabled one that can take input, in
// the order the dialog holds them. Labels and group boxes fall to the default branch, so a dialog
// made only of these yields null.
Control* FirstTabStop(Dialog& dialog) {
  for (const auto& c : dialog.Controls()) {
    switch (c->Kind()) {
      case ControlKind::Edit:
      case ControlKind::ComboBox:
      case ControlKind::ListBox:
      case ControlKind::Button:
      case ControlKind::CheckBox:
        if (c->enabled) return c.get();
        break;
      default: break;
    }
  }
  return nullptr;
}

// Passes false to QtBackend so that asking for a size never loads the plugin; until Qt is in use,
// the scripted desktop's size stands in.
RECT DesktopRect() {
  if (Backend* b = ScriptBackend()) return b->DesktopRect();
  if (Backend* q = QtBackend(false)) return q->DesktopRect();
  return kScriptedDesktop;
}

// True when the process has already loaded a library of that name.
bool ProcessHasLibrary(const char* soname) {
  // RTLD_NOLOAD yields a handle only for a library already resident and loads nothing. A
  // successful call still raises its reference count, which is why the handle is closed again.
  void* handle = ::dlopen(soname, RTLD_NOLOAD | RTLD_LAZY);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

// Plain integer division rounds toward zero, which would shift a dialog larger than its parent
// differently from a smaller one. Here 3 gives 1 and -3 gives -((3 + 1) / 2) = -2, while the even
// -4 gives -(5 / 2) = -2.
int FloorHalf(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

}  // namespace

Layer& TheLayer() {
  static Layer layer;
  return layer;
}

// Returns the held lock to the caller, which must keep it in a named variable: a discarded result
// would unlock at once.
std::unique_lock<std::recursive_mutex> LayerLock() {
  static std::recursive_mutex mutex;
  return std::unique_lock<std::recursive_mutex>(mutex);
}

// The pointer must be the exact address of the Dialog or Control object, because AsDialog and
// AsControl cast the handle straight back. Registering an address again replaces its kind, so
// reused memory takes on its new role.
void RegisterWindow(const void* window, WindowKind kind) { TheLayer().windows[window] = kind; }
void UnregisterWindow(const void* window) { TheLayer().windows.erase(window); }

// Decides by address alone and never reads through the handle, so foreign and already unregistered
// handles can be passed in. The desktop is not in the map; it is recognised by the address of its
// marker.
static bool IsKind(HWND window, WindowKind kind) {
  if (window == nullptr) return false;
  if (kind == WindowKind::Desktop) return window == static_cast<const void*>(&g_desktop);
  auto it = TheLayer().windows.find(window);
  return it != TheLayer().windows.end() && it->second == kind;
}

Dialog* AsDialog(HWND window) { return IsKind(window, WindowKind::Dialog) ? static_cast<Dialog*>(window) : nullptr; }
Control* AsControl(HWND window) {
  return IsKind(window, WindowKind::Control) ? static_cast<Control*>(window) : nullptr;
}
bool IsDesktop(HWND window) { return IsKind(window, WindowKind::Desktop); }

// A variable that is set but empty counts as absent, so DISPLAY="" alone does not announce a
// display.
bool DisplayPresent() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// With load false this only reports a backend already there. With load true it tries once per
// process: a failure leaves layer.qt null and later calls answer null without searching again.
// Callers check DisplayPresent first, since this function does not.
Backend* QtBackend(bool load) {
  Layer& layer = TheLayer();
  if (layer.qt || !load) return layer.qt;
  static bool tried = false;
  if (tried) return nullptr;
  // Set before the checks below so that each early return also counts as the one attempt.
  tried = true;
  // Qt 5 and Qt 6 cannot share a process: in a Qt 5 program the layer shows no window.
  if (ProcessHasLibrary("libQt5Core.so.5")) return nullptr;
  platform::CLibrary plugin = platform::CLibrary::Load(kQtPluginName, reinterpret_cast<const void*>(&QtBackend));
  if (!plugin) return nullptr;
  auto* entry = plugin.Entry<DvuiQtBackendFunction>(kQtBackendEntry);
  if (entry == nullptr) return nullptr;
  layer.qt = entry();
  // Qt cannot be unloaded safely once it ran: the plugin stays for the life of the process.
  if (layer.qt) plugin.Release();
  return layer.qt;
}

// The script comes first, so a scripted run needs no display and never loads Qt from here.
Backend* ChooseBackend() {
  if (Backend* script = ScriptBackend()) return script;
  if (DisplayPresent()) return QtBackend(true);
  return nullptr;
}

}  // namespace detail

using namespace detail;

// Blocks until the backend's Run returns, holding the layer lock throughout. The Dialog lives on
// this stack frame, so its handle is meaningful only until the return.
INT_PTR DialogBoxParam(const DialogTemplate& tmpl, HWND owner, DLGPROC procedure, LPARAM initParam) {
  auto lock = LayerLock();
  Backend* backend = ChooseBackend();
  if (backend == nullptr || procedure == nullptr) return -1;
  Dialog dialog(tmpl, owner, procedure, initParam);
  dialog.rect =
      RECT{0, 0, DialogUnitsToPixelsX(tmpl.cx, kScriptedBaseX), DialogUnitsToPixelsY(tmpl.cy, kScriptedBaseY)};
  // A failed Create returns before the dialog joins the open stack and before the closer exists,
  // so Destroy is not called for it.
  if (!backend->Create(dialog)) return -1;
  dialog.backend = backend;

  Layer& layer = TheLayer();
  layer.open.push_back(&dialog);
  // Declared after the dialog and the lock, so it is destroyed before both: the backend lets go of
  // a Dialog that still exists, under the lock, also when an exception leaves the procedure or
  // Run. Without it the open stack would keep a dangling pointer that GetFocus would follow.
  struct Closer {
    Dialog& dialog;
    Backend& backend;
    ~Closer() {
      backend.Destroy(dialog);
      dialog.backend = nullptr;
      auto& open = TheLayer().open;
      std::erase(open, &dialog);
    }
  } closer{dialog, *backend};

  Control* first = FirstTabStop(dialog);
  // A nonzero answer to WM_INITDIALOG asks the layer to place the focus; zero means the procedure
  // has placed it itself, and it is left alone.
  if (dialog.Send(WM_INITDIALOG, reinterpret_cast<WPARAM>(first ? first->Handle() : nullptr), initParam) && first)
    dialog.SetFocusTo(first);
  backend->Run(dialog);
  return dialog.result;
}

// Does not destroy the dialog: the result goes to the Dialog object, which lasts until
// DialogBoxParam returns. The procedure can therefore still read its controls after this call.
BOOL EndDialog(HWND window, INT_PTR result) {
  auto lock = LayerLock();
  Dialog* dialog = AsDialog(window);
  if (dialog == nullptr) return FALSE;
  dialog->End(result);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  auto lock = LayerLock();
  return AsDialog(window) || AsControl(window) || IsDesktop(window);
}

// Null for a missing control or a handle that is not a dialog. The calls built on this one pass
// that null on, and the handle lookup rejects it, so they need no check of their own.
HWND GetDlgItem(HWND window, int controlId) {
  auto lock = LayerLock();
  Dialog* dialog = AsDialog(window);
  if (dialog == nullptr) return nullptr;
  Control* control = dialog->Find(controlId);
  return control ? control->Handle() : nullptr;
}

int GetDlgCtrlID(HWND window) {
  auto lock = LayerLock();
  Control* control = AsControl(window);
  return control ? control->Id() : 0;
}

HWND GetParent(HWND window) {
  auto lock = LayerLock();
  if (Control* control = AsControl(window)) return control->Owner().Handle();
  if (Dialog* dialog = AsDialog(window)) return dialog->OwnerHandle();
  return nullptr;
}

HWND GetDesktopWindow() { return const_cast<char*>(&g_desktop); }

UINT GetDlgItemText(HWND window, int controlId, char* buffer, int size) {
  auto lock = LayerLock();
  if (buffer == nullptr || size <= 0) return 0;
  // Emptied before the lookup, so a missing control leaves an empty string rather than the
  // buffer's old contents.
  buffer[0] = '\0';
  return static_cast<UINT>(GetWindowText(GetDlgItem(window, controlId), buffer, size));
}

BOOL SetDlgItemText(HWND window, int controlId, const char* text) {
  auto lock = LayerLock();
  return SetWindowText(GetDlgItem(window, controlId), text);
}

int GetWindowText(HWND window, char* buffer, int size) {
  auto lock = LayerLock();
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  if (Control* control = AsControl(window))
    return static_cast<int>(control->Message(WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
  if (Dialog* dialog = AsDialog(window)) {
    // Keeps one byte for the NUL, which string::copy does not write. With size 5 the caption
    // "Settings" is cut to "Sett" and the answer is 4.
    std::size_t n = std::min(dialog->caption.size(), static_cast<std::size_t>(size - 1));
    dialog->caption.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  return 0;
}

// Counts the bytes of the whole text without the NUL, so a buffer for GetWindowText needs one
// more.
int GetWindowTextLength(HWND window) {
  auto lock = LayerLock();
  if (Control* control = AsControl(window)) return static_cast<int>(control->text.size());
  if (Dialog* dialog = AsDialog(window)) return static_cast<int>(dialog->caption.size());
  return 0;
}

BOOL SetWindowText(HWND window, const char* text) {
  auto lock = LayerLock();
  if (Control* control = AsControl(window)) {
    control->Message(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    return TRUE;
  }
  if (Dialog* dialog = AsDialog(window)) {
    dialog->SetCaption(text ? text : "");
    return TRUE;
  }
  return FALSE;
}

std::string GetDlgItemString(HWND window, int controlId) {
  auto lock = LayerLock();
  Control* control = AsControl(GetDlgItem(window, controlId));
  return control ? control->text : std::string();
}

// Works on check boxes alone; a check value other than BST_CHECKED clears the mark.
BOOL CheckDlgButton(HWND window, int controlId, UINT check) {
  auto lock = LayerLock();
  Control* control = AsControl(GetDlgItem(window, controlId));
  if (control == nullptr || control->Kind() != ControlKind::CheckBox) return FALSE;
  control->SetChecked(check == BST_CHECKED);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND window, int controlId) {
  auto lock = LayerLock();
  Control* control = AsControl(GetDlgItem(window, controlId));
  return control && control->checked ? BST_CHECKED : BST_UNCHECKED;
}

// Answers the state before the call: TRUE when the control was disabled. FALSE means either that
// it was enabled or that the handle is not a control, which includes dialogs.
BOOL EnableWindow(HWND window, BOOL enable) {
  auto lock = LayerLock();
  Control* control = AsControl(window);
  if (control == nullptr) return FALSE;
  BOOL wasDisabled = control->enabled ? FALSE : TRUE;
  control->SetEnabled(enable != FALSE);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  auto lock = LayerLock();
  if (Control* control = AsControl(window)) return control->enabled ? TRUE : FALSE;
  return AsDialog(window) ? TRUE : FALSE;
}

// Reads the old focus before moving it, since the answer is the previous holder. A handle that is
// not a control leaves the focus where it was.
HWND SetFocus(HWND window) {
  auto lock = LayerLock();
  HWND previous = GetFocus();
  if (Control* control = AsControl(window)) control->Owner().SetFocusTo(control);
  return previous;
}

// Only the innermost open dialog is asked; a focus remembered by a dialog beneath it is not
// reported.
HWND GetFocus() {
  auto lock = LayerLock();
  auto& open = TheLayer().open;
  if (open.empty() || open.back()->focus == nullptr) return nullptr;
  return open.back()->focus->Handle();
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto lock = LayerLock();
  if (Control* control = AsControl(window)) return control->Message(message, wParam, lParam);
  if (Dialog* dialog = AsDialog(window)) return dialog->Send(message, wParam, lParam);
  return 0;
}

LRESULT SendDlgItemMessage(HWND window, int controlId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto lock = LayerLock();
  return SendMessage(GetDlgItem(window, controlId), message, wParam, lParam);
}

// Only dialogs have these slots. An answer of 0 can mean a previous value of 0, an unknown index
// or a handle that is not a dialog.
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
  auto lock = LayerLock();
  Dialog* dialog = AsDialog(window);
  if (dialog == nullptr) return 0;
  LONG_PTR* slot = index == GWLP_USERDATA    ? &dialog->userData
                   : index == DWLP_USER      ? &dialog->dialogUser
                   : index == DWLP_MSGRESULT ? &dialog->messageResult
                                             : nullptr;
  if (slot == nullptr) return 0;
  LONG_PTR previous = *slot;
  *slot = value;
  return previous;
}

LONG_PTR GetWindowLongPtr(HWND window, int index) {
  auto lock = LayerLock();
  Dialog* dialog = AsDialog(window);
  if (dialog == nullptr) return 0;
  if (index == GWLP_USERDATA) return dialog->userData;
  if (index == DWLP_USER) return dialog->dialogUser;
  if (index == DWLP_MSGRESULT) return dialog->messageResult;
  return 0;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  auto lock = LayerLock();
  if (rect == nullptr) return FALSE;
  if (IsDesktop(window)) {
    *rect = DesktopRect();
    return TRUE;
  }
  if (Dialog* dialog = AsDialog(window)) {
    *rect = dialog->rect;
    return TRUE;
  }
  // A control's rectangle is worked out from its template and the dialog's top left corner, with
  // the scripted base units whichever backend runs. At 6 pixels per average character, 8
  // horizontal units come to 8 * 6 / 4 = 12 pixels.
  if (Control* control = AsControl(window)) {
    const DialogRect& r = control->Template().rect;
    const RECT& d = control->Owner().rect;
    rect->left = d.left + DialogUnitsToPixelsX(r.x, kScriptedBaseX);
    rect->top = d.top + DialogUnitsToPixelsY(r.y, kScriptedBaseY);
    rect->right = rect->left + DialogUnitsToPixelsX(r.cx, kScriptedBaseX);
    rect->bottom = rect->top + DialogUnitsToPixelsY(r.cy, kScriptedBaseY);
    return TRUE;
  }
  return FALSE;
}

// The window rectangle shifted to the origin, so right and bottom are the width and height; no
// frame or title bar is subtracted.
BOOL GetClientRect(HWND window, RECT* rect) {
  auto lock = LayerLock();
  RECT r;
  if (rect == nullptr || !GetWindowRect(window, &r)) return FALSE;
  *rect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  auto lock = LayerLock();
  Dialog* dialog = AsDialog(window);
  if (dialog == nullptr) return FALSE;
  dialog->SetRect(RECT{x, y, x + width, y + height});
  return TRUE;
}

// A 300 by 200 dialog over a 1280 by 1024 parent at the origin lands at x = 980 / 2 = 490, y = 824
// / 2 = 412. Each axis gets at most one correction, the far edge first, so a dialog taller than
// the desktop keeps its bottom visible and has a negative top.
RECT CenteredDialogRect(const RECT& parent, const RECT& dialog, const RECT& desktop) {
  const int width = dialog.right - dialog.left;
  const int height = dialog.bottom - dialog.top;
  int x = parent.left + FloorHalf((parent.right - parent.left) - width);
  int y = parent.top + FloorHalf((parent.bottom - parent.top) - height);
  if (y + height > desktop.bottom)
    y = desktop.bottom - height;
  else if (y < 0)
    y = 0;
  if (x + width > desktop.right)
    x = desktop.right - width;
  else if (x < 0)
    x = 0;
  return RECT{x, y, x + width, y + height};
}

void CenterDialog(HWND window) {
  auto lock = LayerLock();
  Dialog* dialog = AsDialog(window);
  if (dialog == nullptr) return;
  RECT desktop = DesktopRect();
  RECT parent = desktop;
  if (Dialog* owner = dialog->OwnerDialog()) parent = owner->rect;
  RECT r = CenteredDialogRect(parent, dialog->rect, desktop);
  MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// A null caption becomes "Error", while an empty one stays empty. The owner travels twice: as a
// Dialog when the layer knows it, and as the raw handle so that the backend also learns of a
// foreign owner.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  auto lock = LayerLock();
  Backend* backend = ChooseBackend();
  if (backend == nullptr) return 0;
  return backend->ShowMessageBox(AsDialog(owner), owner, text ? text : "", caption ? caption : "Error", type);
}

int MessageBoxOrStderr(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  // Copied because a string_view need not end in a NUL, which MessageBox and fprintf rely on.
  std::string body(text), title(caption);
  int answer = MessageBox(owner, body.c_str(), title.c_str(), type);
  if (answer == 0) {
    // The line breaks of a box text on one line.
    std::string line;
    line.reserve(body.size());
    // Dropping each carriage return and turning each line feed into a space makes "a\r\nb" into "a
    // b", with one space.
    for (char c : body) {
      if (c == '\r') continue;
      line += c == '\n' ? ' ' : c;
    }
    std::fprintf(stderr, "%s: %s\n", title.c_str(), line.c_str());
  }
  return answer;
}

std::optional<std::string> GetSaveFileName(HWND owner, const SaveFileRequest& request) {
  auto lock = LayerLock();
  Backend* backend = ChooseBackend();
  if (backend == nullptr) return std::nullopt;
  return backend->ShowSaveFileDialog(AsDialog(owner), owner, request);
}

// The handle is the cursor number itself; nothing is loaded, so there is nothing to free.
HCURSOR LoadCursor(HINSTANCE, std::uintptr_t cursorId) { return reinterpret_cast<HCURSOR>(cursorId); }

HCURSOR SetCursor(HCURSOR cursor) {
  auto lock = LayerLock();
  Layer& layer = TheLayer();
  std::uintptr_t previous = layer.cursor;
  layer.cursor = reinterpret_cast<std::uintptr_t>(cursor);
  // Recorded before a backend is looked for, so the change reaches the script's record even where
  // no cursor can be drawn.
  RecordCursor(layer.cursor);
  // In a Qt program the wait cursor shows even before the layer's first window.
  Backend* qt = QtBackend(false);
  // Loads the plugin only when the program already has the Qt 6 widgets library, so a mere cursor
  // change does not bring Qt into a program without it.
  if (qt == nullptr && ScriptBackend() == nullptr && DisplayPresent() && ProcessHasLibrary("libQt6Widgets.so.6"))
    qt = QtBackend(true);
  if (qt) qt->CursorChanged(layer.cursor);
  return reinterpret_cast<HCURSOR>(previous);
}

BOOL WinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data) {
  auto lock = LayerLock();
  RecordHelpCall(AsDialog(window), window, helpFile ? helpFile : "", command, data);
  return TRUE;
}

// May load the Qt plugin as a side effect, because only a loaded backend proves that a window can
// be shown. The display test comes first and spares that load when there is none.
bool CanShowWindows() {
  auto lock = LayerLock();
  return ScriptBackend() != nullptr || (DisplayPresent() && QtBackend(true) != nullptr);
}

// ---- inspection ----

const ControlView& DialogView::Control(int controlId) const {
  if (const ControlView* c = Find(controlId)) return *c;
  throw std::out_of_range("dialog " + std::to_string(templateId) + " has no control " + std::to_string(controlId));
}

// On failure the caller's view is left unchanged.
bool ViewDialog(HWND window, DialogView& view) {
  auto lock = LayerLock();
  Dialog* dialog = AsDialog(window);
  if (dialog == nullptr) return false;
  view = dialog->View();
  return true;
}

void SetDialogShownHook(std::function<void(HWND)> hook) {
  auto lock = LayerLock();
  TheLayer().shownHook = std::move(hook);
}

// The backend pointer is set only between a successful Create and the closer's Destroy, so outside
// that span the answer is null. A null control argument asks the backend for the dialog's own
// widget.
void* NativeWindow(HWND window) {
  auto lock = LayerLock();
  if (Dialog* dialog = AsDialog(window))
    return dialog->backend ? dialog->backend->NativeWindow(*dialog, nullptr) : nullptr;
  if (Control* control = AsControl(window)) {
    Dialog& dialog = control->Owner();
    return dialog.backend ? dialog.backend->NativeWindow(dialog, control) : nullptr;
  }
  return nullptr;
}

bool SaveWindowImage(HWND window, const std::string& path) {
  auto lock = LayerLock();
  Dialog* dialog = AsDialog(window);
  return dialog && dialog->backend && dialog->backend->SaveImage(*dialog, path);
}

std::string_view ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return "label";
    case ControlKind::Edit: return "edit";
    case ControlKind::ComboBox: return "combobox";
    case ControlKind::ListBox: return "listbox";
    case ControlKind::Button: return "button";
    case ControlKind::CheckBox: return "checkbox";
    case ControlKind::GroupBox: return "groupbox";
  }
  return "label";
}

// Searches through ControlKindName, so the two directions cannot disagree on a spelling. The match
// is exact, including case, and kind is untouched on failure. A new kind has to be added to this
// list as well as to the switch.
bool ParseControlKind(std::string_view name, ControlKind& kind) {
  for (ControlKind k : {ControlKind::Label, ControlKind::Edit, ControlKind::ComboBox, ControlKind::ListBox,
                        ControlKind::Button, ControlKind::CheckBox, ControlKind::GroupBox}) {
    if (ControlKindName(k) == name) {
      kind = k;
      return true;
    }
  }
  return false;
}

}  // namespace ui
