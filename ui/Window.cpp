/*
 * Keeps dialogs and their controls as plain objects in memory and makes them answer Windows
 * control messages, so a dialog procedure can run against them. Program calls and messages change
 * a control's state, and the change is then reported through the dialog to its backend, if one is
 * set. The functions for the user's actions change the same state and also send the dialog
 * procedure the WM_COMMAND a real control would send. State is updated before either party is
 * told, because the procedure is called directly and may read or change the control before the
 * call returns. Items, their data and their marks are parallel lists that must keep equal length.
 */
#include "ui/Window.h"

#include <algorithm>
#include <cstring>

#include "platform/AsciiText.h"
#include "ui/Layer.h"

namespace ui::detail {
namespace {

using platform::AsciiLower;

// A null pointer counts as an empty text, so callers can build a string from the answer without a
// check of their own.
const char* TextArg(LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  return text ? text : "";
}

// Copies text and a NUL into a caller's buffer of the given size; answers the characters copied.
LRESULT CopyOut(const std::string& text, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  // One place is kept for the NUL. With a buffer of 5 and the text "Johnson", min(7, 4) = 4, so
  // "John" is copied and 4 is answered.
  std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// The list messages copy a whole item, as Windows does: the caller sizes its buffer with the
// ..._GETTEXTLEN message first.
LRESULT CopyItem(const std::string& item, LPARAM lParam) {
  char* buffer = reinterpret_cast<char*>(lParam);
  // The same value as CB_ERR and LB_ERR, so a missing buffer looks to the sender like a bad index.
  if (buffer == nullptr) return -1;
  std::memcpy(buffer, item.c_str(), item.size() + 1);
  return static_cast<LRESULT>(item.size());
}

}  // namespace

// Gives the one order used both for placing items in sorted controls and for exact searches, so
// "Abc" and "aBC" are equal in both. When one text begins the other, the shorter comes first:
// "Ann" is before "anna".
int CompareItems(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char x = AsciiLower(a[i]);
    char y = AsciiLower(b[i]);
    // Compared as unsigned, so bytes from 0x80 up sort after the ASCII characters even where char
    // is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// ---- Control ----

Control::Control(Dialog& dialog, const ControlTemplate& tmpl) : dialog_(&dialog), tmpl_(tmpl) {
  text = tmpl.text;
  // Combo and list boxes start without text whatever their template says; a combo's text comes
  // later from a selection, typing or a set text.
  if (Kind() == ControlKind::ComboBox || Kind() == ControlKind::ListBox) text.clear();
  enabled = (tmpl.style & WS_DISABLED) == 0;
  readOnly = Kind() == ControlKind::Edit && (tmpl.style & ES_READONLY);
  // The address itself is registered, so the control must stay where it is in memory until it is
  // unregistered.
  RegisterWindow(this, WindowKind::Control);
}

bool Control::IsEditableCombo() const {
  // The low two bits are compared as one field, which leaves the other styles out of it: 0x0103
  // (sorted drop-down list) gives 3 and is not editable, 0x0102 gives 2 and is.
  return Kind() == ControlKind::ComboBox && (tmpl_.style & 0x3) != CBS_DROPDOWNLIST;
}

bool Control::IsMultipleSelection() const {
  return Kind() == ControlKind::ListBox && (tmpl_.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
}

bool Control::IsSorted() const {
  // The kind decides which bit is tested, because LBS_SORT has the same value as CBS_DROPDOWN.
  if (Kind() == ControlKind::ComboBox) return tmpl_.style & CBS_SORT;
  if (Kind() == ControlKind::ListBox) return tmpl_.style & LBS_SORT;
  return false;
}

// Only a list box can be silent towards its dialog; it needs LBS_NOTIFY to send its selection and
// double-click codes.
bool Control::Notifies() const { return Kind() != ControlKind::ListBox || (tmpl_.style & LBS_NOTIFY); }

void Control::Changed(Change change) { dialog_->Changed(this, change); }

void Control::SetText(std::string value) {
  // When no item matches, the search answers -1, and the drop-down list ends up with no selection
  // and an empty text.
  if (Kind() == ControlKind::ComboBox && !IsEditableCombo()) {
    // A drop-down list shows only its items: setting a text selects the matching one.
    SetCurrent(FindItem(-1, value, true));
    return;
  }
  text = std::move(value);
  selectionStart = selectionEnd = 0;
  // A text set this way is not tied to an item, even if it equals one, so the combo reports no
  // current selection.
  if (Kind() == ControlKind::ComboBox) current = -1;
  Changed(Change::Text);
  // A single-line edit tells its dialog about every change of its text, a set text included.
  if (Kind() == ControlKind::Edit && !IsMultiline()) dialog_->Notify(*this, EN_CHANGE);
}

void Control::SetEnabled(bool value) {
  // Setting the state it already has returns here, so the backend hears only of real changes.
  if (enabled == value) return;
  enabled = value;
  Changed(Change::Enable);
}

// Sends no BN_CLICKED: a check set by the program is silent to the procedure, and only a user's
// click notifies it.
void Control::SetChecked(bool value) {
  if (checked == value) return;
  checked = value;
  Changed(Change::Check);
}

int Control::InsertItem(int position, std::string item) {
  // A position outside the list, -1 included, means the end. Sort order is not considered here, so
  // an insertion by position can break it.
  if (position < 0 || position > static_cast<int>(items.size())) position = static_cast<int>(items.size());
  items.insert(items.begin() + position, std::move(item));
  itemData.insert(itemData.begin() + position, 0);
  marked.insert(marked.begin() + position, false);
  // Keeps the selection on the same item: with item 2 current, inserting at 1 makes it 3, while
  // inserting at 3 leaves it at 2. No selection (-1) is below every position and stays.
  if (current >= position) ++current;
  Changed(Change::Items);
  return position;
}

int Control::AddItem(std::string item) {
  int position = static_cast<int>(items.size());
  if (IsSorted()) {
    // The search needs items that are already in order. An equal item goes after those present:
    // adding "pear" to "apple", "Pear" gives position 2, and "banana" gives 1.
    auto it = std::upper_bound(items.begin(), items.end(), item, [](const std::string& a, const std::string& b) {
      return CompareItems(a, b) < 0;
    });
    position = static_cast<int>(it - items.begin());
  }
  return InsertItem(position, std::move(item));
}

// Leaves the text alone; a combo box that is reset has its text cleared by the message's own case.
void Control::ClearItems() {
  items.clear();
  itemData.clear();
  marked.clear();
  current = -1;
  Changed(Change::Items);
}

// Takes -1 or any index out of range as "no selection". A combo's text follows the selection, and
// becomes empty without one. The dialog procedure is not notified; callers acting for the user do
// that themselves.
void Control::SetCurrent(int index) {
  if (index < -1 || index >= static_cast<int>(items.size())) index = -1;
  current = index;
  if (Kind() == ControlKind::ComboBox) {
    text = index >= 0 ? items[static_cast<std::size_t>(index)] : std::string();
    selectionStart = selectionEnd = 0;
  }
  Changed(Change::Selection);
}

// Looks through the items once in a circle, beginning after the given index and trying that item
// last. With 4 items and after = 2 the order is 3, 0, 1, 2; with -1 it is 0, 1, 2, 3. The exact
// search compares whole items, the other only their beginnings, both ignoring ASCII case.
int Control::FindItem(int after, std::string_view wanted, bool exact) const {
  int count = static_cast<int>(items.size());
  // Also keeps the remainder below from dividing by zero.
  if (count == 0) return -1;
  int start = (after < -1 || after >= count) ? -1 : after;
  for (int step = 1; step <= count; ++step) {
    int i = (start + step) % count;
    const std::string& item = items[static_cast<std::size_t>(i)];
    if (exact ? CompareItems(item, wanted) == 0 : platform::StartsWithIgnoringCase(item, wanted)) return i;
  }
  return -1;
}

// Handles the messages that are not tied to lists first, then those of the control's own kind. A
// message the control does not know, or one meant for another kind, mostly answers 0.
LRESULT Control::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  // Taken before the message acts, so cases that remove an item answer with the list's size
  // afterwards and not with this number.
  const int count = static_cast<int>(items.size());
  // Goes through a signed type so that a wParam of -1 arrives as -1, which searches and insertions
  // use as "from the start" and "at the end".
  const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
  auto valid = [&](int i) { return i >= 0 && i < count; };
  const bool combo = Kind() == ControlKind::ComboBox;
  const bool list = Kind() == ControlKind::ListBox;
  const LRESULT err = -1;  // CB_ERR and LB_ERR

  switch (message) {
    case WM_SETTEXT:
      if (combo && !IsEditableCombo()) {
        // Does the search itself instead of calling SetText, because the sender must learn whether
        // an item matched.
        int found = FindItem(-1, TextArg(lParam), true);
        SetCurrent(found);
        return found >= 0 ? TRUE : err;
      }
      SetText(TextArg(lParam));
      return TRUE;
    case WM_GETTEXT:
      return CopyOut(text, reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(text.size());
    case EM_SETSEL: {
      if (Kind() != ControlKind::Edit) return 0;
      auto start = static_cast<std::intptr_t>(wParam);
      auto end = static_cast<std::intptr_t>(lParam);
      std::size_t size = text.size();
      // A negative start removes the selection and leaves the caret at its former end.
      if (start < 0) {
        selectionStart = selectionEnd = std::min(selectionEnd, size);
        return 0;
      }
      std::size_t s = std::min(static_cast<std::size_t>(start), size);
      std::size_t e = end < 0 ? size : std::min(static_cast<std::size_t>(end), size);
      // The ends may come in either order: on "hello", 4 and 1 select from 1 to 4. A start of 0
      // with an end of -1 selects the whole text.
      selectionStart = std::min(s, e);
      selectionEnd = std::max(s, e);
      return 0;
    }
    case EM_REPLACESEL: {
      if (Kind() != ControlKind::Edit) return 0;
      std::string insert = TextArg(lParam);
      // Both ends are brought within the text first, since std::string::replace throws when the
      // start lies beyond it. With 1 to 4 selected in "hello", inserting "XY" gives "hXYo" and the
      // caret at 3; an empty selection just inserts.
      std::size_t start = std::min(selectionStart, text.size());
      std::size_t end = std::min(std::max(selectionEnd, start), text.size());
      text.replace(start, end - start, insert);
      selectionStart = selectionEnd = start + insert.size();
      Changed(Change::Text);
      // Sent for multi-line edits too, unlike the notification after a set text.
      dialog_->Notify(*this, EN_CHANGE);
      return 0;
    }
    case EM_LIMITTEXT:
    case CB_LIMITTEXT:
      if (message == CB_LIMITTEXT && !combo) return 0;
      if (message == EM_LIMITTEXT && Kind() != ControlKind::Edit) return 0;
      // Capped so that a large wParam still fits an int and stays positive. Zero is kept as it is
      // and means no limit when the user types.
      limit = static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
      Changed(Change::Limit);
      return TRUE;
    case EM_SETREADONLY:
      if (Kind() != ControlKind::Edit) return FALSE;
      readOnly = wParam != 0;
      Changed(Change::ReadOnly);
      return TRUE;
    case BM_GETCHECK:
      return checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      // Any state other than BST_CHECKED clears the check.
      if (Kind() == ControlKind::CheckBox) SetChecked(wParam == BST_CHECKED);
      return 0;
    default:
      break;
  }

  if (combo) {
    switch (message) {
      case CB_ADDSTRING: return AddItem(TextArg(lParam));
      case CB_INSERTSTRING: return InsertItem(index, TextArg(lParam));
      case CB_DELETESTRING:
        if (!valid(index)) return err;
        items.erase(items.begin() + index);
        itemData.erase(itemData.begin() + index);
        marked.erase(marked.begin() + index);
        // Deleting the selected item leaves no selection, and deleting one before it moves the
        // index down: current 3 with item 1 deleted becomes 2.
        if (current == index) current = -1;
        else if (current > index) --current;
        Changed(Change::Items);
        return static_cast<LRESULT>(items.size());
      case CB_GETCOUNT: return count;
      case CB_GETCURSEL: return current;
      case CB_SETCURSEL:
        // An index of -1 is the way to clear the selection, yet it still answers CB_ERR, so that
        // answer need not mean failure.
        SetCurrent(valid(index) ? index : -1);
        return valid(index) ? index : err;
      case CB_GETLBTEXT: return valid(index) ? CopyItem(items[static_cast<std::size_t>(index)], lParam) : err;
      case CB_GETLBTEXTLEN: return valid(index) ? static_cast<LRESULT>(items[static_cast<std::size_t>(index)].size()) : err;
      case CB_RESETCONTENT:
        ClearItems();
        text.clear();
        Changed(Change::Text);
        return 0;
      case CB_FINDSTRING: return FindItem(index, TextArg(lParam), false);
      case CB_FINDSTRINGEXACT: return FindItem(index, TextArg(lParam), true);
      case CB_SELECTSTRING: {
        int found = FindItem(index, TextArg(lParam), false);
        // Without a match the former selection stays, unlike a set text on a drop-down list, which
        // clears it.
        if (found >= 0) SetCurrent(found);
        return found;
      }
      // Stored data of -1 looks the same as CB_ERR, so check the index first where -1 is a
      // possible value.
      case CB_GETITEMDATA: return valid(index) ? itemData[static_cast<std::size_t>(index)] : err;
      case CB_SETITEMDATA:
        if (!valid(index)) return err;
        itemData[static_cast<std::size_t>(index)] = lParam;
        return TRUE;
      default: return 0;
    }
  }

  if (list) {
    // Decides where the selection lives: in the marks for a multiple-selection list, in the
    // current index for a single one.
    const bool multiple = IsMultipleSelection();
    switch (message) {
      case LB_ADDSTRING: return AddItem(TextArg(lParam));
      case LB_INSERTSTRING: return InsertItem(index, TextArg(lParam));
      case LB_DELETESTRING:
        if (!valid(index)) return err;
        items.erase(items.begin() + index);
        itemData.erase(itemData.begin() + index);
        // The mark goes with its item, so the later items keep their own marks at their new
        // positions.
        marked.erase(marked.begin() + index);
        if (current == index) current = -1;
        else if (current > index) --current;
        Changed(Change::Items);
        return static_cast<LRESULT>(items.size());
      case LB_RESETCONTENT: ClearItems(); return 0;
      case LB_GETCOUNT: return count;
      case LB_GETTEXT: return valid(index) ? CopyItem(items[static_cast<std::size_t>(index)], lParam) : err;
      case LB_GETTEXTLEN: return valid(index) ? static_cast<LRESULT>(items[static_cast<std::size_t>(index)].size()) : err;
      case LB_SETCURSEL:
        if (multiple) return err;
        SetCurrent(valid(index) ? index : -1);
        return valid(index) ? index : err;
      case LB_GETCURSEL:
        return current;
      case LB_SETSEL: {
        if (!multiple) return err;
        int which = static_cast<int>(lParam);
        if (which == -1) {
          // Marks or unmarks every item and leaves the current index where it was; marking a
          // single item moves it.
          std::fill(marked.begin(), marked.end(), wParam != 0);
        } else if (valid(which)) {
          marked[static_cast<std::size_t>(which)] = wParam != 0;
          current = which;
        } else {
          return err;
        }
        Changed(Change::Selection);
        return 0;
      }
      case LB_GETSEL:
        if (!valid(index)) return err;
        return multiple ? (marked[static_cast<std::size_t>(index)] ? 1 : 0) : (index == current ? 1 : 0);
      case LB_GETSELCOUNT:
        if (!multiple) return err;
        return std::count(marked.begin(), marked.end(), true);
      case LB_GETSELITEMS: {
        if (!multiple) return err;
        int* out = reinterpret_cast<int*>(lParam);
        // The number in wParam is a capacity here and not an index. With items 1 and 4 marked and
        // room for one, only 1 is written and the answer is 1; a null array gives 0.
        int max = index;
        int n = 0;
        for (int i = 0; i < count && n < max && out; ++i)
          if (marked[static_cast<std::size_t>(i)]) out[n++] = i;
        return n;
      }
      case LB_FINDSTRING: return FindItem(index, TextArg(lParam), false);
      case LB_FINDSTRINGEXACT: return FindItem(index, TextArg(lParam), true);
      case LB_SELECTSTRING: {
        if (multiple) return err;
        int found = FindItem(index, TextArg(lParam), false);
        if (found >= 0) SetCurrent(found);
        return found;
      }
      case LB_GETITEMDATA: return valid(index) ? itemData[static_cast<std::size_t>(index)] : err;
      case LB_SETITEMDATA:
        if (!valid(index)) return err;
        itemData[static_cast<std::size_t>(index)] = lParam;
        return TRUE;
      default: return 0;
    }
  }
  return 0;
}

ControlView Control::View() const {
  ControlView v;
  v.id = Id();
  v.kind = Kind();
  v.text = text;
  v.items = items;
  v.marked = marked;
  v.current = current;
  v.checked = checked;
  v.enabled = enabled;
  v.readOnly = readOnly;
  // The text is passed on as it is for a password edit too, with this flag beside it to say what
  // the field holds.
  v.password = Kind() == ControlKind::Edit && (tmpl_.style & ES_PASSWORD);
  v.limit = limit;
  return v;
}

// ---- Dialog ----

Dialog::Dialog(const DialogTemplate& tmpl, HWND owner, DLGPROC procedure, LPARAM initParam)
    : caption(tmpl.caption), tmpl_(tmpl), owner_(owner), procedure_(procedure), initParam_(initParam) {
  // The dialog gets its registration before its controls are made. The procedure is not called
  // from here, so WM_INITDIALOG has to be sent by whoever shows the dialog.
  RegisterWindow(this, WindowKind::Dialog);
  controls_.reserve(tmpl_.controls.size());
  // Each control is allocated on its own, so its registered address holds even if the vector moves
  // its pointers.
  for (const auto& c : tmpl_.controls) controls_.push_back(std::make_unique<Control>(*this, c));
}

Dialog::~Dialog() {
  // Done while the controls still exist, because the members are destroyed only after this body
  // ends.
  for (auto& c : controls_) UnregisterWindow(c.get());
  UnregisterWindow(this);
}

Dialog* Dialog::OwnerDialog() const { return AsDialog(owner_); }

// With duplicate identifiers the first in template order is found; null means there is none.
Control* Dialog::Find(int controlId) {
  for (auto& c : controls_)
    if (c->Id() == controlId) return c.get();
  return nullptr;
}

BOOL Dialog::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  // Having no procedure counts as not handling the message, so the default behaviour after
  // WM_CLOSE still applies.
  if (procedure_ == nullptr) return FALSE;
  return procedure_(Handle(), message, wParam, lParam);
}

void Dialog::Notify(Control& control, unsigned code) {
  // For control 100 and EN_CHANGE, wParam is 0x03000064. Only the low 16 bits of an identifier
  // reach the procedure.
  Send(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(control.Id()), code),
       reinterpret_cast<LPARAM>(control.Handle()));
}

void Dialog::End(INT_PTR value) {
  // Stored on each call, so the last value given wins even after the dialog has ended.
  result = value;
  if (ended) return;
  // Set before the backend is told, so a further End during that call does not announce the end
  // twice.
  ended = true;
  if (backend) backend->Ended(*this);
}

void Dialog::SetFocusTo(Control* control) {
  focus = control;
  Changed(control, Change::Focus);
}

void Dialog::SetCaption(std::string value) {
  caption = std::move(value);
  Changed(nullptr, Change::Caption);
}

void Dialog::SetRect(const RECT& value) {
  rect = value;
  Changed(nullptr, Change::Geometry);
}

// A null control means that the change concerns the dialog itself, such as its caption or place.
void Dialog::Changed(Control* control, Change change) {
  if (backend) backend->Changed(*this, control, change);
}

DialogView Dialog::View() const {
  DialogView v;
  v.templateId = tmpl_.id;
  v.caption = caption;
  // Stands for no focus, which a null control passed to SetFocusTo also produces.
  v.focusId = focus ? focus->Id() : -1;
  v.rect = rect;
  for (const auto& c : controls_) v.controls.push_back(c->View());
  return v;
}

// ---- the user's actions ----

void UserTyped(Control& control, std::string text) {
  if (!control.TakesText()) return;
  // The text given is the whole new content, not an addition. With a limit of 4 and ES_UPPERCASE,
  // "abcdef" is cut to "abcd" and then becomes "ABCD".
  if (control.limit > 0 && text.size() > static_cast<std::size_t>(control.limit)) text.resize(static_cast<std::size_t>(control.limit));
  if (control.Template().style & ES_UPPERCASE) platform::AsciiUpperInPlace(text);
  control.text = std::move(text);
  control.selectionStart = control.selectionEnd = control.text.size();
  if (control.Kind() == ControlKind::ComboBox) control.current = -1;
  control.Owner().Changed(&control, Change::Text);
  // The editable combo has its own code for typing, which handlers must tell apart from
  // CBN_SELCHANGE.
  control.Owner().Notify(control, control.Kind() == ControlKind::Edit ? EN_CHANGE : CBN_EDITCHANGE);
}

void UserDroppedDown(Control& control) {
  if (control.Kind() != ControlKind::ComboBox) return;
  control.Owner().Notify(control, CBN_DROPDOWN);
}

void UserSelected(Control& control, int index) {
  // A user cannot select "nothing", so -1 is ignored here although SetCurrent accepts it.
  if (index < 0 || index >= static_cast<int>(control.items.size())) return;
  if (control.Kind() == ControlKind::ComboBox) {
    control.SetCurrent(index);
    // Comes after the selection is made, so a handler that asks for CB_GETCURSEL gets the new
    // index. It is sent even when the same item is picked again.
    control.Owner().Notify(control, CBN_SELCHANGE);
  } else if (control.Kind() == ControlKind::ListBox && !control.IsMultipleSelection()) {
    control.SetCurrent(index);
    if (control.Notifies()) control.Owner().Notify(control, LBN_SELCHANGE);
  }
}

void UserMarked(Control& control, int index, bool marked) {
  if (!control.IsMultipleSelection() || index < 0 || index >= static_cast<int>(control.items.size())) return;
  control.marked[static_cast<std::size_t>(index)] = marked;
  // The item touched last becomes current whether it was marked or unmarked.
  control.current = index;
  control.Owner().Changed(&control, Change::Selection);
  if (control.Notifies()) control.Owner().Notify(control, LBN_SELCHANGE);
}

void UserDoubleClicked(Control& control, int index) {
  if (control.Kind() != ControlKind::ListBox || index < 0 || index >= static_cast<int>(control.items.size())) return;
  if (control.IsMultipleSelection()) {
    // In a multiple-selection list only the current index moves; the marks stay as they were.
    control.current = index;
  } else if (control.current != index) {
    // The first click of the pair selects, so the procedure sees LBN_SELCHANGE before LBN_DBLCLK,
    // and only if the selection really moves.
    control.SetCurrent(index);
    if (control.Notifies()) control.Owner().Notify(control, LBN_SELCHANGE);
  }
  if (control.Notifies()) control.Owner().Notify(control, LBN_DBLCLK);
}

void UserClicked(Control& control) {
  if (control.Kind() == ControlKind::CheckBox) {
    // Toggled before the notification, so a handler reading BM_GETCHECK sees the state after the
    // click.
    control.SetChecked(!control.checked);
  } else if (control.Kind() != ControlKind::Button) {
    return;
  }
  control.Owner().Notify(control, BN_CLICKED);
}

// A procedure may end the dialog and still answer FALSE, so the Cancel command is sent only when
// the dialog has not ended yet.
void UserClosed(Dialog& dialog) {
  // Unhandled, WM_CLOSE becomes the Cancel command, as the dialog manager makes it.
  if (!dialog.Send(WM_CLOSE, 0, 0) && !dialog.ended) {
    Control* cancel = dialog.Find(IDCANCEL);
    // The command goes out even without a Cancel button, with 0 in place of the control's handle.
    dialog.Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), cancel ? reinterpret_cast<LPARAM>(cancel->Handle()) : 0);
  }
}

void DialogShown(Dialog& dialog) {
  // The hook is copied before it is called, so it may replace or clear the stored one while it
  // runs.
  std::function<void(HWND)> hook = TheLayer().shownHook;
  if (hook) hook(dialog.Handle());
}

}  // namespace ui::detail
