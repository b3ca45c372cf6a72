// The conversation's receive loops against providers that misbehave: every loop ends.
#include <gtest/gtest.h>

#include "ui/Script.h"
#include "ui/WinUser.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "drda/AppcConversation.h"
#include "drda/AppcProviderBinding.h"
#include "drda/CcsidTables.h"
#include "drda/DrdaExceptions.h"
#include "drda/MessageBox.h"
#include "drda/TraceHooks.h"
#include "drda/tests/support/TraceCapture.h"
#include "platform/ByteOrder.h"
#include "tests/support/TestEnvironment.h"

namespace drda {
namespace {

// Concrete conversation for the tests, which call the base class's receive and allocate directly.
// It has no window to offer, which fits the ownerless message box expected by the missing-provider
// test.
class CTestConversation : public CAppcConversation {
 public:
  CTestConversation() : CAppcConversation(1) {}
  AppcWindow GetOwnerWindow() override { return nullptr; }
};

// The provider table holds plain function pointers, so the fake has to keep its script in static
// members. These outlive a test, and SetUp must put them back before the next one.
struct CFakeProvider {
  static inline std::uint16_t state = 1;
  // A value other than zero is returned at once, leaving the out parameters as the caller passed
  // them.
  static inline std::uint16_t receiveRc = 0;
  // Added to the reported length only; the fake still writes just max bytes, so the buffer is not
  // overrun here.
  static inline std::uint16_t extraLength = 0;
  static inline int records = 0;  // records of maxLength before the turn
  static inline int calls = 0;
  static std::uint16_t QueryState(AppcWindow, std::uint32_t) { return state; }
  static std::uint16_t Prepare(AppcWindow, std::uint32_t) { return 0; }
  static std::uint16_t Receive(AppcWindow, std::uint32_t, std::uint8_t, std::uint16_t max, void* data,
                               std::uint8_t* what, std::uint8_t*, std::uint16_t* length) {
    // Counted before the early return, so that failing calls count too; the timeout test relies on
    // that.
    ++calls;
    if (receiveRc) return receiveRc;
    // With records at 2, two calls deliver full pieces with indicator 1, and the third reports
    // length 0 with indicator 6, the turn that lets a loop finish.
    if (records > 0) {
      --records;
      std::memset(data, 0x5A, max);
      *length = static_cast<std::uint16_t>(max + extraLength);
      *what = 1;
      return 0;
    }
    *length = 0;
    *what = 6;
    return 0;
  }
};

class ConversationLimitsTest : public ::testing::Test {
 protected:
  // Both receive entries lead to the same fake, so a test does not depend on which one the
  // conversation picks. State 2 is the baseline from which receives proceed, and the time limit
  // drops to 100 ms to keep the timeout test short.
  void SetUp() override {
    auto& e = AppcProviders().ehn;
    e.queryConvState = &CFakeProvider::QueryState;
    e.prepareToReceive = &CFakeProvider::Prepare;
    e.receiveImmediate = &CFakeProvider::Receive;
    e.receiveAndWait = &CFakeProvider::Receive;
    CFakeProvider::state = 2;
    CFakeProvider::receiveRc = 0;
    CFakeProvider::extraLength = 0;
    CFakeProvider::records = 0;
    CFakeProvider::calls = 0;
    CAppcConversation::SetReceiveLimits(std::chrono::milliseconds(100), 8);
  }
  // The provider table and the limits are shared by the whole process. Left as they are, later
  // tests would call the fake or give up after 100 ms.
  void TearDown() override {
    AppcProviders().ehn = CEhnAppcEntries{};
    CAppcConversation::SetReceiveLimits(std::chrono::milliseconds(300000), 8);
  }
  // Turns the outcome of a receive with pieces of up to 512 bytes into a number: the code of a
  // CAPPCException, or 0 when nothing was thrown. Other exception types pass through and fail the
  // test.
  std::uint16_t ReceiveCode(CAppcConversation& c, CAppcBuffer* target = nullptr, std::uint32_t offset = 0) {
    try {
      c.ReceiveAndWait(true, 512, true, target, offset);
    } catch (const CAPPCException& e) {
      return e.Code();
    }
    return 0;
  }
};

TEST_F(ConversationLimitsTest, AStateThatNeverBecomesReceiveEnds) {
  CTestConversation c;
  // Prepare answers 0 but leaves the state at 1, so the conversation has to stop asking by itself.
  CFakeProvider::state = 1;
  EXPECT_EQ(ReceiveCode(c), appcerr::kNoTurn);
}

TEST_F(ConversationLimitsTest, AReceiveThatNeverCompletesEnds) {
  CTestConversation c;
  CFakeProvider::receiveRc = 7;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReceiveCode(c), appcerr::kReceiveTimeout);
  // The limit is 100 ms; five seconds leaves slack for a slow machine and still catches a loop
  // that hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_LT(CFakeProvider::calls, 1000);  // no busy loop
}

TEST_F(ConversationLimitsTest, AReceivedLengthBeyondTheMaximumIsRefused) {
  CTestConversation c;
  CFakeProvider::records = 1;
  // The provider claims 513 bytes for a maximum of 512. The length has to be checked before it is
  // used to advance in the buffer.
  CFakeProvider::extraLength = 1;
  EXPECT_EQ(ReceiveCode(c), appcerr::kBadReceiveLength);
}

TEST_F(ConversationLimitsTest, ReceivingBehindAStartOffsetKeepsRoomForEveryPiece) {
  CTestConversation c;
  CAppcBuffer target;
  CFakeProvider::records = 12;  // 12 full pieces behind 1900 kept bytes
  // The target grows while pieces arrive: 1900 + 12 * 512 = 8044 valid bytes, so the last filled
  // byte is at index 8043.
  EXPECT_EQ(ReceiveCode(c, &target, 1900), 0);
  EXPECT_EQ(target.ValidLength(), 1900u + 12 * 512);
  EXPECT_GT(target.BlockSize(), target.ValidLength());
  EXPECT_EQ(target.Data()[1900 + 12 * 512 - 1], 0x5A);
}

TEST_F(ConversationLimitsTest, MissingProviderShowsTheBoxAndFailsWith2048) {
  // Takes out the entries SetUp installed; with the library directory unset as well, the load has
  // nothing to find.
  AppcProviders().ehn = CEhnAppcEntries{};
  ::unsetenv("DVODBC_LIBDIR");
  ui::UserScript script;
  // The answer is queued beforehand because the box comes up inside ExtendedAllocate, where the
  // test has no chance to react.
  script.Answer(IDOK);
  ui::ActiveScript user(std::move(script));
  CTestConversation c;
  std::uint8_t session[8] = {};
  try {
    c.ExtendedAllocate(512, false, false, "S1", "\x07\xF6\xC4\xC2", "QPCSUPP", 2, "U", "P", 0, nullptr, session, "", 37);
    FAIL();
  } catch (const CAPPCException& e) {
    EXPECT_EQ(e.Code(), appcerr::kProviderMissing);
  }
  auto boxes = user.Record().messageBoxes;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Tried unsuccessfully to load EHNAPPC.DLL");
  EXPECT_EQ(boxes[0].caption, "VQDRDA LIBRARY Error!");
  EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK));
  EXPECT_EQ(boxes[0].owner, ui::OwnerKind::None);
}

