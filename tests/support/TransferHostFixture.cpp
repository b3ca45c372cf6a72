/*
 * Drives the transfer library against the test host through its bound entry points. Run takes a
 * request through its full cycle: open, field descriptions, data records, finish and release.
 * Complete fills in the fixture's user, system and code page beforehand, so a test states just
 * what differs.
 */
#include "tests/support/TransferHostFixture.h"

#include "testhost/transfer/AnsiText.h"

namespace xferhost {

testhost::HostConfig CTransferHostTest::MakeConfig() {
  testhost::HostConfig c = DefaultConfig();
  c.ccsid = Ccsid();
  return c;
}

void CTransferHostTest::TearDown() {
  // The end of the session, as an environment's teardown sends it.
  std::int32_t none = -1;
  // Sent before the base class tears down, while the test host is still there to receive it.
  Ktf().request(2, "", "", "", "", xferlib::kEnd, "", 0, 0, &none);
  CTestHostFixture::TearDown();
}

const hostlib::TransferEntryPoints& CTransferHostTest::Ktf() {
  // The library is initialized before the entry points bound from it, and both statics last for
  // the rest of the process. A failed load throws and is tried again on the next call.
  static platform::CLibrary library = [] {
    auto l = platform::CLibrary::Load("VQXFER32.DLL", reinterpret_cast<const void*>(&CTransferHostTest::Ktf));
    if (!l) throw std::runtime_error("libvqxfer32.so not found (DVODBC_LIBDIR)");
    return l;
  }();
  static hostlib::TransferEntryPoints e = hostlib::BindTransferEntryPoints(library);
  return e;
}

// Empty strings and a zero code page mean "use the fixture's", so a test can't send an empty user,
// password or server through here.
RequestArgs CTransferHostTest::Complete(const RequestArgs& a) const {
  RequestArgs c = a;
  if (c.user.empty()) c.user = User().name;
  if (c.password.empty()) c.password = User().password;
  if (c.server.empty()) c.server = SystemName();
  if (c.codePage == 0) c.codePage = Ccsid();
  return c;
}

std::uint16_t CTransferHostTest::Open(const std::string& text, std::int32_t* handle, const RequestArgs& args) {
  RequestArgs a = Complete(args);
  return Ktf().request(a.providerKind, a.luAlias.c_str(), a.server.c_str(), a.user.c_str(), a.password.c_str(),
                       xferlib::kOpen, text.c_str(), a.codePage, a.bufferLength, handle);
}

void CTransferHostTest::Finish(std::int32_t handle, const RequestArgs& args) {
  RequestArgs a = Complete(args);
  // Finish comes before release, under the same handle, and each must answer 0.
  for (std::uint16_t code : {xferlib::kFinish, xferlib::kRelease})
    EXPECT_EQ(Ktf().request(a.providerKind, a.luAlias.c_str(), a.server.c_str(), a.user.c_str(), a.password.c_str(),
                            code, "", a.codePage, 0, &handle),
              0);
}

// Returns what the transfer delivered, along with the first nonzero result of the open or of a
// data fetch. An unexpected answer to a field fetch is a test failure instead and doesn't change
// the result.
Answer CTransferHostTest::Run(const std::string& text, const RequestArgs& a) {
  Answer out;
  std::int32_t handle = -1;
  out.result = Open(text, &handle, a);
  if (out.result != 0) {
    // After a failed open nothing is finished or released; the message is fetched with whatever
    // the handle then holds.
    out.message = xfercheck::CContractReader(Ktf().fetch, handle).Message();
    return out;
  }
  xfercheck::CContractReader r(Ktf().fetch, handle);
  // Descriptions: every record of them kept as it came.
  std::vector<xfercheck::FieldLayout> fields;
  // The descriptions are drained before the data, and their end shows as kNoMoreRecords, just as
  // it does for the records.
  for (;;) {
    char* record = nullptr;
    std::uint16_t* lengths = nullptr;
    std::uint16_t rc = Ktf().fetch(handle, xferlib::kFetchField, &record, &lengths);
    if (rc == xferlib::kNoMoreRecords) break;
    if (rc != 0) {
      ADD_FAILURE() << "field fetch answered " << rc;
      break;
    }
    xfercheck::Fetched f = xfercheck::CheckFetched(record, lengths);
    out.descriptionRecords.emplace_back(f.bytes.begin(), f.bytes.end());
    fields.push_back(xfercheck::ParseFieldDescription(f.bytes));
  }
  out.description = xfercheck::Describe(std::move(fields));
  for (;;) {
    xfercheck::Fetched f;
    std::uint16_t rc = r.Next(f);
    if (rc == xferlib::kNoMoreRecords) break;
    if (rc != 0) {
      // Records read before the error stay in the answer, and Finish below still runs.
      out.result = rc;
      out.message = r.Message();
      break;
    }
    out.records.emplace_back(f.bytes.begin(), f.bytes.end());
    out.lengths.push_back(f.lengths);
  }
  Finish(handle, a);
  return out;
}

// A record index out of range throws std::out_of_range.
std::vector<xfercheck::FieldValue> CTransferHostTest::Fields(const Answer& answer, std::size_t record) {
  return xfercheck::ReadDataRecord(answer.description, answer.records.at(record));
}

std::string CTransferHostTest::Ansi(std::span<const std::uint8_t> bytes, std::int32_t handle) {
  std::string text(bytes.begin(), bytes.end());
  // Source and destination are the same buffer, so the text is translated in place. The length
  // travels as 16 bits, which limits the input to 65535 bytes.
  Ktf().ebcdicToAnsi(handle, text.data(), text.data(), static_cast<std::uint16_t>(text.size()));
  return text;
}

std::vector<std::uint8_t> CTransferHostTest::Ebcdic(std::string_view latin1) const {
  return testhost::CHostCodePage::ForCcsid(Ccsid())->ToEbcdic(testhost::transfer::AnsiToUtf8(latin1));
}

}  // namespace xferhost
