#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/Library.h"
#include "platform/Process.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;

namespace {

TEST(LibraryTest, WindowsNamesMapToSharedObjects) {
  struct Case { const char* in; const char* out; };
  for (Case c : {Case{"VQDRDA32.DLL", "libvqdrda32.so"}, Case{"M32APPC.dll", "libm32appc.so"},
                 Case{"WinCsv32", "libwincsv32.so"}, Case{"libfoo.so", "libfoo.so"}}) {
    EXPECT_EQ(LibraryFileName(c.in), c.out) << c.in;
  }
  EXPECT_EQ(ProgramFileName("TARVO32.EXE"), "tarvo32");
  EXPECT_EQ(ProgramFileName("tarvo32"), "tarvo32");
}

TEST(LibraryTest, LoadsFromTheLibraryDirectorySettingAndBindsByName) {
  ::setenv("DVODBC_LIBDIR", testsupport::DistDirectory().c_str(), 1);
  CLibrary lib = CLibrary::Load("DVPLATFORMPROBE.DLL", reinterpret_cast<const void*>(&LibraryFileName));
  ASSERT_TRUE(lib);
  auto* answer = lib.Entry<int()>("ProbeAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(lib.Symbol("NoSuchSymbol"), nullptr);
  ::unsetenv("DVODBC_LIBDIR");
}

TEST(LibraryTest, AMissingLibraryIsAFailureHandle) {
  HMODULE h = platform::LoadLibrary("NOSUCHLIB.DLL");
  EXPECT_TRUE(IsLoadFailure(h));
  EXPECT_EQ(GetProcAddress(h, "x"), nullptr);
  FreeLibrary(h);
}

TEST(LibraryTest, StartProgramRefusesPathsAndMissingPrograms) {
  EXPECT_EQ(StartProgram("../bin/sh", {}, reinterpret_cast<const void*>(&LibraryFileName)), 0);
  EXPECT_EQ(StartProgram("NOSUCHPROGRAM.EXE", {}, reinterpret_cast<const void*>(&LibraryFileName)), 0);
}

}  // namespace

namespace {

TEST(ProcessTest, CachedProcessIdFollowsFork) {
  EXPECT_EQ(platform::CurrentProcessId(), static_cast<std::uint32_t>(::getpid()));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    char ok = platform::CurrentProcessId() == static_cast<std::uint32_t>(::getpid()) ? 'y' : 'n';
    (void)!::write(fds[1], &ok, 1);
    ::_exit(0);
  }
  char ok = 0;
  EXPECT_EQ(::read(fds[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  ::waitpid(child, nullptr, 0);
}

}  // namespace
