// The shared libraries export exactly their interfaces.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& library, bool demangle) {
  std::string command = "nm -D --defined-only --format=posix " + std::string(demangle ? "-C " : "") + "'" +
                        (testsupport::DistDirectory() / library).string() + "'";
  std::set<std::string> symbols;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return symbols;
  char line[4096];
  // POSIX format: "name type value [size]"; demangled names may hold blanks.
  static const std::regex entry(R"(^(.*) ([A-Za-z]) ([0-9a-fA-F]+)( [0-9a-fA-F]+)?\s*$)");
  while (std::fgets(line, sizeof line, pipe)) {
    std::cmatch m;
    if (std::regex_match(line, m, entry)) symbols.insert(m[1].str());
  }
  ::pclose(pipe);
  return symbols;
}

TEST(ExportTest, TheSetupLibraryExportsConfigDsnAndItsDialogProcedure) {
  EXPECT_EQ(DefinedDynamicSymbols("libdvodbs32.so", false), (std::set<std::string>{"ConfigDSN", "ConfigDlgProc"}));
}

TEST(ExportTest, TheDialogLayerExportsOnlyItsInterface) {
  auto symbols = DefinedDynamicSymbols("libdvui.so", true);
  EXPECT_TRUE(symbols.count("ui::DialogBoxParam(ui::DialogTemplate const&, void*, int (*)(void*, unsigned int, unsigned long, long), long)"));
  for (const auto& s : symbols)
    EXPECT_TRUE(s.rfind("ui::", 0) == 0 || s.find(" for ui::") != std::string::npos) << s;
  EXPECT_EQ(DefinedDynamicSymbols("libdvui_qt.so", false), (std::set<std::string>{"DvuiQtBackend"}));
}

// The exported dialog procedure is callable by anyone: on a window that is not its dialog it
// does nothing (and dereferences nothing).
TEST(ExportTest, TheDialogProcedureIgnoresWindowsThatAreNotItsDialog) {
  void* library = ::dlopen((testsupport::DistDirectory() / "libdvodbs32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  using Procedure = int(void*, unsigned, unsigned long, long);
  auto* procedure = reinterpret_cast<Procedure*>(::dlsym(library, "ConfigDlgProc"));
  ASSERT_NE(procedure, nullptr);
  void* foreign = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x10));
  EXPECT_EQ(procedure(foreign, 0x0111 /* WM_COMMAND */, 1 /* IDOK */, 0), 0);
  EXPECT_EQ(procedure(foreign, 0x0110 /* WM_INITDIALOG */, 0, 0), 0);
  ::dlclose(library);
}

}  // namespace
