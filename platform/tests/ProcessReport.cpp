// A program for the process tests: it writes what it got from the program that started it (its
// descriptors beyond the standard three, its blocked and ignored signals) to the file named by
// its argument, then ends.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ostringstream report;
  report << "fds:";
  std::string self = "/proc/" + std::to_string(::getpid()) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = std::stoi(entry.path().filename().string());
    std::error_code ec;
    auto target = std::filesystem::read_symlink(entry.path(), ec);
    if (fd > 2 && target != self) report << ' ' << fd << '=' << target.string();
  }
  report << '\n';
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) report << line << '\n';
  std::string tmp = std::string(argv[1]) + ".part";
  std::ofstream(tmp) << report.str();
  std::filesystem::rename(tmp, argv[1]);
  return 0;
}
