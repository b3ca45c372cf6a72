// Programs a test runs in a process of their own (the C client, isql, Debian's python3): their
// output, exit code, and the environment they get.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
  int exitCode = -1;  // -1: it did not end by itself (signal, or stopped after the time limit)
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::map<std::string, std::string> environment;  // added to the test's own
  std::string input;                               // written to its standard input
  // A program not built with this project's sanitizers gets their runtime preloaded when the
  // tests run under them.
  bool foreign = false;
  std::chrono::seconds timeLimit{60};
};

// Runs argv[0] (a path) with the arguments; a program still running at the time limit is
// stopped.
ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

}  // namespace testsupport
