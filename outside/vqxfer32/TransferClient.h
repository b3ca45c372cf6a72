// The transfer library's state in a process and its three operations, behind the exports of
// VqxferExports.cpp: the open requests by handle, each with its descriptions, its records and
// the memory a fetch hands out; the process's last failure, which fetch code 8 answers for any
// handle; the faults a test arms; the request log.
//
// Every failure of an operation leaves through one frame (Answer) as its result, its message
// kept as the last failure. Calls are serialised.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "outside/vqxfer32/TransferFaults.h"
#include "outside/vqxfer32/TransferTransport.h"
#include "platform/CodePage.h"

namespace vqxfer {

class CTransferClient {
 public:
  explicit CTransferClient(std::unique_ptr<ITransferTransport> transport);
  ~CTransferClient();
  CTransferClient(const CTransferClient&) = delete;
  CTransferClient& operator=(const CTransferClient&) = delete;

  std::uint16_t Request(std::uint16_t providerKind, const char* luAlias, const char* server, const char* userId,
                        const char* password, std::uint16_t requestCode, const char* text, std::uint16_t codePage,
                        std::uint16_t bufferLength, std::int32_t* handle);
  std::uint16_t Fetch(std::int32_t handle, std::uint16_t fetchCode, char** record, std::uint16_t** lengths);
  std::uint16_t EbcdicToAnsi(std::int32_t handle, char* destination, const char* source, std::uint16_t length);

  // Faults a test sets directly; from then on DVODBC_TRANSFER_FAULTS is not read.
  void SetFaults(const FaultPlan& plan);
  std::size_t OpenRequests() const;

 private:
  struct CRequest;
  template <class F>
  std::uint16_t Answer(F&& operation);
  std::uint16_t Open(const SignOn& who, std::string_view text, std::uint16_t codePage, std::uint16_t bufferLength,
                     std::int32_t* handle);
  std::uint16_t FetchField(CRequest& request, char** record, std::uint16_t** lengths);
  std::uint16_t FetchRecord(CRequest& request, char** record, std::uint16_t** lengths);
  std::uint16_t FetchMessage(char** record, std::uint16_t** lengths);
  void ArmFaults();
  const platform::ByteTable* AnsiTable(std::uint16_t codePage);
  std::int32_t NewHandle();

  mutable std::mutex mutex_;
  std::unique_ptr<ITransferTransport> transport_;
  std::map<std::int32_t, std::unique_ptr<CRequest>> requests_;
  std::int32_t nextHandle_ = 1;
  std::uint16_t lastCodePage_ = 37;
  std::optional<std::string> lastFailure_;
  std::vector<char> message_;  // what fetch code 8 handed out
  std::array<std::uint16_t, xferlib::kLengthCount> messageLengths_{};
  std::map<std::uint16_t, std::optional<platform::ByteTable>> ansiTables_;
  FaultPlan faults_;
  bool faultsSetByTest_ = false;
  std::string armedFaults_;
  std::size_t requestFaultsUsed_ = 0;
};

}  // namespace vqxfer
