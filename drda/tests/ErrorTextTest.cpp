/*
 * Pins down the texts and return codes that a failed call reports. An SQLCODE selects a message
 * template, tokens are filled in, and a tail with SQLCODE and SQLSTATE is added. Separately, the
 * step at which a connection stood maps to a return code. CErrorState brings both together: it
 * holds the step, the provider's codes and the last SQLCA, and GetErrorText builds the text from
 * them. The expected strings are compared exactly, including double blanks and line ends.
 */
#include <gtest/gtest.h>

#include "drda/DrdaExceptions.h"
#include "drda/DrdaMessages.h"
#include "drda/ErrorState.h"

namespace drda {
namespace {

TEST(SqlMessageTest, TemplatesAndTokens) {
  struct Case {
    std::int32_t sqlcode;
    const char* state;
    const char* tokens;
    const char* text;
  };
  for (const Case& c : {
           // The template decides where a token goes: here the second token, MYLIB, comes before
           // the first, MYTABLE. A code without a template, such as -9999, lists its tokens
           // instead, and with SQLCODE 0 the SQLSTATE can supply the text, as 01004 does.
           Case{-204, "42704", "MYTABLE MYLIB FILE",
                " MYLIB  in  MYTABLE  type * FILE  not found.\r\n SQLCODE=-204 SQLSTATE=42704"},
           Case{-9999, "HY000", "A B", " A   B          \r\n SQLCODE=-9999 SQLSTATE=HY000"},
           Case{0, "01004", "",
                "The value of a string column was truncated when assigned to a host variable.\r\n SQLCODE=0 "
                "SQLSTATE=01004"},
           Case{0, "00000", "X", "\r\n SQLCODE=0 SQLSTATE=00000"},
           Case{-805, "51002", "QELPACKG0 QIWS", "SQL package  QELPACKG0  in  QIWS  not found.\r\n SQLCODE=-805 SQLSTATE=51002"},
           // Host names keep their special characters; a leading separator gives an empty first token.
           Case{-204, "42704", "MY_TAB #LIB FILE",
                " #LIB  in  MY_TAB  type * FILE  not found.\r\n SQLCODE=-204 SQLSTATE=42704"},
           Case{-204, "42704", ".X Y", " X  in    type * Y  not found.\r\n SQLCODE=-204 SQLSTATE=42704"},
           Case{100, "02000", "CURSOR1", "Row not found for  CURSOR1 .\r\n SQLCODE=100 SQLSTATE=02000"},
       }) {
    EXPECT_EQ(FormatSqlMessage(c.sqlcode, c.state, c.tokens), c.text) << c.sqlcode;
  }
}

TEST(SqlMessageTest, TemplateIdsFollowTheTableOrder) {
  struct Case {
    std::int32_t sqlcode;
    int id;
  };
  // The ids are positions in a message table, so inserting or removing an entry shifts those
  // behind it. A code that has no template, such as -1, gives 0.
  for (Case c : {Case{12, 200}, Case{100, 203}, Case{138, 205}, Case{-7, 228}, Case{-84, 234}, Case{-104, 239},
                 Case{-204, 297}, Case{-501, 349}, Case{-551, 375}, Case{-805, 405}, Case{-818, 407},
                 Case{-901, 417}, Case{-913, 422}, Case{-30080, 477}, Case{-30090, 478}, Case{-1, 0}}) {
    EXPECT_EQ(SqlcodeTemplateId(c.sqlcode), c.id) << c.sqlcode;
  }
  // An id without a text yields an empty string, not an error.
  EXPECT_EQ(LoadText(204), "");
  // 234 and 477 are the ids expected above for -84 and -30080, which ties the id table to the
  // texts.
  EXPECT_EQ(LoadText(234), "SQL statement not allowed.");
  EXPECT_EQ(LoadText(477), "Communication error occurred during distributed database  processing.");
}

TEST(ErrorStateTest, StepsGiveTheirReturnCodes) {
  struct Case {
    std::uint16_t step, rc;
  };
  // Neighbouring steps often share a code, as 4103 and 4104 share 260, and 4131 joins them out of
  // sequence. Steps without a mapping, such as 4106 or 4130, come back unchanged.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{4096, 256}, Case{4097, 256}, Case{4098, 257}, Case{4099, 258},
                 Case{4100, 258}, Case{4101, 259}, Case{4102, 259}, Case{4103, 260}, Case{4104, 260}, Case{4131, 260},
                 Case{4105, 261}, Case{4106, 4106}, Case{4107, 262}, Case{4108, 262}, Case{4109, 263}, Case{4110, 263},
                 Case{4111, 264}, Case{4113, 264}, Case{4114, 265}, Case{4115, 265}, Case{4116, 266}, Case{4117, 266},
                 Case{4118, 267}, Case{4119, 267}, Case{4120, 268}, Case{4121, 511}, Case{4122, 4122},
                 Case{4123, 4123}, Case{4126, 4126}, Case{4128, 270}, Case{4129, 510}, Case{4130, 4130}}) {
    EXPECT_EQ(ReturnCodeOfStep(c.step), c.rc) << c.step;
  }
}

