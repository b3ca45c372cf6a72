/*
 * Checks that a byte reader walks a span in big-endian order and never steps past its end. The
 * first test reads one buffer to its last byte and compares each value. The second runs a table of
 * reads that are too long for what is left, with an error type of its own passed as the template
 * argument, and checks the position after each throw. It ends with a sub-reader, which shares the
 * bytes of the outer reader but has its own end.
 */
#include "platform/ByteReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

struct CLayerError {};
// The template argument that decides what an overrun throws. Raise must not return, because the
// read that calls it has no value to give back.
struct CLayerOverrun {
  [[noreturn]] static void Raise() { throw CLayerError(); }
};

TEST(ByteReaderTest, ReadsBigEndianNumbersAndBytesWithinTheSpan) {
  const std::vector<std::uint8_t> data = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                                          0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};
  CByteReader<> r(data);
  EXPECT_EQ(r.U8(), 0x01);
  EXPECT_EQ(r.BE16(), 0x0203);
  EXPECT_EQ(r.BE32(), 0x04050607u);
  EXPECT_EQ(r.BE64(), 0x08090A0B0C0D0E0Full);
  // 1 + 2 + 4 + 8 = 15 of the 17 bytes are read, which leaves 0x10 and 0x11.
  EXPECT_EQ(r.Remaining(), 2u);
  EXPECT_EQ(r.Rest().front(), 0x10);
  auto b = r.Bytes(2);
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1], 0x11);
  EXPECT_TRUE(r.AtEnd());
  // A read of zero bytes fits even at the end, so it gives an empty span and does not raise.
  EXPECT_EQ(r.Bytes(0).size(), 0u);
}

// Every read that does not fit raises the layer's own error, reads nothing and leaves the
// position where it was; a sub-reader ends where its bytes end.
TEST(ByteReaderTest, AReadBeyondTheEndRaisesTheLayersErrorAndReadsNothing) {
  const std::vector<std::uint8_t> data = {0xAA, 0xBB, 0xCC};
  struct Case {
    const char* what;
    std::size_t readFirst;  // bytes read before the read that does not fit
    void (*read)(CByteReader<CLayerOverrun>&);
  };
  // Each row leaves fewer bytes than its read needs: BE64 after 1 byte finds 2 of the 8, Skip(3)
  // after 1 finds 2.
  const Case cases[] = {
      {"U8", 3, [](CByteReader<CLayerOverrun>& r) { r.U8(); }},
      {"BE16", 2, [](CByteReader<CLayerOverrun>& r) { r.BE16(); }},
      {"BE32", 0, [](CByteReader<CLayerOverrun>& r) { r.BE32(); }},
      {"BE64", 1, [](CByteReader<CLayerOverrun>& r) { r.BE64(); }},
      {"Bytes", 2, [](CByteReader<CLayerOverrun>& r) { r.Bytes(2); }},
      {"Skip", 1, [](CByteReader<CLayerOverrun>& r) { r.Skip(3); }},
      {"Sub", 0, [](CByteReader<CLayerOverrun>& r) { r.Sub(4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CByteReader<CLayerOverrun> r(data);
    r.Skip(c.readFirst);
    EXPECT_THROW(c.read(r), CLayerError);
    EXPECT_EQ(r.Position(), c.readFirst);
  }
  CByteReader<> outer(data);
  // Sub takes its 2 bytes out of the outer reader, so outer goes on at 0xCC while inner raises
  // there.
  CByteReader<> inner = outer.Sub(2);
  EXPECT_EQ(outer.Remaining(), 1u);
  EXPECT_EQ(inner.BE16(), 0xAABB);
  EXPECT_THROW(inner.U8(), CByteOverrun);
  EXPECT_FALSE(inner.Has(1));
  EXPECT_TRUE(outer.Has(1));
}

}  // namespace
}  // namespace platform
