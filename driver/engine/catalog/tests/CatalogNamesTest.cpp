// The names catalog functions are given: the qualifier cut, the resolution of qualifier, owner
// and table name to a library and a file, the search-pattern escapes, pattern matching and the
// names that may be written into a request.
#include <gtest/gtest.h>

#include <string>

#include "driver/engine/catalog/CatalogNames.h"

namespace {

TEST(CatalogNamesTest, TheQualifierIsCutBeforeItsFirstSeparatorUnlessThatLeads) {
  const std::pair<const char*, const char*> cases[] = {
      {"A,B.C", "A"}, {"A.B,C", "A"}, {",X.Y", ",X"}, {".A,B", ".A,B"}, {"LIB", "LIB"}, {"", ""}, {"A,", "A"},
  };
  for (const auto& [qualifier, cut] : cases) EXPECT_EQ(catalog::QualifierCut(qualifier), cut) << qualifier;
}

TEST(CatalogNamesTest, NamesResolveToOneLibraryAndOneFile) {
  struct Case {
    const char *qualifier, *owner, *table, *library, *file;
  } cases[] = {
      {"", "", "ORDERS", "MYLIB", "ORDERS"},    // the list's first library
      {"", "", "lib.file", "LIB", "FILE"},      // the table's own library, upper-cased
      {"", "", ".FILE", "MYLIB", ".FILE"},      // a leading '.' names no library
      {"", "USER1", "T", "USER1", "T"},         // the user's own library
      {"", "SALES", "T", "MYLIB", "T"},         // neither the user nor the list: the list
      {"", "MYLIB", "T", "MYLIB", "T"},         // the list's library
      {"OTHER", "SALES", "T", "OTHER", "T"},    // the qualifier in place of the owner
      {"SALES,X", "SALES", "T", "SALES", "T"},  // an owner the qualifier names
      {"Q1,Q2", "%", "T", "Q1", "T"},           // an owner pattern: the qualifier
      {"", "", "", "MYLIB", ""},
  };
  for (const Case& c : cases) {
    const catalog::ResolvedNames names = catalog::ResolveNames(c.qualifier, c.owner, c.table, "USER1", "MYLIB,OTHER");
    EXPECT_EQ(names.library, c.library) << c.qualifier << "/" << c.owner << "/" << c.table;
    EXPECT_EQ(names.file, c.file) << c.qualifier << "/" << c.owner << "/" << c.table;
  }
}

TEST(CatalogNamesTest, EscapesPatternsAndRequestNames) {
  EXPECT_EQ(catalog::RemoveBackslashEscapes("A\\_B"), "A_B");
  EXPECT_EQ(catalog::RemoveBackslashEscapes("\\\\\\"), "\\");
  const std::tuple<const char*, const char*, bool> matches[] = {
      {"CUSTORD", "CUST%", true}, {"CUSTORD", "%ORD", true}, {"CUSTORD", "C_STORD", true},
      {"CUSTORD", "CUST", false}, {"A_B", "A\\_B", true},    {"AXB", "A\\_B", false},
      {"ANY", "", true},          {"", "%", true},           {"AB", "%%B%", true},
      {"AAAB", "%A%AB", true},    {"ABC", "%X%", false},
  };
  for (const auto& [name, pattern, expected] : matches)
    EXPECT_EQ(catalog::MatchesPattern(name, pattern), expected) << name << " " << pattern;
  for (const char* name : {"QIWS", "CUST%", "A_B", "#LIB$@", ""}) EXPECT_TRUE(catalog::IsRequestName(name)) << name;
  for (const char* name : {"X'", "A B", "A/B", "A.B", "A,B", "X' OR '1'='1", "A\"B", "A;B"})
    EXPECT_FALSE(catalog::IsRequestName(name)) << name;
  EXPECT_EQ(catalog::QuotedLiteral("O'Neil"), "O''Neil");
  EXPECT_EQ(catalog::ArgumentText(reinterpret_cast<const SQLCHAR*>("ABCDEF"), 3), "ABC");
  EXPECT_EQ(catalog::ArgumentText(reinterpret_cast<const SQLCHAR*>("ABCDEF"), -7), "");
  EXPECT_EQ(catalog::ArgumentText(nullptr, SQL_NTS), "");
}

}  // namespace
