// A dialog template: the caption, size and numbered controls of one dialog, the way a resource
// file describes them. Geometry is in dialog units (a quarter of the average character width
// horizontally, an eighth of the character height vertically). Every backend builds its window
// from the same template.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/WinUser.h"

namespace ui {

enum class ControlKind {
  Label,        // static text
  Edit,         // edit control (ES_ styles: multi-line, password, read-only)
  ComboBox,     // CBS_DROPDOWN (editable) or CBS_DROPDOWNLIST, CBS_SORT
  ListBox,      // LBS_ styles: sorted, notify, multiple or extended selection
  Button,       // push button; BS_DEFPUSHBUTTON marks the default one
  CheckBox,     // automatic check box
  GroupBox,     // a frame with a title
};

struct DialogRect {
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
};

struct ControlTemplate {
  ControlKind kind = ControlKind::Label;
  int id = -1;  // -1: a control nobody addresses (a label or a frame)
  std::string text;
  DialogRect rect;
  DWORD style = 0;
};

struct DialogTemplate {
  int id = 0;  // the resource number the dialog is known by ("DIALOG 901")
  std::string caption;
  int cx = 0;  // size in dialog units
  int cy = 0;
  std::vector<ControlTemplate> controls;

  const ControlTemplate* Find(int controlId) const {
    for (const auto& c : controls)
      if (c.id == controlId) return &c;
    return nullptr;
  }
};

// The name of a control kind in records and script files ("edit", "combobox", ...).
DV_EXPORT std::string_view ControlKindName(ControlKind kind);
DV_EXPORT bool ParseControlKind(std::string_view name, ControlKind& kind);

}  // namespace ui
