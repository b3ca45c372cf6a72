/*
 * Finds the kind of an edited text by parsing it into a buffer of its own, which is dropped on
 * return.
 */
#include "driver/sql/EditedText.h"

#include "driver/sql/KeywordMap.h"
#include "driver/sql/KeywordTable.h"
#include "driver/sql/SqlParser.h"
#include "driver/sql/StandaloneStatementContext.h"

SQLSMALLINT KindOfEditedText(CTranslationContext& ctx, std::string_view text) {
  CKeywordMap& keywords = ctx.GetKeywordMap();
  // A map that already holds keywords is used as it stands.
  if (keywords.IsKeywordMapEmpty()) LoadKeywords(keywords);
  CStandaloneStatementContext edited(ctx, text);
  CTranslationBuffer translated;
  translated.WriteItem(GeneratorAction::kProgramStart);
  CSqlParser parser(edited, translated, text, false);
  parser.Parse();
  return edited.Kind();
}
