// Copying texts and bytes into application buffers: trailing blanks, truncation with the
// length that was available, one-byte buffers, and reads of one value in pieces.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstring>
#include <string>

#include "driver/engine/values/CopyOut.h"
#include "driver/engine/values/tests/ValuesTestSupport.h"

namespace hostvalues {
namespace {

// Checks how a value reaches a caller's buffer: what is trimmed, what is cut, which length is
// reported and where the next read goes on. TextRead makes one read into a guarded buffer and
// packs the outcome into a Read. Adding its delivered count to the offset gives the start of the
// next piece. The later tests call the sixteen-bit, binary and host-text variants directly.
struct Read {
  ValueStatus status;
  std::string buffer;
  SQLLEN length;
  std::size_t delivered;
};

// One read into a buffer of bufferLength bytes followed by guard bytes that must stay.
Read TextRead(std::string_view text, SQLLEN bufferLength, std::size_t offset = 0) {
  // A negative bufferLength is raised to 0 for the allocation only and still passed on as given.
  std::string buffer(static_cast<std::size_t>(std::max<SQLLEN>(bufferLength, 0)) + 4, '#');
  SQLLEN length = -99;
  const ConversionResult r = CopyOutTextLong(text, buffer.data(), bufferLength, &length, offset);
  EXPECT_EQ(buffer.substr(buffer.size() - 4), "####") << "written beyond the buffer";
  // The buffer was filled with '#', so a NUL found here was written by the copy; if there is none,
  // the placeholder text fails the comparison.
  const std::size_t nul = buffer.find('\0');
  return {r.status, nul == std::string::npos ? "<no NUL>" : buffer.substr(0, nul), length, r.delivered};
}

TEST(CopyOutTextLong, CopiesTrimmedTextsAndReportsTruncation) {
  struct Case {
    const char* text;
    SQLLEN bufferLength;
    ValueStatus status;
    const char* buffer;
    SQLLEN length;
  };
  // The length counts the trimmed text, not the copied part. "AB   CD   " trims to 7 characters,
  // of which three fit into 4 bytes, and the blank at the cut stays.
  const Case cases[] = {
      {"HELLO", 10, ValueStatus::kOk, "HELLO", 5},
      {"HELLO     ", 10, ValueStatus::kOk, "HELLO", 5},
      {"          ", 20, ValueStatus::kOk, " ", 1},  // ten blanks: one blank
      {"", 10, ValueStatus::kOk, "", 0},
      {"HELLO", 6, ValueStatus::kOk, "HELLO", 5},
      {"HELLO", 5, ValueStatus::kTruncated, "HELL", 5},  // the length is what was available
      {"HELLO", 2, ValueStatus::kTruncated, "H", 5},
      {"HELLO", 1, ValueStatus::kTruncated, "", 5},  // a one-byte buffer gets the NUL and the warning
      {"", 1, ValueStatus::kOk, "", 0},
      {"AB   CD   ", 4, ValueStatus::kTruncated, "AB ", 7},
  };
  for (const Case& c : cases) {
    const Read r = TextRead(c.text, c.bufferLength);
    EXPECT_EQ(r.status, c.status) << '"' << c.text << "\" into " << c.bufferLength;
    EXPECT_EQ(r.buffer, c.buffer) << '"' << c.text << "\" into " << c.bufferLength;
    EXPECT_EQ(r.length, c.length) << '"' << c.text << "\" into " << c.bufferLength;
  }
  // A value ends at its first NUL, so three bytes starting with one give an empty text.
  const char nulFirst[] = {'\0', 'A', 'B'};
  const Read r = TextRead(std::string_view(nulFirst, 3), 10);
  EXPECT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(r.length, 0);
}

TEST(CopyOutTextLong, ZeroBufferLengthOnlyReportsTheLength) {
  char untouched = '#';
  SQLLEN length = 0;
  const ConversionResult r = CopyOutTextLong("HELLO", &untouched, 0, &length);
  EXPECT_EQ(r.status, ValueStatus::kTruncated);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(untouched, '#');
  // A null buffer counts as having no room whatever length is stated, and the length pointer may
  // be null too.
  EXPECT_EQ(CopyOutTextLong("HELLO", nullptr, 10, &length).status, ValueStatus::kTruncated);
  EXPECT_EQ(CopyOutTextLong("HELLO", nullptr, 10, nullptr).status, ValueStatus::kTruncated);
}

TEST(CopyOutTextLong, ReadsAValueInPieces) {
  const std::string_view value = "HELLO WORLD   ";
  std::size_t offset = 0;
  // Trimmed, the value has 11 characters, and 5 bytes carry 4 of them per read. The offsets are 0,
  // 4 and 8, which leaves 11, 7 and 3 available.
  const std::pair<const char*, SQLLEN> pieces[] = {{"HELL", 11}, {"O WO", 7}, {"RLD", 3}};
  for (const auto& [piece, available] : pieces) {
    const Read r = TextRead(value, 5, offset);
    EXPECT_EQ(r.buffer, piece);
    EXPECT_EQ(r.length, available);
    EXPECT_EQ(r.status, available > 4 ? ValueStatus::kTruncated : ValueStatus::kOk);
    offset += r.delivered;
  }
  // The offset is now 11, the trimmed length. The trailing blanks are not offered as another
  // piece.
  EXPECT_EQ(TextRead(value, 5, offset).status, ValueStatus::kNoMoreData);
  // A one-byte buffer delivers nothing, so the next read starts at the same place.
  const Read empty = TextRead(value, 1, 4);
  EXPECT_EQ(empty.delivered, 0u);
  EXPECT_EQ(empty.length, 7);
}

TEST(CopyOutText, NamesWithSixteenBitLengths) {
  char name[5];
  SQLSMALLINT length = 0;
  EXPECT_EQ(CopyOutText("TABLE_NAME", name, sizeof(name), &length), ValueStatus::kTruncated);
  EXPECT_STREQ(name, "TABL");
  EXPECT_EQ(length, 10);
  char wide[32];
  EXPECT_EQ(CopyOutText("CUSTNO    ", wide, sizeof(wide), &length), ValueStatus::kOk);
  EXPECT_STREQ(wide, "CUSTNO");
  EXPECT_EQ(length, 6);
  EXPECT_EQ(CopyOutText(std::string(40000, 'x'), wide, sizeof(wide), &length), ValueStatus::kTruncated);
  // The length stops at the largest SQLSMALLINT; a plain cast of 40000 would give -25536.
  EXPECT_EQ(length, 32767);
}

// The leading 0x00 does not end the value and the trailing 0x20 bytes are kept. All of the buffer
// is usable, so 3 bytes hold 3 and the read at offset 3 gets the last one.
TEST(CopyOutValue, BinaryBytesHaveNoNulAndNoTrimming) {
  const std::uint8_t bytes[] = {0x00, 0x40, 0x20, 0x20};
  const std::string_view value(reinterpret_cast<const char*>(bytes), sizeof(bytes));
  std::uint8_t buffer[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  SQLLEN length = 0;
  ConversionResult r = CopyOutValue(value, false, buffer, 4, &length, 0);
  EXPECT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(valuestest::ToHex({buffer, buffer + 6}), "00 40 20 20 EE EE");
  r = CopyOutValue(value, false, buffer, 3, &length, 0);
  EXPECT_EQ(r.status, ValueStatus::kTruncated);
  EXPECT_EQ(r.delivered, 3u);
  r = CopyOutValue(value, false, buffer, 3, &length, 3);
  EXPECT_EQ(r.status, ValueStatus::kOk);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(buffer[0], 0x20);
}

// An EBCDIC blank is 0x40 and not 0x20, so trimming ahead of translation would miss the five
// trailing blanks.
TEST(CopyOutDrdaText, TranslatesBeforeTrimming) {
  char buffer[16];
  SQLLEN length = 0;
  const auto host = valuestest::Ebcdic("Smith     ");
  EXPECT_EQ(CopyOutDrdaText(host, valuestest::ToAnsi(), buffer, sizeof(buffer), &length).status, ValueStatus::kOk);
  EXPECT_STREQ(buffer, "Smith");
  EXPECT_EQ(length, 5);
}

TEST(TranslateHostText, CallsTheTranslatorInBoundedPieces) {
  std::size_t largest = 0;
  std::size_t total = 0;
  const TextTranslator counting = [&](char* destination, const char* source, std::size_t length) {
    largest = std::max(largest, length);
    total += length;
    std::memmove(destination, source, length);
  };
  const std::vector<std::uint8_t> text(100000, 0xC1);
  EXPECT_EQ(TranslateHostText(text, counting).size(), 100000u);
  EXPECT_EQ(total, 100000u);
  // With at most 32767 bytes per call, 100000 bytes take at least four calls, and the total above
  // shows that they add up to the whole text.
  EXPECT_LE(largest, 32767u);
}

}  // namespace
}  // namespace hostvalues
