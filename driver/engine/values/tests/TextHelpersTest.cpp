// Text helpers and the parameter value buffer.
#include <gtest/gtest.h>

#include <sqlext.h>

#include "driver/engine/values/TextHelpers.h"
#include "driver/engine/values/ValueBuffer.h"

namespace hostvalues {
namespace {

TEST(TextHelpers, TrimQuoteAndUnescape) {
  // Only blanks are trimmed: the tab in the last pair stays and also stops the trimming. A text of
  // nothing but blanks becomes empty.
  const std::pair<const char*, const char*> trailing[] = {
      {"AB  ", "AB"}, {"  AB  ", "  AB"}, {"    ", ""}, {"", ""}, {"A\t ", "A\t"}};
  for (const auto& [in, out] : trailing) {
    std::string text = in;
    TrimTrailingBlanks(text);
    EXPECT_EQ(text, out) << '"' << in << '"';
  }
  const std::pair<const char*, const char*> both[] = {{"  AB  ", "AB"}, {"    ", ""}, {"A B", "A B"}, {" A", "A"}};
  for (const auto& [in, out] : both) {
    std::string text = in;
    TrimBlanks(text);
    EXPECT_EQ(text, out) << '"' << in << '"';
  }
  // Each quote is doubled on its own, so a pair that might already be an escape still grows to
  // four. Calling this twice on the same text would therefore double it twice.
  const std::pair<const char*, const char*> quotes[] = {{"O'Hara", "O''Hara"}, {"''", "''''"}, {"none", "none"}};
  for (const auto& [in, out] : quotes) {
    std::string text = in;
    DoubleSingleQuotes(text);
    EXPECT_EQ(text, out);
  }
  // A backslash is dropped and the character after it is kept as it is, so two backslashes leave
  // one. A lone backslash at the end has nothing to protect and disappears.
  const std::pair<const char*, const char*> escapes[] = {
      {"MY\\_TABLE", "MY_TABLE"}, {"A\\\\B", "A\\B"}, {"END\\", "END"}, {"\\%", "%"}, {"plain", "plain"}};
  for (const auto& [in, out] : escapes) {
    std::string text = in;
    RemoveBackslashEscapes(text);
    EXPECT_EQ(text, out) << in;
  }
}

TEST(CountedText, TakesTheLengthOrTheNulTerminatedText) {
  // The NUL in the middle tells the two modes apart: without a count the text ends after HELLO.
  const char text[] = "HELLO\0WORLD";
  std::string out;
  EXPECT_EQ(AssignCountedText(out, text, nullptr), ValueStatus::kOk);
  EXPECT_EQ(out, "HELLO");
  const SQLLEN nts = SQL_NTS;
  EXPECT_EQ(AssignCountedText(out, text, &nts), ValueStatus::kOk);
  EXPECT_EQ(out, "HELLO");
  const SQLLEN three = 3;
  EXPECT_EQ(AssignCountedText(out, text, &three), ValueStatus::kOk);
  EXPECT_EQ(out, "HEL");
  // A count takes precedence over the NUL: 5 + 1 + 5 characters are copied, with the NUL among
  // them.
  const SQLLEN eleven = 11;
  EXPECT_EQ(AssignCountedText(out, text, &eleven), ValueStatus::kOk);
  EXPECT_EQ(out, std::string("HELLO\0WORLD", 11));
  // With a count of zero nothing is read, so a null pointer is accepted. A null pointer with a
  // count of 3, or with no length at all, is refused.
  const SQLLEN zero = 0;
  EXPECT_EQ(AssignCountedText(out, nullptr, &zero), ValueStatus::kOk);
  EXPECT_EQ(out, "");
  const SQLLEN negative = -5;
  EXPECT_EQ(AssignCountedText(out, text, &negative), ValueStatus::kInvalidLength);
  EXPECT_EQ(AssignCountedText(out, nullptr, nullptr), ValueStatus::kInvalidArgument);
  EXPECT_EQ(AssignCountedText(out, nullptr, &three), ValueStatus::kInvalidArgument);
}

TEST(ValueBuffer, AppendsAndAnswersOffsets) {
  ValueBuffer buffer;
  const std::uint8_t bytes[] = {1, 2, 3};
  // Each append returns the size before it, which is where the new bytes start. Three bytes put
  // the next text at 3, and "AB" with its NUL puts the one after at 6. Offsets stay right when the
  // buffer grows, whereas pointers into it could go stale.
  EXPECT_EQ(buffer.AppendBytes(bytes), 0u);
  EXPECT_EQ(buffer.AppendText("AB"), 3u);
  EXPECT_EQ(buffer.AppendText(std::string(70000, 'x')), 6u);  // no 16-bit limit
  EXPECT_EQ(buffer.Size(), 6u + 70001u);
  // Index 5 is the NUL that AppendText put after "AB", at offsets 3 and 4.
  EXPECT_EQ(buffer.Data()[5], 0);
  EXPECT_EQ(buffer.Data()[buffer.Size() - 1], 0);
  buffer.Clear();
  EXPECT_EQ(buffer.Size(), 0u);
}

}  // namespace
}  // namespace hostvalues
