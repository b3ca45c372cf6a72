// Fuzzes the script-file and record-file parsers: any text is either refused with a message or
// parsed; a parsed record formats back to a text that parses to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  ui::UserScript script;
  if (!ui::ParseScript(text, script, error) && error.empty()) std::abort();
  ui::ScriptRecord record;
  if (ui::ParseRecord(text, record, error)) {
    std::string formatted = ui::FormatRecord(record);
    ui::ScriptRecord again;
    if (!ui::ParseRecord(formatted, again, error) || ui::FormatRecord(again) != formatted) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
