// Inside libdvui: one action of a user script.
#pragma once

#include <functional>
#include <string>

#include "ui/Script.h"

namespace ui {

struct UserScript::Action {
  enum class Kind {
    Type, DropDown, Select, SelectIndex, Mark, DoubleClick, Check, Click, Close, Answer,
    ExpectDialog, Snapshot, Inspect, SaveAs
  };
  Kind kind = Kind::Click;
  int control = 0;     // the control, the answer's button, the expected dialog
  std::string text;    // typed text, item, expected message-box text
  int number = 0;      // an item position
  bool flag = false;   // checked / marked
  std::function<void(const DialogView&)> inspect;
  int line = 0;        // the script file's line, 0 for in-process scripts

  // "type 400" or "answer 1 (line 7)", for error messages.
  std::string Describe() const;
};

}  // namespace ui
