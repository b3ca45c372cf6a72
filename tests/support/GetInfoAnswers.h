// SQLGetInfo's answers, as the driver's documentation tables give them: for the tests that ask
// the driver in the test process and for those that ask it through the driver manager.
#pragma once

#include <sql.h>

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace getinfoanswers {

using Expected = std::variant<std::string, std::uint16_t, std::uint32_t>;

// Every answered type with its answer. Five come from the connection: they are those of a
// connection to the data source dsn as user, with the data source's database.
inline std::map<SQLUSMALLINT, Expected> ExpectedAnswers(const std::string& dsn = "TEST",
                                                        const std::string& user = "USER",
                                                        const std::string& database = "QIWS") {
  using S = std::string;
  using U16 = std::uint16_t;
  using U32 = std::uint32_t;
  return {
      {6, S("DVODBC32.DLL")}, {7, S("03.00.0007")}, {10, S("")}, {11, S("N")}, {14, S("\\")},
      {17, S("AS/400")}, {18, S("03.10.0000")}, {19, S("N")}, {20, S("N")}, {21, S("N")}, {27, S("N")},
      {29, S(" ")}, {36, S("N")}, {37, S("N")}, {38, S("Y")}, {39, S("Owner")}, {40, S("Stored Procedure")},
      {41, S(".")}, {42, S("Database")}, {45, S("Table")}, {73, S("N")}, {77, S("02.50")}, {87, S("Y")},
      {89, S("")}, {90, S("Y")}, {94, S("#@$%&*{}<>|?//=")}, {103, S("N")}, {111, S("N")}, {113, S("N")},
      // From the connection.
      {2, S(dsn)}, {13, S(dsn)}, {16, S(database)}, {47, S(user)}, {25, S("Y")},
      // 16-bit.
      {0, U16(10)}, {1, U16(0)}, {9, U16(1)}, {12, U16(0)}, {15, U16(0)}, {22, U16(0)}, {23, U16(0)},
      {24, U16(0)}, {28, U16(4)}, {30, U16(128)}, {31, U16(32)}, {32, U16(10)}, {33, U16(10)},
      {34, U16(127)}, {35, U16(128)}, {46, U16(0)}, {74, U16(2)}, {75, U16(1)}, {84, U16(0)}, {85, U16(4)},
      {88, U16(1)}, {93, U16(3)}, {97, U16(0)}, {98, U16(0)}, {99, U16(0)}, {100, U16(0)}, {101, U16(0)},
      {106, U16(0)}, {107, U16(10)}, {114, U16(1)}, {65000, U16(2)}, {65001, U16(1)}, {65003, U16(111)},
      // 32-bit.
      {8, U32(63)}, {26, U32(0)}, {43, U32(1)}, {44, U32(1)}, {48, U32(0)}, {49, U32(126415)},
      {50, U32(24223)}, {51, U32(1)}, {52, U32(8191)}, {53, U32(0)}, {54, U32(0)}, {55, U32(0)},
      {56, U32(0)}, {57, U32(0)}, {58, U32(0)}, {59, U32(0)}, {60, U32(0)}, {61, U32(0)}, {62, U32(0)},
      {63, U32(0)}, {64, U32(0)}, {65, U32(0)}, {66, U32(0)}, {67, U32(0)}, {68, U32(0)}, {69, U32(0)},
      {70, U32(0)}, {71, U32(0)}, {72, U32(1)}, {78, U32(1)}, {79, U32(1)}, {80, U32(0)}, {81, U32(3)},
      {82, U32(0)}, {83, U32(0)}, {86, U32(0)}, {91, U32(0)}, {92, U32(0)}, {95, U32(31)}, {96, U32(2)},
      {102, U32(0)}, {104, U32(0)}, {105, U32(0)}, {108, U32(255)}, {109, U32(0)}, {110, U32(0)},
      {112, U32(0)},
  };
}

}  // namespace getinfoanswers
