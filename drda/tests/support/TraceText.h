// Tests of the traces through the library loaded by name: both switches on in the test
// process's VQ400.INI before the library starts, and the trace file read back.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/Names.h"
#include "platform/Directories.h"
#include "platform/Profile.h"

namespace drdatest {

// Registered by a test program before its first test: the library reads the switches once, when
// its first entry point is called.
class CTraceOnEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string ini(names::kVq400Ini), section(names::kDrdaTraceSection);
    ASSERT_TRUE(platform::WriteProfileString(ini, section, names::kKeyAppcTrace, "1"));
    ASSERT_TRUE(platform::WriteProfileString(ini, section, names::kKeyDrdaTrace, "1"));
  }
};

inline std::string TraceFilePath() { return (platform::WindowsDirectory() / "DRDA.TRC").string(); }

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The part of the trace file written after the mark was made.
class CTraceMark {
 public:
  CTraceMark() : start_(ReadWholeFile(TraceFilePath()).size()) {}
  std::string Since() const {
    std::string all = ReadWholeFile(TraceFilePath());
    return start_ <= all.size() ? all.substr(start_) : all;
  }

 private:
  std::size_t start_;
};

// The text with every continuation line joined to the line before it, so that a value dumped
// over several lines reads as one.
inline std::string Joined(std::string text) {
  const std::string continuation = "\r\n" + std::string(20, ' ');
  for (std::size_t p; (p = text.find(continuation)) != std::string::npos;) text.erase(p, continuation.size());
  return text;
}

inline std::string ByteForms(std::string_view bytes) {
  std::string s;
  char b[8];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "<%02x>", c);
    s += b;
  }
  return s;
}

// Every form in which a secret could stand in the trace: as it is, in the host's code page, and
// as dumped bytes of either.
inline std::vector<std::string> SecretForms(const std::string& secret, const std::vector<std::uint8_t>& ebcdic) {
  std::string e(ebcdic.begin(), ebcdic.end());
  return {secret, e, ByteForms(secret), ByteForms(e)};
}

inline void ExpectNoSecret(const std::string& trace, const std::string& secret,
                           const std::vector<std::uint8_t>& ebcdic) {
  std::string joined = Joined(trace);
  for (const std::string& form : SecretForms(secret, ebcdic)) {
    EXPECT_EQ(trace.find(form), std::string::npos) << "the password stands in the trace as " << form;
    EXPECT_EQ(joined.find(form), std::string::npos) << "the password stands in the trace as " << form;
  }
}

// Puts a regular trace file back where a test took it away; the library never creates it again.
inline void RestoreTraceFile() {
  struct stat st {};
  std::string path = TraceFilePath();
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  std::ofstream(path, std::ios::binary) << "";
  ::chmod(path.c_str(), 0600);
}

}  // namespace drdatest
