// What one test host is: its system name (the APPC location), its relational database name,
// the product id that tells its level, its CCSID, the modes and users it accepts, and where
// its data lives.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testhost {

struct HostUser {
  std::string name;      // upper case, as the host keeps user profiles
  std::string password;  // compared without regard to case, like the host's passwords
};

struct HostConfig {
  std::string systemName = "TESTHOST";
  std::string rdbName = "TESTHOST";
  std::string productId = "QSQ03010";
  std::uint16_t ccsid = 37;
  std::vector<std::string> modes = {"QPCSUPP"};
  // The LU aliases the transfer service accepts ("" is the default alias).
  std::vector<std::string> luAliases = {"", "TESTLU"};
  std::vector<HostUser> users;
  std::string databasePath = ":memory:";
  std::uint16_t port = 0;       // 0: an ephemeral port
  bool sampleLibrary = true;    // create the sample library when the database has none
  std::string sampleOwner;      // owner of the sample library; the first user when empty
  // How long the host waits for the next frame of a conversation before ending it.
  std::chrono::milliseconds idleTimeout{std::chrono::minutes(30)};
  // How long a new connection has to sign on (its ALLOCATE, or its DEALLOCATE after a refused
  // sign-on) before the host drops it and frees its conversation slot.
  std::chrono::milliseconds signOnTimeout{std::chrono::seconds(10)};
};

// Reads a host configuration file (an ini file):
//   [Host]  SystemName, RdbName, ProductId, Ccsid, Port, Database, Modes (comma-separated),
//           LuAliases (comma-separated; the default alias "" is always among them),
//           SampleLibrary (0/1), IdleTimeoutSeconds, SignOnTimeoutSeconds
//   [Users] NAME=password, one line per user
// The file holds passwords, so it must belong to the current user and be readable by nobody
// else; a file that is not gets std::runtime_error, like any unreadable or invalid file.
// A relative Database path is taken from the file's directory.
HostConfig LoadHostConfig(const std::filesystem::path& file);

// Checks a configuration (names, CCSID, at least one user); throws std::invalid_argument.
void ValidateHostConfig(const HostConfig& config);

}  // namespace testhost
