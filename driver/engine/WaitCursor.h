// The engine's wait cursor around a host call: set for the scope's life, then the previous
// cursor comes back.
#pragma once

#include "ui/Dialogs.h"

class CWaitCursorScope {
 public:
  explicit CWaitCursorScope(HCURSOR cursor) : previous_(ui::SetCursor(cursor)) {}
  ~CWaitCursorScope() {
    if (previous_) ui::SetCursor(previous_);
  }
  CWaitCursorScope(const CWaitCursorScope&) = delete;
  CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

 private:
  HCURSOR previous_;
};
