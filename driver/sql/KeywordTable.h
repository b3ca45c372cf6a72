// The lexer's keyword table: every keyword of the statement language with its parser token.
#pragma once

#include <span>
#include <string_view>

class CKeywordMap;

struct KeywordEntry {
  std::string_view word;
  int token;
};

// The whole table, "$EOT$" (the identifier token, the answer for unknown words) last.
std::span<const KeywordEntry> SqlKeywordTable();

// Puts the table into the keyword map.
void LoadKeywords(CKeywordMap& map);
