// The engine's DRDA connect asks for a conversation that allows no updates; only when the host
// will not bind the driver's package on one does a conversation that allows them bind it, and
// is closed before the read-only connect is made again. The DRDA library is the tests' own
// (FakeDrdaLibrary.cpp), found through DVODBC_LIBDIR.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/base/ODBCException.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/tests/FakeHandleViews.h"

namespace {

using enginetest::CFakeConnection;
using enginetest::CFakeServices;

// Holds the fake library open for the whole of a test, so the body can script the connect results
// beforehand and read the recorded calls afterwards.
class ReadOnlyConnectTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("DVODBC_LIBDIR", DVODBC_FAKE_DRDA_DIR, 1);
    // Opening a library file that is already loaded yields the same instance, so a script set
    // through this handle also governs the engine's calls once it loads that file. RTLD_LOCAL
    // keeps the symbols out of global lookup, hence the dlsym calls.
    library_ = ::dlopen(DVODBC_FAKE_DRDA_DIR "/libvqdrda32.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << ::dlerror();
    reset_ = reinterpret_cast<void (*)()>(::dlsym(library_, "FakeDrda_Reset"));
    script_ = reinterpret_cast<void (*)(std::uint16_t, int, std::uint16_t)>(::dlsym(library_, "FakeDrda_Script"));
    count_ = reinterpret_cast<int (*)()>(::dlsym(library_, "FakeDrda_CallCount"));
    call_ = reinterpret_cast<const char* (*)(int)>(::dlsym(library_, "FakeDrda_Call"));
    ASSERT_TRUE(reset_ && script_ && count_ && call_);
  }
  void TearDown() override {
    ::unsetenv("DVODBC_LIBDIR");
    // TearDown runs even when an assertion in SetUp failed, so the handle may still be null.
    if (library_) ::dlclose(library_);
  }
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (int i = 0; i < count_(); ++i) calls.emplace_back(call_(i));
    return calls;
  }

  void* library_ = nullptr;
  void (*reset_)() = nullptr;
  void (*script_)(std::uint16_t, int, std::uint16_t) = nullptr;
  int (*count_)() = nullptr;
  const char* (*call_)(int) = nullptr;
};

TEST_F(ReadOnlyConnectTest, ConversationsAllowNoUpdatesButForAPackageBind) {
  struct Case {
    const char* what;
    std::uint16_t readOnlyResult;
    // How many read-only connects end with readOnlyResult before one succeeds. With 260 and 1 the
    // connect after the bind gets link 101; with 2 it is refused as well.
    int readOnlyFailures;
    std::uint16_t updateResult;
    // A connect reads as update flag, result, link: "Connect|1|0|100" allowed updates, succeeded
    // and got link 100. A refused one shows link -1.
    std::vector<std::string> calls;
    const char* diagnostic;  // "" when the connect succeeds
    std::int32_t link;
  };
  const Case cases[] = {
      {"read-only connect", 0, 0, 0, {"Connect|0|0|100"}, "", 100},
      {"bind refused read-only",
       260,
       1,
       0,
       {"Connect|0|260|-1", "Connect|1|0|100", "Disconnect|100", "Connect|0|0|101"},
       "",
       101},
      {"bind refused either way", 260, 1, 260, {"Connect|0|260|-1", "Connect|1|260|-1"}, "S1000|260|", -1},
      {"read-only refused after the bind",
       260,
       2,
       0,
       {"Connect|0|260|-1", "Connect|1|0|100", "Disconnect|100", "Connect|0|260|-1"},
       "S1000|260|",
       -1},
      {"any other failure", 259, 1, 0, {"Connect|0|259|-1"}, "S1000|259|", -1},
  };
  CFakeServices services;
  CHostEngine engine(services);
  for (const Case& c : cases) {
    // One engine serves all the cases, so the recorded calls and the link numbering, which each
    // case expects from 100, must start afresh.
    reset_();
    script_(c.readOnlyResult, c.readOnlyFailures, c.updateResult);
    CFakeConnection connection;
    connection.MakeData(engine);
    // Stays false when ConnectDrda throws, so one check below covers both endings.
    bool connected = false;
    try {
      connected = engine.ConnectDrda(connection);
    } catch (const CODBCException& e) {
      EXPECT_EQ(e.GetRetCode(), SQL_ERROR) << c.what;
    }
    EXPECT_EQ(connected, *c.diagnostic == '\0') << c.what;
    EXPECT_EQ(connection.Diagnostic(), c.diagnostic) << c.what;
    EXPECT_EQ(Calls(), c.calls) << c.what;
    // After a refused reconnect this must be -1, not the 100 of the closed bind conversation.
    EXPECT_EQ(connection.Data()->drdaLinkHandle, c.link) << c.what;
  }
  // The last case ends in a refused connect, so a failure must leave the library loaded.
  EXPECT_TRUE(engine.HostLibraries().IsDrdaLibraryLoaded());
}

}  // namespace
