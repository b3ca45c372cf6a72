// The IBM-interface provider (kinds 1, 3 and 4): the EHNAPPC_ verbs of the library that the
// first of these kinds used in the process loaded, and the EHNDT_ tables.
#pragma once

#include "drda/AppcProvider.h"

namespace drda {

class CEhnAppcProvider final : public CAppcProvider {
 public:
  CEhnAppcProvider(std::uint16_t providerKind, CAppcConversation& conversation)
      : providerKind_(providerKind), conversation_(conversation) {}

  void Allocate(const CAllocateRequest& request) override;
  void CheckSend() override;
  void CheckReceive() override;
  std::uint16_t NothingToSendCode() const override { return appc::kRcInvalidVerb; }
  void Send(std::span<const std::uint8_t> chunk) override;
  CReceivedPiece Receive(const CReceiveRequest& request) override;
  void Deallocate(std::uint8_t type) override;
  bool GetTables(platform::ByteTable& ebcdicToOem, platform::ByteTable& oemToEbcdic) override;
  bool UsesLuAliasSession() const override { return false; }
  AppcWindow SessionWindow() const override { return nullptr; }
  bool IsProgramError(std::uint16_t primary) const override { return primary == appc::kRcProgramErrorNoTrunc; }
  bool IsAllocationFailure(std::uint16_t primary) const override { return primary >= 50 && primary <= 59; }

 private:
  std::uint16_t QueryConvState();
  // The turn to receive, asked for as often as the limits allow; the code of the last attempt.
  std::uint16_t PrepareToReceive(std::uint16_t state);

  std::uint16_t providerKind_;
  CAppcConversation& conversation_;
  AppcWindow ownerWindow_ = nullptr;
  std::uint8_t whatReceived_ = 0;
  std::uint16_t receivedLength_ = 0;
  std::uint8_t requestToSendReceived_ = 0;
};

}  // namespace drda
