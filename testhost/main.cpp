// dvtesthost: serves one test host on a loopback port until SIGINT or SIGTERM.
//
//   dvtesthost [--config FILE] [--port N] [--register] [--bench-rows N]
//
// Without --config the host lives in $XDG_DATA_HOME/dvodbc/testhost (~/.local/share/...):
// testhost.ini (written on first start, with user DEMO and a generated password) and the
// SQLite file testhost.db with the sample library. --register writes the host's line into
// APPC.INI of the Windows directory and removes it again when the host stops. --bench-rows
// adds (or replaces) the benchmark's file BENCH/ROWS8 with N generated rows before serving.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "platform/Directories.h"
#include "testhost/TestHost.h"
#include "testhost/store/BenchLibrary.h"

namespace {

std::filesystem::path DataDirectory() {
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d) return std::filesystem::path(d) / "dvodbc" / "testhost";
  if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local" / "share" / "dvodbc" / "testhost";
  throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set; give --config");
}

std::string GeneratePassword() {
  static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::random_device rd;
  std::string p;
  for (int i = 0; i < 10; ++i) p.push_back(kChars[rd() % (sizeof kChars - 1)]);
  return p;
}

// Writes the default configuration, readable by its owner only.
void WriteDefaultConfig(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + file.string());
  std::string text =
      "; The test host: a stand-in for the AS/400's relational database.\n"
      "[Host]\n"
      "SystemName=TESTHOST\n"
      "RdbName=TESTHOST\n"
      "ProductId=QSQ03010\n"
      "Ccsid=37\n"
      "Port=0\n"
      "Database=testhost.db\n"
      "Modes=QPCSUPP\n"
      "\n"
      "; User profiles: NAME=password. Keep this file private (mode 600).\n"
      "[Users]\n"
      "DEMO=" + GeneratePassword() + "\n";
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + file.string());
}

int Usage() {
  std::cerr << "usage: dvtesthost [--config FILE] [--port N] [--register] [--bench-rows N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path configFile;
  long port = -1;
  bool registerHost = false;
  long benchRows = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--config" && i + 1 < argc) configFile = argv[++i];
    else if (a == "--port" && i + 1 < argc) {
      char* end = nullptr;
      port = std::strtol(argv[++i], &end, 10);
      if (*end || port < 0 || port > 65535) return Usage();
    } else if (a == "--bench-rows" && i + 1 < argc) {
      char* end = nullptr;
      benchRows = std::strtol(argv[++i], &end, 10);
      if (*end || benchRows < 0 || benchRows > 100000000) return Usage();
    } else if (a == "--register") registerHost = true;
    else return Usage();
  }
  ::umask(077);  // the host's files (configuration with passwords, storage) are the user's alone
  // SIGINT and SIGTERM are taken by sigwait below; every thread started later inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
    if (configFile.empty()) {
      std::filesystem::path dir = DataDirectory();
      platform::EnsurePrivateDirectory(dir);
      configFile = dir / "testhost.ini";
      if (!std::filesystem::exists(configFile)) WriteDefaultConfig(configFile);
    }
    testhost::HostConfig config = testhost::LoadHostConfig(configFile);
    if (port >= 0) config.port = static_cast<std::uint16_t>(port);
    testhost::CTestHost host(config);
    if (benchRows >= 0) {
      const std::string owner = config.sampleOwner.empty() ? config.users.at(0).name : config.sampleOwner;
      testhost::CreateBenchRows(host.Database(), owner, static_cast<std::size_t>(benchRows));
    }
    host.Start();
    if (registerHost && !host.RegisterInAppcIni()) std::cerr << "dvtesthost: cannot write APPC.INI\n";
    std::cout << "dvtesthost: host " << config.systemName << " (RDB " << config.rdbName << ", " << config.productId
              << ", CCSID " << config.ccsid << ") serves DRDA on " << host.Address() << "; APPC.INI [Systems] "
              << host.AppcIniLine() << "; users in " << configFile.string() << std::endl;
    int sig = 0;
    sigwait(&stopSignals, &sig);
    host.Stop();
    if (registerHost) host.UnregisterFromAppcIni();
    std::cout << "dvtesthost: stopped" << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "dvtesthost: " << e.what() << "\n";
    return 1;
  }
}
