#include "driver/api/TraceMasking.h"

#include "common/ConnectionString.h"

namespace tracemask {
namespace {

std::string Text(const SQLCHAR* text, SQLINTEGER length) {
  if (text == nullptr) return {};
  const char* c = reinterpret_cast<const char*>(text);
  return length == SQL_NTS ? std::string(c) : std::string(c, length < 0 ? 0 : static_cast<std::size_t>(length));
}

}  // namespace

std::string MaskAll(const SQLCHAR* text, SQLINTEGER length) { return std::string(Text(text, length).size(), '*'); }

// The same reading of the string as the connect functions', so that a braced password that
// holds ';' is masked whole.
std::string MaskPasswords(const SQLCHAR* text, SQLINTEGER length) {
  return connstr::Masked(Text(text, length), {"PWD"});
}

}  // namespace tracemask
