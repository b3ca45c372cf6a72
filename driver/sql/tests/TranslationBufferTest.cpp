// The translation program and its replay, built item by item: each generator action on each
// access path, the correlation-name map, ORDER BY numbers on the transfer path, parameter
// stepping, the output block and the replay's errors.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "driver/base/ODBCException.h"
#include "driver/sql/GeneratorAction.h"
#include "driver/sql/tests/FakeTranslationContext.h"

namespace {

using A = GeneratorAction;

// One item of a program under construction.
struct Item {
  A action;
  // Read for text actions alone; Build ignores it for the other operand kinds.
  std::string text = {};
  // The default of 1 makes a bracket visible. With 0 the bracket item is still in the program but
  // replays to nothing.
  std::uint32_t number = 1;  // bracket flag or column number
};

class TranslationBufferTest : public testing::Test {
 protected:
  // Starts from a new buffer, so correlation names, output and parameter position of an earlier
  // program are gone; a test has to add its correlation names after this call. A failed ASSERT
  // leaves just this helper, before the program is marked complete, and the test itself runs on.
  void Build(const std::vector<Item>& items) {
    ctx.buffer = std::make_unique<CTranslationBuffer>();
    buffer().WriteItem(A::kProgramStart);
    for (const Item& item : items) {
      switch (program::OperandKindOf(item.action)) {
        case program::OperandKind::kText: ASSERT_TRUE(buffer().WriteTextItem(item.action, item.text, false)); break;
        case program::OperandKind::kBracketFlag:
          ASSERT_TRUE(buffer().WriteBracketItem(item.action, static_cast<std::uint16_t>(item.number)));
          break;
        case program::OperandKind::kColumnNumber: ASSERT_TRUE(buffer().WriteColumnNumberItem(item.number)); break;
        case program::OperandKind::kNone: ASSERT_TRUE(buffer().WriteItem(item.action)); break;
      }
    }
    // Has to come last: a program not marked complete is refused by the replay.
    buffer().MarkComplete();
  }

  // Sets the statement's kind and path and replays the program already built, so one Build can be
  // replayed on several paths. Replay errors come out as CODBCException and are also kept in
  // ctx.errors.
  std::string Replay(SQLSMALLINT kind, SQLSMALLINT path) {
    ctx.kind = kind;
    ctx.configuredPath = path;
    buffer().ReplayProgram(ctx);
    return ctx.Output();
  }

  // Don't hold this reference across Build, which replaces the buffer object.
  CTranslationBuffer& buffer() { return *ctx.buffer; }

