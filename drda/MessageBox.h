// Message boxes of the DRDA library: one OK box without an owner, shown through the dialog
// layer; a box that no window can show (no display, no script) is written to standard error.
#pragma once

#include <string_view>

namespace drda {

void ShowMessageBox(std::string_view text, std::string_view caption);

}  // namespace drda
