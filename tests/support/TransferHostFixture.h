// The transfer library stand-in, loaded by name as the driver loads it, against a test host
// running in the test process and reached over its TCP transport. Every record the library
// hands out is checked against the contract on the way (outside/vqxfer32/fuzz/ContractReader.h).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/HostLibraryBindings.h"
#include "outside/vqxfer32/fuzz/ContractReader.h"
#include "testhost/TestHostFixture.h"

namespace xferhost {

struct RequestArgs {
  std::string user;      // empty: TESTUSER
  std::string password;  // empty: TESTUSER's
  std::string server;    // empty: the host's system name
  std::string luAlias;
  std::uint16_t providerKind = 1;
  std::uint16_t codePage = 0;  // 0: the fixture's CCSID
  std::uint16_t bufferLength = 32767;

  static RequestArgs As(std::string user, std::string password) {
    RequestArgs a;
    a.user = std::move(user);
    a.password = std::move(password);
    return a;
  }
  static RequestArgs OnServer(std::string server) {
    RequestArgs a;
    a.server = std::move(server);
    return a;
  }
  static RequestArgs WithAlias(std::string alias) {
    RequestArgs a;
    a.luAlias = std::move(alias);
    return a;
  }
};

// Everything one request answered, read to its end.
struct Answer {
  std::uint16_t result = 0;  // of the open, or of the fetch that failed
  std::string message;       // fetch code 8 after a failure
  xfercheck::Description description;
  std::vector<std::vector<std::uint8_t>> descriptionRecords;
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<std::array<std::uint16_t, 3>> lengths;
};

class CTransferHostTest : public testhost::CTestHostFixture {
 protected:
  virtual std::uint16_t Ccsid() const { return 37; }
  testhost::HostConfig MakeConfig() override;
  void TearDown() override;

  // The library's entry points (loaded once per process, like the driver does).
  static const hostlib::TransferEntryPoints& Ktf();

  std::uint16_t Open(const std::string& text, std::int32_t* handle, const RequestArgs& a = {});
  // Codes 4 and 7, as the driver finishes a request.
  void Finish(std::int32_t handle, const RequestArgs& a = {});
  // Opens, reads the descriptions (SELECT texts) and every record, finishes.
  Answer Run(const std::string& text, const RequestArgs& a = {});
  // The fields of a data record, checked against the description.
  std::vector<xfercheck::FieldValue> Fields(const Answer& answer, std::size_t record);
  // Bytes of a record as ANSI text, through KTF_EbcdicToAnsi.
  std::string Ansi(std::span<const std::uint8_t> bytes, std::int32_t handle = -1);
  // The host's EBCDIC of an ANSI text, in the fixture's CCSID.
  std::vector<std::uint8_t> Ebcdic(std::string_view latin1) const;

 private:
  RequestArgs Complete(const RequestArgs& a) const;
};

}  // namespace xferhost
