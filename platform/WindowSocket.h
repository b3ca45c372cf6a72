// A top-level window that other processes can find by title and ask to close (the Windows
// FindWindow and PostMessage(WM_CLOSE)). The window's program listens on a per-user Unix
// socket named after the title; both ends check that the peer runs as the same user.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::filesystem::path WindowSocketPath(std::string_view title);

// The pid of the program whose window has that title, when one answers.
std::optional<pid_t> FindWindowByTitle(std::string_view title,
                                       std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
// Asks the window to close; true when it accepted.
bool PostCloseToWindow(std::string_view title,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

class CWindowSocketServer {
 public:
  // Listens for the title. Null (with why) when another live window already has it.
  static std::unique_ptr<CWindowSocketServer> Listen(std::string_view title, std::string* why = nullptr);
  ~CWindowSocketServer();
  CWindowSocketServer(const CWindowSocketServer&) = delete;
  CWindowSocketServer& operator=(const CWindowSocketServer&) = delete;

  // The listening descriptor, for the program's event loop.
  int Fd() const { return fd_; }
  // Answers every pending request without blocking. True when one of them asked to close.
  bool HandlePending();

 private:
  CWindowSocketServer(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::filesystem::path path_;
};

}  // namespace platform
