#include "driver/engine/MessageBox.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace {

constexpr std::size_t kKeptBoxes = 64;
constexpr int kIdOk = 1;

std::mutex g_mutex;
std::deque<CShownMessageBox> g_shown;

// Line breaks of a box text on one stderr line.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

}  // namespace

int ShowDriverMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned type) {
  CShownMessageBox box{owner, std::string(text), std::string(kDriverCaptionPrefix) + std::string(caption), type};
  std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), OneLine(box.text).c_str());
  std::lock_guard lock(g_mutex);
  g_shown.push_back(std::move(box));
  if (g_shown.size() > kKeptBoxes) g_shown.pop_front();
  return kIdOk;
}

std::vector<CShownMessageBox> ShownMessageBoxes() {
  std::lock_guard lock(g_mutex);
  return {g_shown.begin(), g_shown.end()};
}

void ClearShownMessageBoxes() {
  std::lock_guard lock(g_mutex);
  g_shown.clear();
}
