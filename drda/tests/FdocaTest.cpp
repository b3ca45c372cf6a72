/*
 * Checks how a cursor learns its columns and then finds them in row data. TakeDescriptor reads
 * FD:OCA triplets and sets type, nullability and varying length on columns that must already exist
 * in the cursor. DescribeFromSqlType derives the same flags from an SQL type. ScanRow uses the
 * flags and lengths to walk a row and record where columns end.
 */
#include <gtest/gtest.h>

#include "drda/DrdaConnection.h"
#include "drda/DrdaExceptions.h"
#include "drda/Fdoca.h"

namespace drda {
namespace {

// Builds group triplets with at most split columns in each; the first has id 0xD0, continuations
// use 0x7F and id 0. The length byte is 3 * n + 3, so 84 columns give 255, the most it can hold. A
// split of 0 would loop forever. For 100 types split at 84, the lengths are 255 and 51.
std::vector<std::uint8_t> Gda(const std::vector<std::uint8_t>& types, std::size_t split) {
  std::vector<std::uint8_t> d;
  std::size_t done = 0;
  bool first = true;
  while (done < types.size()) {
    std::size_t n = std::min(split, types.size() - done);
    d.push_back(static_cast<std::uint8_t>(3 * n + 3));
    d.push_back(first ? 0x76 : 0x7F);
    d.push_back(first ? 0xD0 : 0x00);
    for (std::size_t i = done; i < done + n; ++i) d.insert(d.end(), {types[i], 0x00, 0x04});
    done += n;
    first = false;
  }
  return d;
}

TEST(QrydscTest, GroupsSplitAnywhereDescribeEveryColumn) {
  for (std::size_t split : {84u, 30u}) {
    CDrdaCursor cursor;
    cursor.columns.resize(100);
    std::vector<std::uint8_t> types(100, 0x02);
    types[0] = 0x03;   // nullable integer
    types[99] = 0x33;  // nullable varying character
    auto d = Gda(types, split);
    d.insert(d.end(), {0x09, 0x71, 0xE0, 0x54, 0x00, 0x01, 0xD0, 0x00, 0x01});
    cursor.TakeDescriptor(CDdmReader(d));
    EXPECT_EQ(cursor.columns[0].nullable, 1);
    EXPECT_EQ(cursor.columns[50].fdocaType, 0x02);
    // With a split of 84 this is the first column of the continuation, where a wrong carry-over of
    // the column index would show.
    EXPECT_EQ(cursor.columns[84].fdocaType, 0x02);
    EXPECT_EQ(cursor.columns[99].fdocaType, 0x33);
    EXPECT_EQ(cursor.columns[99].varying, 1);
    EXPECT_TRUE(cursor.format.rowSqlca);
    EXPECT_EQ(cursor.queryOpen, 1);
  }
}

TEST(QrydscTest, OverridesNameTheirType) {
  CDrdaCursor cursor;
  cursor.columns.resize(1);
  // Starts at 1 to prove that the descriptor overwrites it: the entry 0x90 leads through the SDA
  // to type 38, which is not nullable.
  cursor.columns[0].nullable = 1;
  std::vector<std::uint8_t> d = {0x07, 0x78, 0x00, 0x05, 0x01, 0x01, 38,                          // MDD: type 38
                                 0x0C, 0x70, 0x90, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,                  // SDA: id 0x90
                                 0x06, 0x76, 0xD0, 0x90, 0x00, 0x0A};                             // GDA entry 0x90
  cursor.TakeDescriptor(CDdmReader(d));
  EXPECT_EQ(cursor.columns[0].fdocaType, 38);
  EXPECT_EQ(cursor.columns[0].nullable, 0);
  EXPECT_EQ(cursor.columns[0].varying, 0);
}

TEST(QrydscTest, TripletsThatDoNotFitEndTheDescriptor) {
  CDrdaCursor cursor;
  cursor.columns.resize(2);
  // The first byte claims 9 bytes where 8 exist, so the triplet is dropped whole; its first entry
  // must not reach column 0, and nothing is thrown.
  std::vector<std::uint8_t> d = {0x09, 0x76, 0xD0, 0x03, 0x00, 0x04, 0x03, 0x00};  // length beyond the data
  cursor.TakeDescriptor(CDdmReader(d));
  EXPECT_EQ(cursor.columns[0].fdocaType, 0);
}

TEST(FdocaTypeTest, MapAndNullableFallback) {
  struct Case {
    std::int16_t sql;
    std::uint8_t nullable, varying;
  };
  // An odd SQL type is the nullable form of the even one before it, as 453 is of 452.
  for (Case c : {Case{452, 0, 0}, Case{453, 1, 0}, Case{449, 1, 1}, Case{484, 0, 0}, Case{493, 1, 0},
                 Case{409, 1, 0}, Case{408, 0, 0}}) {
    CDrdaColumn col;
    col.sqlType = c.sql;
    DescribeFromSqlType(col);
    EXPECT_EQ(col.nullable, c.nullable) << c.sql;
    EXPECT_EQ(col.varying, c.varying) << c.sql;
  }
}

TEST(RowScanTest, ColumnEndsAndRowsThatGoOn) {
  CDrdaCursor cursor;
  cursor.columns.resize(3);
  cursor.columns[0].length = 2;
  cursor.columns[1].nullable = 1;
  cursor.columns[1].varying = 1;
  cursor.columns[2].nullable = 1;
  cursor.columns[2].length = 4;
  // Column 0 takes bytes 0 and 1. Column 1 has a null indicator, a two-byte length of 3 and three
  // bytes, ending at 8. Column 2 is NULL, so its indicator 0xFF stands alone and it ends at 9.
  std::vector<std::uint8_t> row = {0xC1, 0xC2, 0x00, 0x00, 0x03, 0xC3, 0xC4, 0xC5, 0xFF};
  cursor.PutBytes(row.data(), row.size());
  cursor.dataEnd = static_cast<std::uint32_t>(row.size());
  std::uint32_t next = 0;
  ASSERT_EQ(cursor.ScanRow(0, next), RowScan::Complete);
  EXPECT_EQ(next, row.size());
  // The leading 0 makes entry i the start and entry i + 1 the end of column i.
  EXPECT_EQ(cursor.columnEnds, (std::vector<std::uint16_t>{0, 2, 8, 9}));
  // The bytes are still in the buffer, so the scan has to stop at dataEnd: the varying value would
  // need to reach 8.
  cursor.dataEnd = 6;  // the varying value is cut
  EXPECT_EQ(cursor.ScanRow(0, next), RowScan::Incomplete);
  cursor.columns[0].length = -1;
  // The full length is restored so that the exception can come only from the negative column
  // length, not from missing data.
  cursor.dataEnd = static_cast<std::uint32_t>(row.size());
  EXPECT_THROW(cursor.ScanRow(0, next), CDRDAException);
}

}  // namespace
}  // namespace drda
