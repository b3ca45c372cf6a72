/*
 * Checks the conversation framing from the byte layout up to real sockets. Frames are built with
 * the Make functions, encoded, and fed to a CFrameParser, whose output goes to the decoders. The
 * malformed cases expect CWireError, from the parser for bad headers and from the decoders for bad
 * payloads. The last test sends a frame through a local socket pair and tells a silent peer from a
 * closed one.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/AppcWire.h"

using namespace appcwire;

namespace {

TEST(AppcWireTest, FrameHeaderIsMagicTypeFlagsAndBigEndianLength) {
  auto bytes = EncodeFrame(MakeAllocateReply(codes::kSecurityNotValid, true));
  // The first row is the 8-byte header. Its last four bytes, 0 0 0 8, count only the payload in
  // the second row, not the header.
  std::vector<std::uint8_t> expected = {'A', 'P', 2, 1, 0, 0, 0, 8,
                                        0x00, 55, 0x00, 0x03, 0x08, 0x0F, 0x60, 0x51};
  EXPECT_EQ(bytes, expected);
}

TEST(AppcWireTest, AllocateRoundTrips) {
  AllocateRequest a;
  a.providerKind = 2;
  a.encoding = TextEncoding::Ebcdic;
  a.location = "S1034567";
  a.tpName = {0x07, 0xF6, 0xC4, 0xC2};
  a.mode = "QPCSUPP";
  a.userId = "USER";
  a.password = "SECRET";
  a.luAlias = "LU1";
  CFrameParser p;
  p.Feed(EncodeFrame(MakeAllocate(a)));
  auto f = p.Next();
  ASSERT_TRUE(f);
  AllocateRequest b = DecodeAllocate(*f);
  EXPECT_EQ(b.providerKind, 2);
  EXPECT_EQ(b.encoding, TextEncoding::Ebcdic);
  EXPECT_EQ(b.location, a.location);
  EXPECT_EQ(b.tpName, a.tpName);
  EXPECT_EQ(b.userId, a.userId);
  EXPECT_EQ(b.password, a.password);
  EXPECT_EQ(b.luAlias, a.luAlias);
  // The one frame must have used up all the bytes fed, leaving nothing behind to parse.
  EXPECT_FALSE(p.Next());
}

TEST(AppcWireTest, ParserWaitsForWholeFramesAcrossFeeds) {
  std::vector<std::uint8_t> data(1000, 0x5A);
  auto bytes = EncodeFrame(MakeData(data));
  auto turn = EncodeFrame(MakeTurn());
  bytes.insert(bytes.end(), turn.begin(), turn.end());
  CFrameParser p;
  std::vector<Frame> frames;
  // Steps of 7 split both header and payload. The DATA frame takes 8 + 1000 = 1008 bytes, so it
  // completes in the step at i = 1001 and not in the one at 994.
  for (std::size_t i = 0; i < bytes.size(); i += 7) {
    p.Feed(std::span(bytes).subspan(i, std::min<std::size_t>(7, bytes.size() - i)));
    while (auto f = p.Next()) frames.push_back(std::move(*f));
    // The DATA frame is whole only once its last byte has arrived.
    EXPECT_EQ(frames.size() >= 1, i + 7 >= 1008) << i;
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].type, FrameType::Data);
  EXPECT_EQ(frames[0].payload, data);
  EXPECT_EQ(frames[1].type, FrameType::Turn);
}

TEST(AppcWireTest, MalformedInputIsRejected) {
  struct Case { std::vector<std::uint8_t> bytes; };
  // The cases are a wrong magic, an unknown type and an enormous length. The last must throw at
  // once instead of waiting for a payload that never comes.
  for (const auto& c : {Case{{'X', 'P', 3, 0, 0, 0, 0, 0}}, Case{{'A', 'P', 99, 0, 0, 0, 0, 0}},
                        Case{{'A', 'P', 3, 0, 0x7F, 0xFF, 0xFF, 0xFF}}}) {
    CFrameParser p;
    p.Feed(c.bytes);
    EXPECT_THROW(p.Next(), CWireError);
  }
  // A payload whose inner lengths run past its end.
  Frame f;
  f.type = FrameType::Allocate;
  // The length 0x0010 promises 16 bytes, but only 'a' follows.
  f.payload = {kProtocolVersion, 1, 0, 0, 2, 0, 0x00, 0x10, 'a'};
  EXPECT_THROW(DecodeAllocate(f), CWireError);
  f.type = FrameType::AllocateReply;
  f.payload = {0, 0, 0};
  EXPECT_THROW(DecodeAllocateReply(f), CWireError);
  EXPECT_THROW(DecodeDeallocate(f), CWireError);
}

TEST(AppcWireTest, SocketHelpersCarryFramesAndReportEndAndTimeout) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  WriteFrame(sv[0], MakeDeallocate({2}));
  CFrameParser parser;
  bool timedOut = true;
  auto f = ReadFrame(sv[1], parser, std::chrono::milliseconds(500), &timedOut);
  ASSERT_TRUE(f);
  EXPECT_EQ(DecodeDeallocate(*f).type, 2);
  // The peer is still open but has sent nothing more, so the read gives up after 50 ms and reports
  // a timeout.
  EXPECT_FALSE(ReadFrame(sv[1], parser, std::chrono::milliseconds(50), &timedOut));
  EXPECT_TRUE(timedOut);
  ::close(sv[0]);
  // With the peer closed the result is empty again, but now means end of stream. timedOut is still
  // true from the previous read, so ReadFrame has to clear it.
  EXPECT_FALSE(ReadFrame(sv[1], parser, std::chrono::milliseconds(500), &timedOut));
  EXPECT_FALSE(timedOut);
  ::close(sv[1]);
}

}  // namespace
