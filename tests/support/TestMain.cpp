// main() of every unit-test program: each test process gets a private Windows directory,
// runtime directory and names for its locks and mappings, so tests never touch the user's
// files and parallel test programs never share a lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::IsolateProcess();
  int rc = RUN_ALL_TESTS();
  testsupport::CleanUpIsolation();
  return rc;
}
