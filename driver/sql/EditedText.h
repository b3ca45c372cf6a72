// A text the user edited at a debug stop, before it takes the place of a statement's output:
// what kind of statement it is.
#pragma once

#include <sql.h>

#include <string_view>

class CTranslationContext;

// Translates text as a statement of its own beside the statement of ctx (a DOWNLOAD call is
// not resolved) and answers its StatementKind. A syntax error is posted on the statement and
// thrown (CODBCException). Nothing of the statement changes.
SQLSMALLINT KindOfEditedText(CTranslationContext& ctx, std::string_view text);
