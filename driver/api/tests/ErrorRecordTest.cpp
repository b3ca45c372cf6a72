// The diagnostic record, the string table and SQLError's copy-out, in the driver's own objects.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/api/DriverApp.h"
#include "driver/api/Environment.h"
#include "driver/api/ErrorRecord.h"
#include "driver/base/StringTable.h"

namespace {

// Follows a diagnostic from its text to the caller: ids are looked up, a record is posted,
// replaced, cleared and taken, and a registry copies an environment's record into caller buffers.
// The first two tests use only local objects and lookups. The last one allocates a handle in the
// application's registry, posts to it directly and frees it at the end.
TEST(StringTableTest, IdsYieldTheirTextsExactly) {
  struct Case {
    int id;
    std::string_view text;
  };
  // The comparison is exact, so the capital B in "OBject" and the two spaces before "Error:
  // Read-Only Driver" are part of the expected texts.
  for (const Case& c : {Case{608, "S1000"}, Case{631, "37000"}, Case{634, "IM009"}, Case{826, "S1092"},
                        Case{643, "[Dorvane][DV/DVODBC] Memory Allocation Failure"},
                        Case{672, "[Dorvane][DV/DVODBC] Driver Error: GetInfo OBject is missing"},
                        Case{810, "[Dorvane][DV/DVODBC]  Error: Read-Only Driver"},
                        Case{827, "[Dorvane][DV/ODBC] Descriptor type out of range"},
                        Case{673, "[Dorvane][DV/DVODBC][SQL/400]"}, Case{691, "[Dorvane][DV/DVODBC][Carrex/400]"},
                        Case{828, "[DRDA Error]"}, Case{601, ""}, Case{635, ""}, Case{9999, ""}}) {
    EXPECT_EQ(strings::Load(c.id), c.text) << c.id;
  }
}

TEST(ErrorRecordTest, PostingReplacesAndClearingEmpties) {
  CErrorRecord r;
  EXPECT_FALSE(r.HasError());
  r.SetErrorIds(strings::kStateS1001, 0, strings::kMsgMemoryAllocationFailure);
  EXPECT_TRUE(r.HasError());
  r.SetError("01000", 42, "[host] warning");
  EXPECT_EQ(r.GetState(), "01000");
  EXPECT_EQ(r.GetNative(), 42);
  EXPECT_EQ(r.GetMessage(), "[host] warning");
  // The empty ids leave a record without a diagnostic.
  r.SetErrorIds(strings::kNoState, 0, strings::kNoMessage);
  EXPECT_FALSE(r.HasError());
  // The state alone decides here: "*" counts as no diagnostic although a message comes with it.
  r.SetError("*", 0, "x");
  EXPECT_FALSE(r.HasError());
  r.SetErrorIds(strings::kStateS1009, 3, strings::kMsgInvalidArgumentValue);
  // Take hands the diagnostic out and empties the record, so the second call below finds nothing.
  auto d = r.Take();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->state, "S1009");
  EXPECT_EQ(d->native, 3);
  EXPECT_FALSE(r.Take());
}

// A message longer than SQLError hands out is a truncation, whatever the buffer.
TEST(PopErrorTest, LongHostMessagesAreCutAt511WithInfo) {
  CHandleRegistry& registry = *TheApp().GetRegistry();
  SQLHENV henv = nullptr;
  registry.AllocEnv(&henv);
  auto* env = static_cast<CEnvironment*>(henv);
  std::string longText(600, 'm');
  env->Error().SetError("S1000", -204, longText);
  // The filler is not zero, so c_str() can stop after 511 characters only if PopError wrote a NUL
  // there. The buffer has room for all 600, so the cut comes from PopError's own limit.
  std::string buffer(1000, '\x7f');
  SQLSMALLINT length = 0;
  SQLINTEGER native = 0;
  SQLCHAR state[6];
  EXPECT_EQ(registry.PopError(henv, nullptr, nullptr, state, &native, reinterpret_cast<SQLCHAR*>(buffer.data()), 1000,
                              &length),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(std::string(buffer.c_str()), longText.substr(0, 511));
  // The length reports the full message, not the 511 characters copied.
  EXPECT_EQ(length, 600);
  EXPECT_EQ(native, -204);
  // A host SQLSTATE longer than five characters is cut to fit the six bytes.
  env->Error().SetError("HY000EXTRA", 0, "x");
  // Overwrites the earlier state so that "HY000" and its NUL must come from the next call. Neither
  // the shortened state nor the absent message buffer turns the result into SQL_SUCCESS_WITH_INFO.
  std::memset(state, 'z', sizeof state);
  EXPECT_EQ(registry.PopError(henv, nullptr, nullptr, state, nullptr, nullptr, 0, nullptr), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "HY000");
  registry.FreeEnv(henv);
}

}  // namespace
