/*
 * Builds the full caption as a temporary string that lives until the dialog layer returns.
 */
#include "driver/engine/DriverMessageBox.h"

#include <string>

#include "ui/Dialogs.h"

int ShowDriverMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned type) {
  return ui::MessageBoxOrStderr(owner, text, std::string(kDriverCaptionPrefix) + std::string(caption), type);
}
