// A small DRDA requester for the host's tests, written from the DDM and FD:OCA rules on its
// own (it shares no code with the host but the conversation frames): it builds request DSSes
// byte by byte, sends them over TCP like the APPC stand-ins do, and splits the replies.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/AppcWire.h"

namespace ddmtest {

using Bytes = std::vector<std::uint8_t>;

Bytes E(const std::string& text);        // EBCDIC (CCSID 37)
std::string A(const std::uint8_t* p, std::size_t n);  // from EBCDIC
Bytes Padded(const std::string& text, std::size_t n);  // EBCDIC, blank-padded
Bytes U16(std::uint16_t v);
Bytes U32(std::uint32_t v);
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Obj(std::uint16_t codePoint, const Bytes& data);  // LL CP data
Bytes Dss(std::uint8_t format, std::uint16_t correlator, const Bytes& body);
Bytes Sqlstt(const std::string& text);
Bytes Pkgnamcsn(const std::string& rdb, const std::string& collection, const std::string& package,
                const std::string& token, std::uint16_t section);
Bytes Pkgnamct(const std::string& rdb, const std::string& collection, const std::string& package, const std::string& token);

struct Reply {
  std::uint8_t format = 0;
  std::uint16_t correlator = 0;
  std::uint16_t codePoint = 0;
  Bytes data;  // the object's data
  // The parameters of a reply message or of EXCSATRD/ACCRDBRM: code point -> data.
  std::vector<std::pair<std::uint16_t, Bytes>> Params() const;
  std::optional<Bytes> Param(std::uint16_t cp) const;
};

struct Sqlca {
  bool null = true;
  std::int32_t sqlcode = 0;
  std::string sqlstate;
  std::array<std::int32_t, 6> errd{};
  std::vector<std::string> tokens;
};
Sqlca ParseSqlca(const Bytes& data, std::size_t& pos);

struct SqldaColumn {
  std::int16_t precision = 0, scale = 0;
  std::int32_t length = 0;
  std::int16_t sqlType = 0;
  std::uint16_t ccsid = 0;
  std::string name, label, comment;
};
std::vector<SqldaColumn> ParseSqldard(const Bytes& data, Sqlca& ca);

struct QueryColumn {
  std::uint8_t type = 0;
  std::uint16_t length = 0;
};
std::vector<QueryColumn> ParseQrydsc(const Bytes& data);

// One row: per column the value bytes (a varying value without its length), or nullopt for NULL.
using Row = std::vector<std::optional<Bytes>>;
// Rows of the concatenated QRYDTA data; throws std::runtime_error when the data ends inside a row.
std::vector<Row> ParseRows(const Bytes& data, const std::vector<QueryColumn>& columns);

struct AllocateResult {
  appcwire::AppcCodes codes;
  bool deferred = false;
};

class CDdmTestClient {
 public:
  explicit CDdmTestClient(std::uint16_t port);
  ~CDdmTestClient();
  CDdmTestClient(const CDdmTestClient&) = delete;
  CDdmTestClient& operator=(const CDdmTestClient&) = delete;

  AllocateResult Allocate(const appcwire::AllocateRequest& request);
  AllocateResult Allocate(const std::string& user, const std::string& password, const std::string& location = "TESTHOST");

  // Sends a request chain (DATA frames of at most 512 bytes, then TURN) and reads the reply
  // up to the host's TURN. Throws std::runtime_error when the link ends first.
  std::vector<Reply> Exchange(const Bytes& chain);
  void Send(const Bytes& chain);
  // Bytes as they are, frames or not.
  void SendRaw(const Bytes& bytes);
  // The host's frames up to TURN (or until the link ends / the time runs out).
  std::vector<appcwire::Frame> ReceiveFrames(std::chrono::milliseconds timeout, bool* ended = nullptr);
  static std::vector<Reply> SplitReplies(const std::vector<appcwire::Frame>& frames);
  void Deallocate();

 private:
  int fd_ = -1;
  appcwire::CFrameParser parser_;
};

// Requests of the DRDA library's connect sequence, with correlators 1, 2, 3.
Bytes ConnectChain(const std::string& rdb, const std::string& collection, const std::string& package,
                   std::uint16_t ccsid = 37, bool allowUpdate = true);
Bytes BindChain(const std::string& rdb, const std::string& collection, const std::string& package);

}  // namespace ddmtest
