/*
 * Runs one translation from start to end: a fresh program buffer goes into the context's slot, the
 * parser fills it, and the finished program is optimized and then replayed once into output text.
 */
#include "driver/sql/SqlTranslator.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "driver/sql/KeywordMap.h"
#include "driver/sql/KeywordTable.h"
#include "driver/sql/SqlParser.h"
#include "driver/sql/TranslationBuffer.h"
#include "driver/sql/TranslationContext.h"

namespace {

std::string_view StatementText(const CTranslationContext& ctx) {
  const char* text = ctx.GetStatementText();
  SQLINTEGER length = ctx.GetStatementTextLength();
  if (text == nullptr) {
    return {};
  }
  if (length == SQL_NTS) {
    return std::string_view(text, std::strlen(text));
  }
  // A negative length other than SQL_NTS is read as an empty statement.
  if (length < 0) {
    return {};
  }
  return std::string_view(text, static_cast<std::size_t>(length));
}

}  // namespace

void TranslateStatement(CTranslationContext& ctx) {
  CKeywordMap& keywords = ctx.GetKeywordMap();
  if (keywords.IsKeywordMapEmpty()) {
    LoadKeywords(keywords);
  }
  std::unique_ptr<CTranslationBuffer>& slot = ctx.TranslationBufferSlot();
  slot = std::make_unique<CTranslationBuffer>();
  CTranslationBuffer& buffer = *slot;
  ctx.SetStatementKind(0);
  ctx.SetParameterMarkerCount(0);

  buffer.WriteItem(GeneratorAction::kProgramStart);
  ctx.SetAutomaticAccessPath(access_path::kTransfer);
  CSqlParser parser(ctx, buffer, StatementText(ctx), true);
  parser.Parse();
  // Replay refuses a program that is not complete, so this has to come before ReplayProgram.
  buffer.MarkComplete();
  buffer.OptimizeSelect(ctx);
  buffer.ReplayProgram(ctx);
}
