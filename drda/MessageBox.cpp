#include "drda/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace drda {
namespace {

std::mutex& BoxMutex() {
  static std::mutex m;
  return m;
}

std::vector<CShownMessageBox>& Boxes() {
  static std::vector<CShownMessageBox> boxes;
  return boxes;
}

}  // namespace

void ShowMessageBox(std::string_view text, std::string_view caption) {
  std::lock_guard lock(BoxMutex());
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
  auto& boxes = Boxes();
  if (boxes.size() >= 64) boxes.erase(boxes.begin());  // a record, not a log
  boxes.push_back({std::string(text), std::string(caption)});
}

std::vector<CShownMessageBox> ShownMessageBoxes() {
  std::lock_guard lock(BoxMutex());
  return Boxes();
}

void ClearShownMessageBoxes() {
  std::lock_guard lock(BoxMutex());
  Boxes().clear();
}

}  // namespace drda
