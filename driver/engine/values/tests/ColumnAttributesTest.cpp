// SQLDescribeCol and SQLColAttributes answers per host type and per transfer code.
#include <gtest/gtest.h>

#include <sqlext.h>

#include "driver/engine/values/ColumnAttributes.h"

namespace hostvalues {
namespace {

// Compares the answers given about a result column with tables of expected numbers. Columns known
// by host type are built with Describe, and those known by transfer code are written out as
// TransferColumnShape rows. For each kind, one test checks a function that returns the whole shape
// at once, and another asks for one descriptor at a time. Answers may be empty, and OrNone turns
// them into plain numbers so that a table can also expect "no answer". The last test covers
// descriptors that need only the SQL type.
ColumnDescription Describe(std::int16_t type, std::int32_t length, std::int16_t precision = 0, std::int16_t scale = 0) {
  ColumnDescription d{};
  d.sqlType = type;
  d.length = length;
  d.precision = precision;
  d.scale = scale;
  return d;
}

// Has to stay clear of every real answer in the tables, the lowest of which is -4.
constexpr long kNone = -1000;  // "not written"

// Brings optionals of different integer types to one long, so a single table row can hold them
// all.
template <class T>
long OrNone(const std::optional<T>& v) {
  return v ? static_cast<long>(*v) : kNone;
}

// An odd type number is the nullable form of the even one before it: 384 and 385 are both
// SQL_DATE, with nullable 0 and 1.
TEST(DescribeDrdaColumn, AnswersByHostType) {
  struct Case {
    ColumnDescription d;
    long type, precision, scale, nullable;
  };
  // Type 480 is decided by length: 4 is REAL, 8 is DOUBLE, and 16 leaves type and precision empty
  // but still answers scale 0. DECIMAL and NUMERIC take precision and scale from the description,
  // so 484 with length 4 answers 7 and 2. For 460 and 0 only the nullable answer remains.
  const Case cases[] = {
      {Describe(384, 10), SQL_DATE, 10, 0, 0},
      {Describe(385, 10), SQL_DATE, 10, 0, 1},
      {Describe(388, 8), SQL_TIME, 8, 0, 0},
      {Describe(392, 26), SQL_TIMESTAMP, 26, 6, 0},
      {Describe(449, 40), SQL_VARCHAR, 40, 0, 1},
      {Describe(452, 10), SQL_CHAR, 10, 0, 0},
      {Describe(456, 900), SQL_LONGVARCHAR, 900, 0, 0},
      {Describe(464, 20), SQL_VARBINARY, 20, 0, 0},
      {Describe(468, 20), SQL_VARBINARY, 20, 0, 0},
      {Describe(472, 20), SQL_LONGVARBINARY, 20, 0, 0},
      {Describe(480, 4), SQL_REAL, 7, 0, 0},
      {Describe(481, 8), SQL_DOUBLE, 15, 0, 1},
      {Describe(480, 16), kNone, kNone, 0, 0},
      {Describe(484, 4, 7, 2), SQL_DECIMAL, 7, 2, 0},
      {Describe(489, 9, 9, 3), SQL_NUMERIC, 9, 3, 1},
      {Describe(496, 4), SQL_INTEGER, 10, 0, 0},
      {Describe(501, 2), SQL_SMALLINT, 5, 0, 1},
      {Describe(460, 4), kNone, kNone, kNone, 0},
      {Describe(0, 0), kNone, kNone, kNone, 0},
  };
  for (const Case& c : cases) {
    const ColumnShape shape = DescribeDrdaColumn(c.d);
    EXPECT_EQ(OrNone(shape.sqlType), c.type) << c.d.sqlType;
    EXPECT_EQ(OrNone(shape.precision), c.precision) << c.d.sqlType;
    EXPECT_EQ(OrNone(shape.scale), c.scale) << c.d.sqlType;
    EXPECT_EQ(shape.nullable, c.nullable) << c.d.sqlType;
  }
}

TEST(DrdaColumnAttribute, AnswersByHostType) {
  // TYPE, LENGTH, PRECISION, SCALE, DISPLAY_SIZE, CASE_SENSITIVE, NULLABLE.
  struct Case {
    ColumnDescription d;
    long values[7];
  };
  // Text, binary and date or time rows answer one more than the described length, so 40 becomes
  // 41. DECIMAL and NUMERIC answer precision plus two as length and display size, so 7 becomes 9.
  // For integers the length is the stored width, while the precision counts digits: 4 and 10 for
  // INTEGER.
  const Case cases[] = {
      {Describe(384, 10), {9, 11, 11, 11, 11, 0, 0}},
      {Describe(389, 8), {10, 9, 9, 9, 9, 0, 1}},
      {Describe(392, 26), {11, 27, 27, 27, 27, 0, 0}},
      {Describe(448, 40), {12, 41, 41, 41, 41, 1, 0}},
      {Describe(453, 10), {1, 11, 11, 11, 11, 1, 1}},
      {Describe(456, 900), {-1, 901, 901, 901, 901, 1, 0}},
      {Describe(464, 20), {-3, 21, 21, 21, 21, 1, 0}},
      {Describe(468, 20), {-3, 21, 21, 21, 21, 1, 0}},
      {Describe(472, 20), {-4, 21, 21, 21, 21, 1, 0}},
      // The display size holds the longest text of a REAL (14) and of a DOUBLE (24).
      {Describe(480, 4), {7, 8, 15, 8, 14, 0, 0}},
      {Describe(480, 8), {8, 8, 15, 8, 24, 0, 0}},
      {Describe(480, 16), {kNone, 8, 15, 8, 24, 0, 0}},
      {Describe(484, 4, 7, 2), {3, 9, 7, 2, 9, 0, 0}},
      {Describe(488, 9, 9, 3), {2, 11, 9, 3, 11, 0, 0}},
      {Describe(496, 4), {4, 4, 10, 4, 11, 0, 0}},  // display sizes with the sign
      {Describe(500, 2), {5, 2, 5, 5, 6, 0, 0}},
      {Describe(460, 4), {kNone, kNone, kNone, kNone, kNone, kNone, 0}},
  };
  // The order must match the columns of values, because the loop pairs the two by index.
  const SQLUSMALLINT descriptors[7] = {SQL_COLUMN_TYPE,    SQL_COLUMN_LENGTH,       SQL_COLUMN_PRECISION,
                                       SQL_COLUMN_SCALE,   SQL_COLUMN_DISPLAY_SIZE, SQL_COLUMN_CASE_SENSITIVE,
                                       SQL_COLUMN_NULLABLE};
  for (const Case& c : cases)
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(OrNone(DrdaColumnAttribute(c.d, descriptors[i])), c.values[i])
          << "type " << c.d.sqlType << " descriptor " << descriptors[i];
  // A known type can also leave a descriptor unanswered, so an empty result does not by itself
  // mean an unknown type.
  EXPECT_EQ(DrdaColumnAttribute(Describe(496, 4), SQL_COLUMN_NAME), std::nullopt);
}

// The braces hold type code, length, scale, nullable and last the flag for varying length, which
// turns BINARY into VARBINARY and CHAR into VARCHAR.
TEST(DescribeTransferColumn, AnswersByFieldTypeCode) {
  struct Case {
    TransferColumnShape c;
    long type, precision, scale, nullable;
  };
  // Code 1 is an integer only with scale 0 and length 2 or 4; a scale of 2 or a length of 8 makes
  // it DOUBLE. For code 4 the length counts bytes, not digits: 4 bytes with scale 2 answer
  // precision 6.
  const Case cases[] = {
      {{0, 10, 0, false, false}, SQL_BINARY, 10, 0, 0},    {{0, 10, 0, true, true}, SQL_VARBINARY, 10, 0, 1},
      {{1, 2, 0, false, false}, SQL_SMALLINT, 5, 0, 0},    {{1, 4, 0, false, false}, SQL_INTEGER, 10, 0, 0},
      {{1, 4, 2, false, false}, SQL_DOUBLE, 15, 0, 0},     {{1, 8, 0, false, false}, SQL_DOUBLE, 15, 0, 0},
      {{2, 30, 0, false, false}, SQL_CHAR, 30, 0, 0},      {{2, 30, 0, true, true}, SQL_VARCHAR, 30, 0, 1},
      {{3, 7, 2, false, false}, SQL_NUMERIC, 7, 2, 0},     {{4, 4, 2, false, false}, SQL_DECIMAL, 6, 2, 0},
      {{5, 10, 0, false, false}, SQL_BINARY, 10, 0, 0},    {{8, 10, 0, false, false}, SQL_BINARY, 10, 0, 0},
      {{11, 10, 0, false, false}, SQL_DATE, 10, 0, 0},     {{12, 8, 0, false, false}, SQL_TIME, 8, 0, 0},
      {{13, 26, 0, true, false}, SQL_TIMESTAMP, 26, 6, 1}, {{15, 1000, 0, false, false}, SQL_LONGVARBINARY, 1000, 0, 0},
      {{9, 4, 0, false, false}, kNone, kNone, kNone, 0},   {{10, 8, 0, false, false}, kNone, kNone, kNone, 0},
      {{14, 8, 0, true, false}, kNone, kNone, kNone, 1},
  };
  for (const Case& c : cases) {
    const ColumnShape shape = DescribeTransferColumn(c.c);
    // The unary plus promotes the code to int, so a byte-sized code prints as a number and not as
    // a character.
    EXPECT_EQ(OrNone(shape.sqlType), c.type) << +c.c.typeCode;
    EXPECT_EQ(OrNone(shape.precision), c.precision) << +c.c.typeCode;
    EXPECT_EQ(OrNone(shape.scale), c.scale) << +c.c.typeCode;
    EXPECT_EQ(shape.nullable, c.nullable) << +c.c.typeCode;
  }
}

TEST(TransferColumnAttribute, AnswersByFieldTypeCodeGroup) {
  struct Case {
    TransferColumnShape c;
    long values[7];  // TYPE, LENGTH, PRECISION, SCALE, DISPLAY_SIZE, CASE_SENSITIVE, NULLABLE
  };
  // The answers differ from those by host type. Text and binary lengths stay as they are (30 gives
  // 30), while dates and times still gain one (10 gives 11). For code 1 the length counts digits
  // and the precision is the field's width, so a two-byte field answers 5 and 2. Codes 9 and 14
  // answer NULLABLE only.
  const Case cases[] = {
      {{1, 2, 0, false, false}, {5, 5, 2, 0, 5, 0, 0}},
      {{1, 4, 0, false, false}, {4, 10, 4, 0, 10, 0, 0}},
      {{1, 4, 2, false, false}, {8, 15, 4, 2, 15, 0, 0}},
      {{1, 8, 0, true, false}, {8, 15, 8, 0, 15, 0, 1}},
      {{3, 7, 2, false, false}, {2, 9, 7, 2, 9, 0, 0}},
      {{4, 4, 2, false, false}, {3, 9, 6, 2, 9, 0, 0}},
      {{0, 10, 0, false, false}, {-2, 10, 10, 10, 10, 1, 0}},
      {{2, 30, 0, false, true}, {12, 30, 30, 30, 30, 1, 0}},
      {{6, 12, 0, false, false}, {-2, 12, 12, 12, 12, 1, 0}},
      {{15, 1000, 0, false, false}, {-4, 1000, 1000, 1000, 1000, 1, 0}},
      {{11, 10, 0, false, false}, {9, 11, 11, 11, 11, 0, 0}},
      {{12, 8, 0, false, false}, {10, 9, 9, 9, 9, 0, 0}},
      {{13, 26, 0, false, false}, {11, 27, 27, 27, 27, 0, 0}},
      {{9, 4, 0, true, false}, {kNone, kNone, kNone, kNone, kNone, kNone, 1}},
      {{14, 4, 0, false, false}, {kNone, kNone, kNone, kNone, kNone, kNone, 0}},
  };
  const SQLUSMALLINT descriptors[7] = {SQL_COLUMN_TYPE,    SQL_COLUMN_LENGTH,       SQL_COLUMN_PRECISION,
                                       SQL_COLUMN_SCALE,   SQL_COLUMN_DISPLAY_SIZE, SQL_COLUMN_CASE_SENSITIVE,
                                       SQL_COLUMN_NULLABLE};
  for (const Case& c : cases)
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(OrNone(TransferColumnAttribute(c.c, descriptors[i])), c.values[i])
          << "code " << +c.c.typeCode << " descriptor " << descriptors[i];
}

TEST(QueryColumnAttribute, AnswersThatDependOnlyOnTheSqlType) {
  for (SQLSMALLINT numeric :
       {SQL_NUMERIC, SQL_DECIMAL, SQL_INTEGER, SQL_SMALLINT, SQL_FLOAT, SQL_REAL, SQL_DOUBLE, SQL_BIGINT, SQL_TINYINT})
    EXPECT_EQ(QueryColumnAttribute(numeric, SQL_COLUMN_UNSIGNED), 0) << numeric;
  for (SQLSMALLINT other : {SQL_CHAR, SQL_VARCHAR, SQL_DATE, SQL_BIT, SQL_BINARY, SQL_LONGVARCHAR})
    EXPECT_EQ(QueryColumnAttribute(other, SQL_COLUMN_UNSIGNED), 1) << other;
  // Without a known SQL type the column counts as unsigned, just as the non-numeric types do.
  EXPECT_EQ(QueryColumnAttribute(std::nullopt, SQL_COLUMN_UNSIGNED), 1);
  EXPECT_EQ(QueryColumnAttribute(SQL_CHAR, SQL_COLUMN_MONEY), 0);
  EXPECT_EQ(QueryColumnAttribute(SQL_CHAR, SQL_COLUMN_AUTO_INCREMENT), 0);
  EXPECT_EQ(QueryColumnAttribute(SQL_CHAR, SQL_COLUMN_UPDATABLE), SQL_ATTR_READWRITE_UNKNOWN);
  EXPECT_EQ(QueryColumnAttribute(SQL_CHAR, SQL_COLUMN_SEARCHABLE), SQL_SEARCHABLE);
  // The type depends on the column's description, so it is left to the per-column functions tested
  // above.
  EXPECT_EQ(QueryColumnAttribute(SQL_CHAR, SQL_COLUMN_TYPE), std::nullopt);
}

}  // namespace
}  // namespace hostvalues
