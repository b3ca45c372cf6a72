// The select rewrite on translated programs: statements of the transfer path and the text their
// rewritten program replays to, the program's items before and after, the switch of the data
// source, and the stream operations at the program's edges.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/sql/GeneratorAction.h"
#include "driver/sql/SqlTranslator.h"
#include "driver/sql/tests/FakeTranslationContext.h"

namespace {

using A = GeneratorAction;

// A statement of a data source whose OptSelectFlag key has the given text.
class CRewriteContext final : public CFakeTranslationContext {
 public:
  std::optional<std::string> GetOptSelectFlag() const override { return optSelectFlag; }
  std::optional<std::string> optSelectFlag = std::string();
};

// The program as item names, texts and bracket flags in brackets: "ClauseBegin Name(A) ...".
std::string Items(const CTranslationBuffer& buffer) {
  std::string out;
  std::size_t position = 0;
  while (auto item = program::ReadItem(buffer.Program(), position)) {
    if (!out.empty()) out += ' ';
    out += program::ActionName(item->action);
    if (program::OperandKindOf(item->action) == program::OperandKind::kText) out += "(" + std::string(item->text) + ")";
    position += item->size;
  }
  return out;
}

// The items of the first clause only.
std::string ClauseItems(const CTranslationBuffer& buffer) {
  const std::string all = Items(buffer);
  const std::size_t begin = all.find("ClauseBegin");
  const std::size_t end = all.find("ClauseEnd", begin);
  return begin == std::string::npos ? "" : all.substr(begin, end + 9 - begin);
}

// Translates for the transfer path (the statement configured for it, as after a DOWNLOAD) and
// answers the replayed text.
std::string Translate(CRewriteContext& ctx, const std::string& sql, SQLSMALLINT path = access_path::kTransfer) {
  ctx.text = sql;
  ctx.configuredPath = path;
  TranslateStatement(ctx);
  return ctx.Output();
}

struct RewriteCase {
  const char* sql;
  const char* where;  // the text from " WHERE " on, after the rewrite
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.sql; }

class RewrittenText : public testing::TestWithParam<RewriteCase> {};

TEST_P(RewrittenText, OfTheFirstClause) {
  CRewriteContext ctx;
  const std::string text = Translate(ctx, GetParam().sql);
  const std::size_t where = text.find(" WHERE ");
  ASSERT_NE(where, std::string::npos) << text;
  EXPECT_EQ(text.substr(where), GetParam().where) << Items(ctx.Buffer());
}

// clang-format off
const RewriteCase kRewriteCases[] = {
    // The join predicate goes first, the other terms follow in brackets.
    {"SELECT A FROM T1, T2 WHERE A = 1 AND T1.K = T2.K",
     " WHERE T1.K = T2.K AND  (A = 1) "},
    {"SELECT A FROM T1, T2, T3 WHERE A = 1 AND T1.K = T2.K AND B > 2 AND (T2.L = T3.L)",
     " WHERE T1.K = T2.K AND T2.L = T3.L AND  (A = 1 AND B > 2) "},
    // A join predicate already in front gets the rest in brackets.
    {"SELECT A FROM T1, T2 WHERE T1.K = T2.K AND A = 1",
     " WHERE T1.K = T2.K AND  (A = 1) "},
    // A bracketed OR stays whole inside the brackets.
    {"SELECT A FROM T1, T2 WHERE (A = 1 OR B = 2) AND T1.K = T2.K",
     " WHERE T1.K = T2.K AND  ( (A = 1 OR B = 2) ) "},
    // Pairs around the whole clause go.
    {"SELECT A FROM T1 WHERE ((A = 1))", " WHERE A = 1"},
    {"SELECT A FROM T1, T2 WHERE (A = 1 AND T1.K = T2.K)", " WHERE T1.K = T2.K AND  (A = 1) "},
    // Only join predicates, or none: the terms stay.
    {"SELECT A FROM T1, T2 WHERE T1.K = T2.K AND T1.X = T2.X", " WHERE T1.K = T2.K AND T1.X = T2.X"},
    {"SELECT A FROM T1 WHERE T1.K = T1.L AND A = 1", " WHERE T1.K = T1.L AND A = 1"},
    {"SELECT A FROM T1, T2 WHERE T1.K = T2.K + 1 AND A = 1", " WHERE T1.K = T2.K +1 AND A = 1"},
    // An OR between terms: moving a term would change the rows selected.
    {"SELECT A FROM T1, T2 WHERE A = 1 OR B = 2 AND T1.K = T2.K",
     " WHERE A = 1 OR B = 2 AND T1.K = T2.K"},
    // A pair that does not enclose the whole clause stays.
    {"SELECT A FROM T1 WHERE ((A = 1) OR (B = 2)) AND C = 3",
     " WHERE  ( (A = 1)  OR  (B = 2) )  AND C = 3"},
    {"SELECT A FROM T1 WHERE (A = 1) AND (B = 2)", " WHERE  (A = 1)  AND  (B = 2) "},
    // A subquery ends the first clause before it: nothing of it moves.
    {"SELECT A FROM T1, T2 WHERE B IN (SELECT C FROM U WHERE U.D = 1) AND T1.K = T2.K",
     " WHERE B IN  ( SELECT C FROM SALES/U WHERE T3.D = 1)  AND T1.K = T2.K"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Statements, RewrittenText, testing::ValuesIn(kRewriteCases));

TEST(SelectRewrite, MovesItemsOfTheProgram) {
  const char* sql = "SELECT A FROM T1, T2 WHERE A = 1 AND (T1.K = T2.K)";
  CRewriteContext off;
  off.optSelectFlag = "0";
  Translate(off, sql);
  EXPECT_EQ(ClauseItems(off.Buffer()),
            "ClauseBegin NameText(A) Equals Text(1) And OpenBracket AliasedName(T1.) NameText(K) Equals "
            "AliasedName(T2.) NameText(K) CloseBracket ClauseEnd");
  CRewriteContext ctx;
  Translate(ctx, sql);
  EXPECT_EQ(ClauseItems(ctx.Buffer()),
            "ClauseBegin AliasedName(T1.) NameText(K) Equals AliasedName(T2.) NameText(K) And OpenBracket "
            "NameText(A) Equals Text(1) CloseBracket ClauseEnd");
}

TEST(SelectRewrite, RunsOnlyOnTheTransferPathWhenTheDataSourceAllowsIt) {
  const std::string sql = "SELECT A FROM T1, T2 WHERE A = 1 AND T1.K = T2.K";
  struct Case {
    std::optional<std::string> flag;
    SQLSMALLINT path;
    bool rewritten;
  };
  const Case cases[] = {
      {"", access_path::kTransfer, true},     {"1", access_path::kTransfer, true},
      {" 7x", access_path::kTransfer, true},  {"0", access_path::kTransfer, false},
      {"abc", access_path::kTransfer, false}, {std::nullopt, access_path::kTransfer, false},
      {"", access_path::kDrda, false},        {"", access_path::kAutomatic, false},
  };
  for (const Case& c : cases) {
    CRewriteContext ctx;
    ctx.optSelectFlag = c.flag;
    const std::string text = Translate(ctx, sql, c.path);
    EXPECT_EQ(text.find("T1.K = T2.K AND") != std::string::npos, c.rewritten)
        << (c.flag ? *c.flag : "<none>") << " path " << c.path << ": " << text;
  }
}

TEST(ProgramEditing, StreamOperationsStopAtTheProgramsEdges) {
  CRewriteContext ctx;
  Translate(ctx, "SELECT A FROM T1, T2 WHERE T1.K = T2.K");
  CTranslationBuffer& b = ctx.Buffer();
  b.SeekItem(0);
  EXPECT_EQ(b.PeekAction(), A::kProgramStart);
  std::size_t items = 1;
  while (b.SkipItem()) ++items;
  EXPECT_EQ(b.PeekActionAhead(1), A::kNone);
  EXPECT_EQ(b.EditPosition() + b.ItemSizeAt(b.EditPosition()), b.ProgramSize());
  EXPECT_FALSE(b.SkipItem());
  EXPECT_EQ(b.PeekAction(), A::kNone);
  EXPECT_EQ(b.ItemSizeAt(b.ProgramSize()), 0u);
  EXPECT_EQ(b.ItemSizeAt(b.ProgramSize() + 100), 0u);
  std::string_view text;
  EXPECT_FALSE(b.PeekItemTextAhead(items + 3, text));
  b.SeekItem(b.ProgramSize() * 2);
  EXPECT_EQ(b.EditPosition(), b.ProgramSize());
  EXPECT_FALSE(b.IsJoinPredicate());

  // Bytes in and out again: the program reads the same.
  const std::string before = Items(b);
  const std::uint8_t bracket[] = {static_cast<std::uint8_t>(A::kOpenBracket), 0, 0, 0, 1, 0};
  ASSERT_TRUE(b.InsertBytes(4, bracket));
  EXPECT_EQ(b.EditPosition(), 4u);
  EXPECT_EQ(b.PeekAction(), A::kOpenBracket);
  b.DeleteBytes(4, sizeof bracket);
  EXPECT_EQ(Items(b), before);
  b.DeleteBytes(b.ProgramSize(), 10);  // nothing there
  EXPECT_EQ(Items(b), before);

  // A join predicate read at its first item.
  b.SeekItem(0);
  while (b.PeekAction() != A::kAliasedName && b.SkipItem()) {}
  EXPECT_TRUE(b.IsJoinPredicate());
}

}  // namespace
