// The transfer function's SELECT dialect, onto the host's own SQL that the store runs: library
// qualified names LIB/FILE, comma joins whose columns are qualified T1. ... Tn. by their place in
// the FROM list, ISNOT NULL, LIKE, IN lists, GROUP BY, HAVING and ORDER BY. Member names after a
// file (LIB/FILE(MEMBER), *FIRST, *ONLY) and *PARTOUT or *INNER are read and dropped: a file of
// the store has one member.
#pragma once

#include <string>
#include <string_view>

namespace testhost::transfer {

// Whether the text's first word is SELECT or another SQL statement word.
bool IsSqlText(std::string_view utf8Text);

// The host SQL of a transfer SELECT. Throws CRefusal with a fallback message for what the
// transfer function does not run (parameter markers, other statement forms, other statements),
// and CSqlError for a text the host cannot read.
std::string RewriteTransferSelect(std::string_view utf8Text);

}  // namespace testhost::transfer
