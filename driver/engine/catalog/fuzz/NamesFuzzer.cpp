// Catalog name arguments: qualifier, owner, table name, user id and library list split from the
// input at NUL bytes, through the argument reading, the escapes, the qualifier cut and the name
// resolution; a resolved name that may go into a request must not be able to end its literal,
// and pattern matching must end on any pattern.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/engine/catalog/CatalogNames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(5);
  std::size_t part = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (++part == parts.size()) break;
      continue;
    }
    parts[part] += static_cast<char>(data[i]);
  }
  const std::string& text = parts[0];
  const auto length = static_cast<SQLSMALLINT>(size % 7 == 0 ? SQL_NTS : static_cast<SQLSMALLINT>(text.size()));
  const std::string argument =
      catalog::ArgumentText(reinterpret_cast<const SQLCHAR*>(text.c_str()), length);
  const std::string qualifier = catalog::QualifierCut(catalog::RemoveBackslashEscapes(argument));
  const catalog::ResolvedNames names = catalog::ResolveNames(qualifier, catalog::RemoveBackslashEscapes(parts[1]),
                                                             catalog::RemoveBackslashEscapes(parts[2]), parts[3],
                                                             parts[4]);
  for (const std::string& name : {names.library, names.file}) {
    if (catalog::IsRequestName(name) && (name.find('\'') != std::string::npos || name.find(' ') != std::string::npos))
      std::abort();
    const std::string quoted = catalog::QuotedLiteral(name);
    std::size_t quotes = 0;
    for (char c : quoted) quotes += c == '\'';
    if (quotes % 2 != 0) std::abort();
  }
  (void)catalog::MatchesPattern(parts[1], parts[2]);
  return 0;
}
