// Reading connection strings: whole keys, values after blanks, braces, the first of a key,
// what a trace masks, and strings written so that they read back the same.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/ConnectionString.h"

namespace {

std::optional<std::string> Value(std::string_view text, std::string_view key) {
  return connstr::Find(connstr::Parse(text), key, 256);
}

TEST(ConnectionStringTest, KeysAreWholeWordsAndValuesRunToTheNextSemicolon) {
  struct Case {
    const char* text;
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"DSN=A;UID=b;PWD=c", "UID", "b"},
      {"dsn=lower", "DSN", "lower"},
      {"  UID  =   bob;", "UID", "bob"},  // blanks around the key, after '='
      {"UID=bob  ;", "UID", "bob  "},     // trailing blanks belong to the value
      {"UID=;PWD=x", "UID", ""},          // present, empty
      {"UID=   ", "UID", ""},
      {"PWD=x", "UID", std::nullopt},
      {"XUID=evil;UID=bob", "UID", "bob"},  // a longer key is another key
      {"XUID=evil", "UID", std::nullopt},
      {"PWD=xUID=admin;UID=bob", "UID", "bob"},  // text inside a value is no key
      {"PWD=xUID=admin;UID=bob", "PWD", "xUID=admin"},
      {"UID=first;UID=second", "UID", "first"},  // the first of a key counts
      {"JUNK;UID=u;;=v", "UID", "u"},            // parts without a key are no attributes
      {"PWD={a;b};UID=u", "PWD", "a;b"},         // braces hold a ';'
      {"PWD={a;b};UID=u", "UID", "u"},
      {"PWD= {a}}b}", "PWD", "a}b"},  // "}}" is a '}'
      {"DRIVER={x;UID=admin};UID=bob", "UID", "bob"},
      {"PWD={ab}cd;UID=u", "PWD", "ab"},          // what follows the brace belongs to nothing
      {"PWD={open;UID=x", "PWD", "{open;UID=x"},  // an open brace takes the rest as written
      {"PWD={open;UID=x", "UID", std::nullopt},
      {"DATABASE=QIWS,QGPL", "DATABASE", "QIWS,QGPL"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.text, c.key), c.value) << c.text << " " << c.key;
  // Values keep at most the maximum.
  std::string longValue(300, 'v');
  EXPECT_EQ(connstr::Find(connstr::Parse("PWD=" + longValue), "PWD", 256), std::string(256, 'v'));
  // Any bytes at all, NULs included, are read without going past the text.
  std::string binary("UID=a\0b;PWD=\xff{", 14);
  EXPECT_EQ(Value(binary, "UID"), std::string("a\0b", 3));
  EXPECT_EQ(Value(binary, "PWD"), std::string("\xff{"));
}

TEST(ConnectionStringTest, WrittenAttributesReadBackAsTheyWere) {
  for (std::string value : {"plain", "", "a;b", "{braced}", "x}y", " lead", "trail ", "QIWS,QGPL", "}"}) {
    std::string text;
    connstr::Append(text, "PWD", value);
    connstr::Append(text, "UID", "u");
    EXPECT_EQ(Value(text, "PWD"), value) << text;
    EXPECT_EQ(Value(text, "UID"), "u") << text;
  }
  std::string plain;
  connstr::Append(plain, "DSN", "TEST");
  EXPECT_EQ(plain, "DSN=TEST;");
}

TEST(ConnectionStringTest, TracesSeePasswordsMaskedWhole) {
  auto mask = [](std::string_view text) { return connstr::Masked(text, {"PWD"}); };
  EXPECT_EQ(mask("DSN=A;PWD=secret;UID=u"), "DSN=A;PWD=******;UID=u");
  EXPECT_EQ(mask(" pwd = s3;UID=u"), " pwd =***;UID=u");
  EXPECT_EQ(mask("PWD={a;b}c;UID=u;PWD=again"), "PWD=******;UID=u;PWD=*****");
  EXPECT_EQ(mask("PWD={open;UID=x"), "PWD=***********");
  EXPECT_EQ(mask("XPWD=notapassword;UID=u"), "XPWD=notapassword;UID=u");
}

}  // namespace