TEST(ErrorStateTest, AppcTextsByProviderKind) {
  struct Case {
    std::uint16_t kind, step, primary;
    std::uint32_t secondary;
    const char* text;
  };
  // The provider kind decides how its codes are read. For kind 2 primary 3 is ambiguous and the
  // secondary code settles it: 0x080F6051 is a bad sign-on, 0x084C0000 a failed allocation. An
  // unknown combination, such as kind 7, leaves the first line empty but keeps the step's line,
  // while steps 4121 and 4106 give no text at all.
  for (const Case& c : {
           Case{1, 4101, 55, 0, "User ID or Password Invalid\r\n(259) DRDA Connect Error"},
           Case{3, 4102, 3, 0, "Connection error : check Relational DB Name\r\n(259) DRDA Connect Error"},
           Case{4, 4100, 52, 0, "APPC cannot Allocate Conversation\r\n(258) DRDA Conversation Allocate Error"},
           Case{1, 4100, 135, 0, "Invalid server name\r\n(258) DRDA Conversation Allocate Error"},
           Case{1, 4104, 99, 0, "Connection error\r\n(260) DRDA Bind Package Error"},
           Case{2, 4101, 3, 0x080F6051, "User ID or Password Invalid\r\n(259) DRDA Connect Error"},
           Case{2, 4101, 3, 0x084C0000, "APPC cannot Allocate Conversation\r\n(259) DRDA Connect Error"},
           Case{2, 4101, 1, 0x0000015B, "Invalid server name\r\n(259) DRDA Connect Error"},
           Case{2, 4101, 1, 0x00000002, "\r\n(259) DRDA Connect Error"},
           Case{2, 4102, 13, 0, "Connection error : check Relational DB Name\r\n(259) DRDA Connect Error"},
           Case{7, 4101, 55, 0, "\r\n(259) DRDA Connect Error"},
           Case{1, 4120, 3, 0, "\r\n(267) DRDA Fetch Error"},
           Case{1, 4105, 21, 0, "APPC cannot Deallocate Conversation\r\n(261) DRDA Conversation Deallocate Error"},
           Case{1, 4098, 0, 0, "DRDA Conversation Pool Error\r\n(257) DRDA Conversation Pool Connect Error"},
           Case{1, 4121, 0, 0, ""},
           Case{1, 4106, 0, 0, ""},
       }) {
    CErrorState e;
    e.Reset();
    e.Values().providerKind = c.kind;
    e.Values().appcPrimary = c.primary;
    e.Values().appcSecondary = c.secondary;
    e.SetStep(c.step);
    EXPECT_EQ(e.GetErrorText(), c.text) << c.kind << " " << c.step << " " << c.primary;
  }
}

TEST(ErrorStateTest, LuAliasAndSavedState) {
  CErrorState e;
  e.Reset();
  e.SetStep(4097);
  // At step 4097 the DRDA code picks the message, and no line with the step's return code follows.
  e.SetDrdaCode(drdaerr::kLuAliasNotFound);
  EXPECT_EQ(e.GetErrorText(), "APPC cannot find LuAlias");
  e.SetDrdaCode(9);
  EXPECT_EQ(e.GetErrorText(), "APPC cannot allocate LuAlias");
  // A state kept aside is not touched by what happens to the process's.
  CErrorState kept = e;
  // Resetting the original after the copy shows that the two share no state.
  e.Reset();
  EXPECT_EQ(kept.Step(), 4097);
  EXPECT_EQ(kept.GetErrorText(), "APPC cannot allocate LuAlias");
  EXPECT_EQ(e.GetErrorText(), "DRDA API Call Return OK");
  // Assignment brings the saved state back; the step and SQLCA set next must then replace the
  // LuAlias text.
  e = kept;
  e.SetStep(4110);
  // Zero marks the SQLCA as present, so its message is used in place of a provider text. The token
  // C1 fills the template, and step 4110 adds the line with 263.
  e.Values().lastSqlca.nullIndicator = 0;
  e.Values().lastSqlca.sqlcode = -501;
  // The field takes exactly five characters, so the terminator of the literal is not copied.
  std::copy_n("24501", 5, e.Values().lastSqlca.sqlstate);
  e.Values().lastSqlca.tokens = "C1";
  EXPECT_EQ(e.GetErrorText(), "Cursor  C1  not open.\r\n SQLCODE=-501 SQLSTATE=24501\r\n(263) DRDA SQL Select Error");
}

}  // namespace
}  // namespace drda
