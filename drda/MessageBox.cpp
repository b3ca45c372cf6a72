/*
 * Forwards to the dialog layer; callers get no result back.
 */
#include "drda/MessageBox.h"

#include "ui/Dialogs.h"

namespace drda {

void ShowMessageBox(std::string_view text, std::string_view caption) {
  ui::MessageBoxOrStderr(nullptr, text, caption, MB_OK);
}

}  // namespace drda
