// How the transfer library reaches a transfer service: a transport opens one request (its
// sign-on, the request text, the first batch of its answer) and gives a link that brings the
// request's further batches and ends it when it is destroyed. Two transports exist: TCP to the
// test host (TcpTransport.h) and answers a test scripts in the process (ScriptedTransport.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/TransferLibrary.h"

namespace vqxfer {

struct SignOn {
  std::uint16_t providerKind = 0;
  std::string luAlias;
  std::string server;
  std::string user;
  std::string password;
};

using FieldBytes = std::array<std::uint8_t, xferlib::field::kSize>;

struct TransferRecord {
  std::vector<std::uint8_t> bytes;
  std::uint16_t firstFieldLength = 0;  // at most bytes.size()
};

// One batch of records; a failure (result not 0) comes with its message and ends the request.
struct TransferBatch {
  std::uint16_t result = 0;
  std::string message;
  std::vector<TransferRecord> records;
  bool more = false;  // the link has more batches
};

class ITransferLink {
 public:
  virtual ~ITransferLink() = default;  // ends the request on the service
  virtual TransferBatch Next() = 0;
};

struct OpenResult {
  std::uint16_t result = 0;  // 0, or 2, 3, 4 (sign-on), 5 (message), others
  std::string message;       // ANSI
  std::vector<FieldBytes> fields;
  TransferBatch first;
  std::unique_ptr<ITransferLink> link;  // while first.more
};

class ITransferTransport {
 public:
  virtual ~ITransferTransport() = default;
  virtual OpenResult Open(const SignOn& who, std::string_view text, std::uint16_t codePage,
                          std::uint16_t bufferLength) = 0;
};

}  // namespace vqxfer
