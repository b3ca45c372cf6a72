// The translator's entry point: CStatement::Translate calls TranslateStatement with its context.
#pragma once

class CTranslationContext;

// Translates the statement's current text: replaces its translation buffer, resets its kind
// and parameter marker count, parses the text into a program (setting the kind, the marker
// count, the extension kind and the automatic access-path choice) and replays it once, so that
// the output text exists and a DOWNLOAD call is resolved. Throws CODBCException(SQL_ERROR)
// after posting the diagnostic on the statement (37000 for a syntax error, the replay's
// errors otherwise).
void TranslateStatement(CTranslationContext& ctx);
