/*
 * Checks the byte layer under the DRDA requests and replies, then the start of the trace. The
 * first tests fill a CAppcBuffer, directly or through CDssWriter, and compare its sizes, its bytes
 * or what CDdmReader and the DSS functions read back, with wrong lengths expected to throw. The
 * trace test writes the profile, constructs and destroys a CDrdaClientApp and looks at the files;
 * its steps build on each other, as the DRDATrace switch stays on once it is written.
 */
#include <gtest/gtest.h>

#include "drda/AppcBuffer.h"
#include "drda/DrdaExceptions.h"
#include "drda/DssFraming.h"

namespace drda {
namespace {

TEST(AppcBufferTest, GrowsInSteps) {
  CAppcBuffer a;
  // Byte 2049 is the first past 2048, and the block is then 4096. The single put of 5000 bytes
  // gives a block of exactly 5000, not a multiple of a step.
  for (int i = 0; i < 2049; ++i) a.PutByte(static_cast<std::uint8_t>(i));
  EXPECT_EQ(a.BlockSize(), 4096u);
  CAppcBuffer b;
  std::vector<std::uint8_t> big(5000, 1);
  b.PutBytes(big.data(), big.size());
  EXPECT_EQ(b.BlockSize(), 5000u);
  EXPECT_EQ(b.ValidLength(), 5000u);
}

TEST(AppcBufferTest, ReadsStopAtTheValidData) {
  CAppcBuffer b;
  for (int i = 0; i < 8; ++i) b.PutByte(static_cast<std::uint8_t>(i + 1));
  CDdmReader r(b.Received());
  r.Skip(4);
  EXPECT_EQ(r.BE32(), 0x05060708u);  // the last four valid bytes
  CDdmReader late(b.Received());
  // Three of the eight bytes remain, too few for a 32-bit read.
  late.Skip(5);
  try {
    late.BE32();
    FAIL();
  } catch (const CDRDAException& e) {
    EXPECT_EQ(e.Code(), drdaerr::kReplyMalformed);
  }
  EXPECT_EQ(late.Position(), 5u);  // a read that does not fit reads nothing
  EXPECT_THROW(b.SetLength(b.BlockSize()), CAPPCException);
  // The low half is the first argument, but the high half comes first in the buffer.
  b.PutQuad(0x55667788u, 0x11223344u);
  CDdmReader quad(b.Received().subspan(8));
  EXPECT_EQ(quad.BE32(), 0x11223344u);
  EXPECT_EQ(quad.BE32(), 0x55667788u);
  EXPECT_TRUE(quad.AtEnd());
}

TEST(AppcBufferTest, NestedLengthsCountThemselves) {
  CAppcBuffer b;
  CDssWriter w(b);
  w.BeginDss(0x01, 7);
  w.Begin(0x1041);
  w.Begin(0x115E);
  b.PutByte(0xE5);
  w.End();
  w.Parameter16(0x2121, 0x243C);
  w.End();
  w.EndDss();
  std::vector<std::uint8_t> got(b.Data(), b.Data() + b.WriteLength());
  // The lengths include their own headers: 5 for the inner object, 4 + 5 + 6 = 15 (0x0F) for the
  // outer one, and 6 more for the DSS, 21 (0x15).
  std::vector<std::uint8_t> want = {0x00, 0x15, 0xD0, 0x01, 0x00, 0x07, 0x00, 0x0F, 0x10, 0x41,
                                    0x00, 0x05, 0x11, 0x5E, 0xE5, 0x00, 0x06, 0x21, 0x21, 0x24, 0x3C};
  want[1] = static_cast<std::uint8_t>(want.size());
  EXPECT_EQ(got, want);
}

TEST(DssFramingTest, LengthsBeyondTheDataAreMalformed) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool ok;
  };
  // One good DSS of ten bytes, then: a length of 11 over ten bytes, data that ends inside the
  // six-byte header, the length's high bit set, and 0xC0 where 0xD0 belongs.
  for (const Case& c : {Case{{0x00, 0x0A, 0xD0, 0x02, 0x00, 0x01, 0x00, 0x04, 0x22, 0x0B}, true},
                        Case{{0x00, 0x0B, 0xD0, 0x02, 0x00, 0x01, 0x00, 0x04, 0x22, 0x0B}, false},
                        Case{{0x00, 0x05, 0xD0, 0x02, 0x00}, false},
                        Case{{0x80, 0x0A, 0xD0, 0x02, 0x00, 0x01, 0x00, 0x04, 0x22, 0x0B}, false},
                        Case{{0x00, 0x0A, 0xC0, 0x02, 0x00, 0x01, 0x00, 0x04, 0x22, 0x0B}, false}}) {
    CAppcBuffer b;
    b.PutBytes(c.bytes.data(), c.bytes.size());
    CDssHeader h;
    if (c.ok) {
      EXPECT_TRUE(ReadDssHeader(b, 0, h));
      EXPECT_FALSE(ReadDssHeader(b, h.end, h));
    } else {
      EXPECT_THROW(ReadDssHeader(b, 0, h), CDRDAException);
    }
  }
  // The outer length of 8 fits, so the first NextDdm succeeds; the inner object claims 9 bytes
  // where 4 are left.
  std::vector<std::uint8_t> nested = {0x00, 0x08, 0x22, 0x0B, 0x00, 0x09, 0x11, 0x49};
  CDdmReader r(nested);
  std::uint16_t cp;
  CDdmReader inner;
  ASSERT_TRUE(NextDdm(r, cp, inner));
  EXPECT_THROW(NextDdm(inner, cp, inner), CDRDAException);
}

}  // namespace
}  // namespace drda

#include <sys/stat.h>

#include "common/Names.h"
#include "drda/DrdaClientApp.h"
#include "platform/Directories.h"
#include "platform/Profile.h"

namespace drda {
namespace {

TEST(TraceStartTest, TraceFileIsCreatedOnlyWhenAskedAndWhereItCanBe) {
  const std::string ini(names::kVq400Ini), section(names::kDrdaTraceSection);
  auto path = platform::WindowsDirectory() / "DRDA.TRC";
  {
    CDrdaClientApp app;  // both switches 0
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  platform::WriteProfileString(ini, section, "DRDATrace", "1");
  {
    CDrdaClientApp app;
  }
  ASSERT_TRUE(std::filesystem::exists(path));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof(line), f), nullptr);
  std::fclose(f);
  EXPECT_STREQ(line, "---------------DRDA-TRACE---------------\r\n");
  // A file in a directory that does not exist: no trace, no failure.
  auto missing = platform::WindowsDirectory() / "nosuchdir" / "T.TRC";
  platform::WriteProfileString(ini, section, "TraceFile", missing.string());
  {
    CDrdaClientApp app;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A link in place of the file is not followed.
  auto target = platform::WindowsDirectory() / "victim";
  { std::FILE* v = std::fopen(target.c_str(), "wb"); std::fputs("keep", v); std::fclose(v); }
  auto link = platform::WindowsDirectory() / "L.TRC";
  std::filesystem::create_symlink(target, link);
  platform::WriteProfileString(ini, section, "TraceFile", "L.TRC");
  {
    CDrdaClientApp app;
  }
  // Still the four bytes of "keep": the target was neither emptied nor added to.
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
}

}  // namespace
}  // namespace drda
