// Fuzz target: translates outside text and replays the program on both access paths.
//
// Input: one options byte, then the statement. Options: bit 0 takes the statement's first
// line as the connection's database text; bit 1 passes the statement with an explicit length
// (NUL bytes included) instead of NUL-terminated; bit 2 configures the statement for the
// transfer path; bit 3 answers a DOWNLOAD with the text after the statement's first 0x01 byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/base/ODBCException.h"
#include "driver/sql/SqlTranslator.h"
#include "driver/sql/tests/FakeTranslationContext.h"

namespace {

std::string gDownloadAnswer;
bool gDownloadSucceeds = false;

int FuzzDownload(const char*, char* output, int outputSize) {
  if (!gDownloadSucceeds) {
    return 0;
  }
  std::size_t length = std::min(gDownloadAnswer.size(), static_cast<std::size_t>(outputSize));
  std::memcpy(output, gDownloadAnswer.data(), length);  // possibly without a terminator
  return 1;
}

void ReplayOn(CFakeTranslationContext& ctx, SQLSMALLINT path) {
  ctx.configuredPath = path;
  try {
    ctx.Buffer().ReplayProgram(ctx);
  } catch (const CODBCException&) {
    return;
  }
  const std::size_t length = ctx.Buffer().GetOutputLength();
  if (ctx.Buffer().GetOutputText()[length] != '\0' || length > CTranslationBuffer::kMaxOutputBytes) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t options = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  CFakeTranslationContext ctx;
  if ((options & 1) != 0) {
    std::size_t line = text.find('\n');
    if (line != std::string_view::npos) {
      ctx.database.assign(text.substr(0, std::min<std::size_t>(line, 64)));
      ctx.openedDatabase = ctx.database;
      text.remove_prefix(line + 1);
    }
  }
  gDownloadSucceeds = (options & 8) != 0;
  gDownloadAnswer.clear();
  if (std::size_t mark = text.find('\x01'); mark != std::string_view::npos) {
    gDownloadAnswer.assign(text.substr(mark + 1));
  }
  ctx.download = &FuzzDownload;
  ctx.text.assign(text);
  ctx.textLength = (options & 2) != 0 ? static_cast<SQLINTEGER>(text.size()) : SQL_NTS;
  ctx.configuredPath = (options & 4) != 0 ? access_path::kTransfer : access_path::kAutomatic;
  ctx.cursorSections["C1"] = 3;

  try {
    TranslateStatement(ctx);
  } catch (const CODBCException&) {
    return 0;
  }
  if (!ctx.buffer || !ctx.Buffer().IsComplete()) {
    __builtin_trap();
  }
  ReplayOn(ctx, access_path::kDrda);
  ReplayOn(ctx, access_path::kTransfer);
  return 0;
}
