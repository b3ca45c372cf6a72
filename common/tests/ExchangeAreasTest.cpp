/*
 * Checks that ids count from 1, eight to a byte, lowest bit first: the top bit of byte 5 is 5*8+8
 * = 48.
 */
#include <gtest/gtest.h>

#include "common/ExchangeAreas.h"

using namespace exchange;

TEST(ExchangeAreasTest, FunctionBitmapSelectsIdsByBit) {
  DataSourceTraceRecord r{};
  r.functionBitmap[0] = 0x01;  // id 1
  r.functionBitmap[5] = 0x80;  // id 48
  r.functionBitmap[8] = 0x80;  // id 72
  for (unsigned id = 0; id <= 80; ++id) {
    bool expected = id == 1 || id == 48 || id == 72;
    EXPECT_EQ(IsFunctionTraced(r, id), expected) << id;
  }
}
