// Type names, default C types and the SQL types of catalog type names.
#include <gtest/gtest.h>

#include "driver/engine/values/HostTypes.h"

namespace hostvalues {
namespace {

TEST(GetSqlTypeName, NamesEveryOdbcType) {
  // Codes without a name give an empty text, not an error. That includes the gap at 0, the
  // neighbours 13 and -8 just outside the named range, and 91, which is SQL_TYPE_DATE.
  const std::pair<SQLSMALLINT, const char*> cases[] = {
      {1, "CHAR"},
      {2, "NUMERIC"},
      {3, "DECIMAL"},
      {4, "INTEGER"},
      {5, "SMALLINT"},
      {6, "FLOAT"},
      {7, "REAL"},
      {8, "DOUBLE PRECISION"},
      {9, "DATE"},
      {10, "TIME"},
      {11, "TIMESTAMP"},
      {12, "VARCHAR"},
      {-7, "BIT"},
      {-6, "TINYINT"},
      {-5, "BIGINT"},
      {-4, "LONG VARBINARY"},
      {-3, "VARBINARY"},
      {-2, "BINARY"},
      {-1, "LONG VARCHAR"},
      {0, ""},
      {13, ""},
      {-8, ""},
      {91, ""},
  };
  for (const auto& [type, name] : cases) EXPECT_EQ(GetSqlTypeName(type), name) << type;
}

TEST(DefaultCTypes, ForSqlTypesDrdaColumnsAndTransferFields) {
  // NUMERIC, DECIMAL and BIGINT default to text, which carries their digits without rounding.
  // Codes the mapping does not know, here 0 and 77, also fall back to SQL_C_CHAR, so this function
  // does not tell a caller that a type is unknown.
  const std::pair<SQLSMALLINT, SQLSMALLINT> sqlTypes[] = {
      {SQL_CHAR, SQL_C_CHAR},
      {SQL_NUMERIC, SQL_C_CHAR},
      {SQL_DECIMAL, SQL_C_CHAR},
      {SQL_VARCHAR, SQL_C_CHAR},
      {SQL_LONGVARCHAR, SQL_C_CHAR},
      {SQL_BIGINT, SQL_C_CHAR},
      {0, SQL_C_CHAR},
      {SQL_INTEGER, SQL_C_LONG},
      {SQL_SMALLINT, SQL_C_SHORT},
      {SQL_FLOAT, SQL_C_DOUBLE},
      {SQL_DOUBLE, SQL_C_DOUBLE},
      {SQL_REAL, SQL_C_FLOAT},
      {SQL_DATE, SQL_C_DATE},
      {SQL_TIME, SQL_C_TIME},
      {SQL_TIMESTAMP, SQL_C_TIMESTAMP},
      {SQL_BIT, SQL_C_BIT},
      {SQL_TINYINT, SQL_C_TINYINT},
      {SQL_BINARY, SQL_C_BINARY},
      {SQL_VARBINARY, SQL_C_BINARY},
      {SQL_LONGVARBINARY, SQL_C_BINARY},
      {77, SQL_C_CHAR},
  };
  for (const auto& [sql, c] : sqlTypes) EXPECT_EQ(DefaultCTypeForSqlType(sql), c) << sql;

  // The length is part of the key because one code can stand for types of different width: 480 and
  // 481 are a float at 4 bytes and a double at 8.
  struct DrdaCase {
    int code;
    std::int32_t length;
    SQLSMALLINT cType;
  };
  // An odd code is the nullable form of the even one before it, so 384 and 385 map alike. A result
  // of 0 means that there is no C type, as for the float code with length 2, in contrast to the
  // text fallback above.
  const DrdaCase drda[] = {
      {384, 10, SQL_C_DATE},
      {385, 10, SQL_C_DATE},
      {388, 8, SQL_C_TIME},
      {392, 26, SQL_C_TIMESTAMP},
      {448, 20, SQL_C_CHAR},
      {453, 20, SQL_C_CHAR},
      {456, 900, SQL_C_CHAR},
      {464, 10, SQL_C_CHAR},
      {468, 10, SQL_C_CHAR},
      {473, 10, SQL_C_CHAR},
      {484, 3, SQL_C_CHAR},
      {489, 5, SQL_C_CHAR},
      {480, 4, SQL_C_FLOAT},
      {481, 8, SQL_C_DOUBLE},
      {480, 2, 0},
      {496, 4, SQL_C_LONG},
      {500, 2, SQL_C_SHORT},
      {460, 10, SQL_C_CHAR},
      {476, 10, 0},
      {0, 0, 0},
  };
  for (const DrdaCase& c : drda) EXPECT_EQ(SqldaTypeToCType(c.code, c.length, 0, 0), c.cType) << c.code;

  // Here the scale matters too. Code 1 with 4 bytes is a long at scale 0 but a double at scale 2,
  // since an integer could not show the decimals.
  struct TransferCase {
    std::uint8_t code;
    std::int32_t length;
    int scale;
    SQLSMALLINT cType;
  };
  const TransferCase transfer[] = {
      {0, 10, 0, SQL_C_CHAR},
      {1, 2, 0, SQL_C_SHORT},
      {1, 4, 0, SQL_C_LONG},
      {1, 4, 2, SQL_C_DOUBLE},
      {1, 8, 0, SQL_C_DOUBLE},
      {2, 10, 0, SQL_C_CHAR},
      {3, 5, 2, SQL_C_CHAR},
      {4, 3, 2, SQL_C_CHAR},
      {5, 10, 0, SQL_C_CHAR},
      {8, 10, 0, SQL_C_CHAR},
      {9, 4, 0, 0},
      {10, 8, 0, 0},
      {11, 10, 0, SQL_C_DATE},
      {12, 8, 0, SQL_C_TIME},
      {13, 26, 0, SQL_C_TIMESTAMP},
      {14, 1, 0, 0},
      {15, 100, 0, SQL_C_CHAR},
      {16, 1, 0, 0},
  };
  // The unary plus widens the 8-bit code to int, so that a failure prints a number and not a
  // character.
  for (const TransferCase& c : transfer) EXPECT_EQ(TransferCodeToCType(c.code, c.length, c.scale), c.cType) << +c.code;
}

TEST(TransferTypeToSqlType, MapsBothRecordForms) {
  // The sqlForm flag chooses between two separate name lists, and a name from one need not exist
  // in the other: TIMESTMP gives 11 in the SQL form and 0 in the other form, which spells it
  // TSTMP.
  struct Case {
    bool sqlForm;
    const char* name;
    int length;
    SQLSMALLINT type;
  };
  // Trailing blanks do not matter, but case does: "char" is unknown and gives 0. Some names need
  // the length to settle the type: FLOAT is 7 (REAL) at 4 bytes, 8 (DOUBLE) at 8 and 6 (FLOAT)
  // otherwise, and BIN is SMALLINT, INTEGER or BINARY at 2, 4 or 8 bytes.
  const Case cases[] = {
      {true, "CHAR    ", 10, 1}, {true, "INTEGER ", 4, 4},   {true, "INT", 4, 4},        {true, "SMALLINT", 2, 5},
      {true, "DEC", 5, 3},       {true, "DECIMAL ", 5, 3},   {true, "NUMERIC ", 5, 2},   {true, "REAL", 4, 7},
      {true, "FLOAT   ", 4, 7},  {true, "FLOAT", 8, 8},      {true, "FLOAT", 6, 6},      {true, "DATE", 10, 9},
      {true, "TIME", 8, 10},     {true, "TIMESTMP", 26, 11}, {true, "VARCHAR ", 20, 12}, {true, "GRAPHIC ", 10, 1},
      {true, "BIGINT  ", 8, 0},  {true, "char", 1, 0},       {true, "", 0, 0},           {false, "CHAR ", 10, 1},
      {false, "HEX", 10, 1},     {false, "BIN  ", 2, 5},     {false, "BIN", 4, 4},       {false, "BIN", 8, -2},
      {false, "PACK ", 3, 3},    {false, "ZONED", 5, 2},     {false, "FLOAT", 4, 7},     {false, "FLOAT", 8, 8},
      {false, "FLOAT", 3, 6},    {false, "DATE ", 10, 9},    {false, "TIME ", 8, 10},    {false, "TSTMP", 26, 11},
      {false, "VCHAR", 10, 12},  {false, "VHEX ", 10, 12},   {false, "OPEN ", 10, -3},   {false, "ONLY ", 10, -3},
      {false, "ETHER", 10, -3},  {false, "VOPEN", 10, -3},   {false, "VONLY", 10, -3},   {false, "VETHR", 10, -3},
      {false, "VGRPH", 10, -3},  {false, "GRAPH", 10, -2},   {false, "XYZ", 1, 0},       {false, "TIMESTMP", 26, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TransferTypeToSqlType(c.sqlForm, c.name, c.length), c.type) << c.name << " " << c.sqlForm;
}

}  // namespace
}  // namespace hostvalues