  CFakeTranslationContext ctx;
};

// Paths are given as numbers: 1 is DRDA, 2 the transfer path and 3 Remote SQL. Kind 1 is a query
// and kind 2 an INSERT.
struct ActionCase {
  std::vector<Item> items;
  SQLSMALLINT kind;
  SQLSMALLINT path;  // the configured path (never Automatic here)
  std::string expected;
};

void PrintTo(const ActionCase& c, std::ostream* os) {
  *os << "kind " << c.kind << ", path " << c.path << ": " << c.expected;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Actions : public TranslationBufferTest, public testing::WithParamInterface<ActionCase> {};

TEST_P(Actions, ReplayTheirText) {
  Build(GetParam().items);
  EXPECT_EQ(Replay(GetParam().kind, GetParam().path), GetParam().expected);
}

// Two cases depend on what was replayed before. For A, L. and a repeat, the repeated text is A,
// since a qualifier does not count as the last text. An end of list without a beginning leaves the
// separator at ", " and must not upset the list state.
const ActionCase kActionCases[] = {
    // Texts.
    {{{A::kText, "SELECT"}, {A::kNameText, " X"}}, 1, 1, "SELECT X"},
    {{{A::kQualifiedNameMark}, {A::kText, "LIB.T"}}, 2, 1, "LIB.T"},
    // Collection qualifiers: '/' on every path but DRDA for a query; for a modifying
    // statement only when the statement is configured for Remote SQL; '/' for any other kind.
    {{{A::kCollectionQualifier, "LIB."}, {A::kText, "T"}}, 1, 1, "LIB.T"},
    {{{A::kCollectionQualifier, "LIB."}, {A::kText, "T"}}, 1, 2, "LIB/T"},
    {{{A::kCollectionQualifier, "LIB."}, {A::kText, "T"}}, 1, 3, "LIB/T"},
    {{{A::kCollectionQualifier, "LIB."}, {A::kText, "T"}}, 2, 1, "LIB.T"},
    {{{A::kCollectionQualifier, "LIB."}, {A::kText, "T"}}, 14, 2, "LIB.T"},
    {{{A::kCollectionQualifier, "LIB."}, {A::kText, "T"}}, 30, 3, "LIB/T"},
    {{{A::kCollectionQualifier, "LIB."}, {A::kText, "T"}}, 0, 1, "LIB/T"},
    {{{A::kCollectionQualifier, "LIB."}, {A::kText, "T"}}, 15, 1, "LIB/T"},
    // Correlation names: written on DRDA, dropped on the transfer path.
    {{{A::kText, "T"}, {A::kCorrelationText, " X"}}, 1, 1, "T X"},
    {{{A::kText, "T"}, {A::kCorrelationText, " X"}}, 1, 2, "T"},
    {{{A::kText, "CUST"}, {A::kRepeatLastText}}, 1, 1, "CUST CUST"},
    {{{A::kText, "CUST"}, {A::kRepeatLastText}}, 1, 3, "CUST CUST"},
    {{{A::kText, "CUST"}, {A::kRepeatLastText}}, 1, 2, "CUST"},
    {{{A::kText, "A"}, {A::kCollectionQualifier, "L."}, {A::kRepeatLastText}}, 1, 1, "AL. A"},
    // Fixed texts.
    {{{A::kCreateTable}, {A::kText, "T ("}, {A::kCloseParen}}, 4, 1, "CREATE TABLE T ()"},
    {{{A::kDropTable}, {A::kText, "T"}}, 7, 1, "DROP TABLE T"},
    {{{A::kClauseBegin}, {A::kText, "X"}, {A::kClauseEnd}}, 1, 1, "X"},
    {{{A::kOpenBracket}, {A::kText, "X"}, {A::kCloseBracket}}, 1, 1, " (X) "},
    {{{A::kOpenBracket, "", 0}, {A::kText, "X"}, {A::kCloseBracket, "", 0}}, 1, 2, "X"},
    {{{A::kText, "A"}, {A::kAnd}, {A::kText, "B"}, {A::kOr}, {A::kText, "C"}}, 1, 2, "A AND B OR C"},
    {{{A::kText, "A"}, {A::kEquals}, {A::kText, "1"}, {A::kNotEquals}, {A::kText, "2"}}, 1, 2, "A = 1 <> 2"},
    {{{A::kText, "A"}, {A::kIsNotNull}}, 1, 1, "A IS NOT NULL "},
    {{{A::kText, "A"}, {A::kIsNotNull}}, 1, 2, "A ISNOT NULL "},
    // Separators: ", ", but a blank between the items of an IN list on the transfer path.
    {{{A::kText, "A"}, {A::kSeparator}, {A::kText, "B"}}, 1, 2, "A, B"},
    {{{A::kBeginList},
      {A::kText, "1"},
      {A::kSeparator},
      {A::kText, "2"},
      {A::kEndList},
      {A::kSeparator},
      {A::kText, "3"}},
     1,
     2,
     "1 2, 3"},
    {{{A::kBeginList}, {A::kText, "1"}, {A::kSeparator}, {A::kText, "2"}, {A::kEndList}}, 1, 1, "1, 2"},
    {{{A::kEndList}, {A::kText, "1"}, {A::kSeparator}, {A::kText, "2"}}, 1, 2, "1, 2"},
};

INSTANTIATE_TEST_SUITE_P(Program, Actions, testing::ValuesIn(kActionCases));

// The correlation name is looked up during replay, so the same program gives cust.NAME on DRDA and
// T1.NAME on the transfer path. The lookup ignores case and the final period. X has no mapping and
// keeps its own qualifier.
TEST_F(TranslationBufferTest, QualifiersOfColumnsBecomeTheTransferPathsCorrelationNames) {
  Build({{A::kAliasedName, "cust."},
         {A::kNameText, "NAME"},
         {A::kSeparator},
         {A::kAliasedName, "X."},
         {A::kNameText, "B"}});
  buffer().AddTableAlias("CUST");
  EXPECT_EQ(Replay(1, 1), "cust.NAME, X.B");
  EXPECT_EQ(Replay(1, 2), "T1.NAME, X.B");
}

// Names are numbered in the order added: a becomes T1 and B becomes T2. The second A is the third
// entry; as A is already mapped, it is stored with T3 as both key and value, and A still answers
// T1.
TEST_F(TranslationBufferTest, TheCorrelationNameMapKeepsTheFirstMappingOfATable) {
  Build({{A::kText, "X"}});
  buffer().AddTableAlias("a");
  buffer().AddTableAlias("B");
  buffer().AddTableAlias("A");  // repeated: stored under its own correlation name
  ASSERT_NE(buffer().LookupTableAlias("A."), nullptr);
  EXPECT_EQ(*buffer().LookupTableAlias("a."), "T1.");
  EXPECT_EQ(*buffer().LookupTableAlias("B."), "T2.");
  EXPECT_EQ(*buffer().LookupTableAlias("T3."), "T3.");
  // A correlation name replaces the newest mapping.
  buffer().RemoveTableAliases();
  // Y receives T3 and not T1, which shows that the call above took away the newest entry and left
  // the count at two. The old T3 key went with it.
  buffer().AddTableAlias("Y");
  EXPECT_EQ(*buffer().LookupTableAlias("Y."), "T3.");
  EXPECT_EQ(buffer().LookupTableAlias("T3."), nullptr);
  buffer().ClearTableAliases();
  EXPECT_EQ(buffer().AliasCount(), 0u);
}

// SELECT NAME, *, A + ? ... ORDER BY n, built as the parser builds it.
class ColumnNumbers : public TranslationBufferTest {
 protected:
  // Select items are marked by byte positions in the program, so each mark is opened and closed
  // around the writes it covers. From the second item on, the separator lies inside the mark, and
  // the replay has to leave it out when it repeats the item.
  void BuildOrderBy(std::uint32_t number) {
    ctx.buffer = std::make_unique<CTranslationBuffer>();
    CTranslationBuffer& b = buffer();
    b.WriteItem(A::kProgramStart);
    b.WriteTextItem(A::kText, " SELECT ", false);
    b.BeginSelectItemMarks();
    b.AddSelectItemMark(b.ProgramSize());
    b.WriteTextItem(A::kNameText, "NAME", false);
    b.CloseSelectItemMark(b.ProgramSize());
    b.AddSelectItemMark(b.ProgramSize());
    b.WriteItem(A::kSeparator);
    b.WriteTextItem(A::kText, " * ", false);
    b.CloseSelectItemMark(b.ProgramSize());
    b.AddSelectItemMark(b.ProgramSize());
    b.WriteItem(A::kSeparator);
    b.WriteTextItem(A::kNameText, "A", false);
    b.WriteItem(A::kParameter);
    b.CloseSelectItemMark(b.ProgramSize());
    b.AddSelectItemMark(b.ProgramSize());
    b.WriteItem(A::kSeparator);
    b.WriteTextItem(A::kNameText, "CITY", false);
    b.CloseSelectItemMark(b.ProgramSize());
    b.WriteTextItem(A::kText, " ORDER BY ", false);
    // Called before the number is written, while the program's end is still the place where that
    // item will start.
    b.NoteColumnNumberItem();
    b.WriteColumnNumberItem(number);
    b.EndSelectItemMarks();
    b.MarkComplete();
    // The third select item holds a parameter marker, and a marker replays to nothing unless the
    // statement counts it.
    ctx.markers = 1;
  }
};

// Number 4 selects the item holding a separator and CITY, and the text becomes ORDER BY CITY
// without the comma. DRDA keeps the 4. Number 1 covers the item that has no separator in front.
TEST_F(ColumnNumbers, StandForTheirSelectItemOnTheTransferPath) {
  BuildOrderBy(4);
  EXPECT_EQ(Replay(1, 1), " SELECT NAME,  * , A ? , CITY ORDER BY 4");
  EXPECT_EQ(Replay(1, 2), " SELECT NAME,  * , A ? , CITY ORDER BY CITY");
  BuildOrderBy(1);
  EXPECT_EQ(Replay(1, 2), " SELECT NAME,  * , A ? , CITY ORDER BY NAME");
}

TEST_F(ColumnNumbers, KeepTheirNumberForAStarAMarkerOrAMissingItem) {
  // 0 lies before the first item and 5 after the last; 2 is the star, and 3 holds the marker,
  // whose repetition would put two question marks in the text for one counted parameter. The
  // largest 32-bit value checks that the range test does not wrap.
  for (std::uint32_t number : {0u, 2u, 3u, 5u, 4294967295u}) {
    BuildOrderBy(number);
    EXPECT_EQ(Replay(1, 2), " SELECT NAME,  * , A ? , CITY ORDER BY " + std::to_string(number));
  }
}

// The second replay gives the same text because it starts again at marker 0. Going on from index 1
// would run past the two counted markers.
TEST_F(TranslationBufferTest, MarkersKeepTheirPlaceAndEachReplayStartsAtTheFirst) {
  Build({{A::kText, "A"}, {A::kEquals}, {A::kParameter}, {A::kAnd}, {A::kText, "B"}, {A::kEquals}, {A::kParameter}});
  ctx.markers = 2;
  EXPECT_EQ(Replay(1, 1), "A =  ?  AND B =  ? ");
  EXPECT_EQ(buffer().GetParameterIndex(ctx), 1);  // the last marker's index stays
  EXPECT_EQ(Replay(1, 1), "A =  ?  AND B =  ? ");
  // Without counted markers a marker writes nothing.
  ctx.markers = 0;
  EXPECT_EQ(Replay(1, 1), "A =  AND B = ");
}

// Valid indexes run from 0 to the marker count less one, and a refused call leaves the earlier
// index in place. The range is checked again on reading: index 1 was valid with two markers and
// reads as kNoParameter once the count drops to one.
TEST_F(TranslationBufferTest, ParameterIndexIsRefusedAtOrPastTheMarkerCount) {
  Build({{A::kText, "X"}});
  ctx.markers = 2;
  EXPECT_TRUE(buffer().SetParameterIndex(ctx, 1));
  EXPECT_EQ(buffer().GetParameterIndex(ctx), 1);
  EXPECT_FALSE(buffer().SetParameterIndex(ctx, 2));
  EXPECT_FALSE(buffer().SetParameterIndex(ctx, -1));
  EXPECT_EQ(buffer().GetParameterIndex(ctx), 1);
  ctx.markers = 1;
  EXPECT_EQ(buffer().GetParameterIndex(ctx), CTranslationBuffer::kNoParameter);
}

TEST_F(TranslationBufferTest, RunReplaysExecutesAndFreesOncePerParameterSet) {
  Build({{A::kText, "SELECT A FROM T WHERE B ="}, {A::kParameter}});
  ctx.markers = 1;
  ctx.kind = 1;
  ctx.configuredPath = 1;
  for (int set = 0; set < 2; ++set) {
    // Each set begins at its first marker. Run then replays the text afresh, hands it over for
    // execution and frees it, so no output is left between sets.
    buffer().SetParameterIndex(ctx, 0);
    buffer().Run(ctx);
    EXPECT_FALSE(buffer().HasOutput());
  }
  EXPECT_EQ(ctx.executed, (std::vector<std::string>{"SELECT A FROM T WHERE B = ? ", "SELECT A FROM T WHERE B = ? "}));
}

// A repeated text writes nothing on the transfer path, so no output exists and the state is S1009.
// An empty text does produce output, but of length zero, which gives S1090. The errors add up in
// ctx although Build replaces the buffer, hence the second entry.
TEST_F(TranslationBufferTest, NoOutputAndAnEmptyOutputAreErrors) {
  Build({{A::kRepeatLastText}});
  EXPECT_THROW(Replay(1, 2), CODBCException);
  ASSERT_EQ(ctx.errors.size(), 1u);
  EXPECT_EQ(ctx.errors[0].state, "S1009");
  EXPECT_EQ(ctx.errors[0].message, "[Dorvane][DV/DVODBC] Invalid Argument Value");

  Build({{A::kText, ""}});
  EXPECT_THROW(Replay(1, 2), CODBCException);
  ASSERT_EQ(ctx.errors.size(), 2u);
  EXPECT_EQ(ctx.errors[1].state, "S1090");
  EXPECT_EQ(ctx.errors[1].message, "[Dorvane][DV/DVODBC] Invalid string or buffer length");
}

// The short text takes one growth step and the long one fits after a second: 40,100 characters and
// the terminator in a block of two steps. Alone, the long text exceeds a single step and gets
// exactly 40,001 bytes.
TEST_F(TranslationBufferTest, TheOutputBlockGrowsInSteps) {
  const std::string small(100, 'a');
  const std::string large(40000, 'b');
  Build({{A::kText, small}, {A::kText, large}});
  EXPECT_EQ(Replay(1, 1), small + large);
  EXPECT_EQ(buffer().GetOutputCapacity(), 2 * CTranslationBuffer::kOutputGrowth);
  EXPECT_EQ(std::strlen(buffer().GetOutputText()), small.size() + large.size());

  Build({{A::kText, large}});
  EXPECT_EQ(Replay(1, 1), large);
  EXPECT_EQ(buffer().GetOutputCapacity(), large.size() + 1);

  buffer().FreeOutput();
  EXPECT_FALSE(buffer().HasOutput());
  // After the output is freed the text reads as an empty string, not as a null pointer. Setting a
  // text then allocates a new block of one step.
  EXPECT_STREQ(buffer().GetOutputText(), "");
  buffer().SetOutputText("EDITED");
  EXPECT_EQ(ctx.Output(), "EDITED");
  EXPECT_EQ(buffer().GetOutputCapacity(), CTranslationBuffer::kOutputGrowth);
}

// An item stores its text length in two bytes, so it can carry at most 65,535 characters. The
// 70,000 here need two items, and the replay joins them without a gap.
TEST_F(TranslationBufferTest, TextsLongerThanOneItemAreSplitAndReplayWhole) {
  const std::string text(70000, 'x');
  Build({{A::kText, text}});
  EXPECT_EQ(Replay(1, 1), text);
  std::size_t items = 0;
  for (std::size_t at = 0; at < buffer().ProgramSize(); ++items) {
    auto item = program::ReadItem(buffer().Program(), at);
    // Ends the walk at an undecodable item, which has no size to step over.
    ASSERT_TRUE(item.has_value());
    at += item->size;
  }
  EXPECT_EQ(items, 3u);  // the program start and two text items
}

// The program itself may hold these 3,145,728 characters, so Build succeeds and the refusal comes
// from the replay.
TEST_F(TranslationBufferTest, AReplayLongerThanTheHostAcceptsIsRefused) {
  const std::string piece(1024 * 1024, 'x');
  Build({{A::kText, piece}, {A::kText, piece}, {A::kText, piece}});
  EXPECT_THROW(Replay(1, 1), CODBCException);
  ASSERT_FALSE(ctx.errors.empty());
  EXPECT_EQ(ctx.errors.back().state, "S1001");
}

TEST_F(TranslationBufferTest, TheProgramRefusesToGrowPastItsLimit) {
  ctx.buffer = std::make_unique<CTranslationBuffer>();
  const std::string piece(1024 * 1024, 'x');
  std::size_t written = 0;
  while (buffer().WriteTextItem(A::kText, piece, false)) {
    ++written;
  }
  // One piece fewer than the plain division gives, because every text item also stores its action
  // and length, and these extra bytes leave no room for the last piece.
  EXPECT_EQ(written, CTranslationBuffer::kMaxProgramBytes / piece.size() - 1);
  EXPECT_LE(buffer().ProgramSize(), CTranslationBuffer::kMaxProgramBytes);
}

TEST(ProgramItems, DecodeOnlyWholeItemsOfKnownActions) {
  // Lays out a program by hand: four-byte words in the machine's byte order, then single bytes for
  // a length and text.
  auto bytes = [](std::vector<std::uint32_t> words, std::vector<std::uint8_t> tail = {}) {
    std::vector<std::uint8_t> out(words.size() * 4);
    std::memcpy(out.data(), words.data(), out.size());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  auto text = static_cast<std::uint32_t>(A::kText);
  EXPECT_FALSE(program::ReadItem(bytes({0}), 0).has_value());
  EXPECT_FALSE(program::ReadItem(bytes({static_cast<std::uint32_t>(A::kCount)}), 0).has_value());
  // The length says five characters but two follow. The next case has just one of the two length
  // bytes, and the one after it half of a column number.
  EXPECT_FALSE(program::ReadItem(bytes({text}, {5, 0, 'a', 'b'}), 0).has_value());
  EXPECT_FALSE(program::ReadItem(bytes({text}, {5}), 0).has_value());
  EXPECT_FALSE(program::ReadItem(bytes({static_cast<std::uint32_t>(A::kColumnNumber)}, {1, 0}), 0).has_value());
  // Position 9 lies beyond the four bytes of this program; the reader has to answer nothing and
  // not read there.
  EXPECT_FALSE(program::ReadItem(bytes({text}), 9).has_value());
  const auto two = bytes({text}, {2, 0, 'a', 'b'});
  auto item = program::ReadItem(two, 0);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->text, "ab");
  // Four bytes of action, two of length and two of text.
  EXPECT_EQ(item->size, 8u);
  EXPECT_EQ(program::PeekAction(bytes({static_cast<std::uint32_t>(A::kAnd)}), 0), A::kAnd);
  EXPECT_EQ(program::ActionName(A::kColumnNumber), "ColumnNumber");
}

}  // namespace
