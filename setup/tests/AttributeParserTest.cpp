// The attribute-string parser on its own: lists with embedded NULs, where it stops, what it keeps.
#include <gtest/gtest.h>

#include "platform/AsciiText.h"
#include "setup/SetupParams.h"

namespace setup {
namespace {

// Runs the view overload over lists that end in different ways: at an empty entry, at an entry
// without '=' or at the end of the view.
TEST(AttributeParserTest, FillsSlotsFromTheList) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::pair<AttributeSlot, std::string>> expected;
  };
  using namespace std::string_literals;
  // The s suffix takes the length from the literal, so the embedded NULs stay in the string;
  // converting a plain literal would stop at the first one.
  const Case cases[] = {
      {"empty list", "\0"s, {}},
      {"one entry", "DSN=A\0\0"s, {{kSlotDsn, "A"}}},
      {"an empty value is given", "Server=\0\0"s, {{kSlotServer, ""}}},
      {"a value keeps its '='", "Description=a=b\0\0"s, {{kSlotDescription, "a=b"}}},
      {"an empty keyword is unknown", "=x\0DSN=A\0\0"s, {{kSlotDsn, "A"}}},
      {"20 characters are a keyword, 21 are skipped",
       "TranslateOptionXXXXX=1\0TranslateOptionXXXXXY=2\0DSN=A\0\0"s, {{kSlotDsn, "A"}}},
      {"no '=' ends the list", "DSN=A\0Server\0Database=D\0\0"s, {{kSlotDsn, "A"}}},
      {"the view's end ends the list", "DSN=A\0Server=S"s, {{kSlotDsn, "A"}, {kSlotServer, "S"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupParams p;
    ParseAttributes(std::string_view(c.list), p);
    // All slots are checked, not just the expected ones, so a value that lands in a wrong slot, or
    // an entry that should have been skipped, fails too.
    for (int slot = 0; slot < kSlotCount; ++slot) {
      auto it = std::find_if(c.expected.begin(), c.expected.end(), [&](const auto& e) { return e.first == slot; });
      EXPECT_EQ(p.slots[slot].present, it != c.expected.end()) << "slot " << slot;
      if (it != c.expected.end()) {
        EXPECT_EQ(p.slots[slot].text, it->second);
      }
    }
  }
}

// Repeats the keyword table by hand, so a keyword moved to another slot in the parser fails here.
// Each one is tried as spelled and in lower case.
TEST(AttributeParserTest, EveryKeywordFindsItsSlot) {
  const std::pair<const char*, AttributeSlot> table[] = {
      {"DSN", kSlotDsn}, {"DESC", kSlotDescription}, {"Description", kSlotDescription},
      {"TranslateName", kSlotTranslateName}, {"TranslateOption", kSlotTranslateOption}, {"TranslateDLL", kSlotTranslateDll},
      {"Database", kSlotDatabase}, {"Server", kSlotServer}, {"SelectQueryType", kSlotSelectQueryType},
      {"RemoteSqlBufferLen", kSlotRemoteSqlBufferLen}, {"DebugFlag", kSlotDebugFlag}, {"SelectForUpdate", kSlotSelectForUpdate},
      {"ReadOnly", kSlotReadOnly}, {"CommitLevel", kSlotCommitLevel}, {"RDBName", kSlotRdbName},
      {"APPCRouter", kSlotAppcRouter}, {"LUAlias", kSlotLuAlias}, {"CodePage", kSlotCodePage}, {"SDK", kSlotSdk}};
  for (auto [keyword, slot] : table) {
    EXPECT_EQ(FindAttributeSlot(keyword), slot) << keyword;
    std::string lower(keyword);
    for (char& ch : lower) ch = platform::AsciiLower(ch);
    EXPECT_EQ(FindAttributeSlot(lower), slot) << lower;
  }
  // "Driver" is a key in odbc.ini but no attribute keyword, so the lookup answers -1.
  EXPECT_EQ(FindAttributeSlot("Driver"), -1);
}

TEST(AttributeParserTest, ACPointerListEndsAtItsEmptyEntry) {
  // The text after the two NULs is a well-formed entry; reading on past the empty entry would fill
  // the Database slot.
  const char list[] = "DSN=A\0Server=S\0\0Database=past the end\0";
  SetupParams p;
  ParseAttributes(static_cast<const char*>(list), p);
  EXPECT_EQ(p.Text(kSlotServer), "S");
  EXPECT_FALSE(p.Given(kSlotDatabase));
  // Nothing is checked after this call: it passes by returning without reading the null pointer.
  ParseAttributes(static_cast<const char*>(nullptr), p);  // a null list gives nothing
}

}  // namespace
}  // namespace setup
