// The transfer service of the test host, apart from the wire: it signs a request on (the LU
// alias among the host's), keeps the date and time formats of each session of (system, user)
// that OPTIONS texts set, runs SELECT texts of the transfer dialect on the store with the user's
// authorities, and answers the EXTRACT catalog requests. A request's answer is its result and
// message, the field descriptions of a SELECT and a cursor over its records.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testhost/host/HostConfig.h"
#include "testhost/store/HostDatabase.h"
#include "testhost/transfer/SessionFormats.h"

namespace testhost::transfer {

struct TransferSignOn {
  std::string location;  // upper case
  std::string user;      // upper case
  std::string luAlias;
};

struct OutRecord {
  std::vector<std::uint8_t> bytes;
  std::uint16_t firstFieldLength = 0;
};

class CTransferCursor {
 public:
  virtual ~CTransferCursor() = default;
  // Appends records until their bytes reach the budget (and at least one); false once no record
  // is left. Throws CRefusal when the request fails on the way.
  virtual bool Fill(std::vector<OutRecord>& out, std::size_t budget) = 0;
};

struct TransferAnswer {
  std::uint16_t result = 0;
  std::string message;  // ANSI
  std::vector<std::array<std::uint8_t, 35>> fields;
  std::unique_ptr<CTransferCursor> cursor;  // when result is 0
};

class CTransferService {
 public:
  CTransferService(const HostConfig& config, CHostDatabase& db) : config_(config), db_(db) {}

  // text is ANSI, as the library sends it.
  TransferAnswer Open(const TransferSignOn& who, std::string_view text, std::uint16_t ccsid);

  // The formats of a session (a new session's when it has none).
  SessionFormats Formats(const std::string& location, const std::string& user) const;

 private:
  TransferAnswer Run(const TransferSignOn& who, const std::string& text, std::uint16_t ccsid);

  const HostConfig& config_;
  CHostDatabase& db_;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, SessionFormats> sessions_;
};

}  // namespace testhost::transfer
