/*
 * Turns the attribute list of a ConfigDSN call into the slots of a SetupParams. The pointer
 * overload of ParseAttributes only measures its list and hands it to the view overload, which cuts
 * it into entries, looks the keyword up in one table and stores the value through SetText. The
 * same table serves the way back, from a slot to the keyword used in messages.
 */
#include "setup/SetupParams.h"

#include <cstring>

#include "platform/AsciiText.h"

namespace setup {
namespace {

struct KeywordEntry {
  std::string_view keyword;
  AttributeSlot slot;
};

constexpr KeywordEntry kKeywords[] = {
    {"DSN", kSlotDsn},
    {"DESC", kSlotDescription},
    {"Description", kSlotDescription},
    {"TranslateName", kSlotTranslateName},
    {"TranslateOption", kSlotTranslateOption},
    {"TranslateDLL", kSlotTranslateDll},
    {"Database", kSlotDatabase},
    {"Server", kSlotServer},
    {"SelectQueryType", kSlotSelectQueryType},
    {"RemoteSqlBufferLen", kSlotRemoteSqlBufferLen},
    {"DebugFlag", kSlotDebugFlag},
    {"SelectForUpdate", kSlotSelectForUpdate},
    {"ReadOnly", kSlotReadOnly},
    {"CommitLevel", kSlotCommitLevel},
    {"RDBName", kSlotRdbName},
    {"APPCRouter", kSlotAppcRouter},
    {"LUAlias", kSlotLuAlias},
    {"CodePage", kSlotCodePage},
    {"SDK", kSlotSdk},
};

}  // namespace

void SetupParams::SetText(AttributeSlot slot, std::string_view text) {
  // substr clamps its count, so a short text is copied whole and one of 300 characters keeps its
  // first 255.
  slots[slot].text.assign(text.substr(0, kMaxValueLength));
}

int FindAttributeSlot(std::string_view keyword) {
  for (const auto& entry : kKeywords)
    if (platform::EqualIgnoringCase(entry.keyword, keyword)) return entry.slot;
  return -1;
}

std::string_view AttributeKeyword(AttributeSlot slot) {
  // DESC shares its slot with Description and stands first in the table, so it is passed over to
  // give the longer keyword.
  for (const auto& entry : kKeywords)
    if (entry.slot == slot && entry.keyword != "DESC") return entry.keyword;
  return {};
}

void ParseAttributes(std::string_view list, SetupParams& params) {
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find('\0', pos);
    if (end == std::string_view::npos) end = list.size();
    std::string_view entry = list.substr(pos, end - pos);
    if (entry.empty()) return;  // the list's end
    std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) return;  // an entry without '=' ends the parsing
    // Moves on before the checks below; otherwise their continue would read the same entry again
    // without end.
    pos = end + 1;
    std::string_view keyword = entry.substr(0, equals);
    if (keyword.size() > kMaxKeywordLength) continue;
    int slot = FindAttributeSlot(keyword);
    if (slot < 0) continue;
    // Set even for an empty value, so "Server=" counts as given with an empty text.
    params.slots[slot].present = true;
    params.SetText(static_cast<AttributeSlot>(slot), entry.substr(equals + 1));
  }
}

void ParseAttributes(const char* list, SetupParams& params) {
  if (list == nullptr) return;
  // Each step counts an entry and its NUL: "DSN=A\0Server=S\0\0" gives 6 + 9 = 15, and the closing
  // empty entry is left out.
  std::size_t length = 0;
  while (list[length] != '\0') length += std::strlen(list + length) + 1;
  ParseAttributes(std::string_view(list, length), params);
}

}  // namespace setup
