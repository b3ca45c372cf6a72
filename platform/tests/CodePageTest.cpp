#include <gtest/gtest.h>

#include "platform/CodePage.h"

using namespace platform;

namespace {

TEST(CodePageTest, AnsiAndOemTablesMapKnownCharacters) {
  struct Case { unsigned char ansi, oem; };
  // é, Ä, ü, £, ß in Windows-1252 and in code page 850.
  for (Case c : {Case{0xE9, 0x82}, Case{0xC4, 0x8E}, Case{0xFC, 0x81}, Case{0xA3, 0x9C}, Case{0xDF, 0xE1}}) {
    EXPECT_EQ(AnsiToOemTable()[c.ansi], c.oem) << int(c.ansi);
    EXPECT_EQ(OemToAnsiTable()[c.oem], c.ansi) << int(c.oem);
  }
  for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(AnsiToOemTable()[b], b);
  EXPECT_EQ(AnsiToOem("A\xE9z"), "A\x82z");
  EXPECT_EQ(OemToAnsi("A\x82z"), "A\xE9z");
}

TEST(CodePageTest, UnmappableBytesBecomeTheSubstitute) {
  // 0x81 is undefined in Windows-1252; the euro sign 0x80 has no place in code page 850.
  EXPECT_EQ(AnsiToOemTable()[0x81], '?');
  EXPECT_EQ(AnsiToOemTable()[0x80], '?');
  EXPECT_FALSE(BuildCodePageTable("NO-SUCH-CODEPAGE", "CP850"));
  auto ebcdic = BuildCodePageTable("IBM037", "CP850");
  ASSERT_TRUE(ebcdic);
  EXPECT_EQ((*ebcdic)[0xC1], 'A');
  EXPECT_EQ((*ebcdic)[0x40], ' ');
  EXPECT_EQ((*ebcdic)[0xF0], '0');
}

}  // namespace
