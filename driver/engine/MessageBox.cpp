/*
 * Shows a box through the ui layer under the prefixed caption and, when that layer answers 0,
 * writes caption and text to stderr as one line.
 */
#include "driver/engine/MessageBox.h"

#include <cstdio>
#include <string>

#include "ui/Dialogs.h"

namespace {

// Line breaks of a box text on one stderr line.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Dropping '\r' turns a CR LF pair into one blank instead of two.
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

}  // namespace

int ShowDriverMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned type) {
  std::string fullCaption = std::string(kDriverCaptionPrefix) + std::string(caption);
  std::string body(text);
  int answer = ui::MessageBox(owner, body.c_str(), fullCaption.c_str(), type);
  if (answer == 0) std::fprintf(stderr, "%s: %s\n", fullCaption.c_str(), OneLine(body).c_str());
  return answer;
}
