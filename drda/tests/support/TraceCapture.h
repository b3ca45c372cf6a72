// Unit tests of the traces: the process's trace writers on a fresh file in the test's Windows
// directory for the life of the object, and the file's text read back.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "drda/TraceHooks.h"
#include "platform/Directories.h"

namespace drdatest {

class CTraceCapture {
 public:
  explicit CTraceCapture(bool drda = true, bool appc = true, const std::string& name = "CAPTURE.TRC")
      : path_((platform::WindowsDirectory() / name).string()) {
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) ::close(fd);
    drda::SetTraceWriters(drda ? std::make_unique<drda::CDrdaTrace>(path_) : nullptr,
                          appc ? std::make_unique<drda::CAppcTrace>(path_) : nullptr);
  }
  ~CTraceCapture() { drda::SetTraceWriters(nullptr, nullptr); }
  CTraceCapture(const CTraceCapture&) = delete;
  CTraceCapture& operator=(const CTraceCapture&) = delete;

  const std::string& Path() const { return path_; }
  // The whole file.
  std::string Text() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // What was written since the last call.
  std::string TakeNew() {
    std::string all = Text();
    std::string fresh = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
  }

 private:
  std::string path_;
  std::size_t seen_ = 0;
};

}  // namespace drdatest
