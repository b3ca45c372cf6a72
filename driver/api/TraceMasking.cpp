#include "driver/api/TraceMasking.h"

#include <cstring>
#include <strings.h>

namespace tracemask {
namespace {

std::string Text(const SQLCHAR* text, SQLINTEGER length) {
  if (text == nullptr) return {};
  const char* c = reinterpret_cast<const char*>(text);
  return length == SQL_NTS ? std::string(c) : std::string(c, length < 0 ? 0 : static_cast<std::size_t>(length));
}

}  // namespace

std::string MaskAll(const SQLCHAR* text, SQLINTEGER length) {
  return std::string(Text(text, length).size(), '*');
}

std::string MaskPasswords(const SQLCHAR* text, SQLINTEGER length) {
  std::string s = Text(text, length);
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t end = s.find(';', pos);
    if (end == std::string::npos) end = s.size();
    std::size_t eq = s.find('=', pos);
    if (eq != std::string::npos && eq < end) {
      std::size_t k = pos;
      while (k < eq && s[k] == ' ') ++k;
      std::size_t ke = eq;
      while (ke > k && s[ke - 1] == ' ') --ke;
      if (ke - k == 3 && strncasecmp(s.c_str() + k, "PWD", 3) == 0) {
        for (std::size_t i = eq + 1; i < end; ++i) s[i] = '*';
      }
    }
    pos = end + 1;
  }
  return s;
}

}  // namespace tracemask
