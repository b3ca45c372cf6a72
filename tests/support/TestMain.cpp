// main() of every unit-test program: the test program's settings (DVODBC_TEST_ENV, lines of
// "name=value" given by its CMake target) are set first, then each test process gets a private
// Windows directory, runtime directory and names for its locks and mappings, so tests never
// touch the user's files and parallel test programs never share a lock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/support/TestEnvironment.h"

#ifndef DVODBC_TEST_ENV
#define DVODBC_TEST_ENV ""
#endif

int main(int argc, char** argv) {
  std::string_view settings = DVODBC_TEST_ENV;
  while (!settings.empty()) {
    auto end = settings.find('\n');
    std::string_view line = settings.substr(0, end);
    if (auto eq = line.find('='); eq != std::string_view::npos) {
      ::setenv(std::string(line.substr(0, eq)).c_str(), std::string(line.substr(eq + 1)).c_str(), 1);
    }
    settings = end == std::string_view::npos ? std::string_view() : settings.substr(end + 1);
  }
  testing::InitGoogleTest(&argc, argv);
  testsupport::IsolateProcess();
  int rc = RUN_ALL_TESTS();
  testsupport::CleanUpIsolation();
  return rc;
}
