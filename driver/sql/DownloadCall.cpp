#include "driver/sql/DownloadCall.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "driver/base/StringTable.h"
#include "driver/sql/SqlParser.h"
#include "driver/sql/StandaloneStatementContext.h"
#include "driver/sql/TranslationBuffer.h"
#include "driver/sql/TranslationContext.h"

namespace {

[[noreturn]] void Fail(CTranslationContext& ctx, int messageId) {
  ctx.Diagnostics().Fail(strings::kStateS1009, messageId);
}

}  // namespace

void ResolveDownloadCall(CTranslationContext& ctx, CTranslationBuffer& buffer) {
  const SQLSMALLINT configured = ctx.GetConfiguredAccessPath();
  if (configured != access_path::kAutomatic && configured != access_path::kTransfer) {
    Fail(ctx, strings::kMsgNoDownloadInRemoteMode);
  }
  const std::string request(buffer.GetOutputText(), buffer.GetOutputLength());
  std::array<char, kDownloadBlockSize> block{};
  DownloadFileFunction download = ctx.GetDownloadFileFunction();
  const int result = download != nullptr ? download(request.c_str(), block.data(), kDownloadBlockSize) : 0;
  block.back() = '\0';
  if (result == 0) {
    Fail(ctx, strings::kMsgTranslationError);
  }
  const std::string_view statement(block.data(), std::strlen(block.data()));

  // The downloaded statement is translated and checked like the application's own: a syntax
  // error is reported as such, and its kind decides what the engine does with it (a modifying
  // statement or another extension call is refused there). It may not carry markers, since
  // the application bound no values for them.
  CStandaloneStatementContext downloaded(ctx, statement);
  CTranslationBuffer translated;
  translated.WriteItem(GeneratorAction::kProgramStart);
  CSqlParser parser(downloaded, translated, statement, false);
  parser.Parse();
  translated.MarkComplete();
  if (downloaded.Kind() == 0 || downloaded.MarkerCount() > 0) {
    Fail(ctx, strings::kMsgTranslationError);
  }
  ctx.SetStatementKind(downloaded.Kind());
  ctx.SetConfiguredAccessPath(access_path::kTransfer);
  ctx.SetAutomaticAccessPath(access_path::kTransfer);
  translated.ReplayProgram(downloaded);
  buffer.SetOutputText(std::string_view(translated.GetOutputText(), translated.GetOutputLength()));
}