TEST_F(ConversationLimitsTest, ThePasswordIsMaskedInTheTrace) {
  drdatest::CTraceCapture capture;
  ::setenv("DVODBC_LIBDIR", testsupport::DistDirectory().c_str(), 1);
  CTestConversation c;
  std::uint8_t session[8] = {};
  // The router stand-in answers: the system is not configured.
  try {
    // The allocation is expected to fail, and its exception is dropped: the parameters are traced
    // either way, and the trace is what counts here.
    c.ExtendedAllocate(512, false, false, "NOWHERE", "\x07\xF6\xC4\xC2", "QPCSUPP", 2, "USER1", "SECRET1", 0, nullptr,
                       session, "", 37);
  } catch (const CAPPCException&) {
  }
  std::string text = capture.Text();
  // Finding the user ID first proves that the parameters were captured; with an empty trace the
  // search for the password would pass for nothing.
  EXPECT_NE(text.find("    lpUserId:       USER1\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("SECRET1"), std::string::npos);
  // Ten asterisks stand for a password of seven characters, so the mask does not give away the
  // length.
  EXPECT_NE(text.find("    lpPassword:     **********\r\n"), std::string::npos) << text;
}

int g_conversions = 0;
// Plays the conversion verb with a reversed table, 0 to 255 and 255 to 0, which cannot be mistaken
// for a zeroed or identity table. The return code is stored big-endian in the block, where the
// caller looks for success.
std::uint16_t FakeWinCsv(void* block) {
  auto& b = *static_cast<WinCsvConvert*>(block);
  ++g_conversions;
  for (int i = 0; i < 256; ++i) b.table[i] = static_cast<std::uint8_t>(255 - i);
  platform::StoreBigEndian16(b.primaryRc, 0);
  return 0;
}
std::uint16_t FailingWinCsv(void*) { return 1; }  // leaves the block as it was

TEST(CcsidTablesTest, BuiltOncePerCcsidAndCheckedForTheVerbsAnswer) {
  // The cache belongs to the process, so tables left by an earlier test would spoil the counts
  // below.
  ClearCcsidTableCache();
  AppcProviders().win.winCsv = &FakeWinCsv;
  g_conversions = 0;
  const CCcsidTables& a = FindCcsidTables(37);
  const CCcsidTables& b = FindCcsidTables(37);
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(g_conversions, 2);  // one table each way
  FindCcsidTables(280);
  EXPECT_EQ(g_conversions, 4);
  EXPECT_EQ(CcsidTableCacheSize(), 2u);
  // The reference was taken before CCSID 280 was added, so the cache must keep its entries in
  // place when it grows.
  EXPECT_EQ(a.OemToEbcdic()[0], 255);
  // A verb that fills nothing does not pass for a table.
  AppcProviders().win.winCsv = &FailingWinCsv;
  EXPECT_THROW(FindCcsidTables(500), CAPPCException);
  // The failed build for 500 leaves no entry behind, which would otherwise be handed out as a
  // valid table on the next lookup.
  EXPECT_EQ(CcsidTableCacheSize(), 2u);
  AppcProviders().win.winCsv = nullptr;
  try {
    FindCcsidTables(871);
    FAIL();
  } catch (const CAPPCException& e) {
    EXPECT_EQ(e.Code(), appcerr::kProviderMissing);
  }
  // Drops the reversed tables so that later tests do not convert text with them.
  ClearCcsidTableCache();
}

}  // namespace
}  // namespace drda
