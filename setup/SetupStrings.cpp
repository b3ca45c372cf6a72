/*
 * Builds the message of string 501 around a data-source name, measuring it with one snprintf pass
 * and writing it with a second.
 */
#include "setup/SetupStrings.h"

#include <cstdio>

namespace setup {

std::string FormatString501(std::string_view dataSourceName) {
  std::string format(kString501);
  std::string name(dataSourceName);
  int n = std::snprintf(nullptr, 0, format.c_str(), name.c_str());
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  // The size passed includes the terminating NUL, which lands on the string's own terminator.
  std::snprintf(text.data(), text.size() + 1, format.c_str(), name.c_str());
  return text;
}

}  // namespace setup
