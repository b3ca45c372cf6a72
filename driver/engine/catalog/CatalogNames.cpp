#include "driver/engine/catalog/CatalogNames.h"

#include <cstring>

#include "driver/engine/NameParts.h"
#include "platform/AsciiText.h"

namespace catalog {

std::string ArgumentText(const SQLCHAR* text, SQLSMALLINT length) {
  if (text == nullptr) return {};
  const char* chars = reinterpret_cast<const char*>(text);
  if (length == SQL_NTS) return std::string(chars);
  if (length < 0) return {};
  return std::string(chars, static_cast<std::size_t>(length));
}

std::string RemoveBackslashEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      if (++i == text.size()) break;
    }
    out += text[i];
  }
  return out;
}

std::string CatalogName(const SQLCHAR* text, SQLSMALLINT length) {
  return platform::AsciiUpperCopy(RemoveBackslashEscapes(ArgumentText(text, length)));
}

std::string QualifierCut(std::string_view qualifier) {
  std::size_t comma = qualifier.find(',');
  std::size_t p = comma == std::string_view::npos ? 0 : comma;
  std::size_t dot = qualifier.find('.');
  if (dot != std::string_view::npos && (p == 0 || p > dot)) p = dot;
  return std::string(p > 0 ? qualifier.substr(0, p) : qualifier);
}

ResolvedNames ResolveNames(std::string_view qualifier, std::string_view owner, std::string_view table,
                           std::string_view userId, std::string_view database) {
  ResolvedNames names;
  const std::string_view qualifierOrDatabase = qualifier.empty() ? database : qualifier;
  if (!owner.empty() && owner != "%") {
    names.library = owner;
    if (names.library != userId && LeadingNamePart(qualifierOrDatabase) != names.library)
      names.library = qualifierOrDatabase;
  } else {
    names.library = qualifier;
  }
  const std::size_t dot = table.find('.');
  const bool tableHasLibrary = dot != std::string_view::npos && dot > 0;
  if (names.library.empty()) names.library = tableHasLibrary ? table.substr(0, dot) : database;
  names.library = LeadingNamePart(names.library);
  names.file = tableHasLibrary ? table.substr(dot + 1) : table;
  platform::AsciiUpperInPlace(names.library);
  platform::AsciiUpperInPlace(names.file);
  return names;
}

bool IsRequestName(std::string_view name) {
  for (char c : name) {
    const bool nameCharacter = platform::IsAsciiAlpha(c) || platform::IsAsciiDigit(c) || c == '_' || c == '$' ||
                               c == '#' || c == '@' || c == '%' || static_cast<unsigned char>(c) >= 0x80;
    if (!nameCharacter) return false;
  }
  return true;
}

std::string QuotedLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return true;
  // Iterative matching with one back-track point for the last '%'.
  std::size_t n = 0, p = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      starP = ++p;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      bool literal = pattern[p] == '\\' && p + 1 < pattern.size();
      char want = literal ? pattern[p + 1] : pattern[p];
      if ((!literal && want == '_') || want == name[n]) {
        p += literal ? 2 : 1;
        ++n;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    p = starP;
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

}  // namespace catalog
