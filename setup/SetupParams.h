// The working record of one ConfigDSN call and the attribute-string parser that fills it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace setup {

// The attribute slots, in the order of the keyword table.
enum AttributeSlot : int {
  kSlotDsn = 0,
  kSlotDescription = 1,
  kSlotTranslateName = 2,
  kSlotTranslateOption = 3,
  kSlotTranslateDll = 4,
  kSlotDatabase = 5,
  kSlotServer = 6,
  kSlotSelectQueryType = 7,
  kSlotRemoteSqlBufferLen = 8,
  kSlotDebugFlag = 9,
  kSlotSelectForUpdate = 10,
  kSlotReadOnly = 11,
  kSlotCommitLevel = 12,
  kSlotRdbName = 13,
  kSlotAppcRouter = 14,
  kSlotLuAlias = 15,
  kSlotCodePage = 16,
  kSlotSdk = 17,
  kSlotCount = 18,
};

// A slot holds at most this many characters of a value.
inline constexpr std::size_t kMaxValueLength = 255;
// Keywords of this length or longer are skipped.
inline constexpr std::size_t kMaxKeywordLength = 20;

struct AttributeValue {
  bool present = false;  // the attribute string gave it
  std::string text;
};

struct SetupParams {
  HWND parentWindow = nullptr;  // opaque: never dereferenced
  std::string driver;
  std::array<AttributeValue, kSlotCount> slots;
  // The DSN attribute at entry, kept whole so that the rename test compares the real name.
  std::string nameAtEntry;
  bool add = false;
  bool isDefault = false;  // the DSN is "Default"

  const std::string& Text(AttributeSlot slot) const { return slots[slot].text; }
  bool Given(AttributeSlot slot) const { return slots[slot].present; }
  // Sets a slot's text (cut to kMaxValueLength); the present flag is left alone.
  void SetText(AttributeSlot slot, std::string_view text);
};

// The slot of an attribute keyword (compared without regard to case), or -1.
int FindAttributeSlot(std::string_view keyword);
// The attribute keyword of a slot ("Description" for slot 1), for messages.
std::string_view AttributeKeyword(AttributeSlot slot);

// Fills the slots from an attribute list: entries "keyword=value", each ended by a NUL, the list
// ended by an empty entry. An entry without '=' ends the parsing; keywords of 21 characters or
// more and unknown keywords are skipped; values keep at most 255 characters; a later entry wins.
// The view holds the whole list; parsing also stops at its end.
void ParseAttributes(std::string_view list, SetupParams& params);
// The same for a list passed as a C pointer: it must end with its empty entry (two NULs).
void ParseAttributes(const char* list, SetupParams& params);


}  // namespace setup
