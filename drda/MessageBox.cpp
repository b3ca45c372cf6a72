#include "drda/MessageBox.h"

#include <cstdio>
#include <string>

#include "ui/Dialogs.h"

namespace drda {

void ShowMessageBox(std::string_view text, std::string_view caption) {
  std::string t(text), c(caption);
  if (ui::MessageBox(nullptr, t.c_str(), c.c_str(), MB_OK) == 0) std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
}

}  // namespace drda
