// What a dialog shows, read back from the layer's model of its controls: the same for every
// backend. Used by scripts and records (ui/Script.h) and by tests of the Qt backend.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/DialogTemplate.h"
#include "ui/WinUser.h"

namespace ui {

struct ControlView {
  int id = -1;
  ControlKind kind = ControlKind::Label;
  std::string text;                 // the edit text, the label, the caption of a button
  std::vector<std::string> items;   // combo and list boxes, in list order
  std::vector<bool> marked;         // list boxes: the selection of each item
  int current = -1;                 // the selected item (combo, single-selection list) or -1
  bool checked = false;
  bool enabled = true;
  bool readOnly = false;
  bool password = false;            // an ES_PASSWORD edit: its text never leaves the process
  int limit = 0;                    // EM_LIMITTEXT / CB_LIMITTEXT; 0 = no limit set
};

struct DialogView {
  int templateId = 0;
  std::string caption;
  int focusId = -1;  // the control with the focus, -1 when none
  RECT rect;
  std::vector<ControlView> controls;  // in template order

  const ControlView* Find(int controlId) const {
    for (const auto& c : controls)
      if (c.id == controlId) return &c;
    return nullptr;
  }
  // The control with that id; throws std::out_of_range when the dialog has none.
  DV_EXPORT const ControlView& Control(int controlId) const;
};

// The current state of an open dialog of the layer; false for any other handle.
DV_EXPORT bool ViewDialog(HWND dialog, DialogView& view);

// Called each time a modal dialog has been initialised and is shown, waiting for its user (with
// the Qt backend: from inside its event loop, once the window is visible). Null clears it.
DV_EXPORT void SetDialogShownHook(std::function<void(HWND dialog)> hook);

// The Qt widget of an open dialog (a QDialog*, or of a control its widget) under the Qt backend;
// null otherwise.
DV_EXPORT void* NativeWindow(HWND window);

// Writes a PNG image of an open dialog as it is drawn (Qt backend only); false otherwise.
DV_EXPORT bool SaveWindowImage(HWND dialog, const std::string& pngPath);

}  // namespace ui
