// The DRDA client library, loaded by name as the driver loads it, against a test host running
// in the test process and reached over the TCP transport of the APPC stand-ins.
//
// The fixture configures the three places that name the host's CCSID alike: the host's own
// CCSID (its CHAR data), APPC.INI [Options] HostCcsid (the stand-ins' tables for provider kinds
// 1, 3 and 4) and the CCSID handed to DRDA_Connect (kind 2's tables and the requester's
// TYPDEFOVR).
//
// Row values are decoded here as the driver decodes them: from DRDA_DescribeColumn's
// ColumnDescription and the row bytes and column ends of DRDA_Fetch, text through
// DRDA_EbcdicToAnsi.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/DrdaLibrary.h"
#include "testhost/TestHostFixture.h"
#include "tests/support/ScriptedHost.h"

namespace drdahost {

using drdatest::CDrdaBinding;

struct ConnectArgs {
  std::int32_t kind = 1;
  std::string rdbName;    // empty: the host's
  std::string location;   // empty: the host's system name
  std::string collection = "QIWS";
  std::string package = "QELPACKG0";
  std::string userId;     // empty: TESTUSER
  std::string password;   // empty: TESTUSER's
  std::int32_t isolation = 0;
  std::uint16_t blockSize = 32767;
};

// One value as the driver would hand it on: nullopt for NULL, else its text.
using Value = std::optional<std::string>;
using Row = std::vector<Value>;

// Host-representation decoding, independent of the host's own encoders.
std::string DecodePacked(const std::uint8_t* bytes, int precision, int scale);
std::string DecodeZoned(const std::uint8_t* bytes, int precision, int scale);
std::string ShortestDouble(double v);
std::string ShortestFloat(float v);

class CDrdaHostTest : public testhost::CTestHostFixture {
 protected:
  // The CCSID of the host, the stand-ins and the connection; tests of other CCSIDs override it.
  virtual std::uint16_t Ccsid() const { return 37; }
  testhost::HostConfig MakeConfig() override;
  void SetUp() override;
  void TearDown() override;

  static CDrdaBinding& Drda() { return CDrdaBinding::Get(); }
  static std::string LastError() { return Drda().LastError(); }

  // DRDA_Connect with the host's names for everything the arguments leave empty. A handle of
  // a successful connect is disconnected at the end of the test.
  std::uint16_t Connect(std::int32_t* handle, const ConnectArgs& a = {});
  std::int32_t ConnectOrFail(const ConnectArgs& a = {});

  // Prepares, describes, opens and fetches a query to its end; closes and releases the section.
  struct Result {
    std::vector<ColumnDescription> columns;
    std::vector<Row> rows;
  };
  Result Query(std::int32_t handle, const std::string& sql);
  // Decodes the current row of a section from its ColumnDescriptions.
  Row DecodeRow(std::int32_t handle, const std::vector<ColumnDescription>& columns, const char* row,
                const std::uint16_t* ends);
  std::vector<ColumnDescription> Describe(std::int32_t handle, std::int16_t section, std::int16_t count);

  // The requests of every conversation the host saw with the given command name.
  int CountCommands(const std::string& name);
  std::vector<testhost::ConversationLog> Conversations() { return Host().Log().Conversations(); }

  // Creates a file owned by TESTUSER in QIWS (read by everybody).
  void CreateFile(const std::string& name, std::vector<testhost::HostColumn> columns);

  std::vector<std::int32_t> handles_;
};

}  // namespace drdahost
