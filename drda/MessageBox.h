// Message boxes of the DRDA library. Every box goes through ShowMessageBox, which writes it to
// standard error and records it, so that one place switches them to the dialog layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace drda {

struct CShownMessageBox {
  std::string text;
  std::string caption;
};

void ShowMessageBox(std::string_view text, std::string_view caption);

// The boxes shown in this process so far (oldest first), and forgetting them.
std::vector<CShownMessageBox> ShownMessageBoxes();
void ClearShownMessageBoxes();

}  // namespace drda
