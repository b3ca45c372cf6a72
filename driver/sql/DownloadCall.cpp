#include "driver/sql/DownloadCall.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "driver/base/StringTable.h"
#include "driver/sql/SqlParser.h"
#include "driver/sql/TranslationBuffer.h"
#include "driver/sql/TranslationContext.h"

namespace {

// The statement that DownloadFile returned, seen as a statement of its own: it reads the
// connection and the paths of the real statement, and keeps its kind and marker count to
// itself until the translator has checked them.
class CDownloadedStatementContext final : public CTranslationContext {
 public:
  CDownloadedStatementContext(CTranslationContext& statement, std::string_view text)
      : statement_(statement), text_(text) {}

  SQLSMALLINT Kind() const { return kind_; }
  int MarkerCount() const { return markers_; }

  const char* GetStatementText() const override { return text_.data(); }
  SQLINTEGER GetStatementTextLength() const override { return static_cast<SQLINTEGER>(text_.size()); }
  std::unique_ptr<CTranslationBuffer>& TranslationBufferSlot() override { return slot_; }
  SQLSMALLINT GetStatementKind() const override { return kind_; }
  void SetStatementKind(SQLSMALLINT kind) override { kind_ = kind; }
  int GetParameterMarkerCount() const override { return markers_; }
  void SetParameterMarkerCount(int count) override { markers_ = count; }
  void SetExtensionKind(SQLSMALLINT) override {}
  SQLSMALLINT GetConfiguredAccessPath() const override { return statement_.GetConfiguredAccessPath(); }
  void SetConfiguredAccessPath(SQLSMALLINT) override {}
  SQLSMALLINT GetAutomaticAccessPath() const override { return access_path::kTransfer; }
  void SetAutomaticAccessPath(SQLSMALLINT) override {}
  SQLSMALLINT GetConnectionAccessPath() const override { return statement_.GetConnectionAccessPath(); }
  std::string_view GetDataSourceName() const override { return statement_.GetDataSourceName(); }
  std::string_view GetUserId() const override { return statement_.GetUserId(); }
  std::string_view GetDatabaseText() const override { return statement_.GetDatabaseText(); }
  std::string_view GetOpenedDatabaseText() const override { return statement_.GetOpenedDatabaseText(); }
  int GetHostSectionOfCursor(std::string_view name) const override { return statement_.GetHostSectionOfCursor(name); }
  std::size_t GetParameterBindingCount() const override { return 0; }
  bool GetParameterBinding(std::size_t, CParamBindingValues&) const override { return false; }
  const std::uint8_t* GetDateTimeFormats() const override { return statement_.GetDateTimeFormats(); }
  CKeywordMap& GetKeywordMap() override { return statement_.GetKeywordMap(); }
  CDiagnosticTarget& Diagnostics() override { return statement_.Diagnostics(); }
  void ExecuteOnEngine() override {}
  DownloadFileFunction GetDownloadFileFunction() const override { return nullptr; }

 private:
  CTranslationContext& statement_;
  std::string_view text_;
  std::unique_ptr<CTranslationBuffer> slot_;
  SQLSMALLINT kind_ = 0;
  int markers_ = 0;
};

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
  CDownloadedStatementContext downloaded(ctx, statement);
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
